/*
 * Fetches a page and reads its title and description. Fetch makes one GET that follows redirects.
 * ReadPage picks a code page from the first bytes, converts the page to UTF-16, keeps its head for
 * the page observer and extracts the raw title and description. Clean then decodes character
 * references, replaces a fixed set of entities and trims space. Results live in the fetcher's
 * fields, which Clear empties at the start of Fetch and of ReadPage. One page observer, swapped
 * under a mutex, serves all fetchers.
 */
#include "webcheck/WebPageFetcher.h"

#include <QUrl>

#include "webcheck/CodePage.h"
#include "webcheck/HttpClient.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace {

// Detection looks at this many bytes at the start of a page.
constexpr qsizetype kDetectBytes = 1024;
// The page observer sees at most this much of a page's head.
constexpr qsizetype kObservedHeadChars = 64 * 1024;

std::mutex g_observerLock;
std::shared_ptr<const CWebPageFetcher::PageObserver> g_observer;

bool IsSpace(QChar c) {
    // The C library's white space: tab, line feed, vertical tab, form feed, carriage return,
    // space, and the Unicode space separators.
    return c.isSpace();
}

bool IsAsciiSpace(char c) {
    // The C locale's ASCII white space: space, tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Characters that end a character set name that is not quoted.
bool EndsCharsetName(char c) {
    return c == '"' || c == '\'' || IsAsciiSpace(c) || c == ';' || c == ',' || c == '>' ||
           c == '<' || c == '/' || static_cast<unsigned char>(c) < 0x20;
}

int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= '0' && u <= '9')
        value = u - '0';
    else if (u >= 'a' && u <= 'z')
        value = u - 'a' + 10;
    else if (u >= 'A' && u <= 'Z')
        value = u - 'A' + 10;
    // Letters give 10 to 35 in either case, so for base 10 no letter is a digit and for base 16
    // only a to f are.
    return value >= 0 && value < base ? value : -1;
}

constexpr std::uint32_t kULongMax = 0xFFFFFFFFu;

// The C library's unsigned-long conversion with a 32-bit unsigned long: leading white space
// and a sign are accepted, base 16 also takes a "0x" prefix. `end` is left at `start` when
// nothing was converted; an overflow gives the all-ones value.
std::uint32_t ToULong(const QString& s, qsizetype start, int base, qsizetype& end) {
    const qsizetype n = s.size();
    qsizetype i = start;
    while (i < n && IsSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows it: "0xg" converts just the "0".
    if (base == 16 && i + 2 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X') &&
        DigitValue(s[i + 2], 16) >= 0)
        i += 2;
    std::uint64_t value = 0;
    bool overflow = false;
    const qsizetype digitsStart = i;
    // Capping at kULongMax after each step keeps the 64-bit value from overflowing, since the
    // largest step is (2^32 − 1) × base plus one digit.
    for (int d; i < n && (d = DigitValue(s[i], base)) >= 0; ++i) {
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > kULongMax) {
            overflow = true;
            value = kULongMax;
        }
    }
    if (i == digitsStart) {
        end = start;
        return 0;
    }
    end = i;
    if (overflow)
        return kULongMax;
    const auto v = static_cast<std::uint32_t>(value);
    // A minus sign negates modulo 2^32: "-1" gives 0xFFFFFFFF, the same value as an overflow.
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

struct NamedReference {
    const char16_t* name;
    qsizetype length;
    char16_t character;
};

// Matched case-sensitively right after the ampersand, first match wins.
constexpr NamedReference kNamedReferences[] = {
    {u"amp", 3, u'&'},  {u"AMP", 3, u'&'},    {u"nbsp", 4, u' '},    {u"quot", 4, u'"'},
    {u"QUOT", 4, u'"'}, {u"apos;", 5, u'\''}, {u"lt", 2, u'<'},      {u"LT", 2, u'<'},
    {u"gt", 2, u'>'},   {u"GT", 2, u'>'},     {u"pound", 5, 0x00A3}, {u"copy", 4, 0x00A9},
};

struct Replacement {
    const char16_t* text;
    QChar by;
};

const std::array<Replacement, 15>& Replacements() {
    using CodePage::AnsiChar;
    // CodePage::AnsiChar maps each listed byte; the table is built once, on first use.
    static const std::array<Replacement, 15> table{{
        {u"&amp;", QChar(u'&')},
        {u"&quot;", QChar(u'"')},
        {u"&lt;", QChar(u'<')},
        {u"&gt;", QChar(u'>')},
        {u"&bull;", AnsiChar(0x95)},
        {u"&ndash;", AnsiChar(0x96)},
        {u"&mdash;", AnsiChar(0x97)},
        {u"&copy;", AnsiChar(0xA9)},
        {u"&reg;", AnsiChar(0xAE)},
        {u"&trade;", AnsiChar(0x99)},
        {u"&sect;", AnsiChar(0xA7)},
        {u"&pound;", AnsiChar(0xA3)},
        {u"&cent;", AnsiChar(0xA2)},
        {u"&yen;", AnsiChar(0xA5)},
        {u"&euro;", AnsiChar(0x80)},
    }};
    return table;
}

} // namespace

