/*
 * Keeps an INI-style settings file in memory as sections of entries, each entry a name with its
 * raw value bytes, parsed from disk and written back whole. Every public read or write takes
 * m_mutex and calls Refresh, which rereads the file only when its stat stamp has changed and no
 * unsaved changes are waiting. Writes edit the entries through SetRaw and RemoveRaw, then call
 * Finish, which saves at once, or only when the outermost batch ends between BeginBatch and
 * EndBatch. Text is stored either as plain Cp1252 under its name or as backslash-escaped UTF-8
 * under the name plus "|ex"; writing one form removes the other.
 */
#include "app/IniSettingsStore.h"

#include "app/BackslashEscape.h"
#include "app/WholeFileWrite.h"
#include "common/Cp1252Codec.h"

#include <QFile>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace {

// Appended to a value's name to make the second name, under which the extended form of the same
// text is stored.
const QString kExSuffix = QStringLiteral("|ex");

// Only space and tab count as blanks; other whitespace stays part of a name or value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanks(QByteArrayView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin).toByteArray();
}

// Strips exactly one pair of surrounding double quotes. A lone '"' has size 1 and is kept as it
// is.
QByteArray Unquote(const QByteArray& raw) {
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        return raw.sliced(1, raw.size() - 2);
    return raw;
}

// Cuts UTF-8 bytes to at most limit bytes without splitting a character.
QByteArray CutUtf8(const QByteArray& bytes, int limit) {
    // Reaching this point means bytes.size() > limit, so bytes[limit] exists. The cut moves back
    // over continuation bytes (10xxxxxx) until it reaches the start of a character; e.g. 61 C3 A9
    // 62 with limit 2 gives "a".
    if (limit <= 0 || bytes.size() <= limit)
        return bytes;
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

// Parse ends a line at CR, LF or NUL, so a name holding one of them could not be read back.
bool HasLineBreakOrNul(const QString& s) {
    for (QChar c : s)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            return true;
    return false;
}

// Parse trims blanks around names, so a name with outer blanks would come back different.
bool HasSurroundingBlanks(const QString& s) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    return !s.isEmpty() && (blank(s.front()) || blank(s.back()));
}

// Sections and values are matched without regard to letter case, the same way Parse folds case to
// skip duplicates.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

CIniSettingsStore::CIniSettingsStore(QString filePath, int textLimit)
    : m_filePath(std::move(filePath)), m_textLimit(textLimit) {}

// ---- encodings ------------------------------------------------------------------------

QByteArray CIniSettingsStore::EncodeBinary(const QByteArray& bytes) {
    // Each byte becomes two letters from 'A' to 'P', low nibble first; e.g. 0x3C becomes "MD".
    QByteArray letters;
    letters.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        letters.append(static_cast<char>('A' + (b & 0x0F)));
        letters.append(static_cast<char>('A' + (b >> 4)));
    }
    return letters;
}

// Empty or odd-length input, or any letter outside 'A'..'P', gives nullopt. "MD" decodes to 12 | 3
// << 4 = 0x3C.
std::optional<QByteArray> CIniSettingsStore::DecodeBinary(QByteArrayView letters) {
    if (letters.isEmpty() || letters.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(letters.size() / 2);
    for (qsizetype i = 0; i < letters.size(); i += 2) {
        const char lo = letters[i];
        const char hi = letters[i + 1];
        if (lo < 'A' || lo > 'P' || hi < 'A' || hi > 'P')
            return std::nullopt;
        bytes.append(static_cast<char>((lo - 'A') | ((hi - 'A') << 4)));
    }
    return bytes;
}

QString CIniSettingsStore::EscapeExtended(const QString& text) {
    return BackslashEscape(text);
}

// Undoes BackslashEscape. Any other escaped character stands for itself, so "\x" gives "x" and
// "\\" gives one backslash.
QString CIniSettingsStore::UnescapeExtended(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 == text.size()) { // a single backslash at the end stays a backslash
            out += c;
            break;
        }
        const QChar next = text[++i];
        if (next == u'n')
            out += u'\n';
        else if (next == u'r')
            out += u'\r';
        else if (next == u't')
            out += u'\t';
        else
            out += next;
    }
    return out;
}

