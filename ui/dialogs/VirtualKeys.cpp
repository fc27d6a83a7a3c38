/*
 * Translates between the Qt key values that key events carry and Windows virtual-key codes, and
 * names those codes for display. Letters, digits and F1 to F24 are converted by arithmetic on
 * contiguous ranges. Every other key goes through one table searched front to back, so the order
 * of its entries decides which of several matches wins in each direction. The keypad flag of an
 * entry lets the same Qt key map either to a number pad code or to an ordinary one, depending on
 * the keypad modifier.
 */
#include "ui/dialogs/VirtualKeys.h"

#include <iterator>

namespace VirtualKeys {
namespace {

// One row of the table: vk is the virtual-key code, qtKey the Qt::Key value, keypad whether Qt
// reports the key with the keypad modifier, and name the text Name returns for vk.
struct KeyEntry {
    int vk;
    int qtKey;
    bool keypad;
    const char* name;
};

// Keys other than letters and digits. The first entry of a Qt key (with its keypad flag) is
// the one FromQtKey finds; the first entry of a code is the one ToQtKey and Name find.
constexpr KeyEntry kKeys[] = {
    {0x08, Qt::Key_Backspace, false, "Backspace"},
    {0x09, Qt::Key_Tab, false, "Tab"},
    {0x09, Qt::Key_Backtab, false, "Tab"},
    {0x0C, Qt::Key_Clear, false, "Clear"},
    {0x0D, Qt::Key_Return, false, "Enter"},
    {0x0D, Qt::Key_Enter, true, "Enter"},
    {0x0D, Qt::Key_Enter, false, "Enter"},
    {0x13, Qt::Key_Pause, false, "Pause"},
    {0x14, Qt::Key_CapsLock, false, "Caps Lock"},
    {0x1B, Qt::Key_Escape, false, "Esc"},
    {0x20, Qt::Key_Space, false, "Space"},
    {0x21, Qt::Key_PageUp, false, "Page Up"},
    {0x22, Qt::Key_PageDown, false, "Page Down"},
    {0x23, Qt::Key_End, false, "End"},
    {0x24, Qt::Key_Home, false, "Home"},
    {0x25, Qt::Key_Left, false, "Left"},
    {0x26, Qt::Key_Up, false, "Up"},
    {0x27, Qt::Key_Right, false, "Right"},
    {0x28, Qt::Key_Down, false, "Down"},
    {0x29, Qt::Key_Select, false, "Select"},
    {0x2A, Qt::Key_Printer, false, "Print"},
    {0x2B, Qt::Key_Execute, false, "Execute"},
    {0x2C, Qt::Key_Print, false, "Print Screen"},
    {0x2D, Qt::Key_Insert, false, "Insert"},
    {0x2E, Qt::Key_Delete, false, "Delete"},
    {0x2F, Qt::Key_Help, false, "Help"},
    {0x5D, Qt::Key_Menu, false, "Menu"},
    {0x5F, Qt::Key_Sleep, false, "Sleep"},
    {0x60, Qt::Key_0, true, "Num 0"},
    {0x61, Qt::Key_1, true, "Num 1"},
    {0x62, Qt::Key_2, true, "Num 2"},
    {0x63, Qt::Key_3, true, "Num 3"},
    {0x64, Qt::Key_4, true, "Num 4"},
    {0x65, Qt::Key_5, true, "Num 5"},
    {0x66, Qt::Key_6, true, "Num 6"},
    {0x67, Qt::Key_7, true, "Num 7"},
    {0x68, Qt::Key_8, true, "Num 8"},
    {0x69, Qt::Key_9, true, "Num 9"},
    {0x6A, Qt::Key_Asterisk, true, "Num *"},
    {0x6B, Qt::Key_Plus, true, "Num +"},
    {0x6C, Qt::Key_Comma, true, "Num ,"},
    {0x6D, Qt::Key_Minus, true, "Num -"},
    {0x6E, Qt::Key_Period, true, "Num Del"},
    {0x6F, Qt::Key_Slash, true, "Num /"},
    {0x90, Qt::Key_NumLock, false, "Num Lock"},
    {0x91, Qt::Key_ScrollLock, false, "Scroll Lock"},
    {0xA6, Qt::Key_Back, false, "Browser Back"},
    {0xA7, Qt::Key_Forward, false, "Browser Forward"},
    {0xA8, Qt::Key_Refresh, false, "Browser Refresh"},
    {0xA9, Qt::Key_Stop, false, "Browser Stop"},
    {0xAA, Qt::Key_Search, false, "Browser Search"},
    {0xAB, Qt::Key_Favorites, false, "Browser Favorites"},
    {0xAC, Qt::Key_HomePage, false, "Browser Home"},
    {0xAD, Qt::Key_VolumeMute, false, "Mute"},
    {0xAE, Qt::Key_VolumeDown, false, "Volume Down"},
    {0xAF, Qt::Key_VolumeUp, false, "Volume Up"},
    {0xB0, Qt::Key_MediaNext, false, "Next Track"},
    {0xB1, Qt::Key_MediaPrevious, false, "Previous Track"},
    {0xB2, Qt::Key_MediaStop, false, "Stop Media"},
    {0xB3, Qt::Key_MediaTogglePlayPause, false, "Play/Pause"},
    {0xB3, Qt::Key_MediaPlay, false, "Play/Pause"},
    {0xB4, Qt::Key_LaunchMail, false, "Mail"},
    {0xB5, Qt::Key_LaunchMedia, false, "Media"},
    {0xB6, Qt::Key_Launch0, false, "App 1"},
    {0xB7, Qt::Key_Launch1, false, "App 2"},
    // US layout punctuation, then the shifted symbols on the same keys.
    {0xBA, Qt::Key_Semicolon, false, ";"},
    {0xBB, Qt::Key_Equal, false, "="},
    {0xBC, Qt::Key_Comma, false, ","},
    {0xBD, Qt::Key_Minus, false, "-"},
    {0xBE, Qt::Key_Period, false, "."},
    {0xBF, Qt::Key_Slash, false, "/"},
    {0xC0, Qt::Key_QuoteLeft, false, "`"},
    {0xDB, Qt::Key_BracketLeft, false, "["},
    {0xDC, Qt::Key_Backslash, false, "\\"},
    {0xDD, Qt::Key_BracketRight, false, "]"},
    {0xDE, Qt::Key_Apostrophe, false, "'"},
    {0xBA, Qt::Key_Colon, false, ";"},
    {0xBB, Qt::Key_Plus, false, "="},
    {0xBC, Qt::Key_Less, false, ","},
    {0xBD, Qt::Key_Underscore, false, "-"},
    {0xBE, Qt::Key_Greater, false, "."},
    {0xBF, Qt::Key_Question, false, "/"},
    {0xC0, Qt::Key_AsciiTilde, false, "`"},
    {0xDB, Qt::Key_BraceLeft, false, "["},
    {0xDC, Qt::Key_Bar, false, "\\"},
    {0xDD, Qt::Key_BraceRight, false, "]"},
    {0xDE, Qt::Key_QuoteDbl, false, "'"},
    {0x30, Qt::Key_ParenRight, false, "0"},
    {0x31, Qt::Key_Exclam, false, "1"},
    {0x32, Qt::Key_At, false, "2"},
    {0x33, Qt::Key_NumberSign, false, "3"},
    {0x34, Qt::Key_Dollar, false, "4"},
    {0x35, Qt::Key_Percent, false, "5"},
    {0x36, Qt::Key_AsciiCircum, false, "6"},
    {0x37, Qt::Key_Ampersand, false, "7"},
    {0x38, Qt::Key_Asterisk, false, "8"},
    {0x39, Qt::Key_ParenLeft, false, "9"},
};

// The codes of F1 and F24. The 24 function keys take the consecutive codes between them, as Qt's
// Key_F1 to Key_F24 do, so one offset converts in either direction.
constexpr int kF1 = 0x70;
constexpr int kF24 = 0x87;

// Linear scan that returns the first entry matching both the Qt key and the keypad flag, or null.
// For example, Key_Comma with keypad true finds 0x6C, and with false finds 0xBC.
const KeyEntry* FindByQt(int qtKey, bool keypad) {
    for (const KeyEntry& e : kKeys)
        if (e.qtKey == qtKey && e.keypad == keypad)
            return &e;
    return nullptr;
}

// Returns the first entry with the code, so for a code listed more than once the earlier row wins:
// 0x0D gives Key_Return, 0x09 gives Key_Tab and 0xBA gives Key_Semicolon.
const KeyEntry* FindByVk(int vk) {
    for (const KeyEntry& e : kKeys)
        if (e.vk == vk)
            return &e;
    return nullptr;
}

} // namespace

// The keypad lookup comes before the digit range, so with the keypad modifier Key_5 becomes 0x65
// and without it '5' (0x35). A keypad key with no keypad entry, such as Key_Home, falls through to
// the later checks. Examples: Key_C gives 'A' + 2 = 0x43; Key_F3 gives 0x70 + 2 = 0x72;
// Key_Exclam, in no range, is found in the table as 0x31; Key_Asterisk without the modifier
// matches the shifted-8 row, 0x38.
int FromQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (const KeyEntry* e = keypad ? FindByQt(qtKey, true) : nullptr)
        return e->vk;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kF1 + (qtKey - Qt::Key_F1);
    // The keypad's navigation keys (Num Lock off) are the ordinary keys.
    if (const KeyEntry* e = FindByQt(qtKey, false))
        return e->vk;
    // A Qt key found nowhere, such as Key_Shift on its own, gives 0.
    return 0;
}