QString WebUserAgent(const CMakerHosts& hosts) {
    return QStringLiteral("Mozilla/5.0 (compatible; Tessel Bookmark Manager; ") + hosts.homePage +
           QStringLiteral(")");
}

QString WebUserAgent() {
    return WebUserAgent(CurrentMakerHosts());
}

CWebPageFetcher::CWebPageFetcher(CWebFetchOptions options) : m_options(std::move(options)) {}

CWebPageFetcher::~CWebPageFetcher() = default;

void CWebPageFetcher::Clear() {
    m_title.clear();
    m_description.clear();
    m_error.clear();
    m_head.clear();
}

bool CWebPageFetcher::Fetch() {
    // Emptied first, so no field keeps a value from an earlier page when this fetch fails.
    Clear();
    if (m_url.isEmpty()) {
        m_error = QStringLiteral("no address");
        return false;
    }

    CHttpRequest request;
    request.url = m_url;
    request.userAgent = m_options.userAgent.isEmpty() ? WebUserAgent() : m_options.userAgent;
    request.followRedirects = true;
    request.connectTimeoutMs = m_options.connectTimeoutMs;
    request.stallTimeoutSec = m_options.stallTimeoutSec;
    request.totalTimeoutMs = m_options.totalTimeoutMs;
    request.maxBodyBytes = m_options.maxPageBytes;
    request.isCancelled = m_options.isCancelled;
    CHttpResponse response = HttpClient::Perform(request);
    if (!response.completed) {
        // The first matching cause wins: a time-out is reported even if the body also grew too
        // large.
        m_error = response.timedOut               ? QStringLiteral("no answer in time")
                  : response.bodyTooLarge         ? QStringLiteral("the page is too large")
                  : response.cancelled            ? QStringLiteral("cancelled")
                  : !response.errorText.isEmpty() ? response.errorText
                                                  : QStringLiteral("the page could not be read");
        return false;
    }
    // An error page is not the page asked for.
    if (response.effectiveUrl.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) &&
        response.status >= 400) {
        m_error = QStringLiteral("the server answered %1").arg(response.status);
        return false;
    }
    if (!ReadPage(std::move(response.body)))
        return false;
    std::shared_ptr<const PageObserver> observer;
    {
        const std::lock_guard lock(g_observerLock);
        observer = g_observer;
    }
    if (observer && *observer)
        (*observer)(m_url, response.effectiveUrl.isEmpty() ? m_url : response.effectiveUrl, m_head);
    // The head is kept only for the observer and freed afterwards.
    m_head.clear();
    return true;
}

void CWebPageFetcher::SetPageObserver(PageObserver observer) {
    auto shared = std::make_shared<const PageObserver>(std::move(observer));
    const std::lock_guard lock(g_observerLock);
    g_observer = std::move(shared);
}

bool CWebPageFetcher::ReadPage(QByteArray body) {
    Clear();
    // The buffer ends with two zero bytes, which are detected on and converted with the rest.
    QByteArray buffer = std::move(body);
    buffer.append('\0');
    buffer.append('\0');

    const QString charset = DetectCharset(buffer);
    const int codePage = CodePage::FromCharsetName(charset);
    // 0 means CodePage::FromCharsetName does not know the name, and the page is rejected rather
    // than read in a guessed set.
    if (codePage == 0) {
        m_error = QStringLiteral("the page's character set \"%1\" is unknown").arg(charset);
        return false;
    }
    QString page;
    const bool converted = CodePage::ToUtf16(buffer, codePage, page);
    buffer = QByteArray();
    if (!converted || page.isEmpty()) {
        m_error = QStringLiteral("the page's text could not be read");
        return false;
    }

    // What the page observer is given: the head, where the page names its icons.
    const qsizetype bodyAt = page.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    // The head runs up to the first "<body" in any case, or to the end when there is none, capped
    // at kObservedHeadChars characters.
    m_head = page.left(std::min<qsizetype>(bodyAt >= 0 ? bodyAt : page.size(), kObservedHeadChars));
    m_title = Clean(RawTitle(page));
    m_description = Clean(RawDescription(page));
    return true;
}

