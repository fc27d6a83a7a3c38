// clipboard_peer: another program on the X display for the clipboard tests of tesselbox.
//
//   clipboard_peer field              shows a plain text field with the keyboard focus; each
//                                     line "text" on standard input prints the field's text
//                                     (base64 of UTF-8) on a line of its own
//   clipboard_peer offer FORMAT FILE  owns the clipboard with the file's bytes as FORMAT
//
// Prints "ready" once it is set up and ends when its standard input ends.

#include "StdinLines.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    QPlainTextEdit field;
    if (args[1] == QLatin1String("field")) {
        field.setObjectName(QStringLiteral("field"));
        field.setWindowTitle(QStringLiteral("clipboard_peer field"));
        field.resize(300, 200);
        field.show();
        field.activateWindow();
        field.setFocus();
        while (!field.isActiveWindow())
            app.processEvents(QEventLoop::AllEvents, 50);
    } else if (args[1] == QLatin1String("offer") && args.size() == 4) {
        QFile file(args[3]);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        auto* mime = new QMimeData;
        mime->setData(args[2], file.readAll());
        QApplication::clipboard()->setMimeData(mime);
    } else {
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    ReadStdinLines(app, [&](const QByteArray& line) {
        if (line == "text") {
            std::printf("%s\n", field.toPlainText().toUtf8().toBase64().constData());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