// Tab, LF and CR cannot survive a plain line: CR and LF end the line in Parse, and a tab at either
// end would be trimmed. Non-ASCII text takes the UTF-8 form as well, so plain values stay ASCII.
bool CIniSettingsStore::NeedsExtendedForm(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 9 || u == 10 || u == 13 || u >= 128)
            return true;
    }
    return false;
}

// Accepts optional leading blanks, a sign and an optional "0x" prefix, then reads digits up to the
// first non-digit, so "12abc" gives 12. With no digits ("", "0x") the result is nullopt.
std::optional<int> CIniSettingsStore::ParseInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    qint64 value = 0;
    int digits = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        int v = -1;
        if (u >= u'0' && u <= u'9')
            v = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            v = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            v = u - u'A' + 10;
        if (v < 0)
            break;
        value = value * base + v;
        ++digits;
        // Checked after every digit, so the running value never overflows qint64; "4294967296" is
        // refused.
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // The magnitude may reach 2147483648, so "-2147483648" gives INT_MIN and "-2147483649" gives
    // nullopt.
    if (negative) {
        if (value > -static_cast<qint64>(std::numeric_limits<int>::min()))
            return std::nullopt;
        return static_cast<int>(-value);
    }
    // Values up to 0xFFFFFFFF are taken as the 32 bits they hold (as a DWORD would be).
    return static_cast<int>(static_cast<quint32>(value));
}

// Parse ends a section name at the first ']' and trims its blanks, and Serialize writes names in
// Cp1252, so each of these checks keeps a name that could not round-trip out of the file.
bool CIniSettingsStore::IsValidSectionName(const QString& section) {
    return !section.isEmpty() && !HasLineBreakOrNul(section) && !HasSurroundingBlanks(section) &&
           !section.contains(u']') && Cp1252::CanEncode(section);
}

// A '=' would split the line early in Parse, and a leading '[' would make the line read as a
// section header.
bool CIniSettingsStore::IsValidValueName(const QString& name) {
    return !name.isEmpty() && !HasLineBreakOrNul(name) && !HasSurroundingBlanks(name) &&
           !name.contains(u'=') && !name.startsWith(u'[') && Cp1252::CanEncode(name);
}

// ---- file ------------------------------------------------------------------------------

CIniSettingsStore::FileStamp CIniSettingsStore::StampOf(const struct stat& st) {
    // Device and inode detect a replaced file, while size, mtime and ctime detect an edited one;
    // all seven fields feed the equality test in Refresh.
    FileStamp stamp;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeSec = st.st_mtim.tv_sec;
    stamp.mtimeNsec = st.st_mtim.tv_nsec;
    stamp.ctimeSec = st.st_ctim.tv_sec;
    stamp.ctimeNsec = st.st_ctim.tv_nsec;
    return stamp;
}

CIniSettingsStore::FileStamp CIniSettingsStore::Stamp() const {
    struct stat st {};
    // A missing or unreadable file gives the default stamp with exists false, so two checks of the
    // same missing file compare equal.
    if (::stat(QFile::encodeName(m_filePath).constData(), &st) != 0)
        return FileStamp();
    return StampOf(st);
}

void CIniSettingsStore::Refresh() const {
    if (m_dirty) // a batch holds changes not yet written: keep them
        return;
    FileStamp stamp = Stamp();
    // Unchanged on disk since the last parse or save: the entries in memory are current.
    if (m_loaded && stamp == m_stamp)
        return;
    QByteArray data;
    if (stamp.exists) {
        QFile file(m_filePath);
        if (file.open(QIODevice::ReadOnly)) {
            // The stamp of the file actually read (it may have been replaced meanwhile).
            struct stat st {};
            qint64 want = kMaxFileSize;
            // Stamping through the open descriptor means the stamp describes the data actually
            // read, even if the file was swapped after stat.
            if (::fstat(file.handle(), &st) == 0) {
                stamp = StampOf(st);
                // Only as much as the file holds: reading asks for a buffer of the full length.
                if (st.st_size > 0)
                    want = std::min<qint64>(st.st_size, kMaxFileSize);
            }
            // When the file reports size 0, up to kMaxFileSize is still requested, so content that
            // stat does not count is still read.
            data = file.read(want);
        }
    }
    // A missing or unreadable file parses as empty, which leaves no sections.
    Parse(data);
    m_stamp = stamp;
    m_loaded = true;
}

