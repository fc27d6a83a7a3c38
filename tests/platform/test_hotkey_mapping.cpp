/*
 * Tests how stored hot key values convert to X keysyms, to display text and to and from Qt key
 * combinations. A stored value has the modifier bits from bit 16 up and the virtual key in the low
 * bits. For example, 0x60070 is Ctrl (0x2) plus Shift (0x4) with key 0x70, which is F1; Alt is 0x1
 * and Win is 0x8, as the text cases show. Parameterised suites check one conversion per case. A
 * table-wide test converts every named key, under every modifier set, to a QKeyCombination and
 * back.
 */
#include "platform/HotKeyMapping.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace HotKeyMapping;

namespace {

// One virtual key code and its expected keysym, where 0 means the key has no keysym and cannot be
// a hot key.
struct KeysymCase {
    int virtualKey;
    std::uint32_t keysym;
};

// Lets gtest show each parameter by its key code in hex rather than as raw bytes.
void PrintTo(const KeysymCase& c, std::ostream* os) {
    *os << "vk 0x" << std::hex << c.virtualKey;
}

class VirtualKeyToKeysym : public ::testing::TestWithParam<KeysymCase> {};

// Letters map to their lowercase keysym, so 'A' (0x41) gives 0x61. Codes beyond one byte, such as
// 0x1234, give 0.
TEST_P(VirtualKeyToKeysym, Maps) {
    EXPECT_EQ(KeysymForVirtualKey(GetParam().virtualKey), GetParam().keysym)
        << "virtual key 0x" << std::hex << GetParam().virtualKey;
}

// Keysym numbers as the X protocol defines them (letters by their unshifted keysym).
INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKeyToKeysym,
    ::testing::Values(KeysymCase{'A', 0x61}, KeysymCase{'Z', 0x7A}, KeysymCase{'0', 0x30},
                      KeysymCase{'9', 0x39}, KeysymCase{0x70, 0xFFBE}, // F1
                      KeysymCase{0x74, 0xFFC2},                        // F5
                      KeysymCase{0x87, 0xFFD5},                        // F24
                      KeysymCase{0x25, 0xFF51},                        // Left
                      KeysymCase{0x28, 0xFF54},                        // Down
                      KeysymCase{0x21, 0xFF55},                        // Page Up
                      KeysymCase{0x22, 0xFF56},                        // Page Down
                      KeysymCase{0x24, 0xFF50},                        // Home
                      KeysymCase{0x23, 0xFF57},                        // End
                      KeysymCase{0x2D, 0xFF63},                        // Insert
                      KeysymCase{0x2E, 0xFFFF},                        // Delete
                      KeysymCase{0x20, 0x20},                          // space
                      KeysymCase{0x0D, 0xFF0D},                        // Return
                      KeysymCase{0x09, 0xFF09},                        // Tab
                      KeysymCase{0x1B, 0xFF1B},                        // Escape
                      KeysymCase{0x08, 0xFF08},                        // BackSpace
                      KeysymCase{0x60, 0xFFB0},                        // KP_0
                      KeysymCase{0x69, 0xFFB9},                        // KP_9
                      KeysymCase{0x6A, 0xFFAA},                        // KP_Multiply
                      KeysymCase{0x6B, 0xFFAB},                        // KP_Add
                      KeysymCase{0x6D, 0xFFAD},                        // KP_Subtract
                      KeysymCase{0x6E, 0xFFAE},                        // KP_Decimal
                      KeysymCase{0x6F, 0xFFAF},                        // KP_Divide
                      KeysymCase{0xBA, ';'}, KeysymCase{0xBB, '='}, KeysymCase{0xBC, ','},
                      KeysymCase{0xBD, '-'}, KeysymCase{0xBE, '.'}, KeysymCase{0xBF, '/'},
                      KeysymCase{0xC0, '`'}, KeysymCase{0xDB, '['}, KeysymCase{0xDC, '\\'},
                      KeysymCase{0xDD, ']'}, KeysymCase{0xDE, '\''},
                      KeysymCase{0xA6, 0x1008FF26}, // XF86Back
                      KeysymCase{0xAC, 0x1008FF18}, // XF86HomePage
                      KeysymCase{0xAF, 0x1008FF13}, // XF86AudioRaiseVolume
                      KeysymCase{0xB3, 0x1008FF14}, // XF86AudioPlay
                      KeysymCase{0x5F, 0x1008FF2F}, // XF86Sleep
                      KeysymCase{0x0C, 0xFF0B},     // Clear
                      KeysymCase{0x29, 0xFF60},     // Select
                      KeysymCase{0x2B, 0xFF62},     // Execute
                      KeysymCase{0x2F, 0xFF6A},     // Help
                      KeysymCase{0x6C, 0xFFAC},     // KP_Separator
                      // keys that are no hot keys
                      KeysymCase{0x00, 0}, KeysymCase{0x07, 0}, KeysymCase{0x10, 0}, // Shift
                      KeysymCase{0x11, 0},                                           // Ctrl
                      KeysymCase{0x5B, 0},                                           // left Win
                      KeysymCase{0x14, 0}, KeysymCase{0x90, 0}, // Caps Lock, Num Lock
                      KeysymCase{0xFF, 0}, KeysymCase{0x1234, 0}));

