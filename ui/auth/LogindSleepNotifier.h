#pragma once

#include "platform/SessionEvents.h"

#include <QObject>

// Tells when the computer is about to sleep from logind's PrepareForSleep signal on the system
// D-Bus. Without D-Bus support in the build, or without a system bus or logind, it never calls.
class CLogindSleepNotifier final : public QObject, public ISleepNotifier {
    Q_OBJECT
public:
    explicit CLogindSleepNotifier(QObject* parent = nullptr);

    // Whether it listens to logind.
    bool IsListening() const { return m_listening; }

private Q_SLOTS:
    void OnPrepareForSleep(bool starting);

private:
    bool m_listening = false;
};
