#pragma once

#include "platform/DesktopServices.h"

#include <memory>

// Which kind of desktop session the program runs in, from its environment.
namespace DesktopSession {
// A Wayland session: WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE says "wayland". X key grabs and
// XTest there reach only XWayland windows.
bool IsWayland();
} // namespace DesktopSession

// The hot keys of a session where the program cannot have system-wide keys of its own: nothing
// registers, and the desktop's own keyboard shortcut settings run "tesselbox /hotkey ACTION"
// instead (the Options dialog shows the commands).
class CCommandLineHotKeys final : public IHotKeys {
public:
    bool Register(int, int) override { return false; }
    void Unregister(int) override {}
    QString Way() const override;
};

// The hot keys of this session, in this order: the desktop's GlobalShortcuts portal (Wayland),
// X11 key grabs (an X11 session), else the command lines only. The way chosen is written to
// standard error (the session's log), never silently nothing.
std::unique_ptr<IHotKeys> MakeSessionHotKeys();
