#pragma once

#include "platform/SessionEvents.h"
#include "platform/X11Connection.h"

// The screen saver state from the X server's screen saver extension (MIT-SCREEN-SAVER): running
// while the server shows it (on or cycling).
class CX11ScreenSaver final : public IScreenSaverState {
public:
    explicit CX11ScreenSaver(const char* displayName = nullptr);
    ~CX11ScreenSaver() override;
    CX11ScreenSaver(const CX11ScreenSaver&) = delete;
    CX11ScreenSaver& operator=(const CX11ScreenSaver&) = delete;

    // False without a display, without the extension, or once the connection broke.
    bool IsScreenSaverRunning() override;

private:
    CX11Connection m_x;
    bool m_hasExtension = false;
};
