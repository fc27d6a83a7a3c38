#include "platform/SessionKeySink.h"

#include "platform/SessionHotKeys.h"
#include "platform/WaylandKeySink.h"
#include "platform/X11BrowserWindowSource.h"
#include "platform/X11KeySink.h"

#include <cstdio>

namespace {

class CUnknownKeyboardFocus final : public IKeyboardFocusSource {
public:
    SKeyboardFocus KeyboardFocus() override { return {}; }
};

} // namespace

std::unique_ptr<IKeySink> MakeSessionKeySink() {
    if (DesktopSession::IsWayland() && !qgetenv("WAYLAND_DISPLAY").isEmpty()) {
        auto keys = std::make_unique<CWaylandKeySink>();
        if (keys->Usable()) {
            std::fprintf(stderr, "tesselbox: password typing: the Wayland virtual keyboard\n");
            return keys;
        }
        std::fprintf(stderr, "tesselbox: password typing: the compositor offers no virtual "
                             "keyboard; XTest reaches XWayland windows only\n");
    }
    auto keys = std::make_unique<CX11KeySink>();
    if (!keys->Usable())
        std::fprintf(stderr, "tesselbox: password typing: none (no X display with XTest)\n");
    return keys;
}

std::unique_ptr<IKeyboardFocusSource> MakeSessionKeyboardFocus() {
    if (DesktopSession::IsWayland())
        return std::make_unique<CUnknownKeyboardFocus>();
    return std::make_unique<CX11KeyboardFocus>();
}
