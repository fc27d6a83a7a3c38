/*
 * Converts among stored hot key values, X keysyms, Qt key combinations and display names through
 * one table of key rows built on first use, plus an alias list for Qt keys that stand for a
 * shifted character or a second name. Lookups scan the table in order and take the first match;
 * keys that share a Qt key, such as the keypad digits and the main digits, are told apart by the
 * keypad flag. Value packing and unpacking come from the header's Modifiers, VirtualKey and
 * MakeValue.
 */
#include "platform/HotKeyMapping.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <vector>

namespace HotKeyMapping {

namespace {

// One key a hot key may use: the virtual key stored in values, the keysym used for X, the Qt key
// an editor reports, the keypad flag and the name shown to the user.
struct KeyRow {
    int virtualKey;
    std::uint32_t keysym;
    Qt::Key qtKey;
    bool keypad; // the key of the numeric pad (Qt's keypad flag)
    QString name;
};

// Keys that a key-sequence editor reports as the shifted character of a US layout key, and
// other second names of a key.
struct QtAlias {
    // The Qt key reported in place of the table's, and the virtual key of the row it stands for.
    Qt::Key qtKey;
    int virtualKey;
};

const std::vector<KeyRow>& Rows() {
    // Built once, on the first call, as a function-local static; the returned reference stays
    // valid for the rest of the program.
    static const std::vector<KeyRow> rows = [] {
        std::vector<KeyRow> r;
        auto add = [&r](int vk, std::uint32_t keysym, Qt::Key qtKey, const char* name) {
            r.push_back({vk, keysym, qtKey, false, QString::fromLatin1(name)});
        };
        auto addPad = [&r](int vk, std::uint32_t keysym, Qt::Key qtKey, const char* name) {
            r.push_back({vk, keysym, qtKey, true, QString::fromLatin1(name)});
        };
        // The virtual keys of letters are the ASCII capitals, with the lowercase keysyms XK_a to
        // XK_z; the loop relies on those keysyms and Qt keys being consecutive.
        for (int i = 0; i < 26; ++i)
            r.push_back({'A' + i, static_cast<std::uint32_t>(XK_a + i),
                         static_cast<Qt::Key>(Qt::Key_A + i), false, QString(QChar('A' + i))});
        for (int i = 0; i < 10; ++i)
            r.push_back({'0' + i, static_cast<std::uint32_t>(XK_0 + i),
                         static_cast<Qt::Key>(Qt::Key_0 + i), false, QString(QChar('0' + i))});
        // F1 to F24 at virtual keys 0x70 to 0x87; for example, i = 11 gives 0x7B, XK_F12,
        // Qt::Key_F12 and "F12".
        for (int i = 0; i < 24; ++i)
            r.push_back({0x70 + i, static_cast<std::uint32_t>(XK_F1 + i),
                         static_cast<Qt::Key>(Qt::Key_F1 + i), false,
                         QStringLiteral("F%1").arg(i + 1)});
        // The pad digits report the same Qt keys as the main row's digits and differ only by the
        // keypad flag, so RowForQtKey picks between them.
        for (int i = 0; i < 10; ++i)
            r.push_back({0x60 + i, static_cast<std::uint32_t>(XK_KP_0 + i),
                         static_cast<Qt::Key>(Qt::Key_0 + i), true,
                         QStringLiteral("Num %1").arg(i)});

        add(0x08, XK_BackSpace, Qt::Key_Backspace, "Backspace");
        add(0x09, XK_Tab, Qt::Key_Tab, "Tab");
        add(0x0D, XK_Return, Qt::Key_Return, "Enter");
        add(0x0C, XK_Clear, Qt::Key_Clear, "Clear");
        add(0x13, XK_Pause, Qt::Key_Pause, "Pause");
        add(0x1B, XK_Escape, Qt::Key_Escape, "Esc");
        add(0x20, XK_space, Qt::Key_Space, "Space");
        add(0x21, XK_Prior, Qt::Key_PageUp, "Page Up");
        add(0x22, XK_Next, Qt::Key_PageDown, "Page Down");
        add(0x23, XK_End, Qt::Key_End, "End");
        add(0x24, XK_Home, Qt::Key_Home, "Home");
        add(0x25, XK_Left, Qt::Key_Left, "Left");
        add(0x26, XK_Up, Qt::Key_Up, "Up");
        add(0x27, XK_Right, Qt::Key_Right, "Right");
        add(0x28, XK_Down, Qt::Key_Down, "Down");
        add(0x29, XK_Select, Qt::Key_Select, "Select");
        add(0x2B, XK_Execute, Qt::Key_Execute, "Execute");
        add(0x2C, XK_Print, Qt::Key_Print, "Print Screen");
        add(0x2D, XK_Insert, Qt::Key_Insert, "Insert");
        add(0x2E, XK_Delete, Qt::Key_Delete, "Delete");
        add(0x2F, XK_Help, Qt::Key_Help, "Help");
        add(0x5D, XK_Menu, Qt::Key_Menu, "Menu");
        add(0x5F, XF86XK_Sleep, Qt::Key_Sleep, "Sleep");
        // These pad keys share their Qt keys with the punctuation rows below or with aliases, and
        // are kept apart from them by the keypad flag.
        addPad(0x6A, XK_KP_Multiply, Qt::Key_Asterisk, "Num *");
        addPad(0x6B, XK_KP_Add, Qt::Key_Plus, "Num +");
        addPad(0x6C, XK_KP_Separator, Qt::Key_Comma, "Num ,");
        addPad(0x6D, XK_KP_Subtract, Qt::Key_Minus, "Num -");
        addPad(0x6E, XK_KP_Decimal, Qt::Key_Period, "Num .");
        addPad(0x6F, XK_KP_Divide, Qt::Key_Slash, "Num /");
        add(0x91, XK_Scroll_Lock, Qt::Key_ScrollLock, "Scroll Lock");

        add(0xA6, XF86XK_Back, Qt::Key_Back, "Browser Back");
        add(0xA7, XF86XK_Forward, Qt::Key_Forward, "Browser Forward");
        add(0xA8, XF86XK_Refresh, Qt::Key_Refresh, "Browser Refresh");
        add(0xA9, XF86XK_Stop, Qt::Key_Stop, "Browser Stop");
        add(0xAA, XF86XK_Search, Qt::Key_Search, "Browser Search");
        add(0xAB, XF86XK_Favorites, Qt::Key_Favorites, "Browser Favorites");
        add(0xAC, XF86XK_HomePage, Qt::Key_HomePage, "Browser Home");
        add(0xAD, XF86XK_AudioMute, Qt::Key_VolumeMute, "Volume Mute");
        add(0xAE, XF86XK_AudioLowerVolume, Qt::Key_VolumeDown, "Volume Down");
        add(0xAF, XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp, "Volume Up");
        add(0xB0, XF86XK_AudioNext, Qt::Key_MediaNext, "Next Track");
        add(0xB1, XF86XK_AudioPrev, Qt::Key_MediaPrevious, "Previous Track");
        add(0xB2, XF86XK_AudioStop, Qt::Key_MediaStop, "Stop Media");
        add(0xB3, XF86XK_AudioPlay, Qt::Key_MediaPlay, "Play/Pause Media");
        add(0xB4, XF86XK_Mail, Qt::Key_LaunchMail, "Mail");
        add(0xB5, XF86XK_AudioMedia, Qt::Key_LaunchMedia, "Select Media");
        add(0xB6, XF86XK_MyComputer, Qt::Key_Launch0, "Start Application 1");
        add(0xB7, XF86XK_Calculator, Qt::Key_Calculator, "Start Application 2");

        // The punctuation keys of a US layout, by their unshifted character.
        add(0xBA, XK_semicolon, Qt::Key_Semicolon, ";");
        add(0xBB, XK_equal, Qt::Key_Equal, "=");
        add(0xBC, XK_comma, Qt::Key_Comma, ",");
        add(0xBD, XK_minus, Qt::Key_Minus, "-");
        add(0xBE, XK_period, Qt::Key_Period, ".");
        add(0xBF, XK_slash, Qt::Key_Slash, "/");
        add(0xC0, XK_grave, Qt::Key_QuoteLeft, "`");
        add(0xDB, XK_bracketleft, Qt::Key_BracketLeft, "[");
        add(0xDC, XK_backslash, Qt::Key_Backslash, "\\");
        add(0xDD, XK_bracketright, Qt::Key_BracketRight, "]");
        add(0xDE, XK_apostrophe, Qt::Key_Apostrophe, "'");
        // The extra key of 102-key keyboards, left of Z.
        add(0xE2, XK_less, Qt::Key_Less, "<");
        return r;
    }();
    return rows;
}

// Each Qt key appears once here. The digit entries map to the characters '1' to '0', which are the
// digit rows' virtual keys, so '@' from Shift+2 stores the 2 key. Key_Asterisk and Key_Plus
// without the pad flag find no row, since their rows are pad rows, and end up here as the 8 key
// and the = key.
constexpr QtAlias kAliases[] = {
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Greater, 0xBE},
    {Qt::Key_Question, 0xBF},
    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_Launch1, 0xB7},
};

