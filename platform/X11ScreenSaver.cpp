#include "platform/X11ScreenSaver.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

CX11ScreenSaver::CX11ScreenSaver(const char* displayName) : m_x(displayName) {
    if (!m_x.Connected())
        return;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(m_x.Get(), &xcb_screensaver_id);
    m_hasExtension = extension && extension->present;
}

CX11ScreenSaver::~CX11ScreenSaver() = default;

bool CX11ScreenSaver::IsScreenSaverRunning() {
    if (!m_hasExtension || m_x.Broken())
        return false;
    XcbReply<xcb_screensaver_query_info_reply_t> info(xcb_screensaver_query_info_reply(
        m_x.Get(), xcb_screensaver_query_info(m_x.Get(), m_x.Root()), nullptr));
    if (!info)
        return false;
    return info->state == XCB_SCREENSAVER_STATE_ON || info->state == XCB_SCREENSAVER_STATE_CYCLE;
}
