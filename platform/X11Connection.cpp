#include "platform/X11Connection.h"

#include <xcb/xcb.h>

CX11Connection::CX11Connection(const char* displayName) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(displayName, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = it.data->root;
}

CX11Connection::~CX11Connection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool CX11Connection::Broken() const {
    return !m_connection || xcb_connection_has_error(m_connection);
}
