/*
 * Drives CKeyboardInput's keystroke scripts through a fake sink that records each event as text. A
 * parameterised table maps script texts to the expected event strings. It covers brace tokens,
 * modifiers, sleeps, escaped braces and a character the sink reports it cannot type. Further tests
 * check the token table, the 32-character token limit, and how long typing waits for modifiers
 * that are still held.
 */
#include "common/KeyboardInput.h"
#include "support/FakeKeySink.h"

#include <gtest/gtest.h>

namespace {

struct ScriptCase {
    const char16_t* text;
    bool readTokens;
    const char* events; // CFakeKeySink::Joined
};

class KeystrokeScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(KeystrokeScript, TypesTheExpectedKeyEvents) {
    const ScriptCase& c = GetParam();
    CFakeKeySink sink;
    // The sink cannot type é. "{SHIFT}éz" shows that a modifier is still pressed and released
    // around that failed character and does not carry on to z, and "éA" shows the character is
    // simply dropped.
    sink.missing = QStringLiteral("\u00E9");
    CKeyboardInput input(sink);
    EXPECT_TRUE(input.TypeText(QString::fromUtf16(c.text), c.readTokens));
    EXPECT_EQ(sink.Joined(), QString::fromUtf8(c.events))
        << QString::fromUtf16(c.text).toStdString();
    // Each TypeText call must end the sink exactly once, however many events the script produced.
    EXPECT_EQ(sink.ends, 1);
}

// A modifier token stays pressed for the next key or character only, and is released at once if
// nothing follows. Sleeps are clamped to 0..10000 ms. "{{" types one brace. Unknown, unclosed or
// empty-argument tokens are typed literally, as is every brace when readTokens is false. A
// character outside the BMP is typed as one event.
INSTANTIATE_TEST_SUITE_P(
    Table, KeystrokeScript,
    testing::Values(
        ScriptCase{u"ab", true, "a b"}, ScriptCase{u"alice{TAB}", true, "a l i c e v09 ^09"},
        ScriptCase{u"{tab}", true, "v09 ^09"}, ScriptCase{u"{Enter}", true, "v0d ^0d"},
        ScriptCase{u"{{x", true, "{ x"}, ScriptCase{u"{SHIFT}{END}", true, "v10 v23+ ^23+ ^10"},
        ScriptCase{u"{HOME}", true, "v24+ ^24+"}, ScriptCase{u"{NUMPADHOME}", true, "v24 ^24"},
        ScriptCase{u"{CTRL}a", true, "v11 a ^11"}, ScriptCase{u"x{CTRL}", true, "x v11 ^11"},
        ScriptCase{u"{CTRL}{ALT}{DELETE}", true, "v11 v12 v2e+ ^2e+ ^12 ^11"},
        ScriptCase{u"{ALT}{{", true, "v12 { ^12"}, ScriptCase{u"{ALT}{x", true, "v12 { ^12 x"},
        ScriptCase{u"{RIGHTALT}{NUMPADENTER}", true, "v12+ v0d+ ^0d+ ^12+"},
        ScriptCase{u"{SLEEP:500}", true, "sleep:500"},
        ScriptCase{u"{sleep:60000}", true, "sleep:10000"},
        ScriptCase{u"{SLEEP:-5}", true, "sleep:0"},
        ScriptCase{u"{SLEEP:}", true, "{ S L E E P : }"}, ScriptCase{u"{F12}", true, "v7b ^7b"},
        ScriptCase{u"{F24}", true, "v87 ^87"}, ScriptCase{u"{LEFTWIN}r", true, "v5b r ^5b"},
        ScriptCase{u"{NOPE}", true, "{ N O P E }"}, ScriptCase{u"{TAB", true, "{ T A B"},
        ScriptCase{u"{TAB}", false, "{ T A B }"}, ScriptCase{u"p{{w", false, "p { { w"},
        ScriptCase{u"{SHIFT}\u00E9z", true, "v10 ^10 z"}, ScriptCase{u"\u00E9A", true, "A"},
        ScriptCase{u"\U0001F600", false, "\xF0\x9F\x98\x80"}));

TEST(KeystrokeScriptTable, HasEveryTokenOnce) {
    // 87 tokens in all. Each of the seven modifier tokens must look up to a key that IsModifier
    // accepts.
    EXPECT_EQ(CKeyboardInput::TokenCount(), 87);
    for (const char* token :
         {"{SHIFT}", "{CTRL}", "{ALT}", "{RIGHTCTRL}", "{RIGHTALT}", "{LEFTWIN}", "{RIGHTWIN}"}) {
        const auto* info = CKeyboardInput::Lookup(QString::fromLatin1(token));
        ASSERT_NE(info, nullptr) << token;
        EXPECT_TRUE(CKeyboardInput::IsModifier(info->VirtualKey)) << token;
    }
    // Scripts still accept "{tab}", as the table above shows; only the raw Lookup is
    // case-sensitive.
    EXPECT_EQ(CKeyboardInput::Lookup(QStringLiteral("{tab}")), nullptr); // upper case only
}

TEST(KeystrokeScriptTable, ATokenIsAtMostThirtyTwoCharactersLong) {
    CFakeKeySink sink;
    CKeyboardInput input(sink);
    // "{SLEEP:" and padding digits: 32 characters with the braces is still a token.
    const QString longest =
        QStringLiteral("{SLEEP:") + QString(24, QLatin1Char('0')) + QStringLiteral("}");
    ASSERT_EQ(longest.size(), 32);
    // ParseToken returns how many characters it consumed, here all 32 including the braces, and
    // the 24 zeros parse as a sleep of 0.
    EXPECT_EQ(input.ParseToken(longest, 0), 32);
    EXPECT_EQ(sink.Joined(), QStringLiteral("sleep:0"));
    const QString tooLong =
        QStringLiteral("{SLEEP:") + QString(25, QLatin1Char('0')) + QStringLiteral("}");
    // At 33 characters the candidate is no token, and zero characters are consumed.
    EXPECT_EQ(input.ParseToken(tooLong, 0), 0);
}

struct HeldCase {
    int heldFor;
    bool typed;
    int pauses;
};

class HeldModifiers : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldModifiers, AreWaitedOutForThreeSecondsAtMost) {
    const HeldCase& c = GetParam();
    CFakeKeySink sink;
    sink.heldFor = c.heldFor;
    CKeyboardInput input(sink);
    EXPECT_EQ(input.TypeText(QStringLiteral("x"), true), c.typed);
    EXPECT_EQ(sink.events.count(QStringLiteral("sleep:100")), c.pauses);
    EXPECT_EQ(sink.events.contains(QStringLiteral("x")), c.typed);
}

// The cases show one 100 ms pause per check while a modifier is held, up to 30 pauses (three
// seconds). With 31 the modifier is still down after the last pause, so TypeText returns false and
// never types the x.
INSTANTIATE_TEST_SUITE_P(Table, HeldModifiers,
                         testing::Values(HeldCase{0, true, 0}, HeldCase{2, true, 2},
                                         HeldCase{30, true, 30}, HeldCase{31, false, 30}));

} // namespace
