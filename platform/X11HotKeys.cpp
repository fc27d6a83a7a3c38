#include "platform/X11HotKeys.h"

#include "platform/HotKeyMapping.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>

namespace {

// The keycodes that give a keysym in the current keyboard mapping.
std::vector<std::uint8_t> KeycodesOf(xcb_key_symbols_t* symbols, std::uint32_t keysym) {
    std::vector<std::uint8_t> codes;
    XcbReply<xcb_keycode_t> list(xcb_key_symbols_get_keycode(symbols, keysym));
    for (const xcb_keycode_t* k = list.get(); k && *k != XCB_NO_SYMBOL; ++k) {
        if (std::find(codes.begin(), codes.end(), *k) == codes.end())
            codes.push_back(*k);
    }
    return codes;
}

} // namespace

CX11HotKeys::CX11HotKeys(const char* displayName) : m_x(displayName) {
    if (!m_x.Connected())
        return;
    m_symbols = xcb_key_symbols_alloc(m_x.Get());
    ReadModifierMasks();

    if (QCoreApplication::instance()) {
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_x.Get()),
                                                       QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &m_context,
                         [this] { ProcessEvents(); });
    }
}

CX11HotKeys::~CX11HotKeys() {
    m_notifier.reset();
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    // The server gives up the grabs of a closed connection: m_x closes it last.
}

std::uint16_t CX11HotKeys::ModifierMaskOf(std::uint32_t keysym, std::uint16_t fallback) {
    XcbReply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(m_x.Get(), xcb_get_modifier_mapping(m_x.Get()), nullptr));
    if (!map)
        return fallback;
    const std::vector<std::uint8_t> codes = KeycodesOf(m_symbols, keysym);
    const xcb_keycode_t* table = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t k = table[modifier * perModifier + i];
            if (k != XCB_NO_SYMBOL && std::find(codes.begin(), codes.end(), k) != codes.end())
                return static_cast<std::uint16_t>(1u << modifier);
        }
    }
    return fallback;
}

void CX11HotKeys::ReadModifierMasks() {
    m_altMask = ModifierMaskOf(XK_Alt_L, XCB_MOD_MASK_1);
    m_winMask = ModifierMaskOf(XK_Super_L, XCB_MOD_MASK_4);
    m_numLockMask = ModifierMaskOf(XK_Num_Lock, XCB_MOD_MASK_2);
}

std::uint16_t CX11HotKeys::XModifiers(int modifiers) const {
    std::uint16_t mask = 0;
    if (modifiers & HotKeyMapping::kModAlt)
        mask |= m_altMask;
    if (modifiers & HotKeyMapping::kModControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeyMapping::kModShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & HotKeyMapping::kModWin)
        mask |= m_winMask;
    return mask;
}

bool CX11HotKeys::GrabKeys(int value, Entry& entry) {
    const int modifiers = HotKeyMapping::Modifiers(value);
    if (value == 0 || (modifiers & ~HotKeyMapping::kModAll) != 0)
        return false;
    const std::uint32_t keysym =
        HotKeyMapping::KeysymForVirtualKey(HotKeyMapping::VirtualKey(value));
    if (keysym == 0)
        return false;
    entry.value = value;
    entry.keycodes = KeycodesOf(m_symbols, keysym);
    entry.modifiers = XModifiers(modifiers);
    entry.grabs.clear();
    if (entry.keycodes.empty())
        return false;

    const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, m_numLockMask,
                                   static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | m_numLockMask)};
    std::vector<std::pair<KeyGrab, xcb_void_cookie_t>> requests;
    for (std::uint8_t keycode : entry.keycodes) {
        for (std::uint16_t lock : locks) {
            const KeyGrab grab{keycode, static_cast<std::uint16_t>(entry.modifiers | lock)};
            requests.emplace_back(
                grab, xcb_grab_key_checked(m_x.Get(), 1, m_x.Root(), grab.modifiers, grab.keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    for (const auto& [grab, cookie] : requests) {
        // BadAccess: another client holds this form of the key.
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(m_x.Get(), cookie)})
            refused = true;
        else
            entry.grabs.push_back(grab);
    }
    if (refused || m_x.Broken()) {
        Ungrab(entry.grabs);
        entry.grabs.clear();
        return false;
    }
    return true;
}

void CX11HotKeys::Ungrab(const std::vector<KeyGrab>& grabs) {
    if (!m_x.Connected())
        return;
    for (const KeyGrab& grab : grabs)
        xcb_ungrab_key(m_x.Get(), grab.keycode, m_x.Root(), grab.modifiers);
    xcb_flush(m_x.Get());
}

bool CX11HotKeys::Register(int id, int value) {
    Unregister(id);
    if (!m_x.Connected() || value == 0)
        return false;
    for (const auto& [otherId, entry] : m_entries) {
        if (entry.value == value)
            return false;
    }
    Entry entry;
    const bool granted = GrabKeys(value, entry);
    // A key that cannot be had now (not in the keyboard mapping, or held by another client)
    // stays wanted: a change of the mapping tries it again.
    if (entry.value != 0)
        m_entries[id] = std::move(entry);
    // Checking the grabs may have read events off the connection.
    DrainLater();
    return granted;
}

QString CX11HotKeys::Way() const {
    if (!m_x.Connected())
        return QStringLiteral("none: no X display");
    return QStringLiteral("X11 key grabs");
}

void CX11HotKeys::Unregister(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    Ungrab(it->second.grabs);
    m_entries.erase(it);
}

void CX11HotKeys::DrainLater() {
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            &m_context, [this] { ProcessEvents(); }, Qt::QueuedConnection);
}

void CX11HotKeys::ProcessEvents() {
    if (!m_x.Connected())
        return;
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_x.Get())}) {
        switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            OnKeyPress(press->detail, press->state);
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event.get());
            xcb_refresh_keyboard_mapping(m_symbols, mapping);
            if (mapping->request != XCB_MAPPING_POINTER)
                OnMappingChanged();
            break;
        }
        default: // errors of ungrab requests, key releases
            break;
        }
    }
    if (m_x.Broken() && m_notifier)
        m_notifier->setEnabled(false); // the display is gone; its socket would stay readable
}

void CX11HotKeys::OnKeyPress(std::uint8_t keycode, std::uint16_t state) {
    const std::uint16_t relevant =
        XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_altMask | m_winMask;
    std::vector<int> pressed;
    for (const auto& [id, entry] : m_entries) {
        if ((state & relevant) == entry.modifiers &&
            std::find(entry.keycodes.begin(), entry.keycodes.end(), keycode) !=
                entry.keycodes.end())
            pressed.push_back(id);
    }
    // The handler may register or unregister keys (the options dialog does).
    for (int id : pressed)
        Fire(id);
}

void CX11HotKeys::OnMappingChanged() {
    // The keys may now sit on other keycodes, and the modifiers on other bits: grab every wanted
    // key again, also those that could not be had before. A key that can no longer be had stops
    // arriving, and keeps its id until it is unregistered.
    for (auto& [id, entry] : m_entries)
        Ungrab(entry.grabs);
    ReadModifierMasks();
    for (auto& [id, entry] : m_entries)
        GrabKeys(entry.value, entry);
}
