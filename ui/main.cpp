#include "ui/RodoRuveApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessel"));
    QApplication::setOrganizationName(QStringLiteral("Ombrix"));

    CRodoRuveApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return 0;
    return app.ExitInstance(qapp.exec());
}
