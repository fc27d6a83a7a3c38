#pragma once

#include "common/KeyboardInput.h"
#include "platform/WaylandSeat.h"

#include <cstdint>
#include <vector>

struct zwp_virtual_keyboard_v1;

// Synthetic keystrokes on a Wayland compositor that offers the virtual keyboard protocol
// (zwp_virtual_keyboard_v1: sway and the other wlroots compositors). The compositor gives them
// to the window with the keyboard focus, native Wayland windows and XWayland windows alike.
//
// The keyboard has a keymap of its own, made here: the modifier keys on fixed keys, and one key
// for each keysym typed so far, added (and the keymap sent again) the first time a character or
// key needs it. Every character thus has a key of its own on the first level: any character
// types, whatever the user's layout, and none needs Shift. Modifier keys of the keystroke script
// ("{CTRL}a") are sent as key events and as the modifier state.
//
// The compositor cannot be asked which keys the user holds: ModifierHeld answers false.
class CWaylandKeySink final : public IKeySink {
public:
    // Connects to the compositor named by WAYLAND_DISPLAY.
    CWaylandKeySink();
    ~CWaylandKeySink() override;
    CWaylandKeySink(const CWaylandKeySink&) = delete;
    CWaylandKeySink& operator=(const CWaylandKeySink&) = delete;

    // Whether the compositor offers a virtual keyboard on a seat.
    bool Usable() const { return m_keyboard != nullptr; }

    QString Way() const override { return QStringLiteral("the Wayland virtual keyboard"); }
    bool ModifierHeld() override { return false; }
    void SendKey(quint16 virtualKey, bool extended, bool up) override;
    bool TypeChar(char32_t character) override;
    void Pause(int milliseconds) override;
    void EndTyping() override;

    // The keymap text for these keysyms (the fixed modifier keys come first), as sent.
    static QByteArray KeymapText(const std::vector<std::uint32_t>& keysyms);
    // The number of fixed modifier keys at the start of every keymap.
    static int ModifierKeyCount();

private:
    // The evdev key code of a keysym's key; adds the key (and sends the keymap) when needed.
    // -1 when no key can be had.
    int KeyFor(std::uint32_t keysym);
    bool SendKeymap();
    void Key(int code, bool up);
    std::uint32_t Now() const;

    CWaylandSeat m_wayland; // the seat and the virtual keyboard manager
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::vector<std::uint32_t> m_keysyms; // the keysyms of the added keys, in key order
    std::uint32_t m_modifiers = 0;        // the modifier mask held down now
};
