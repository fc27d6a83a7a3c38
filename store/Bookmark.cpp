/*
 * Implements the bookmark object. Its setters store a value only when it differs and then announce
 * the change through the parent folder. It also covers URL scheme detection, the %n text template,
 * the per-column comparisons that sort bookmark lists, and the encoding of secret fields. SetUrl
 * keeps the URL index of the folder's document in step by taking the bookmark out under its old
 * key before the URL changes and putting it back under the new one. Text columns share one
 * thread-local collator. Comparison functions come from two constexpr tables indexed by column, so
 * a function pointer can be mapped back to its column and direction. The scramble key is
 * process-wide state read by every encode and decode call.
 */
#include "store/Bookmark.h"

#include "security/FieldCodec.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/ItemIds.h"

#include <QCollator>
#include <QLocale>

#include <array>
#include <atomic>
#include <cmath>
#include <utility>

// Each new bookmark draws a fresh Uid from ItemIds. The serial comes from the in-class
// initializer, so both constructors number bookmarks in construction order.
CBookmark::CBookmark(const QString& url, const QString& name)
    : Name(name), Uid(ItemIds::NewId()), m_url(url), DateAdded(COleDateTime::GetCurrentTime()) {}

// Same as the two-argument constructor, except that DateAdded is the given time rather than the
// current one.
CBookmark::CBookmark(const QString& url, const QString& name, const COleDateTime& dateAdded)
    : Name(name), Uid(ItemIds::NewId()), m_url(url), DateAdded(dateAdded) {}

CBookmark::~CBookmark() = default;

