#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace programs {

// Asks done() every 50 ms until it holds or timeoutMs passed; whether it held.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace programs