// A stored value and the text shown for it; value 0 gives empty text.
struct TextCase {
    int value;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << "0x" << std::hex << c.value;
}

class HotkeyTexts : public ::testing::TestWithParam<TextCase> {};

// The text lists modifiers as Win, Ctrl, Shift, Alt, each followed by " + ", and then the key
// name. A key with no name is shown as its code in hex, for example 0x200FF reads "Ctrl + 0xFF".
TEST_P(HotkeyTexts, Reads) {
    EXPECT_EQ(HotkeyText(GetParam().value), QString::fromUtf8(GetParam().text))
        << "value 0x" << std::hex << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, HotkeyTexts,
    ::testing::Values(TextCase{0x60070, "Ctrl + Shift + F1"},
                      TextCase{0x60071, "Ctrl + Shift + F2"}, TextCase{0x10041, "Alt + A"},
                      TextCase{0x80030, "Win + 0"},
                      TextCase{0xF0087, "Win + Ctrl + Shift + Alt + F24"},
                      TextCase{0x20060, "Ctrl + Num 0"}, TextCase{0x2006B, "Ctrl + Num +"},
                      TextCase{0x2006E, "Ctrl + Num ."}, TextCase{0x200BA, "Ctrl + ;"},
                      TextCase{0x300DC, "Ctrl + Alt + \\"}, TextCase{0x40022, "Shift + Page Down"},
                      TextCase{0x2002E, "Ctrl + Delete"}, TextCase{0x000A6, "Browser Back"},
                      TextCase{0x00020, "Space"}, TextCase{0x0002F, "Help"}, TextCase{0, ""},
                      // hand-edited values with a key the table lacks show its code
                      TextCase{0x200FF, "Ctrl + 0xFF"}, TextCase{0x20010, "Ctrl + 0x10"},
                      TextCase{0x01234, "0x1234"}));

// A key combination as a key editor reports it, and the stored value it must give.
struct QtCase {
    QKeyCombination combination;
    int value;
};

// The combination is printed by its combined int in hex.
void PrintTo(const QtCase& c, std::ostream* os) {
    *os << "0x" << std::hex << c.combination.toCombined();
}

class FromKeyEditor : public ::testing::TestWithParam<QtCase> {};

TEST_P(FromKeyEditor, GivesStoredValue) {
    EXPECT_EQ(ValueFromKeyCombination(GetParam().combination), GetParam().value)
        << "expected 0x" << std::hex << GetParam().value;
}

// Short names keep the case table below readable.
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kAlt = Qt::AltModifier;
constexpr auto kMeta = Qt::MetaModifier;
constexpr auto kPad = Qt::KeypadModifier;

// KeypadModifier chooses the pad key: Ctrl with pad 5 gives key 0x65, while plain Ctrl with 5
// gives 0x35. A shifted character keeps Shift and takes its unshifted key, so Ctrl+Shift+'!' gives
// 0x60031. '<' without Shift becomes key 0xE2, the extra key of 102-key keyboards.
INSTANTIATE_TEST_SUITE_P(
    Keys, FromKeyEditor,
    ::testing::Values(QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_F1), 0x60070},
                      QtCase{QKeyCombination(kAlt, Qt::Key_A), 0x10041},
                      QtCase{QKeyCombination(kMeta, Qt::Key_E), 0x80045},
                      QtCase{QKeyCombination(kCtrl, Qt::Key_5), 0x20035},
                      QtCase{QKeyCombination(kCtrl | kPad, Qt::Key_5), 0x20065},
                      QtCase{QKeyCombination(kCtrl | kPad, Qt::Key_Plus), 0x2006B},
                      QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_Plus), 0x600BB},
                      QtCase{QKeyCombination(kCtrl | kPad, Qt::Key_Asterisk), 0x2006A},
                      QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_Asterisk), 0x60038},
                      // Shifted characters are their key.
                      QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_Exclam), 0x60031},
                      QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_Colon), 0x600BA},
                      QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_Question), 0x600BF},
                      QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_Less), 0x600BC},
                      QtCase{QKeyCombination(kCtrl, Qt::Key_Less), 0x200E2},
                      QtCase{QKeyCombination(kShift, Qt::Key_Backtab), 0x40009},
                      // Pad keys without Num Lock are the keys they stand for.
                      QtCase{QKeyCombination(kCtrl | kPad, Qt::Key_Left), 0x20025},
                      QtCase{QKeyCombination(kCtrl | kPad, Qt::Key_Enter), 0x2000D},
                      QtCase{QKeyCombination(Qt::NoModifier, Qt::Key_MediaTogglePlayPause), 0xB3},
                      QtCase{QKeyCombination(kCtrl, Qt::Key_Launch1), 0x200B7},
                      QtCase{QKeyCombination(kCtrl | kPad, Qt::Key_Comma), 0x2006C},
                      QtCase{QKeyCombination(kCtrl | kPad, Qt::Key_Clear), 0x2000C},
                      QtCase{QKeyCombination(kCtrl | kShift, Qt::Key_ParenLeft), 0x60039},
                      // Modifier keys alone and unknown keys give no value.
                      QtCase{QKeyCombination(kCtrl, Qt::Key_Control), 0},
                      QtCase{QKeyCombination(kShift, Qt::Key_Shift), 0},
                      QtCase{QKeyCombination(kCtrl, Qt::Key_unknown), 0},
                      QtCase{QKeyCombination(kCtrl, Qt::Key_Eacute), 0},
                      QtCase{QKeyCombination(kCtrl, Qt::Key_CapsLock), 0},
                      QtCase{QKeyCombination(kCtrl, Qt::Key_NumLock), 0}));

