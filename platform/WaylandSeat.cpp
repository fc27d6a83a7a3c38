/*
 * Connects to a compositor and binds its first seat and one protocol's manager from the registry.
 * The constructor's single round trip delivers the announced globals to OnGlobal. The destructor
 * releases the manager, the seat and the registry in that order, then flushes and disconnects.
 */
#include "platform/WaylandSeat.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

CWaylandSeat::CWaylandSeat(const wl_interface& manager, DestroyManager destroy, const char* display)
    : m_interface(manager), m_destroy(destroy) {
    m_display = wl_display_connect(display);
    // A failed connection leaves every pointer null, so Ready is false and the destructor does
    // nothing.
    if (!m_display)
        return;
    static const wl_registry_listener listener = {&CWaylandSeat::OnGlobal,
                                                  &CWaylandSeat::OnGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    wl_display_roundtrip(m_display);
}

CWaylandSeat::~CWaylandSeat() {
    if (m_manager)
        m_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

void CWaylandSeat::OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                            const char* interface, std::uint32_t version) {
    auto* self = static_cast<CWaylandSeat*>(data);
    if (!self->m_seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        // The seat is bound at the lower of its announced version and 1, because a bind may not
        // ask for more than the announced version.
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
    } else if (!self->m_manager && std::strcmp(interface, self->m_interface.name) == 0) {
        self->m_manager = wl_registry_bind(registry, name, &self->m_interface, 1);
    }
}

// Removed globals are ignored; anything already bound stays bound.
void CWaylandSeat::OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
