#include "platform/X11IdleTime.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

CX11IdleTime::CX11IdleTime(const char* displayName) {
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
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
    m_hasExtension = extension && extension->present;
}

CX11IdleTime::~CX11IdleTime() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<quint32> CX11IdleTime::MillisecondsSinceInput() {
    if (!m_connection || !m_hasExtension || xcb_connection_has_error(m_connection))
        return std::nullopt;
    std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> info(
        xcb_screensaver_query_info_reply(m_connection,
                                         xcb_screensaver_query_info(m_connection, m_root), nullptr),
        &std::free);
    if (!info)
        return std::nullopt;
    return info->ms_since_user_input;
}
