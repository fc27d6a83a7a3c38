#include "platform/X11IdleTime.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

CX11IdleTime::CX11IdleTime(const char* displayName) : m_x(displayName) {
    if (!m_x.Connected())
        return;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(m_x.Get(), &xcb_screensaver_id);
    m_hasExtension = extension && extension->present;
}

CX11IdleTime::~CX11IdleTime() = default;

std::optional<quint32> CX11IdleTime::MillisecondsSinceInput() {
    if (!m_hasExtension || m_x.Broken())
        return std::nullopt;
    XcbReply<xcb_screensaver_query_info_reply_t> info(xcb_screensaver_query_info_reply(
        m_x.Get(), xcb_screensaver_query_info(m_x.Get(), m_x.Root()), nullptr));
    if (!info)
        return std::nullopt;
    return info->ms_since_user_input;
}
