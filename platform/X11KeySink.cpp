#include "platform/X11KeySink.h"

#include "platform/HotKeyMapping.h"

#include <QThread>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <span>

namespace {

constexpr std::uint32_t kNoSymbol = 0;

} // namespace

CX11KeySink::CX11KeySink(const char* displayName) : m_x(displayName) {
    if (!m_x.Connected())
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_x.Get(), &xcb_test_id);
    m_hasXTest = extension && extension->present;
}

CX11KeySink::~CX11KeySink() {
    EndTyping();
}

std::uint32_t CX11KeySink::KeysymForChar(char32_t c) {
    switch (c) {
    case U'\t':
        return XK_Tab;
    case U'\n':
    case U'\r':
        return XK_Return;
    case 0x08:
        return XK_BackSpace;
    case 0x1B:
        return XK_Escape;
    case 0x7F:
        return XK_Delete;
    default:
        break;
    }
    if (c < 0x20 || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    if (c <= 0xFF)
        return static_cast<std::uint32_t>(c); // Latin-1 keysyms are the code points
    return 0x01000000u | static_cast<std::uint32_t>(c);
}

std::uint32_t CX11KeySink::KeysymForVirtualKey(quint16 vk, bool extended) {
    switch (vk) {
    case 0x10:
        return XK_Shift_L;
    case 0x11:
        return extended ? XK_Control_R : XK_Control_L;
    case 0x12:
        return extended ? XK_Alt_R : XK_Alt_L;
    case 0x5B:
        return XK_Super_L;
    case 0x5C:
        return XK_Super_R;
    case 0x5D:
        return XK_Menu;
    case 0x0D:
        return extended ? XK_KP_Enter : XK_Return;
    // The navigation keys without the extended flag are those of the numeric pad.
    case 0x21:
        return extended ? XK_Prior : XK_KP_Prior;
    case 0x22:
        return extended ? XK_Next : XK_KP_Next;
    case 0x23:
        return extended ? XK_End : XK_KP_End;
    case 0x24:
        return extended ? XK_Home : XK_KP_Home;
    case 0x25:
        return extended ? XK_Left : XK_KP_Left;
    case 0x26:
        return extended ? XK_Up : XK_KP_Up;
    case 0x27:
        return extended ? XK_Right : XK_KP_Right;
    case 0x28:
        return extended ? XK_Down : XK_KP_Down;
    case 0x2D:
        return extended ? XK_Insert : XK_KP_Insert;
    case 0x2E:
        return extended ? XK_Delete : XK_KP_Delete;
    case 0x03:
        return XK_Break;
    case 0x13:
        return XK_Pause;
    case 0x14:
        return XK_Caps_Lock;
    case 0x90:
        return XK_Num_Lock;
    case 0x91:
        return XK_Scroll_Lock;
    case 0x2C:
        return XK_Print;
    case 0x2F:
        return XK_Help;
    case 0xF6:
        return 0xFD0E; // 3270_Attn
    case 0xF7:
        return 0xFD1C; // 3270_CursorSelect
    case 0xF8:
        return 0xFD1B; // 3270_ExSelect
    case 0xF9:
        return 0xFD06; // 3270_EraseEOF
    case 0xFA:
        return 0xFD16; // 3270_Play
    case 0xFB:
        return XF86XK_ZoomIn;
    case 0xFD:
        return 0xFD0A; // 3270_PA1
    default:
        return HotKeyMapping::KeysymForVirtualKey(vk);
    }
}

bool CX11KeySink::LoadMapping() {
    if (!Usable())
        return false;
    const xcb_setup_t* setup = xcb_get_setup(m_x.Get());
    m_minKeycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        m_x.Get(), xcb_get_keyboard_mapping(m_x.Get(), m_minKeycode, count), nullptr));
    if (!map || map->keysyms_per_keycode == 0)
        return false;
    m_keysymsPerKeycode = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    m_keysyms.assign(syms, syms + static_cast<std::size_t>(count) * m_keysymsPerKeycode);
    return true;
}

CX11KeySink::CKeyPlace CX11KeySink::Find(std::uint32_t keysym, bool anyColumn) const {
    if (keysym == kNoSymbol || m_keysymsPerKeycode == 0)
        return {};
    const int columns = anyColumn ? m_keysymsPerKeycode : std::min(2, m_keysymsPerKeycode);
    const std::size_t keys = m_keysyms.size() / m_keysymsPerKeycode;
    // The first column wins over the second, so that no Shift is pressed when none is needed.
    for (int column = 0; column < columns; ++column)
        for (std::size_t k = 0; k < keys; ++k)
            if (m_keysyms[k * m_keysymsPerKeycode + column] == keysym)
                return {static_cast<std::uint8_t>(m_minKeycode + k), column};
    return {};
}

std::uint8_t CX11KeySink::Remap(std::uint32_t keysym) {
    const std::size_t per = static_cast<std::size_t>(m_keysymsPerKeycode);
    const std::size_t keys = per ? m_keysyms.size() / per : 0;
    std::uint8_t spare = 0;
    for (std::size_t k = keys; k-- > 0 && !spare;) {
        const auto first = m_keysyms.begin() + static_cast<std::ptrdiff_t>(k * per);
        const std::uint8_t code = static_cast<std::uint8_t>(m_minKeycode + k);
        if (std::all_of(first, first + static_cast<std::ptrdiff_t>(per),
                        [](std::uint32_t s) { return s == kNoSymbol; }) &&
            std::find(m_remapped.begin(), m_remapped.end(), code) == m_remapped.end())
            spare = code;
    }
    if (!spare) {
        // Every spare keycode holds a character of this text: reuse the oldest, once the
        // receiver has had time to read the key typed with it.
        if (m_remapped.empty())
            return 0;
        Pause(RestorePauseMs);
        spare = m_remapped[m_nextSpare++ % m_remapped.size()];
    } else {
        m_remapped.push_back(spare);
    }
    std::vector<xcb_keysym_t> syms(per, kNoSymbol);
    syms[0] = keysym;
    if (per > 1)
        syms[1] = keysym;
    xcb_change_keyboard_mapping(m_x.Get(), 1, spare, static_cast<std::uint8_t>(per), syms.data());
    std::copy(syms.begin(), syms.end(),
              m_keysyms.begin() + static_cast<std::ptrdiff_t>((spare - m_minKeycode) * per));
    Sync();
    return spare;
}