// Lines end at CR, LF or NUL, so a CRLF pair yields an empty line, which is skipped. Reading stops
// after kMaxValues entries.
void CIniSettingsStore::Parse(const QByteArray& data) const {
    m_sections.clear();
    Section* current = nullptr;
    QSet<QString> sectionNames;
    QSet<QString> valueNames; // of the current section, case-folded
    int values = 0;
    qsizetype pos = 0;
    while (pos < data.size() && values < kMaxValues) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r' && data[end] != '\0')
            ++end;
        const QByteArray line = TrimBlanks(QByteArrayView(data).sliced(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty())
            continue;
        if (line.front() == '[') {
            qsizetype close = line.indexOf(']');
            // The name runs to the first ']', or to the end of the line when there is none.
            const QByteArray raw = close < 0 ? line.mid(1) : line.mid(1, close - 1);
            const QString name = Cp1252::Decode(TrimBlanks(raw));
            // Cleared before the duplicate check, so the values under an empty or repeated section
            // header are dropped, not added to the section before it.
            current = nullptr;
            valueNames.clear();
            const QString folded = name.toCaseFolded();
            if (name.isEmpty() || sectionNames.contains(folded))
                continue; // a repeated section is not read (the first one counts)
            sectionNames.insert(folded);
            m_sections.push_back(Section{name, {}});
            current = &m_sections.back();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Lines without '=' and values before any accepted section are ignored.
        if (eq < 0 || !current)
            continue;
        const QString name = Cp1252::Decode(TrimBlanks(QByteArrayView(line).first(eq)));
        if (name.isEmpty() || name.startsWith(u'['))
            continue;
        const QString folded = name.toCaseFolded();
        // Only the first value of a name in a section is kept, compared after case folding.
        if (valueNames.contains(folded))
            continue;
        valueNames.insert(folded);
        current->entries.push_back(Entry{name, TrimBlanks(QByteArrayView(line).sliced(eq + 1))});
        ++values;
    }
}

// Sections with no entries are left out. The output uses CRLF line ends and a blank line between
// sections, names are encoded in Cp1252, and raw values are written as stored.
QByteArray CIniSettingsStore::Serialize() const {
    QByteArray out;
    bool first = true;
    for (const Section& s : m_sections) {
        if (s.entries.empty())
            continue;
        if (!first)
            out += "\r\n";
        first = false;
        out += '[' + Cp1252::Encode(s.name) + "]\r\n";
        for (const Entry& e : s.entries)
            out += Cp1252::Encode(e.name) + '=' + e.raw + "\r\n";
    }
    return out;
}

bool CIniSettingsStore::Save() {
    // Cleared first: whether or not the write works, the pending changes are treated as written.
    m_dirty = false;
    // WriteWholeFile writes unbuffered: a buffered QSaveFile (Qt 6.4) reported success after a
    // short write (file too large, disk full) and put a cut file in place of the old one.
    const bool ok = WriteWholeFile(m_filePath, Serialize());
    if (ok) {
        // Taking the stamp of the file just written keeps the next Refresh from parsing it again.
        m_stamp = Stamp();
    } else {
        // What is on disk is what counts: read it again at the next access.
        m_loaded = false;
    }
    return ok;
}

// Returns true when nothing needs writing or while a batch is open; otherwise it returns the
// result of Save.
bool CIniSettingsStore::Finish(bool changed) {
    if (changed)
        m_dirty = true;
    if (m_batchDepth > 0 || !m_dirty)
        return true;
    return Save();
}

// ---- lookup ----------------------------------------------------------------------------

const CIniSettingsStore::Section* CIniSettingsStore::FindSection(const QString& section) const {
    // Returns the first case-insensitive match; Parse never keeps two sections of the same folded
    // name.
    for (const Section& s : m_sections)
        if (SameName(s.name, section))
            return &s;
    return nullptr;
}

const CIniSettingsStore::Entry* CIniSettingsStore::FindEntry(const QString& section,
                                                             const QString& name) const {
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->entries)
        if (SameName(e.name, name))
            return &e;
    return nullptr;
}

