#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the Qt event loop, so that a program asked to
// end by the session or a terminal leaves through its normal exit (and removes its socket).
// One object at a time; the default handling returns when it is destroyed.
class CTerminationSignals {
public:
    explicit CTerminationSignals(std::function<void(int signal)> onSignal);
    ~CTerminationSignals();
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    bool IsInstalled() const { return m_installed; }

private:
    void OnReadable();

    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};