void CX11KeySink::Fake(std::uint8_t keycode, bool up) {
    xcb_test_fake_input(m_x.Get(), up ? XCB_KEY_RELEASE : XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    xcb_flush(m_x.Get());
}

void CX11KeySink::Sync() {
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_x.Get(), xcb_get_input_focus(m_x.Get()), nullptr));
}

bool CX11KeySink::AnyHeld(std::span<const std::uint32_t> syms) {
    if (!Usable() || !LoadMapping())
        return false;
    XcbReply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(m_x.Get(), xcb_query_keymap(m_x.Get()), nullptr));
    if (!keymap)
        return false;
    const std::size_t per = static_cast<std::size_t>(m_keysymsPerKeycode);
    const std::size_t keys = m_keysyms.size() / per;
    for (std::size_t k = 0; k < keys; ++k) {
        const std::uint32_t sym = m_keysyms[k * per];
        if (std::find(syms.begin(), syms.end(), sym) == syms.end())
            continue;
        const unsigned code = m_minKeycode + static_cast<unsigned>(k);
        if (keymap->keys[code / 8] & (1u << (code % 8)))
            return true;
    }
    return false;
}

bool CX11KeySink::ModifierHeld() {
    static constexpr std::uint32_t kModifiers[] = {XK_Shift_L,   XK_Shift_R, XK_Control_L,
                                                   XK_Control_R, XK_Alt_L,   XK_Alt_R,
                                                   XK_Meta_L,    XK_Meta_R};
    return AnyHeld(kModifiers);
}

bool CX11KeySink::LetterKeyHeld(char32_t letter) {
    if (letter >= U'A' && letter <= U'Z')
        letter += U'a' - U'A';
    if (letter < U'a' || letter > U'z')
        return false;
    // Latin letters' keysyms are their lower-case code points (XK_a to XK_z).
    const std::uint32_t syms[] = {std::uint32_t(letter), std::uint32_t(letter - U'a' + U'A')};
    return AnyHeld(syms);
}

void CX11KeySink::SendKey(quint16 virtualKey, bool extended, bool up) {
    if (!Usable())
        return;
    const std::uint32_t keysym = KeysymForVirtualKey(virtualKey, extended);
    if (!keysym || (m_keysyms.empty() && !LoadMapping()))
        return;
    std::uint8_t code = Find(keysym, true).Keycode;
    if (!code) {
        if (up)
            return; // the key down found no key either
        code = Remap(keysym);
    }
    if (code)
        Fake(code, up);
}

bool CX11KeySink::TypeChar(char32_t character) {
    const std::uint32_t keysym = KeysymForChar(character);
    if (!keysym || !Usable() || (m_keysyms.empty() && !LoadMapping()))
        return false;
    CKeyPlace place = Find(keysym, false);
    if (!place.Keycode) {
        place.Keycode = Remap(keysym);
        place.Column = 0;
        if (!place.Keycode)
            return false;
    }
    const std::uint8_t shift = place.Column == 1 ? Find(XK_Shift_L, true).Keycode : 0;
    if (place.Column == 1 && !shift)
        return false;
    if (shift)
        Fake(shift, false);
    Fake(place.Keycode, false);
    Fake(place.Keycode, true);
    if (shift)
        Fake(shift, true);
    return true;
}

void CX11KeySink::Pause(int milliseconds) {
    if (m_x.Connected())
        xcb_flush(m_x.Get());
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void CX11KeySink::EndTyping() {
    if (!m_remapped.empty() && Usable()) {
        Sync();
        Pause(RestorePauseMs);
        const std::vector<xcb_keysym_t> none(static_cast<std::size_t>(m_keysymsPerKeycode),
                                             kNoSymbol);
        for (std::uint8_t code : m_remapped)
            xcb_change_keyboard_mapping(
                m_x.Get(), 1, code, static_cast<std::uint8_t>(m_keysymsPerKeycode), none.data());
        Sync();
    }
    m_remapped.clear();
    m_nextSpare = 0;
    m_keysyms.clear(); // read again for the next text: the user may change layouts
}

void CX11KeySink::RememberFocus() {
    m_focus = 0;
    if (m_x.Broken())
        return;
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_x.Get(), xcb_get_input_focus(m_x.Get()), nullptr));
    if (reply && reply->focus != XCB_NONE && reply->focus != XCB_INPUT_FOCUS_POINTER_ROOT)
        m_focus = reply->focus;
}

void CX11KeySink::RestoreFocus() {
    if (!m_focus || m_x.Broken())
        return;
    // The window may have gone meanwhile: the error is ignored.
    xcb_void_cookie_t cookie =
        xcb_set_input_focus_checked(m_x.Get(), XCB_INPUT_FOCUS_PARENT, m_focus, XCB_CURRENT_TIME);
    XcbReply<xcb_generic_error_t> error(xcb_request_check(m_x.Get(), cookie));
    m_focus = 0;
}
