#include "app/SettingsCli.h"
#include "cli/DocumentCommands.h"
#include "cli/FetchCommand.h"

#include <QCoreApplication>
#include <QTextStream>

// tesselcli: scripting access to the settings store, bookmark files and the web checks.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    int code = 2;
    if (command == QLatin1String("fetch")) {
        code = RunFetchCommand(args.mid(1));
    } else if (command == QLatin1String("dump") || command == QLatin1String("create") ||
               command == QLatin1String("backup")) {
        code = RunDocumentCommand(args);
    } else if (command == QLatin1String("config")) {
        code = SettingsCli::Run(args, QCoreApplication::applicationDirPath(), out, err);
    } else {
        err << "usage: tesselcli config ... | fetch URL [--name|--description]\n"
            << SettingsCli::UsageLine() << '\n';
    }
    out.flush();
    err.flush();
    return code;
}