// Linear scan; nullptr for a code the table lacks, including 0.
const KeyRow* RowForVirtualKey(int virtualKey) {
    for (const KeyRow& row : Rows()) {
        if (row.virtualKey == virtualKey)
            return &row;
    }
    return nullptr;
}

// The keypad flag must match as well as the key, so Qt::Key_5 with the flag finds "Num 5" and
// without it finds "5".
const KeyRow* RowForQtKey(Qt::Key key, bool keypad) {
    for (const KeyRow& row : Rows()) {
        if (row.qtKey == key && row.keypad == keypad)
            return &row;
    }
    return nullptr;
}

} // namespace

std::uint32_t KeysymForVirtualKey(int virtualKey) {
    const KeyRow* row = RowForVirtualKey(virtualKey);
    return row ? row->keysym : 0;
}

QString KeyName(int virtualKey) {
    const KeyRow* row = RowForVirtualKey(virtualKey);
    return row ? row->name : QString();
}

// Any other flag, such as the keypad flag, gives no bit.
int ModifierBits(Qt::KeyboardModifiers modifiers) {
    int bits = 0;
    if (modifiers.testFlag(Qt::ControlModifier))
        bits |= kModControl;
    if (modifiers.testFlag(Qt::ShiftModifier))
        bits |= kModShift;
    if (modifiers.testFlag(Qt::AltModifier))
        bits |= kModAlt;
    if (modifiers.testFlag(Qt::MetaModifier))
        bits |= kModWin;
    return bits;
}

