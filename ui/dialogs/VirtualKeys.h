#pragma once

#include <QString>
#include <Qt>

// Windows virtual-key codes, the key part of a stored hotkey value, and the Qt keys they
// stand for. Letters and digits are their ASCII capitals; the punctuation keys are those of
// the US layout (a shifted symbol such as '!' maps to the key that carries it, '1').
namespace VirtualKeys {

// The virtual-key code of a key Qt reports, 0 when it has none. The keypad modifier selects
// the number pad keys (VK_NUMPAD0.., VK_MULTIPLY..).
int FromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The Qt key of a virtual-key code, Qt::Key_unknown when there is none; keypad is set for the
// number pad keys.
int ToQtKey(int virtualKey, bool* keypad = nullptr);

// The key's name as a hotkey control shows it ("F1", "A", "Page Up", "Num 5"); for an unknown
// code its number in hexadecimal.
QString Name(int virtualKey);

} // namespace VirtualKeys
