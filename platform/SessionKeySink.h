#pragma once

#include "browsers/KeyboardFocus.h"
#include "common/QzKeyboardInput.h"

#include <memory>

// The password typer's keys for this session, in this order: a Wayland session's virtual
// keyboard (wlroots compositors), else XTest on the X display (an X11 session, or XWayland
// windows only under a Wayland compositor without the virtual keyboard). The way chosen is
// written to standard error (the session's log).
std::unique_ptr<IKeySink> MakeSessionKeySink();

// Which window the keys reach: X11 tells; a Wayland compositor does not, so there the add-on's
// report of its focused window decides (SKeyboardFocus::Answer::Unknown).
std::unique_ptr<IKeyboardFocusSource> MakeSessionKeyboardFocus();