// The order is fixed as Win, Ctrl, Shift, Alt whatever the bit order, and every part ends in " + "
// so the key name can follow directly.
QString ModifierText(int modifiers) {
    QString text;
    if (modifiers & kModWin)
        text += QStringLiteral("Win + ");
    if (modifiers & kModControl)
        text += QStringLiteral("Ctrl + ");
    if (modifiers & kModShift)
        text += QStringLiteral("Shift + ");
    if (modifiers & kModAlt)
        text += QStringLiteral("Alt + ");
    return text;
}

QString HotkeyText(int value) {
    if (value == 0)
        return {};
    QString key = KeyName(VirtualKey(value));
    if (key.isEmpty())
        key = QStringLiteral("0x") +
              QString::number(VirtualKey(value), 16).toUpper().rightJustified(2, u'0');
    return ModifierText(Modifiers(value)) + key;
}

int ValueFromKeyCombination(QKeyCombination combination) {
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
    const bool keypad = qtModifiers.testFlag(Qt::KeypadModifier);
    const bool shift = qtModifiers.testFlag(Qt::ShiftModifier);

    int virtualKey = 0;
    // An editor reports Shift with the ',' key as '<'; it is stored as the ',' key (0xBC) and not
    // as the extra '<' key (0xE2), which has a row of its own.
    if (key == Qt::Key_Less && shift && !keypad) {
        virtualKey = 0xBC; // Shift+, on a US layout
    } else if (const KeyRow* row = RowForQtKey(key, keypad)) {
        virtualKey = row->virtualKey;
    } else if (const KeyRow* plain = RowForQtKey(key, false)) {
        virtualKey = plain->virtualKey; // a pad key without Num Lock (Left, Home, Enter...)
    } else {
        for (const QtAlias& alias : kAliases) {
            if (alias.qtKey == key)
                virtualKey = alias.virtualKey;
        }
    }
    // A modifier key alone, such as Qt::Key_Control, is found nowhere and gives no hot key.
    if (virtualKey == 0)
        return 0;

    // Shift stays in the modifier bits, so Ctrl+Shift with ':' becomes MakeValue(2 | 4, 0xBA),
    // that is 0x000600BA.
    return MakeValue(ModifierBits(qtModifiers), virtualKey);
}

QKeyCombination KeyCombinationFromValue(int value) {
    // The row is looked up before 0 is tested; 0 has no row, so the order does not change the
    // result.
    const KeyRow* row = RowForVirtualKey(VirtualKey(value));
    if (value == 0 || !row)
        return QKeyCombination(Qt::Key_unknown);
    const int modifiers = Modifiers(value);
    Qt::KeyboardModifiers qtModifiers;
    if (modifiers & kModControl)
        qtModifiers |= Qt::ControlModifier;
    if (modifiers & kModShift)
        qtModifiers |= Qt::ShiftModifier;
    if (modifiers & kModAlt)
        qtModifiers |= Qt::AltModifier;
    if (modifiers & kModWin)
        qtModifiers |= Qt::MetaModifier;
    // The keypad flag comes back from the row, so a pad key round-trips. An alias does not
    // round-trip: a value made from '@' comes back as Shift with the 2 key.
    if (row->keypad)
        qtModifiers |= Qt::KeypadModifier;
    return QKeyCombination(qtModifiers, row->qtKey);
}

bool IsOtherProgramsKey(int value) {
    const int modifiers = Modifiers(value);
    const int key = VirtualKey(value);
    // Exactly one of the three modifiers; Win, or two modifiers such as Ctrl+Shift+C, make the key
    // not count, while MakeValue(kModControl, 'C') does count.
    const bool oneModifier =
        modifiers == kModAlt || modifiers == kModControl || modifiers == kModShift;
    const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    return oneModifier && letterOrDigit;
}

} // namespace HotKeyMapping
