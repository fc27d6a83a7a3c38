#pragma once

#include <functional>

// What the desktop session tells about the screen saver and sleep, for the automatic sign-out.
// Each has an X11 or D-Bus form and a fake (platform/SessionFakes.h).

// Whether the screen saver runs now.
class IScreenSaverState {
public:
    using Handler = std::function<void()>;
    virtual ~IScreenSaverState() = default;
    // False too when the desktop cannot tell.
    virtual bool IsScreenSaverRunning() = 0;
    // Called on the user-interface thread when the desktop says that the screen saver (or the
    // screen lock) has just started; a desktop that does not say so is only asked.
    void SetStartedHandler(Handler handler) { m_started = std::move(handler); }

protected:
    void FireStarted() const {
        if (m_started)
            m_started();
    }

private:
    Handler m_started;
};

// Tells when the computer is about to sleep. A desktop that does not say so never calls.
class ISleepNotifier {
public:
    using Handler = std::function<void()>;
    virtual ~ISleepNotifier() = default;
    // Called on the user-interface thread just before the computer sleeps.
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    void Fire() const {
        if (m_handler)
            m_handler();
    }

private:
    Handler m_handler;
};
