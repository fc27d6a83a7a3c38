/*
 * Types keystrokes through a Wayland virtual keyboard whose keymap it writes itself. KeyFor maps a
 * keysym to an evdev code: the seven modifier keys sit on xkb codes 9 to 15, and each other keysym
 * takes the next code from 16 the first time it is needed. At that point KeymapText rebuilds the
 * whole keymap and SendKeymap sends it again through a memfd. SendKey and TypeChar send press and
 * release events stamped with monotonic milliseconds, and SendKey keeps the modifier mask in step.
 */
#include "platform/WaylandKeySink.h"

#include "platform/X11KeySink.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QThread>

#include <wayland-client.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The fixed modifier keys: keysym, xkb modifier name, and mask bit in the keymap below.
struct ModifierKey {
    std::uint32_t keysym;
    const char* modifier;
    // This is the X core modifier bit: Shift 0, Control 2, Mod1 3, Mod4 6. The left and right keys
    // of one kind share a bit.
    std::uint32_t mask;
};
constexpr ModifierKey kModifierKeys[] = {
    {XK_Shift_L, "Shift", 1u << 0}, {XK_Control_L, "Control", 1u << 2}, {XK_Alt_L, "Mod1", 1u << 3},
    {XK_Super_L, "Mod4", 1u << 6},  {XK_Control_R, "Control", 1u << 2}, {XK_Alt_R, "Mod1", 1u << 3},
    {XK_Super_R, "Mod4", 1u << 6},
};
constexpr int kModifierKeyCount = int(std::size(kModifierKeys));
// xkb key codes are evdev codes + 8; the keymap's keys run from kFirstKeycode.
constexpr int kEvdevOffset = 8;
// Code 8 is left empty, so the first modifier, Shift_L, is xkb 9, sent as evdev 1.
constexpr int kFirstKeycode = 9;
// The keymap keeps to the key codes X clients (XWayland) can have.
constexpr int kMaxKeycode = 255;

// Returns null for any keysym that is not one of the fixed modifier keys.
const ModifierKey* ModifierOf(std::uint32_t keysym) {
    for (const ModifierKey& m : kModifierKeys)
        if (m.keysym == keysym)
            return &m;
    return nullptr;
}

} // namespace

CWaylandKeySink::CWaylandKeySink()
    : m_wayland(zwp_virtual_keyboard_manager_v1_interface, [](void* manager) {
          zwp_virtual_keyboard_manager_v1_destroy(
              static_cast<zwp_virtual_keyboard_manager_v1*>(manager));
      }) {
    if (!m_wayland.Ready())
        return;
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        m_wayland.As<zwp_virtual_keyboard_manager_v1>(), m_wayland.Seat());
    if (!m_keyboard || !SendKeymap() || wl_display_roundtrip(m_wayland.Display()) < 0) {
        if (m_keyboard)
            zwp_virtual_keyboard_v1_destroy(m_keyboard);
        m_keyboard = nullptr;
    }
}

CWaylandKeySink::~CWaylandKeySink() {
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
}

int CWaylandKeySink::ModifierKeyCount() {
    return kModifierKeyCount;
}

QByteArray CWaylandKeySink::KeymapText(const std::vector<std::uint32_t>& keysyms) {
    std::vector<std::uint32_t> all;
    for (const ModifierKey& m : kModifierKeys)
        all.push_back(m.keysym);
    all.insert(all.end(), keysyms.begin(), keysyms.end());
    // Keys are numbered from 9 in the order of all: with 7 modifiers and 2 keysyms, the last is
    // 17, which becomes the maximum.
    const int last = kFirstKeycode + int(all.size()) - 1;
    QByteArray text = "xkb_keymap {\nxkb_keycodes \"tessel\" {\nminimum = 8;\nmaximum = " +
                      QByteArray::number(std::max(last, kFirstKeycode)) + ";\n";
    for (int i = 0; i < int(all.size()); ++i)
        text +=
            "<K" + QByteArray::number(i) + "> = " + QByteArray::number(kFirstKeycode + i) + ";\n";
    text += "};\nxkb_types \"tessel\" { include \"complete\" };\n"
            "xkb_compatibility \"tessel\" { include \"complete\" };\n"
            "xkb_symbols \"tessel\" {\n";
    // Each key has a single level holding its keysym in hex, so no key needs Shift to type its
    // character.
    for (int i = 0; i < int(all.size()); ++i)
        text += "key <K" + QByteArray::number(i) + "> { [ 0x" + QByteArray::number(all[i], 16) +
                " ] };\n";
    // Only the first kModifierKeyCount keys, the fixed modifiers, go into the modifier map.
    for (int i = 0; i < kModifierKeyCount; ++i)
        text += "modifier_map " + QByteArray(kModifierKeys[i].modifier) + " { <K" +
                QByteArray::number(i) + "> };\n";
    text += "};\n};\n";
    return text;
}

