#pragma once

#include "platform/SessionEvents.h"

// Fakes of the session events for tests.
class CFakeScreenSaverState final : public IScreenSaverState {
public:
    bool IsScreenSaverRunning() override {
        ++Queries;
        return Running;
    }
    bool Running = false;
    int Queries = 0;
};

class CFakeSleepNotifier final : public ISleepNotifier {
public:
    // The computer goes to sleep.
    void Sleep() const { Fire(); }
};
