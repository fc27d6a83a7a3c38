/*
 * Measures the user's idle time on Wayland from the compositor's idle notification, and picks the
 * session's idle time source. The constructor asks for a notification after notifyMs without
 * input. OnIdled starts a timer and OnResumed invalidates it; both are driven by the socket
 * notifier between queries or by each query's round trip. A failed dispatch or round trip marks
 * the connection broken for good, after which queries return nothing.
 */
#include "platform/WaylandIdleTime.h"

#include "platform/SessionHotKeys.h"
#include "platform/X11IdleTime.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>

CWaylandIdleTime::CWaylandIdleTime(std::uint32_t notifyMs, const char* display)
    : m_notifyMs(notifyMs),
      m_wayland(
          ext_idle_notifier_v1_interface,
          [](void* notifier) {
              ext_idle_notifier_v1_destroy(static_cast<ext_idle_notifier_v1*>(notifier));
          },
          display) {
    if (!m_wayland.Ready())
        return;
    m_notification = ext_idle_notifier_v1_get_idle_notification(
        m_wayland.As<ext_idle_notifier_v1>(), m_notifyMs, m_wayland.Seat());
    static const ext_idle_notification_v1_listener notificationListener = {
        &CWaylandIdleTime::OnIdled, &CWaylandIdleTime::OnResumed};
    ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
    // The round trip makes the compositor handle the request; if it fails, Usable stays false.
    if (wl_display_roundtrip(m_wayland.Display()) < 0) {
        ext_idle_notification_v1_destroy(m_notification);
        m_notification = nullptr;
        return;
    }
    m_reader = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_wayland.Display()),
                                                 QSocketNotifier::Read);
    connect(m_reader.get(), &QSocketNotifier::activated, this, &CWaylandIdleTime::Read);
}

CWaylandIdleTime::~CWaylandIdleTime() {
    // The notifier stops before the notification is destroyed; m_wayland, declared earlier, is
    // destroyed after both.
    m_reader.reset();
    if (m_notification)
        ext_idle_notification_v1_destroy(m_notification);
}

void CWaylandIdleTime::OnIdled(void* data, ext_idle_notification_v1*) {
    static_cast<CWaylandIdleTime*>(data)->m_idleSince.start();
}

void CWaylandIdleTime::OnResumed(void* data, ext_idle_notification_v1*) {
    static_cast<CWaylandIdleTime*>(data)->m_idleSince.invalidate();
}

void CWaylandIdleTime::Read() {
    if (m_broken)
        return;
    // The socket has data: read it and call the listeners.
    if (wl_display_dispatch(m_wayland.Display()) < 0) {
        m_broken = true;
        // The notifier is disabled so that a dead socket does not keep waking the event loop.
        m_reader->setEnabled(false);
        return;
    }
    // Sends any requests the handlers queued.
    wl_display_flush(m_wayland.Display());
}

std::optional<quint32> CWaylandIdleTime::MillisecondsSinceInput() {
    if (!m_notification || m_broken)
        return std::nullopt;
    // What came since the last turn of the event loop.
    if (wl_display_roundtrip(m_wayland.Display()) < 0) {
        m_broken = true;
        return std::nullopt;
    }
    if (!m_idleSince.isValid())
        return 0;
    // The compositor reports idle only after notifyMs without input, so that time is added: with
    // 10000 ms and idled 2500 ms ago, the result is 12500. It is capped at the largest quint32.
    const qint64 idle = m_idleSince.elapsed() + qint64(m_notifyMs);
    return quint32(std::min<qint64>(idle, 0xFFFFFFFF));
}

std::unique_ptr<IIdleTime> MakeSessionIdleTime() {
    if (DesktopSession::IsWayland() && !qgetenv("WAYLAND_DISPLAY").isEmpty()) {
        auto wayland = std::make_unique<CWaylandIdleTime>();
        if (wayland->Usable()) {
            std::fprintf(stderr, "tesselbox: idle time: the compositor's idle notification\n");
            return wayland;
        }
        std::fprintf(stderr, "tesselbox: idle time: none (the compositor offers no idle "
                             "notification)\n");
    }
    // This is also used on Wayland when the compositor offers no idle notification.
    return std::make_unique<CX11IdleTime>();
}
