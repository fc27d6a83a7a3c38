#pragma once

#include "platform/DesktopServices.h"
#include "platform/X11Connection.h"

// The user's idle time from the X server's screen saver extension (MIT-SCREEN-SAVER), which
// counts from the last key press or pointer motion on the display.
class CX11IdleTime final : public IIdleTime {
public:
    // Connects to the display named by $DISPLAY (or the given name).
    explicit CX11IdleTime(const char* displayName = nullptr);
    ~CX11IdleTime() override;
    CX11IdleTime(const CX11IdleTime&) = delete;
    CX11IdleTime& operator=(const CX11IdleTime&) = delete;

    // Nothing without a display, without the extension, or once the connection broke.
    std::optional<quint32> MillisecondsSinceInput() override;

private:
    CX11Connection m_x;
    bool m_hasExtension = false;
};
