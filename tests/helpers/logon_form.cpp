// logon_form: a log-on form on the X display for the password typing tests of tesselbox: a user
// name box and a password box, the first with the keyboard focus; Tab moves between them.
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
    QWidget form;
    form.setWindowTitle(QStringLiteral("logon_form"));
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