// Every key of the table comes back from the key editor form as the same stored value.
TEST(HotKeyMappingTable, EveryKeyRoundTripsThroughTheKeyEditorForm) {
    // Counts the virtual key codes from 1 to 0xFF that have a name.
    int keys = 0;
    for (int vk = 1; vk < 0x100; ++vk) {
        // A code without a name must also have no keysym, so the name table and the keysym table
        // agree.
        if (KeyName(vk).isEmpty()) {
            EXPECT_EQ(KeysymForVirtualKey(vk), 0u) << "0x" << std::hex << vk << " has no name";
            continue;
        }
        ++keys;
        // Every named key must have a keysym.
        EXPECT_NE(KeysymForVirtualKey(vk), 0u) << "0x" << std::hex << vk;
        // Each combination of modifier bits, from none up to kModAll, is tried with every named
        // key.
        for (int modifiers = 0; modifiers <= kModAll; ++modifiers) {
            // Shift and the extra key of 102-key keyboards reads as Shift and "<", which a US
            // layout gives with Shift and the comma key.
            if (vk == 0xE2 && (modifiers & kModShift))
                continue;
            // Builds the value, turns it into a QKeyCombination and back, and expects the same
            // value. A key that cannot come back unchanged fails here with its value in hex.
            const int value = MakeValue(modifiers, vk);
            EXPECT_EQ(ValueFromKeyCombination(KeyCombinationFromValue(value)), value)
                << "value 0x" << std::hex << value;
        }
    }
    // Letters, digits, F1-F24, the pad and the named keys.
    EXPECT_GE(keys, 26 + 10 + 24 + 16 + 25);
}

TEST(HotKeyMappingValue, ModifierBitsAndTheirText) {
    // The keypad flag is not a modifier bit of the stored value, so it is dropped.
    EXPECT_EQ(ModifierBits(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier),
              kModControl | kModShift);
    EXPECT_EQ(ModifierBits(Qt::AltModifier | Qt::MetaModifier), kModAlt | kModWin);
    // No modifiers give empty text; otherwise each modifier is followed by " + " so that a key
    // name can be appended directly.
    EXPECT_EQ(ModifierText(0), QString());
    EXPECT_EQ(ModifierText(kModControl | kModAlt), QStringLiteral("Ctrl + Alt + "));
}

TEST(HotKeyMappingValue, SplitsAndJoinsTheStoredEncoding) {
    EXPECT_EQ(Modifiers(0x60070), kModControl | kModShift);
    EXPECT_EQ(VirtualKey(0x60070), 0x70);
    EXPECT_EQ(MakeValue(kModControl | kModShift, 0x72), 0x60072);
    // Value 0, and a value whose key 0xFF has no name, both give Key_unknown. This matches the
    // editor side, where an unknown key gives value 0.
    EXPECT_EQ(KeyCombinationFromValue(0).key(), Qt::Key_unknown);
    EXPECT_EQ(KeyCombinationFromValue(0x200FF).key(), Qt::Key_unknown);
}

} // namespace

// The keys other programs need: a letter or a digit with one of Alt, Ctrl and Shift alone.
TEST(HotKeyMappingValue, KeysOtherProgramsNeed) {
    struct Case {
        int modifiers;
        int key;
        bool needed;
    };
    // Needed only when there is exactly one of Alt, Ctrl or Shift with a letter or digit. Two
    // modifiers, Win, no modifier, or F5 or Space are not needed.
    const Case cases[] = {
        {kModAlt, 'N', true},
        {kModControl, 'C', true},
        {kModShift, 'A', true},
        {kModAlt, '7', true},
        {kModControl | kModAlt, 'N', false},
        {kModControl | kModShift, '7', false},
        {kModAlt, 0x74, false},     // F5
        {kModControl, 0x20, false}, // Space
        {0, 'A', false},
        {kModWin, 'E', false},
    };
    for (const Case& c : cases) {
        // Each case is traced by its display text, for example "Alt + N".
        SCOPED_TRACE(HotkeyText(MakeValue(c.modifiers, c.key)).toStdString());
        EXPECT_EQ(IsOtherProgramsKey(MakeValue(c.modifiers, c.key)), c.needed);
    }
}
