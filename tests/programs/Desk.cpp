/*
 * Holds one XCB connection to a test's X display, for reading and setting the input focus. Its key
 * and window helpers are built with the same display name. FocusOn polls Focus for up to 10 s,
 * then always waits one more second.
 */
#include "Desk.h"

#include "Waiting.h"

#include <QThread>

#include <cstdlib>

namespace programs {

// The byte arrays are temporaries that live to the end of each initializer, so constData stays
// valid for each call.
Desk::Desk(const QString& display)
    : c(xcb_connect(display.toLocal8Bit().constData(), nullptr)), keys(display.toLocal8Bit()),
      windows(display.toLocal8Bit().constData()) {}

Desk::~Desk() {
    xcb_disconnect(c);
}

xcb_window_t Desk::Focus() {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = r ? r->focus : XCB_NONE;
    std::free(r);
    return w;
}

bool Desk::FocusOn(unsigned long window) {
    // XCB buffers requests, so the flush sends this one before the waiting starts.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
    xcb_flush(c);
    const bool focused = WaitFor([&] { return Focus() == window; }, 10000);
    QThread::msleep(1000);
    return focused;
}

} // namespace programs