// Relaxed ordering is enough because only the uniqueness of the returned value matters, not its
// ordering against other memory operations. The counter starts at 1, so the first call returns 1
// and 0 is never handed out.
quint64 CBookmark::NextSerial() {
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CBookmark::RaiseChanged() {
    // A bookmark without a Parent (not yet added to a folder) changes silently: nobody is
    // notified.
    if (Parent)
        Parent->RaiseBookmarkChanged(this);
}

void CBookmark::SetName(const QString& name) {
    // This is an exact QString comparison, so a name that differs only in case still counts as a
    // change and is announced.
    if (name == Name)
        return;
    Name = name;
    RaiseChanged();
}

void CBookmark::SetRating(qint32 rating) {
    if (rating == Rating)
        return;
    Rating = rating;
    RaiseChanged();
}

void CBookmark::SetHighlight(qint32 highlight) {
    if (highlight == Highlight)
        return;
    Highlight = highlight;
    RaiseChanged();
}

void CBookmark::SetTags(const CTags& tags) {
    // Equality is decided by CTags::Equals. An equal tag set returns before Assign, so no change
    // is raised and the stored set is left untouched.
    if (tags.Equals(Tags))
        return;
    Tags.Assign(tags);
    RaiseChanged();
}

void CBookmark::SetUrl(const QString& url) {
    // Unlike the other setters, this one raises no BookmarkChanged; it only moves the bookmark in
    // the URL index. Without a Parent, or with a parent that has no index, only the field changes.
    if (url == m_url)
        return;
    CBookmarkUrls* index = Parent ? Parent->UrlIndex() : nullptr;
    // The bookmark leaves the index while m_url still holds the old URL and re-enters after the
    // assignment. Changing "a" to "b" therefore removes the entry under "a" and then adds one
    // under "b".
    if (index)
        index->UnindexBookmark(this);
    m_url = url;
    if (index)
        index->IndexBookmark(this);
}

QString CBookmark::FirstCommentLine() const {
    // The scan stops at whichever of CR or LF comes first, so CRLF and lone LF endings both work:
    // "ab\r\ncd" gives "ab". A comment with no line break is returned whole.
    for (qsizetype i = 0; i < Comment.size(); ++i) {
        const QChar c = Comment.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return Comment.left(i);
    }
    return Comment;
}

QString CBookmark::FolderPath() const {
    // Empty for a bookmark that is in no folder.
    return Parent ? Parent->Path(QStringLiteral("/"), true) : QString();
}

QString CBookmark::TagsText() const {
    return Tags.Text();
}

namespace {

// Pairs a lower-case scheme name with its InternetScheme number. CrackScheme matches the name
// case-insensitively.
struct SchemeName {
    const char* name;
    int scheme;
};

// Only the schemes listed here are recognised by CrackScheme. A prefix such as "ssh" cracks as
// Unknown.
constexpr SchemeName kSchemes[] = {
    {"ftp", InternetScheme::Ftp},
    {"gopher", InternetScheme::Gopher},
    {"http", InternetScheme::Http},
    {"https", InternetScheme::Https},
    {"file", InternetScheme::File},
    {"news", InternetScheme::News},
    {"mailto", InternetScheme::Mailto},
    {"socks", InternetScheme::Socks},
    {"javascript", InternetScheme::Javascript},
    {"vbscript", InternetScheme::Vbscript},
    {"res", InternetScheme::Res},
};

bool IsSchemeChar(QChar c, bool first) {
    // Only ASCII letters may start a scheme. Later characters may also be digits, '+', '-' or '.'.
    // Non-ASCII letters never qualify.
    const char16_t u = c.unicode();
    const bool alpha = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (first)
        return alpha;
    return alpha || (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
}

// The scheme name before the first ':' when the text starts with one; empty otherwise.
QString SchemePrefix(const QString& url) {
    qsizetype i = 0;
    while (i < url.size() && IsSchemeChar(url.at(i), i == 0))
        ++i;
    if (i == 0 || i >= url.size() || url.at(i) != QLatin1Char(':'))
        return {};
    return url.left(i);
}

bool IsDrivePath(const QString& url) {
    // Matches a letter, a colon and then a slash or backslash, as in "C:\x" or "c:/x". The callers
    // test this before SchemePrefix, which would otherwise return the one-letter scheme "C".
    return url.size() >= 3 && IsSchemeChar(url.at(0), true) && url.at(1) == QLatin1Char(':') &&
           (url.at(2) == QLatin1Char('\\') || url.at(2) == QLatin1Char('/'));
}

// Cracking: the number of a known scheme; Unknown when the text names no scheme or one the
// library does not know.
int CrackScheme(const QString& url) {
    if (IsDrivePath(url))
        return InternetScheme::Unknown;
    const QString prefix = SchemePrefix(url);
    if (prefix.isEmpty())
        return InternetScheme::Unknown;
    for (const SchemeName& s : kSchemes)
        if (prefix.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.scheme;
    return InternetScheme::Unknown;
}

// Completing a URL that has no scheme: paths become file URLs, "ftp." hosts ftp, anything else
// http. A text that already names a scheme stays as it is.
QString ApplyScheme(const QString& url) {
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (IsDrivePath(trimmed) || trimmed.startsWith(QLatin1Char('/')) ||
        trimmed.startsWith(QLatin1Char('\\')))
        return QStringLiteral("file://") + trimmed;
    if (!SchemePrefix(trimmed).isEmpty())
        return trimmed;
    if (trimmed.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive))
        return QStringLiteral("ftp://") + trimmed;
    return QStringLiteral("http://") + trimmed;
}

} // namespace

int CBookmark::UrlScheme() const {
    // Only the first 11 characters are compared, case-insensitively, so "JavaScript:void(0)" gives
    // Javascript.
    if (m_url.left(11).compare(QLatin1String("javascript:"), Qt::CaseInsensitive) == 0)
        return InternetScheme::Javascript;
    int scheme = CrackScheme(m_url);
    if (scheme != InternetScheme::Unknown)
        return scheme;
    const QString applied = ApplyScheme(m_url);
    if (applied.isEmpty())
        return InternetScheme::Unknown;
    return CrackScheme(applied);
}

QString CBookmark::Expand(const QString& pattern) const {
    return Expand(pattern, COleDateTime::GetCurrentTime());
}

namespace {

// Indexed by code minus 6 for LastVisit (codes 6..12) and by code minus 14 for DateAdded (codes
// 14..20). The two ranges use the same seven formats in the same order.
const char* const kDateFormats[7] = {"%x", "%X", "%a", "%A", "%b", "%B", "%Y"};

} // namespace

QString CBookmark::Expand(const QString& pattern, const COleDateTime& now) const {
    // The pattern is scanned once, left to right. Reserving 64 extra characters only saves
    // reallocations for typical expansions.
    QString result;
    result.reserve(pattern.size() + 64);
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern.at(i++);
        if (c != QLatin1Char('%')) {
            result += c;
            continue;
        }
        // "%%" gives one '%' and consumes both characters, so nothing after it is taken as a code.
        if (i < n && pattern.at(i) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        // The digits after '%' form the code. A '%' with no digits gives code 0, which inserts
        // nothing; a trailing lone '%' vanishes. Once the code reaches 1000, further digits are
        // consumed but ignored, so long runs cannot overflow. Leading zeros are harmless: "%01" is
        // code 1.
        int code = 0;
        while (i < n && pattern.at(i).unicode() >= '0' && pattern.at(i).unicode() <= '9') {
            if (code < 1000)
                code = code * 10 + (pattern.at(i).unicode() - '0');
            ++i;
        }
        // Unknown codes insert nothing. After any code, the character that follows is copied
        // literally even if it is '%': "%1%2" gives the name, then '%', then '2'.
        switch (code) {
        case 1:
            result += Name;
            break;
        case 2:
            result += m_url;
            break;
        case 3:
            result += FirstCommentLine();
            break;
        case 4:
            result += QString::number(Visits);
            break;
        case 5:
            result += QString::number(Rating);
            break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            // An unset LastVisit inserts nothing, not an empty date.
            if (LastVisit.IsSet())
                result += LastVisit.Format(kDateFormats[code - 6]);
            break;
        case 13:
            if (LastVisit.IsSet()) {
                // Whole days since the last visit. Half a second is added away from zero before
                // truncating, so floating error just below a whole day still counts as that day:
                // 2.99999999 becomes 3, and -1.99999999 becomes -2. A value of 2.5 stays 2.
                double days = now.DaysSince(LastVisit);
                const double halfSecond = 0.5 / 86400.0;
                days += days < 0 ? -halfSecond : halfSecond;
                result += QString::number(static_cast<qint64>(std::trunc(days)));
            }
            break;
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
            if (DateAdded.IsSet())
                result += DateAdded.Format(kDateFormats[code - 14]);
            break;
        case 21:
            result += FolderPath();
            break;
        case 22:
            // Code 22 gives the parent folder's own name, not its path (that is code 21), and
            // nothing without a Parent.
            if (Parent)
                result += Parent->Name;
            break;
        case 23:
            result += TagsText();
            break;
        case 24:
            result += Keyword;
            break;
        case 25:
            result += Description;
            break;
        default:
            break;
        }
        // The character after the digits is taken as ordinary text.
        if (i < n)
            result += pattern.at(i++);
    }
    return result;
}

// Column comparisons

namespace {

template <typename T> int Sign(T a, T b) {
    // Gives -1, 0 or 1. Using two comparisons instead of a - b means the extremes of qint32 or
    // quint64 cannot overflow.
    return (a > b) - (a < b);
}

QCollator& Collator() {
    // thread_local: each thread builds its own collator on first use from the system locale of
    // that moment and keeps it afterwards. Numeric mode is off, so "a10" sorts before "a9" by
    // character.
    thread_local QCollator collator = [] {
        // The C locale would compare by character code; text order then follows the
        // language-neutral collation instead.
        QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c{locale};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

} // namespace

int CBookmark::CompareText(const QString& a, const QString& b) {
    // Two empty strings return 0 without reaching the collator. The collator's result is reduced
    // to -1, 0 or 1 so callers can test those exact values.
    if (a.isEmpty() && b.isEmpty())
        return 0;
    const int r = Collator().compare(a, b);
    return Sign(r, 0);
}

QCollatorSortKey CBookmark::TextSortKey(const QString& text) {
    // The key comes from the same thread-local collator as CompareText, so keys built on one
    // thread agree with that thread's CompareText order.
    return Collator().sortKey(text);
}

bool CBookmark::IsTextColumn(int column) {
    // Folder and Tags count as text columns although their text is built rather than stored, so a
    // text sorter must go through ColumnText for them.
    switch (column) {
    case BookmarkColumn::Name:
    case BookmarkColumn::Url:
    case BookmarkColumn::Comment:
    case BookmarkColumn::Folder:
    case BookmarkColumn::Tags:
    case BookmarkColumn::Notes:
    case BookmarkColumn::Keyword:
    case BookmarkColumn::Description:
        return true;
    default:
        return false;
    }
}

QString CBookmark::ColumnText(int column) const {
    // Stored fields are returned by copy from StoredColumnText. Folder and Tags are rebuilt on
    // every call.
    if (const QString* stored = StoredColumnText(column))
        return *stored;
    switch (column) {
    case BookmarkColumn::Folder:
        return FolderPath();
    case BookmarkColumn::Tags:
        return TagsText();
    default:
        return {};
    }
}

const QString* CBookmark::StoredColumnText(int column) const {
    // The returned pointers point into this bookmark and stay valid only while it exists and the
    // field is not reassigned.
    switch (column) {
    case BookmarkColumn::Name:
        return &Name;
    case BookmarkColumn::Url:
        return &m_url;
    case BookmarkColumn::Comment:
        return &Comment;
    case BookmarkColumn::Notes:
        return &Notes;
    case BookmarkColumn::Keyword:
        return &Keyword;
    case BookmarkColumn::Description:
        return &Description;
    default:
        return nullptr;
    }
}

int CBookmark::CompareDates(const COleDateTime& a, const COleDateTime& b) {
    // The ordering follows the values ToLinear gives for each m_dt, not the raw fields.
    return Sign(COleDateTime::ToLinear(a.m_dt), COleDateTime::ToLinear(b.m_dt));
}

int CBookmark::Compare(int column, const CBookmark* a, const CBookmark* b) {
    // An unknown column id gives 0, so every pair compares equal. Numeric columns use Sign.
    // CustomOrder defaults to -1, so bookmarks never given an order come first when ascending.
    switch (column) {
    case BookmarkColumn::Name:
        return CompareText(a->Name, b->Name);
    case BookmarkColumn::Url:
        return CompareText(a->m_url, b->m_url);
    case BookmarkColumn::Comment:
        return CompareText(a->Comment, b->Comment);
    case BookmarkColumn::Visits:
        return Sign(a->Visits, b->Visits);
    case BookmarkColumn::LastVisit:
        return CompareDates(a->LastVisit, b->LastVisit);
    case BookmarkColumn::Rating:
        return Sign(a->Rating, b->Rating);
    case BookmarkColumn::Added:
        return CompareDates(a->DateAdded, b->DateAdded);
    case BookmarkColumn::Highlight:
        return Sign(a->Highlight, b->Highlight);
    case BookmarkColumn::CustomOrder:
        return Sign(a->CustomOrder, b->CustomOrder);
    case BookmarkColumn::Folder:
        return CompareText(a->FolderPath(), b->FolderPath());
    case BookmarkColumn::Tags:
        return CompareText(a->TagsText(), b->TagsText());
    case BookmarkColumn::Notes:
        return CompareText(a->Notes, b->Notes);
    case BookmarkColumn::Keyword:
        return CompareText(a->Keyword, b->Keyword);
    case BookmarkColumn::Description:
        return CompareText(a->Description, b->Description);
    default:
        return 0;
    }
}

namespace {

template <int Column, bool Ascending> int CompareColumn(const CBookmark* a, const CBookmark* b) {
    // Descending only swaps the arguments, so a tie (0) stays a tie in both directions.
    return Ascending ? CBookmark::Compare(Column, a, b) : CBookmark::Compare(Column, b, a);
}

// Expands one function pointer per index 0..Count-1, so slot c holds CompareColumn<c, Ascending>.
template <bool Ascending, std::size_t... Columns>
constexpr std::array<BookmarkCompareFunc, sizeof...(Columns)>
MakeTable(std::index_sequence<Columns...>) {
    return {&CompareColumn<int(Columns), Ascending>...};
}

// Both tables are built at compile time. Every slot is a different template instance, which lets
// IdentifyCompareFunc recover the column and direction from a pointer alone.
constexpr auto kAscending = MakeTable<true>(std::make_index_sequence<BookmarkColumn::Count>());
constexpr auto kDescending = MakeTable<false>(std::make_index_sequence<BookmarkColumn::Count>());

} // namespace

BookmarkCompareFunc CBookmark::CompareFunc(int column, bool ascending) {
    // An out-of-range column, such as -1 or Count, gives null.
    if (column < 0 || column >= BookmarkColumn::Count)
        return nullptr;
    return ascending ? kAscending[std::size_t(column)] : kDescending[std::size_t(column)];
}

bool CBookmark::IdentifyCompareFunc(BookmarkCompareFunc func, int& column, bool& ascending) {
    // Linear search over both tables. Column and ascending are written only on success; on failure
    // they keep the caller's values.
    for (int c = 0; c < BookmarkColumn::Count; ++c) {
        if (func == kAscending[std::size_t(c)]) {
            column = c;
            ascending = true;
            return true;
        }
        if (func == kDescending[std::size_t(c)]) {
            column = c;
            ascending = false;
            return true;
        }
    }
    return false;
}

namespace {
QString& ScrambleKeyInUse() {
    // The function-local static is initialised from DefaultScrambleKey() on first use, so later
    // SetScrambleKey calls overwrite a value that already exists.
    static QString key = DefaultScrambleKey();
    return key;
}
} // namespace

void CBookmark::SetScrambleKey(const QString& key) {
    // An empty argument restores the default key rather than storing an empty one.
    ScrambleKeyInUse() = key.isEmpty() ? DefaultScrambleKey() : key;
}

QString CBookmark::ScrambleKey() {
    return ScrambleKeyInUse();
}

bool CBookmark::DecodeField(const QByteArray& data, const CBlowfish* masterContext,
                            QString& text) const {
    // Passes this bookmark's Security level and the scramble key current at the time of the call
    // to the shared codec.
    return ::DecodeField(data, Security, masterContext, text, ScrambleKeyInUse());
}

bool CBookmark::EncodeField(const QString& text, const CBlowfish* masterContext,
                            QByteArray& data) const {
    // Encodes with the same level and key that DecodeField would use at this moment.
    return ::EncodeField(text, Security, masterContext, data, ScrambleKeyInUse());
}
