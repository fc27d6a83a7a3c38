#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <unistd.h>

// The line commands a test sends a helper program on its standard input: each whole line,
// trimmed, goes to onLine; the end of input quits the application. The reader lives as long as
// the application object.
inline void ReadStdinLines(QCoreApplication& app, std::function<void(const QByteArray&)> onLine) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, &app,
                     [&app, pending, onLine = std::move(onLine)] {
                         char buffer[256];
                         const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                         if (n <= 0) {
                             app.quit();
                             return;
                         }
                         pending->append(buffer, n);
                         qsizetype end;
                         while ((end = pending->indexOf('\n')) >= 0) {
                             const QByteArray line = pending->left(end).trimmed();
                             pending->remove(0, end + 1);
                             onLine(line);
                         }
                     });
}
