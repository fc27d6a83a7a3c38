#pragma once

#include "platform/DesktopServices.h"
#include "platform/WaylandSeat.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <memory>

class QSocketNotifier;
struct ext_idle_notification_v1;

// The user's idle time in a Wayland session whose compositor offers idle notification
// (ext-idle-notify-v1: KDE Plasma 5.27, sway 1.8 and later, ...): the compositor says when the
// seat has had no input for the notification's time ("idled") and when input comes again
// ("resumed"). The idle time is thus known from that time on; before it, it counts as none.
// The compositor's messages are read on this thread's event loop as they come.
class CWaylandIdleTime final : public QObject, public IIdleTime {
    Q_OBJECT
public:
    // The time without input after which the compositor is to say so.
    static constexpr std::uint32_t kDefaultNotifyMs = 10000;

    // Connects to the compositor named by WAYLAND_DISPLAY, or the socket named (a path or a
    // name in XDG_RUNTIME_DIR).
    explicit CWaylandIdleTime(std::uint32_t notifyMs = kDefaultNotifyMs,
                              const char* display = nullptr);
    ~CWaylandIdleTime() override;
    CWaylandIdleTime(const CWaylandIdleTime&) = delete;
    CWaylandIdleTime& operator=(const CWaylandIdleTime&) = delete;

    // Whether the compositor offers idle notification on a seat.
    bool Usable() const { return m_notification != nullptr; }

    // Nothing when the compositor does not offer it or the connection broke; 0 while the user
    // was active within the notification's time.
    std::optional<quint32> MillisecondsSinceInput() override;

private:
    static void OnIdled(void* data, ext_idle_notification_v1* notification);
    static void OnResumed(void* data, ext_idle_notification_v1* notification);
    void Read();

    std::uint32_t m_notifyMs;
    CWaylandSeat m_wayland; // the seat and the idle notifier
    ext_idle_notification_v1* m_notification = nullptr;
    std::unique_ptr<QSocketNotifier> m_reader;
    bool m_broken = false;
    QElapsedTimer m_idleSince; // valid while idle: since the compositor said so
};

// The idle time of this session: the compositor's idle notification in a Wayland session that
// offers it, else the X screen saver extension (an X11 session; nothing under XWayland). The way
// chosen is written to standard error.
std::unique_ptr<IIdleTime> MakeSessionIdleTime();
