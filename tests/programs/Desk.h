#pragma once

#include "../platform/DesktopTestSupport.h"

#include "platform/X11WindowList.h"

#include <QString>

#include <xcb/xcb.h>

namespace programs {

// The keyboard, the top-level windows and the input focus of a test's X server (which has no
// window manager).
class Desk {
public:
    explicit Desk(const QString& display);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    xcb_window_t Focus();
    // Gives the window the input focus and waits until it has it, then a second more for the
    // program to take the focus in (activate its window, update its commands).
    bool FocusOn(unsigned long window);

    xcb_connection_t* c = nullptr;
    desktoptest::XClient keys;
    CX11WindowList windows;
};

} // namespace programs
