#pragma once

#include <QKeyCombination>
#include <QString>

#include <cstdint>

// Stored hot key values and what they mean on this desktop. A value holds modifier bits in the
// high 16 bits (Alt 1, Ctrl 2, Shift 4, Win 8) and a Windows virtual-key code in the low 16 bits;
// 0 means no hot key. One table gives, for every key a hot key may use, its X keysym (US layout),
// the Qt key a key-sequence editor reports for it, and the text shown to the user.
namespace HotKeyMapping {

inline constexpr int kModAlt = 1;
inline constexpr int kModControl = 2;
inline constexpr int kModShift = 4;
inline constexpr int kModWin = 8;
inline constexpr int kModAll = kModAlt | kModControl | kModShift | kModWin;

constexpr int Modifiers(int value) {
    return (static_cast<unsigned>(value) >> 16) & 0xFFFF;
}
constexpr int VirtualKey(int value) {
    return value & 0xFFFF;
}
constexpr int MakeValue(int modifiers, int virtualKey) {
    return static_cast<int>((static_cast<unsigned>(modifiers & 0xFFFF) << 16) |
                            static_cast<unsigned>(virtualKey & 0xFFFF));
}

// The keysym of a virtual key; 0 for a key without one.
std::uint32_t KeysymForVirtualKey(int virtualKey);

// "F1", "A", "Page Down", "Num 5"; empty for a key the table lacks.
QString KeyName(int virtualKey);
// The modifier bits of Qt's keyboard modifiers (Meta is the Win key; others are left out).
int ModifierBits(Qt::KeyboardModifiers modifiers);
// The start of a hot key's text: "Win + Ctrl + Shift + Alt + " for the bits set, empty for none.
QString ModifierText(int modifiers);
// The text a user sees for a stored value: "Ctrl + Shift + F1"; a key the table lacks (a
// hand-edited value) by its code, "Ctrl + 0xFF"; empty for 0.
QString HotkeyText(int value);

// The stored value of a key combination from a key-sequence editor: Ctrl, Shift, Alt and Meta
// (the Win key) become the modifier bits; Qt's keypad flag picks the numeric pad's keys; a
// shifted character (':' for the ';' key) counts as its key. 0 for a key the table lacks or a
// modifier key alone.
int ValueFromKeyCombination(QKeyCombination combination);
// The key combination a stored value stands for (Qt::Key_unknown for an unknown key).
QKeyCombination KeyCombinationFromValue(int value);

// Whether a stored value is a key other programs need for themselves: a letter or a digit with
// one of Alt, Ctrl and Shift alone (a menu's or a button's Alt+N, Ctrl+C, a capital letter). A
// hot key grabs its key from every program, so none of these becomes one where it is refused.
bool IsOtherProgramsKey(int value);

} // namespace HotKeyMapping