std::optional<QByteArray> CIniSettingsStore::ReadUnquoted(const QString& section,
                                                          const QString& name) const {
    const Entry* e = FindEntry(section, name);
    if (!e)
        return std::nullopt;
    return Unquote(e->raw);
}

bool CIniSettingsStore::SetRaw(const QString& section, const QString& name, const QByteArray& raw) {
    // The const_cast is needed because FindSection returns a const pointer. A new section is
    // appended at the end of the file.
    Section* s = const_cast<Section*>(FindSection(section));
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    for (Entry& e : s->entries) {
        if (SameName(e.name, name)) {
            // Returns false when the stored bytes are already the same, so rewriting a value
            // unchanged does not mark the store dirty.
            if (e.raw == raw)
                return false;
            e.raw = raw;
            return true;
        }
    }
    s->entries.push_back(Entry{name, raw});
    return true;
}

// Only the first section with a matching name is searched. A section left empty by the removal is
// dropped, so Sections no longer lists it.
bool CIniSettingsStore::RemoveRaw(const QString& section, const QString& name) {
    for (auto s = m_sections.begin(); s != m_sections.end(); ++s) {
        if (!SameName(s->name, section))
            continue;
        for (auto e = s->entries.begin(); e != s->entries.end(); ++e) {
            if (SameName(e->name, name)) {
                s->entries.erase(e);
                if (s->entries.empty())
                    m_sections.erase(s);
                return true;
            }
        }
        return false;
    }
    return false;
}

// ---- reads -----------------------------------------------------------------------------

std::optional<int> CIniSettingsStore::ReadInt(const QString& section, const QString& name) const {
    std::lock_guard lock(m_mutex);
    Refresh();
    const auto raw = ReadUnquoted(section, name);
    if (!raw)
        return std::nullopt;
    // The value is decoded from Cp1252 first, and the text is then read as described at ParseInt;
    // unparsable text gives nullopt.
    return ParseInt(Cp1252::Decode(*raw));
}

std::optional<QString> CIniSettingsStore::ReadText(const QString& section,
                                                   const QString& name) const {
    std::lock_guard lock(m_mutex);
    Refresh();
    // A non-empty extended form takes precedence over the plain one. Its text limit counts UTF-8
    // bytes and is applied before unescaping; a limit of 0 or less means no limit.
    if (const auto ex = ReadUnquoted(section, name + kExSuffix); ex && !ex->isEmpty())
        return UnescapeExtended(QString::fromUtf8(CutUtf8(*ex, m_textLimit)));
    const auto raw = ReadUnquoted(section, name);
    if (!raw)
        return std::nullopt;
    QString text = Cp1252::Decode(*raw);
    // For the plain form the limit counts UTF-16 characters.
    if (m_textLimit > 0 && text.size() > m_textLimit)
        text.truncate(m_textLimit);
    return text;
}

std::optional<QByteArray> CIniSettingsStore::ReadBinary(const QString& section,
                                                        const QString& name) const {
    std::lock_guard lock(m_mutex);
    Refresh();
    const auto raw = ReadUnquoted(section, name);
    if (!raw)
        return std::nullopt;
    return DecodeBinary(*raw);
}

QStringList CIniSettingsStore::Sections() const {
    std::lock_guard lock(m_mutex);
    Refresh();
    QStringList names;
    for (const Section& s : m_sections)
        if (!s.entries.empty())
            names << s.name;
    return names;
}

QStringList CIniSettingsStore::ValueNames(const QString& section) const {
    std::lock_guard lock(m_mutex);
    Refresh();
    QStringList names;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            names << e.name;
    return names;
}

std::optional<QString> CIniSettingsStore::StoredForm(const QString& section,
                                                     const QString& name) const {
    std::lock_guard lock(m_mutex);
    Refresh();
    const Entry* e = FindEntry(section, name);
    if (!e)
        return std::nullopt;
    // Returns the raw stored text, still quoted and escaped, decoded as UTF-8 for an "|ex" name
    // and as Cp1252 otherwise.
    if (name.endsWith(kExSuffix, Qt::CaseInsensitive))
        return QString::fromUtf8(e->raw);
    return Cp1252::Decode(e->raw);
}

