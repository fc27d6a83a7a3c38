/*
 * Pure decisions for the close button, deactivation and the show/hide hot key, made only from the
 * window state and settings passed in.
 */
#include "ui/WindowRules.h"

namespace WindowRules {

CloseAction OnCloseButton(bool minOnClose, bool minimized, bool keepVisible, bool visible) {
    if (!minOnClose)
        return CloseAction::Exit;
    // Example: MinOnClose on and the window hidden gives Nothing rather than Exit or Minimize.
    if (minimized || keepVisible || !visible)
        return CloseAction::Nothing;
    return CloseAction::Minimize;
}

bool MinimizeOnDeactivate(bool minOnSwitch, bool minimized, bool keepVisible, bool visible) {
    return minOnSwitch && !minimized && !keepVisible && visible;
}

ShowHideAction OnShowHideHotKey(bool visible, bool foreground, bool minimized, bool keepVisible) {
    if (visible && foreground && !minimized && !keepVisible)
        return ShowHideAction::Minimize;
    return ShowHideAction::Restore;
}

} // namespace WindowRules
