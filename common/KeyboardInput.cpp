/*
 * Turns text into calls on an IKeySink. TypeText waits out held modifiers, then walks the text
 * through TypeItem. TypeItem types "{{" as a brace, hands any other "{" to ParseToken and types
 * the rest with TypeOneChar. ParseToken upper-cases the braced text, then either pauses for a
 * sleep token or sends the key found in a table built once. After a modifier key it calls TypeItem
 * for the next item, so the two recurse.
 */
#include "common/KeyboardInput.h"

#include <QHash>

#include <vector>

namespace {

// Each token lists its own code and extended flag, so {CTRL} and {RIGHTCTRL} share a code and
// differ only in the flag.
std::vector<CKeyboardInput::CTokenInfo> BuildTokens() {
    std::vector<CKeyboardInput::CTokenInfo> t = {
        {"{LEFTWIN}", 0x5B, false},  {"{RIGHTWIN}", 0x5C, false}, {"{APPLICATIONS}", 0x5D, false},
        {"{ATTN}", 0xF6, false},     {"{CRSEL}", 0xF7, false},    {"{EXSEL}", 0xF8, false},
        {"{ERASEEOF}", 0xF9, false}, {"{PLAY}", 0xFA, false},     {"{ZOOM}", 0xFB, false},
        {"{PA1}", 0xFD, false},
    };
    static const char* const kPadDigits[] = {"{NUMPAD0}", "{NUMPAD1}", "{NUMPAD2}", "{NUMPAD3}",
                                             "{NUMPAD4}", "{NUMPAD5}", "{NUMPAD6}", "{NUMPAD7}",
                                             "{NUMPAD8}", "{NUMPAD9}"};
    for (int i = 0; i < 10; ++i)
        t.push_back({kPadDigits[i], static_cast<quint16>(0x60 + i), false});
    const CKeyboardInput::CTokenInfo pad[] = {
        {"{NUMPAD.}", 0x6E, false},      {"{NUMPAD/}", 0x6F, true},
        {"{NUMPAD*}", 0x6A, false},      {"{NUMPAD-}", 0x6D, false},
        {"{NUMPAD+}", 0x6B, false},      {"{NUMPADENTER}", 0x0D, true},
        {"{NUMPADHOME}", 0x24, false},   {"{NUMPADEND}", 0x23, false},
        {"{NUMPADPGUP}", 0x21, false},   {"{NUMPADPGDN}", 0x22, false},
        {"{NUMPADLEFT}", 0x25, false},   {"{NUMPADRIGHT}", 0x27, false},
        {"{NUMPADUP}", 0x26, false},     {"{NUMPADDOWN}", 0x28, false},
        {"{NUMPADINSERT}", 0x2D, false}, {"{NUMPADDELETE}", 0x2E, false},
        {"{RIGHTCTRL}", 0x11, true},     {"{RIGHTALT}", 0x12, true},
    };
    t.insert(t.end(), std::begin(pad), std::end(pad));
    static const char* const kF[] = {"{F1}",  "{F2}",  "{F3}",  "{F4}",  "{F5}",  "{F6}",
                                     "{F7}",  "{F8}",  "{F9}",  "{F10}", "{F11}", "{F12}",
                                     "{F13}", "{F14}", "{F15}", "{F16}", "{F17}", "{F18}",
                                     "{F19}", "{F20}", "{F21}", "{F22}", "{F23}", "{F24}"};
    for (int i = 0; i < 24; ++i)
        t.push_back({kF[i], static_cast<quint16>(0x70 + i), false});
    const CKeyboardInput::CTokenInfo rest[] = {
        {"{SHIFT}", 0x10, false},  {"{CTRL}", 0x11, false},  {"{ALT}", 0x12, false},
        {"{SPACE}", 0x20, false},  {"{TAB}", 0x09, false},   {"{BACKSPACE}", 0x08, false},
        {"{ESC}", 0x1B, false},    {"{ENTER}", 0x0D, false}, {"{HELP}", 0x2F, false},
        {"{INSERT}", 0x2D, true},  {"{DELETE}", 0x2E, true}, {"{HOME}", 0x24, true},
        {"{END}", 0x23, true},     {"{PGUP}", 0x21, true},   {"{PGDN}", 0x22, true},
        {"{LEFT}", 0x25, true},    {"{RIGHT}", 0x27, true},  {"{UP}", 0x26, true},
        {"{DOWN}", 0x28, true},    {"{PRTSC}", 0x2C, false}, {"{SCROLLLOCK}", 0x91, false},
        {"{PAUSE}", 0x13, false},  {"{BREAK}", 0x03, true},  {"{CAPSLOCK}", 0x14, false},
        {"{NUMLOCK}", 0x90, true},
    };
    t.insert(t.end(), std::begin(rest), std::end(rest));
    return t;
}

// Built once, on first use.
const QHash<QString, CKeyboardInput::CTokenInfo>& Table() {
    static const QHash<QString, CKeyboardInput::CTokenInfo> table = [] {
        QHash<QString, CKeyboardInput::CTokenInfo> h;
        h.reserve(101);
        // The token texts are already upper case, so a token must be upper-cased before lookup, as
        // ParseToken does.
        for (const CKeyboardInput::CTokenInfo& info : BuildTokens())
            h.insert(QString::fromLatin1(info.Token), info);
        return h;
    }();
    return table;
}

// "{SLEEP:" followed by a number (an optional sign and digits; what follows is not looked at).
bool ReadSleep(QStringView token, int& ms) {
    static const QString prefix = QStringLiteral("{SLEEP:");
    if (!token.startsWith(prefix))
        return false;
    qsizetype i = prefix.size();
    while (i < token.size() && token[i].isSpace())
        ++i;
    bool negative = false;
    // A sign may follow; "{SLEEP:-5}" still reads its digits, then becomes a pause of 0.
    if (i < token.size() && (token[i] == u'-' || token[i] == u'+'))
        negative = token[i++] == u'-';
    const qsizetype digitsStart = i;
    qint64 value = 0;
    while (i < token.size() && token[i] >= u'0' && token[i] <= u'9') {
        // Digits stop adding once the value passes MaxSleepMs, so it cannot overflow:
        // "{SLEEP:99999999}" stops at 99999 and the clamp below makes it 10000.
        if (value <= CKeyboardInput::MaxSleepMs)
            value = value * 10 + (token[i].unicode() - u'0');
        ++i;
    }
    // With no digit, as in "{SLEEP:X}", this is no sleep token and ParseToken tries the table
    // instead.
    if (i == digitsStart)
        return false;
    if (negative)
        value = 0;
    ms = static_cast<int>(qMin<qint64>(value, CKeyboardInput::MaxSleepMs));
    return true;
}

void Wipe(QString& text) {
    if (text.isEmpty())
        return;
    // The stores go through a volatile pointer so they are not dropped as dead writes.
    volatile char16_t* p = reinterpret_cast<volatile char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace

// The result points into the static table, which is never changed once built, so the pointer stays
// valid.
const CKeyboardInput::CTokenInfo* CKeyboardInput::Lookup(const QString& token) {
    const auto& table = Table();
    const auto it = table.constFind(token);
    return it == table.constEnd() ? nullptr : &it.value();
}

int CKeyboardInput::TokenCount() {
    return static_cast<int>(Table().size());
}

// These are the codes the table gives {SHIFT}, {CTRL}, {ALT}, {LEFTWIN} and {RIGHTWIN};
// {RIGHTCTRL} and {RIGHTALT} share codes with Ctrl and Alt and so count too.
bool CKeyboardInput::IsModifier(quint16 virtualKey) {
    return virtualKey == 0x10 || virtualKey == 0x11 || virtualKey == 0x12 || virtualKey == 0x5B ||
           virtualKey == 0x5C;
}

bool CKeyboardInput::TypeText(QStringView text, bool readTokens) {
    // After 30 pauses of ModifierWaitMs (3 s) with a key still held, it gives up before typing
    // anything.
    for (int tries = 0; m_sink.ModifierHeld(); ++tries) {
        if (tries == ModifierWaitTries)
            return false;
        m_sink.Pause(ModifierWaitMs);
    }
    qsizetype pos = 0;
    // Each item uses at least one character, so the walk always advances.
    while (pos < text.size())
        pos += TypeItem(text, pos, readTokens, false);
    m_sink.EndTyping();
    return true;
}

int CKeyboardInput::TypeItem(QStringView text, qsizetype pos, bool readTokens,
                             bool skipLineBreaks) {
    const QChar c = text[pos];
    if (readTokens && c == u'{') {
        // This is checked before tokens: "{{TAB}" types "{" and then "TAB}" as plain characters.
        if (pos + 1 < text.size() && text[pos + 1] == u'{') {
            m_sink.TypeChar(U'{');
            return 2;
        }
        // On 0 (no token) the "{" falls through and is typed as a character.
        if (const int used = ParseToken(text, pos, skipLineBreaks))
            return used;
    }
    if (skipLineBreaks && (c == u'\r' || c == u'\n'))
        return 1;
    int used = 1;
    TypeOneChar(text, pos, used);
    return used;
}

void CKeyboardInput::TypeOneChar(QStringView text, qsizetype pos, int& used) {
    const QChar c = text[pos];
    char32_t code = c.unicode();
    used = 1;
    // A surrogate pair becomes one code point that uses two units; a lone surrogate goes on as it
    // stands.
    if (c.isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, text[pos + 1]);
        used = 2;
    }
    m_sink.TypeChar(code); // a character the layout lacks is skipped
}

int CKeyboardInput::ParseToken(QStringView text, qsizetype pos, bool skipLineBreaks) {
    if (pos >= text.size() || text[pos] != u'{')
        return 0;
    // The closing brace is sought only within MaxTokenLength characters, so a stray "{" costs a
    // bounded scan.
    const qsizetype last = qMin(text.size(), pos + MaxTokenLength);
    qsizetype close = -1;
    for (qsizetype i = pos + 1; i < last; ++i) {
        if (text[i] == u'}') {
            close = i;
            break;
        }
    }
    if (close < 0)
        return 0;
    const int length = static_cast<int>(close - pos + 1);
    // The token may be part of a custom text: its copy is wiped once it has been read.
    QString token = text.mid(pos, length).toString().toUpper();
    int ms = 0;
    // Upper-casing lets "{tab}" match "{TAB}"; a sleep token is decided by ReadSleep alone and
    // never reaches Lookup.
    const bool sleep = ReadSleep(token, ms);
    const CTokenInfo* info = sleep ? nullptr : Lookup(token);
    // The token is wiped before any key is sent, since only ms and info are needed afterwards.
    Wipe(token);
    if (sleep) {
        m_sink.Pause(ms);
        return length;
    }
    if (!info)
        return 0;
    m_sink.SendKey(info->VirtualKey, info->Extended, false);
    int used = length;
    // The next item, read with tokens on, is typed while the key is down: "{CTRL}c" presses, types
    // "c", releases and returns 7. A modifier that ends the text is pressed and released alone.
    if (IsModifier(info->VirtualKey) && pos + length < text.size())
        used += TypeItem(text, pos + length, true, skipLineBreaks);
    m_sink.SendKey(info->VirtualKey, info->Extended, true);
    return used;
}
