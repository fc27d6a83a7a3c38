#pragma once

#include <cstdint>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_seat;

// A connection to a Wayland compositor with what a desktop service needs of it: the first seat
// and the manager global of one protocol (bound at version 1), both found in one round trip of
// the registry. The service makes its own objects from the two and destroys them before this
// object goes; this object then destroys the manager (with the protocol's own destroy function),
// the seat and the registry, and disconnects.
class CWaylandSeat {
public:
    // The protocol's generated destroy function of its manager, e.g. ext_idle_notifier_v1_destroy.
    using DestroyManager = void (*)(void* manager);

    // Connects to the compositor named by WAYLAND_DISPLAY, or the socket named (a path or a name
    // in XDG_RUNTIME_DIR).
    CWaylandSeat(const wl_interface& manager, DestroyManager destroy,
                 const char* display = nullptr);
    ~CWaylandSeat();
    CWaylandSeat(const CWaylandSeat&) = delete;
    CWaylandSeat& operator=(const CWaylandSeat&) = delete;

    // Whether the compositor offers both.
    bool Ready() const { return m_seat && m_manager; }
    wl_display* Display() const { return m_display; }
    wl_seat* Seat() const { return m_seat; }
    template <class Manager> Manager* As() const { return static_cast<Manager*>(m_manager); }

private:
    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    const wl_interface& m_interface;
    DestroyManager m_destroy;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    void* m_manager = nullptr;
};
