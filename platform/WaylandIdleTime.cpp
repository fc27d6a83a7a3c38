#include "platform/WaylandIdleTime.h"

#include "platform/SessionHotKeys.h"
#include "platform/X11IdleTime.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

CWaylandIdleTime::CWaylandIdleTime(std::uint32_t notifyMs, const char* display)
    : m_notifyMs(notifyMs) {
    m_display = wl_display_connect(display);
    if (!m_display)
        return;
    static const wl_registry_listener listener = {&CWaylandIdleTime::OnGlobal,
                                                  &CWaylandIdleTime::OnGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    wl_display_roundtrip(m_display);
    if (!m_seat || !m_notifier)
        return;
    m_notification = ext_idle_notifier_v1_get_idle_notification(m_notifier, m_notifyMs, m_seat);
    static const ext_idle_notification_v1_listener notificationListener = {
        &CWaylandIdleTime::OnIdled, &CWaylandIdleTime::OnResumed};
    ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
    if (wl_display_roundtrip(m_display) < 0) {
        ext_idle_notification_v1_destroy(m_notification);
        m_notification = nullptr;
        return;
    }
    m_reader =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_reader.get(), &QSocketNotifier::activated, this, &CWaylandIdleTime::Read);
}

CWaylandIdleTime::~CWaylandIdleTime() {
    m_reader.reset();
    if (m_notification)
        ext_idle_notification_v1_destroy(m_notification);
    if (m_notifier)
        ext_idle_notifier_v1_destroy(m_notifier);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

void CWaylandIdleTime::OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                                const char* interface, std::uint32_t version) {
    auto* self = static_cast<CWaylandIdleTime*>(data);
    if (!self->m_seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
    } else if (!self->m_notifier &&
               std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
        self->m_notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    }
}

void CWaylandIdleTime::OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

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
    if (wl_display_dispatch(m_display) < 0) {
        m_broken = true;
        m_reader->setEnabled(false);
        return;
    }
    wl_display_flush(m_display);
}

std::optional<quint32> CWaylandIdleTime::MillisecondsSinceInput() {
    if (!m_notification || m_broken)
        return std::nullopt;
    // What came since the last turn of the event loop.
    if (wl_display_roundtrip(m_display) < 0) {
        m_broken = true;
        return std::nullopt;
    }
    if (!m_idleSince.isValid())
        return 0;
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
    return std::make_unique<CX11IdleTime>();
}
