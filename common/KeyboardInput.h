#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// Where synthetic keystrokes go. The desktop form sends them to the window with the keyboard
// focus (platform/X11KeySink.h); tests record them.
class IKeySink {
public:
    virtual ~IKeySink() = default;
    // Whether Alt, Ctrl or Shift is held down now.
    virtual bool ModifierHeld() = 0;
    // Whether the key of this letter (a to z, either case) is held down now; false where that
    // cannot be told.
    virtual bool LetterKeyHeld(char32_t /*letter*/) { return false; }
    // One key event of a Windows virtual key; extended picks the right-hand or navigation-block
    // form of a key that has two (right Ctrl, the arrows beside the numeric pad, pad Enter).
    virtual void SendKey(quint16 virtualKey, bool extended, bool up) = 0;
    // Presses and releases the key that produces the character, with the Shift the keyboard
    // layout needs for it; false (nothing sent) when no key can produce it.
    virtual bool TypeChar(char32_t character) = 0;
    virtual void Pause(int milliseconds) = 0;
    // The end of one text: a sink that changed anything for the moment (a key remapped for a
    // character the layout lacks) puts it back.
    virtual void EndTyping() {}
    // Remembers which window has the keyboard now, and gives it the keyboard back (around a
    // dialog shown in the middle of typing).
    virtual void RememberFocus() {}
    virtual void RestoreFocus() {}
    // How the keys reach the windows, for the Options dialog and the log ("XTest on the X
    // display"); empty when unknown.
    virtual QString Way() const { return {}; }
};

// Turns text into keystrokes. With token reading on, the text may carry a small keystroke
// script: "{TAB}", "{ENTER}", "{F12}" and the other keys of the token table, "{SLEEP:n}" (a
// pause of n ms, 0 to 10000), modifier tokens ("{CTRL}", "{SHIFT}", "{ALT}", ...) that hold
// their key down over the one item that follows, and "{{" for a literal "{". Tokens are read
// without regard to case; anything else in braces is typed as it stands.
class CKeyboardInput {
public:
    struct CTokenInfo {
        const char* Token; // upper case, with the braces
        quint16 VirtualKey;
        bool Extended;
    };

    // A token is at most this long, braces included.
    static constexpr int MaxTokenLength = 32;
    static constexpr int MaxSleepMs = 10000;
    static constexpr int ModifierWaitMs = 100;
    static constexpr int ModifierWaitTries = 30;

    explicit CKeyboardInput(IKeySink& sink) : m_sink(sink) {}

    // Types the text. Waits first while the user holds Alt, Ctrl or Shift (up to 30 times
    // 100 ms) and returns false without typing anything when a key is still held then. A
    // character the keyboard cannot produce is skipped.
    bool TypeText(QStringView text, bool readTokens);

    // Performs the token starting with the "{" at pos; the number of characters used (0: no
    // token there, nothing sent).
    int ParseToken(QStringView text, qsizetype pos, bool skipLineBreaks = false);

    // The entry of an upper-case token text, nullptr when the table lacks it.
    static const CTokenInfo* Lookup(const QString& token);
    static bool IsModifier(quint16 virtualKey);
    // The number of entries of the token table.
    static int TokenCount();

private:
    // Types one item at pos (a character, "{{", or a token); the characters used.
    int TypeItem(QStringView text, qsizetype pos, bool readTokens, bool skipLineBreaks);
    void TypeOneChar(QStringView text, qsizetype pos, int& used);

    IKeySink& m_sink;
};