// ---- writes ----------------------------------------------------------------------------

bool CIniSettingsStore::WriteInt(const QString& section, const QString& name, int value) {
    // Invalid names are refused before the lock is taken, and the file is not touched.
    if (!IsValidSectionName(section) || !IsValidValueName(name))
        return false;
    std::lock_guard lock(m_mutex);
    Refresh();
    // The extended text form of the same name is removed, so that ReadText cannot return stale
    // text in its place.
    bool changed = RemoveRaw(section, name + kExSuffix);
    changed |= SetRaw(section, name, QByteArray::number(value));
    return Finish(changed);
}

bool CIniSettingsStore::WriteText(const QString& section, const QString& name,
                                  const std::optional<QString>& text) {
    // A null name deletes the whole section and a missing text deletes the value; both paths take
    // the lock themselves.
    if (name.isNull())
        return DeleteSection(section);
    if (!text)
        return DeleteValue(section, name);
    // Both names the value may be stored under, with and without "|ex", must be valid.
    if (!IsValidSectionName(section) || !IsValidValueName(name) ||
        !IsValidValueName(name + kExSuffix))
        return false;
    QString value = *text;
    // Outer blanks would be trimmed by Parse, and a value already in quotes would lose them to
    // Unquote, so both are wrapped in one more pair. For example, " a" is stored as "" a"" and
    // read back as " a".
    const bool quote =
        !value.isEmpty() && (value.front() == u' ' || value.back() == u' ' ||
                             (value.size() >= 2 && value.front() == u'"' && value.back() == u'"'));
    if (quote)
        value = u'"' + value + u'"';
    std::lock_guard lock(m_mutex);
    Refresh();
    bool changed = false;
    // The check runs on the value after quoting, and only one of the two forms is kept for the
    // name.
    if (NeedsExtendedForm(value)) {
        changed |= RemoveRaw(section, name);
        changed |= SetRaw(section, name + kExSuffix, EscapeExtended(value).toUtf8());
    } else {
        changed |= RemoveRaw(section, name + kExSuffix);
        changed |= SetRaw(section, name, Cp1252::Encode(value));
    }
    return Finish(changed);
}

bool CIniSettingsStore::WriteBinary(const QString& section, const QString& name,
                                    const QByteArray& bytes) {
    if (!IsValidSectionName(section) || !IsValidValueName(name))
        return false;
    std::lock_guard lock(m_mutex);
    Refresh();
    bool changed = RemoveRaw(section, name + kExSuffix);
    changed |= SetRaw(section, name, EncodeBinary(bytes));
    return Finish(changed);
}

bool CIniSettingsStore::DeleteValue(const QString& section, const QString& name) {
    std::lock_guard lock(m_mutex);
    Refresh();
    bool changed = RemoveRaw(section, name);
    changed |= RemoveRaw(section, name + kExSuffix);
    return Finish(changed);
}

bool CIniSettingsStore::DeleteSection(const QString& section) {
    std::lock_guard lock(m_mutex);
    Refresh();
    bool changed = false;
    for (auto s = m_sections.begin(); s != m_sections.end(); ++s) {
        if (SameName(s->name, section)) {
            m_sections.erase(s);
            changed = true;
            break;
        }
    }
    return Finish(changed);
}

bool CIniSettingsStore::Clear() {
    std::lock_guard lock(m_mutex);
    Refresh();
    // A file with bytes but no parsed sections still counts as changed, so the save leaves an
    // empty file behind.
    const bool changed = !m_sections.empty() || Stamp().size != 0;
    m_sections.clear();
    // Marked as loaded so that Refresh does not read the old file back in before the save.
    m_loaded = true;
    return Finish(changed);
}

void CIniSettingsStore::BeginBatch() {
    std::lock_guard lock(m_mutex);
    ++m_batchDepth;
}

bool CIniSettingsStore::EndBatch() {
    std::lock_guard lock(m_mutex);
    // An EndBatch without a matching BeginBatch does nothing and reports success.
    if (m_batchDepth == 0)
        return true;
    // Only the outermost EndBatch saves, and only when changes are pending; the changes inside the
    // batch are written in a single save.
    if (--m_batchDepth > 0 || !m_dirty)
        return true;
    return Save();
}
