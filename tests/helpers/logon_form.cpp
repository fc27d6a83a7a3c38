// logon_form: a log-on form on the X display for the password typing tests of tesselbox: a user
// name box and a password box, the first with the keyboard focus; Tab moves between them.
//
//   logon_form [--class NAME] [--title TITLE]
//
// --class gives the window the WM_CLASS class part NAME (to look like a browser's window, say
// "chromium"); --title its title (default "logon_form").
//
// Prints "ready" once it has the focus. Each line "text" on standard input prints a line with
// the user name box's text, the password box's text (each base64 of UTF-8) and how often Enter
// was pressed. Ends when its standard input ends.

#include "StdinLines.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString title = QStringLiteral("logon_form");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--class")) {
            // The xcb platform names the window's class after the application.
            QCoreApplication::setApplicationName(args[i + 1]);
        } else if (args[i] == QLatin1String("--title")) {
            title = args[i + 1];
        } else {
            std::fprintf(stderr, "usage: logon_form [--class NAME] [--title TITLE]\n");
            return 2;
        }
    }
    QWidget form;
    form.setWindowTitle(title);
    auto* user = new QLineEdit(&form);
    user->setObjectName(QStringLiteral("user"));
    auto* password = new QLineEdit(&form);
    password->setObjectName(QStringLiteral("password"));
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(user);
    layout->addWidget(password);
    int enters = 0;
    QObject::connect(user, &QLineEdit::returnPressed, [&] { ++enters; });
    QObject::connect(password, &QLineEdit::returnPressed, [&] { ++enters; });
    form.resize(300, 100);
    form.show();
    form.activateWindow();
    user->setFocus();
    while (!form.isActiveWindow())
        app.processEvents(QEventLoop::AllEvents, 50);
    std::printf("ready\n");
    std::fflush(stdout);

    ReadStdinLines(app, [&](const QByteArray& line) {
        if (line == "text") {
            std::printf("%s %s %d\n", user->text().toUtf8().toBase64().constData(),
                        password->text().toUtf8().toBase64().constData(), enters);
            std::fflush(stdout);
        }
    });
    return app.exec();
}
