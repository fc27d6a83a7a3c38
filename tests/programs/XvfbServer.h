#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace programs {

// A private X server for one test. The server chooses a free display itself and reports its
// number, so tests running side by side never share one; it is stopped with the object.
class Xvfb {
public:
    explicit Xvfb(const QString& screen = QStringLiteral("320x240x24")) {
        process.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-screen"), QStringLiteral("0"), screen});
        if (!process.waitForStarted(10000))
            return;
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 20000 &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(500);
            number += process.readAllStandardOutput();
        }
        if (number.contains('\n'))
            display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    }
    ~Xvfb() {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    QString display;
    QProcess process;
};

} // namespace programs
