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
// The virtual key of a keysym (either case of a letter); 0 for none.
int VirtualKeyForKeysym(std::uint32_t keysym);

// "F1", "A", "Page Down", "Num 5"; empty for a key the table lacks.
QString KeyName(int virtualKey);
// "Ctrl+Shift+F1" (modifiers in the order Ctrl, Shift, Alt, Win); empty for 0 and for a key
// the table lacks.
QString HotkeyText(int value);

// The stored value of a key combination from a key-sequence editor: Ctrl, Shift, Alt and Meta
// (the Win key) become the modifier bits; Qt's keypad flag picks the numeric pad's keys; a
// shifted character (':' for the ';' key) counts as its key. 0 for a key the table lacks or a
// modifier key alone.
int ValueFromKeyCombination(QKeyCombination combination);
// The key combination a stored value stands for (Qt::Key_unknown for an unknown key).
QKeyCombination KeyCombinationFromValue(int value);

} // namespace HotKeyMapping