QString CWebPageFetcher::DetectCharset(const QByteArray& buffer) {
    const QByteArray head = buffer.left(kDetectBytes);
    const QByteArray lower = head.toLower();

    // Found in the lower-cased copy but read from the original, so the name keeps its case; both
    // have the same length, so the index fits both. E.g. <meta charset="UTF-8"> gives "UTF-8".
    if (const qsizetype at = lower.indexOf("charset="); at >= 0) {
        qsizetype start = at + 8;
        while (start < head.size() && (head[start] == '"' || head[start] == '\''))
            ++start;
        qsizetype end = start;
        while (end < head.size() && !EndsCharsetName(head[end]))
            ++end;
        // A "charset=" with nothing after it falls through to the doctype test.
        if (end > start)
            return QString::fromLatin1(head.mid(start, end - start));
    }

    if (const qsizetype at = lower.indexOf("<!doctype "); at >= 0) {
        const qsizetype start = at + 10;
        qsizetype end = head.indexOf('>', start);
        if (end < 0)
            end = head.size();
        // Only a doctype of exactly "html" in any case means UTF-8; "<!DOCTYPE html PUBLIC ...>"
        // falls back to us-ascii.
        if (lower.mid(start, end - start).trimmed() == "html")
            return QStringLiteral("utf-8");
    }
    return QStringLiteral("us-ascii");
}

QString CWebPageFetcher::RawTitle(const QString& page) {
    static const QString open = QStringLiteral("<title>");
    static const QString close = QStringLiteral("</title>");
    // Only the bare "<title>" tag matches, so "<title lang=...>" gives no title; without a
    // "</title>" after it there is none either.
    const qsizetype start = page.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = page.indexOf(close, from, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    return page.mid(from, end - from);
}

QString CWebPageFetcher::RawDescription(const QString& page) {
    // Needs this exact spelling, attribute order and double quotes; the content ends at the next
    // double quote.
    static const QString open = QStringLiteral("<meta name=\"description\" content=\"");
    const qsizetype start = page.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = page.indexOf(u'"', from);
    if (end < 0)
        return {};
    return page.mid(from, end - from);
}

QString CWebPageFetcher::DecodeReferences(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c != u'&') {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] == u'#') {
            qsizetype end = i + 2;
            std::uint32_t value = ToULong(text, i + 2, 10, end);
            // A hex reference needs a lowercase "x": "&#x41;" fails the decimal read and then
            // gives 65, "A". "&#X41;" fails both and falls through to the names, none of which
            // matches.
            if (value == 0 && i + 2 < n && text[i + 2] == u'x')
                value = ToULong(text, i + 3, 16, end);
            // 0 and the all-ones value (an overflow or "-1") leave the ampersand as text. Above
            // 0xFFFF only the low 16 bits are kept, so "&#65601;" gives "A".
            if (value != 0 && value != kULongMax) {
                out.append(QChar(static_cast<char16_t>(value & 0xFFFFu)));
                i = end;
                if (i < n && text[i] == u';')
                    ++i;
                continue;
            }
        }
        bool matched = false;
        for (const NamedReference& ref : kNamedReferences) {
            const QStringView name(ref.name, ref.length);
            // Names need no terminator: "&lt3" gives "<3" and "&ampx" gives "&x"; a following
            // semicolon is dropped.
            if (QStringView(text).mid(i + 1).startsWith(name)) {
                out.append(QChar(ref.character));
                i += 1 + ref.length;
                if (!name.endsWith(u';') && i < n && text[i] == u';')
                    ++i;
                matched = true;
                break;
            }
        }
        if (!matched) {
            out.append(c);
            ++i;
        }
    }
    return out;
}

QString CWebPageFetcher::ReplaceEntities(const QString& text) {
    QString out = text;
    for (const Replacement& r : Replacements())
        out.replace(QString::fromUtf16(r.text), QString(r.by));
    return out;
}

QString CWebPageFetcher::TrimSpace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsSpace(text[end - 1]))
        --end;
    qsizetype start = 0;
    while (start < end && IsSpace(text[start]))
        ++start;
    return text.mid(start, end - start);
}

QString CWebPageFetcher::Clean(const QString& raw) {
    // Trimming comes last, so spaces produced by references, as in "&#32;Title", are trimmed too.
    return TrimSpace(ReplaceEntities(DecodeReferences(raw)));
}

QString CWebPageFetcher::NameFromAddress(const QString& url) {
    const QString text = url.trimmed();
    const QUrl address(text);
    // An address that does not parse or has no host, such as "mailto:x", comes back trimmed but
    // otherwise unchanged.
    if (!address.isValid() || address.host().isEmpty())
        return text;
    // A host in ACE form is shown in Unicode.
    QString host =
        QUrl::fromAce(address.host(QUrl::FullyEncoded).toLatin1(), QUrl::IgnoreIDNWhitelist);
    if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive) && host.count(u'.') > 1)
        host = host.mid(4);
    QString path = address.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // A decoded control character (%0A) would make a name of several lines.
    for (QChar& c : path)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return (host + path).simplified();
}
