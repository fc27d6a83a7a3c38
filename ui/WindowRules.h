#pragma once

// The main window's minimizing rules, as decisions from the window's state and the settings.
namespace WindowRules {

enum class CloseAction { Exit, Minimize, Nothing };
// The close button: with MinOnClose off, close as Exit does; with it on a minimized window
// stays, a visible window is minimized unless keep-window-visible is set.
CloseAction OnCloseButton(bool minOnClose, bool minimized, bool keepVisible, bool visible);

// Another program became active: minimize with MinOnSwitch when not minimized already, not
// kept visible and visible.
bool MinimizeOnDeactivate(bool minOnSwitch, bool minimized, bool keepVisible, bool visible);

enum class ShowHideAction { Minimize, Restore };
// The show/hide hot key: a visible foreground window that is neither minimized nor kept
// visible is minimized; otherwise the window is brought forward and restored.
ShowHideAction OnShowHideHotKey(bool visible, bool foreground, bool minimized, bool keepVisible);

// The window is topmost while always-on-top or keep-window-visible is set.
constexpr bool TopMost(bool alwaysOnTop, bool keepVisible) {
    return alwaysOnTop || keepVisible;
}

} // namespace WindowRules