bool CWaylandKeySink::SendKeymap() {
    const QByteArray text = KeymapText(m_keysyms);
    const int fd = memfd_create("tessel-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    // The keymap is read as a NUL-terminated string.
    const qsizetype size = text.size() + 1;
    // The file holds the text plus the NUL that QByteArray keeps after its data; the copy of size
    // bytes includes that NUL.
    bool written = ::ftruncate(fd, size) == 0;
    if (written) {
        void* map = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        written = map != MAP_FAILED;
        if (written) {
            std::memcpy(map, text.constData(), size_t(size));
            ::munmap(map, size_t(size));
        }
    }
    if (written)
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       std::uint32_t(size));
    ::close(fd);
    return written;
}

int CWaylandKeySink::KeyFor(std::uint32_t keysym) {
    // Keysym 0 is treated as having no key.
    if (!m_keyboard || keysym == 0)
        return -1;
    for (int i = 0; i < kModifierKeyCount; ++i)
        if (kModifierKeys[i].keysym == keysym)
            return kFirstKeycode + i - kEvdevOffset;
    auto it = std::find(m_keysyms.begin(), m_keysyms.end(), keysym);
    // Since 9 + 7 + 240 > 255, the list is full at 240 added keys, the last on xkb 255; the next
    // new keysym clears it and takes xkb 16.
    if (it == m_keysyms.end()) {
        // Full: start again with this key alone (the keys typed before are released).
        if (kFirstKeycode + kModifierKeyCount + int(m_keysyms.size()) > kMaxKeycode)
            m_keysyms.clear();
        m_keysyms.push_back(keysym);
        if (!SendKeymap())
            return -1;
        // The keymap resets the modifier state: send it again.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_modifiers, 0, 0, 0);
        // Waits for the compositor to handle the new keymap before key events use its codes.
        wl_display_roundtrip(m_wayland.Display());
        it = m_keysyms.end() - 1;
    }
    // Added keys follow the modifiers: the third added keysym is xkb 9+7+2 = 18, sent as evdev 10.
    return kFirstKeycode + kModifierKeyCount + int(it - m_keysyms.begin()) - kEvdevOffset;
}

std::uint32_t CWaylandKeySink::Now() const {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // These are monotonic milliseconds cut to 32 bits, so the value wraps about every 49.7 days.
    return std::uint32_t(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

void CWaylandKeySink::Key(int code, bool up) {
    zwp_virtual_keyboard_v1_key(m_keyboard, Now(), std::uint32_t(code),
                                up ? WL_KEYBOARD_KEY_STATE_RELEASED
                                   : WL_KEYBOARD_KEY_STATE_PRESSED);
    wl_display_flush(m_wayland.Display());
}

void CWaylandKeySink::SendKey(quint16 virtualKey, bool extended, bool up) {
    const std::uint32_t keysym = CX11KeySink::KeysymForVirtualKey(virtualKey, extended);
    const int code = KeyFor(keysym);
    if (code < 0)
        return;
    Key(code, up);
    // A modifier key's event is followed by the new mask. Control_L and Control_R share a bit, so
    // releasing either clears it.
    if (const ModifierKey* m = ModifierOf(keysym)) {
        if (up)
            m_modifiers &= ~m->mask;
        else
            m_modifiers |= m->mask;
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, m_modifiers, 0, 0, 0);
        wl_display_flush(m_wayland.Display());
    }
}

bool CWaylandKeySink::TypeChar(char32_t character) {
    const int code = KeyFor(CX11KeySink::KeysymForChar(character));
    if (code < 0)
        return false;
    // A press and then a release; the keysym sits on the first level, so no modifier is pressed
    // around it.
    Key(code, false);
    Key(code, true);
    return true;
}

void CWaylandKeySink::Pause(int milliseconds) {
    // The queued keys are flushed before the sleep so they go out first.
    if (m_wayland.Display())
        wl_display_flush(m_wayland.Display());
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void CWaylandKeySink::EndTyping() {
    // Every key has reached the compositor before the typing counts as done.
    if (m_wayland.Display())
        wl_display_roundtrip(m_wayland.Display());
}
