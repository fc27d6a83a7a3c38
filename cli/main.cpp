#include "app/SettingsCli.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// tesselcli: scripting access to the settings store (and later to bookmark files).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code =
        SettingsCli::Run(app.arguments().mid(1), QCoreApplication::applicationDirPath(), out, err);
    out.flush();
    err.flush();
    return code;
}