// keypad is cleared first so that every return path leaves it defined, and only a table entry can
// set it; a null keypad is allowed. Example: 0x6A gives Key_Asterisk with keypad true, and 0x41
// gives Key_A with keypad false.
int ToQtKey(int virtualKey, bool* keypad) {
    if (keypad)
        *keypad = false;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return Qt::Key_A + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return Qt::Key_0 + (virtualKey - '0');
    if (virtualKey >= kF1 && virtualKey <= kF24)
        return Qt::Key_F1 + (virtualKey - kF1);
    if (const KeyEntry* e = FindByVk(virtualKey)) {
        if (keypad)
            *keypad = e->keypad;
        return e->qtKey;
    }
    return Qt::Key_unknown;
}

// Letters and digits are their own character. F keys count from 1, so 0x70 gives "F1" and 0x87
// gives "F24". A code not in the table becomes upper-case hexadecimal padded to two digits, so 0x7
// gives "0x07" and 0xFF gives "0xFF".
QString Name(int virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return QString(QChar(virtualKey));
    if (virtualKey >= kF1 && virtualKey <= kF24)
        return QStringLiteral("F%1").arg(virtualKey - kF1 + 1);
    if (const KeyEntry* e = FindByVk(virtualKey))
        return QString::fromLatin1(e->name);
    return QStringLiteral("0x") +
           QString::number(virtualKey, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace VirtualKeys
