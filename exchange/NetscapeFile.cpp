#include "exchange/NetscapeFile.h"

#include "exchange/ImportExportBookmarks.h"
#include "store/BookmarkUrls.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"
#include "store/SubfolderIndex.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <vector>

namespace {

const QString kDoctype = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>");
const QString kMeta =
    QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">");
const QString kEol = QStringLiteral("\r\n");

constexpr qsizetype kMaxName = 1023;
constexpr qsizetype kMaxUrl = 4095;
constexpr qsizetype kMaxComment = 4095;
constexpr qsizetype kMaxKeyword = 255;

// ---- Writing ----

void WriteBookmarks(const CImportExportBookmarks& io, const CRodoRuveFolder* folder, QString& out) {
    for (const CRodoRuveItem* bookmark : folder->Bookmarks) {
        out += QStringLiteral("\t<DT><A HREF=\"");
        out += bookmark->Url();
        out += QStringLiteral("\" ADD_DATE=\"");
        out += QString::number(CImportExportBookmarks::UnixSecondsFromDate(bookmark->DateAdded));
        out += QStringLiteral("\" LAST_VISIT=\"");
        out += QString::number(CImportExportBookmarks::UnixSecondsFromDate(bookmark->LastVisit));
        out += QStringLiteral("\" LAST_MODIFIED=\"0\"");
        if (!bookmark->Keyword.isEmpty()) {
            out += QStringLiteral(" SHORTCUTURL=\"");
            out += bookmark->Keyword;
            out += QLatin1Char('"');
        }
        out += QLatin1Char('>');
        out += bookmark->Name;
        out += QStringLiteral("</A>");
        out += kEol;
        if (io.IncludeComments() && !bookmark->Comment.isEmpty()) {
            out += QStringLiteral("<DD>");
            out += bookmark->Comment;
            out += kEol;
        }
    }
}

void WriteFolder(const CImportExportBookmarks& io, const CRodoRuveFolder* folder, QString& out) {
    out += QStringLiteral("<DT><H3");
    if (!folder->Expanded)
        out += QStringLiteral(" FOLDED");
    out += QLatin1Char('>');
    out += folder->Name;
    out += QStringLiteral("</H3>");
    out += kEol;
    out += QStringLiteral("<DL><p>");
    out += kEol;
    WriteBookmarks(io, folder, out);
    for (const CRodoRuveFolder* sub : folder->Folders)
        WriteFolder(io, sub, out);
    out += QStringLiteral("</DL><p>");
    out += kEol;
}

bool WriteUtf8WithBom(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\xEF\xBB\xBF", 3);
    file.write(text.toUtf8());
    return file.commit();
}

// ---- Reading ----

// Whether the text holds the ASCII word at the position, letters in either case. A character
// outside ASCII in that place is left to Qt's full case folding, which knows the few that fold
// to ASCII letters.
bool StartsWithAt(QStringView text, qsizetype at, QLatin1StringView what) {
    if (at < 0 || at + what.size() > text.size())
        return false;
    const QChar* chars = text.data() + at;
    for (qsizetype i = 0; i < what.size(); ++i) {
        char16_t c = chars[i].unicode();
        if (c >= 0x80)
            return text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        char16_t w = static_cast<unsigned char>(what[i].toLatin1());
        if (w >= u'a' && w <= u'z')
            w = char16_t(w - (u'a' - u'A'));
        if (c != w)
            return false;
    }
    return true;
}

// The position of the ASCII word at or after from, letters in either case; -1 for none.
qsizetype FindFrom(QStringView text, qsizetype from, QLatin1StringView what) {
    const char16_t first = static_cast<unsigned char>(what[0].toLatin1());
    for (qsizetype at = text.indexOf(QChar(first), from); at >= 0;
         at = text.indexOf(QChar(first), at + 1))
        if (StartsWithAt(text, at, what))
            return at;
    return -1;
}

bool IsSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Reads the unsigned decimal number at the start of a value as "%llu" would; 0 when there is
// none. A minus sign or a number beyond 64 bits gives a value that no date converts from.
quint64 ParseUnsigned(QStringView value) {
    qsizetype i = 0;
    while (i < value.size() && IsSpace(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
        negative = value[i] == u'-';
        ++i;
    }
    quint64 n = 0;
    bool any = false;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        any = true;
        const quint64 digit = value[i].unicode() - u'0';
        if (n > (~quint64(0) - digit) / 10)
            return ~quint64(0);
        n = n * 10 + digit;
    }
    if (!any)
        return 0;
    return negative && n != 0 ? ~quint64(0) : n;
}

struct Entry {
    bool isFolder = false;
    bool folded = false;
    QString name;
    QString url;
    QString comment;
    QString keyword;
    quint64 addDate = 0;
    quint64 lastVisit = 0;
};

enum class Next { Entry, LevelEnd, Stop };

class CNetscapeReader {
public:
    CNetscapeReader(CImportExportBookmarks& io, const QString& text) : m_io(io), m_text(text) {}

    // ReadEntries from the top folder; levels are kept on a stack rather than by recursion so
    // that deep nesting cannot exhaust the call stack.
    void ReadEntries(CRodoRuveFolder* top) {
        std::vector<CRodoRuveFolder*> levels{top};
        while (!levels.empty()) {
            CRodoRuveFolder* folder = levels.back();
            Entry entry;
            const Next next = NextEntry(entry);
            if (next == Next::Stop)
                return;
            if (next == Next::LevelEnd) {
                levels.pop_back();
                continue;
            }
            if (entry.isFolder) {
                CRodoRuveFolder* sub = m_subfolders.Find(folder, entry.name);
                if (!sub) {
                    sub = new CRodoRuveFolder(entry.name);
                    m_subfolders.Add(folder, sub);
                }
                sub->Expanded = !entry.folded;
                levels.push_back(sub);
                continue;
            }
            CRodoRuveItem* bookmark = m_io.AddImportedBookmark(
                folder, entry.name, entry.url,
                CImportExportBookmarks::DateFromUnixSeconds(entry.addDate),
                CImportExportBookmarks::DateFromUnixSeconds(entry.lastVisit));
            if (!bookmark)
                continue;
            if (m_io.IncludeComments())
                bookmark->Comment = entry.comment;
            if (!entry.keyword.isEmpty())
                bookmark->Keyword = entry.keyword;
        }
    }

private:
    Next NextEntry(Entry& entry) {
        const qsizetype n = m_text.size();
        while (m_pos < n) {
            m_pos = QStringView(m_text).indexOf(u'<', m_pos);
            if (m_pos < 0)
                break;
            if (StartsWithAt(m_text, m_pos, QLatin1StringView("</DL><p>"))) {
                m_pos += 8;
                return Next::LevelEnd;
            }
            if (StartsWithAt(m_text, m_pos, QLatin1StringView("<DT>")))
                return ParseEntry(entry) ? Next::Entry : Next::Stop;
            ++m_pos;
        }
        // The end of the text ends every level.
        m_pos = n;
        return Next::Stop;
    }

    bool ParseEntry(Entry& entry) {
        if (StartsWithAt(m_text, m_pos, QLatin1StringView("<DT><H3")))
            return ParseFolder(entry);
        if (StartsWithAt(m_text, m_pos, QLatin1StringView("<DT><A")))
            return ParseBookmark(entry);
        return false;
    }

    bool ParseFolder(Entry& entry) {
        entry.isFolder = true;
        const qsizetype attrs = m_pos + 7;
        const qsizetype close = m_text.indexOf(u'>', attrs);
        if (close < 0)
            return false;
        entry.folded = QStringView(m_text)
                           .mid(attrs, close - attrs)
                           .contains(QLatin1StringView("FOLDED"), Qt::CaseInsensitive);
        const qsizetype nameStart = close + 1;
        const qsizetype end = m_text.indexOf(QLatin1StringView("</H3>"), nameStart);
        if (end < 0)
            return false;
        entry.name = m_text.mid(nameStart, std::min(end - nameStart, kMaxName));
        CImportExportBookmarks::DecodeEntities(entry.name);
        m_pos = end + 5;
        return true;
    }

    // The value of an attribute that starts at valueStart and runs to the next double quote
    // within the attribute section; false when the section holds no closing quote.
    bool ReadValue(qsizetype valueStart, qsizetype sectionEnd, qsizetype maxLength, QString& value,
                   qsizetype& next) const {
        const qsizetype quote = m_text.indexOf(u'"', valueStart);
        if (quote < 0 || quote > sectionEnd)
            return false;
        value = m_text.mid(valueStart, std::min(quote - valueStart, maxLength));
        next = quote + 1;
        return true;
    }

    bool ParseBookmark(Entry& entry) {
        const qsizetype attrs = m_pos + 6;
        const qsizetype close = m_text.indexOf(u'>', attrs);
        if (close < 0)
            return false;
        static const QLatin1StringView kHref("HREF=\"");
        static const QLatin1StringView kShortcut("SHORTCUTURL=\"");
        static const QLatin1StringView kAddDate("ADD_DATE=\"");
        static const QLatin1StringView kLastVisit("LAST_VISIT=\"");
        qsizetype at = attrs;
        while (at < close) {
            // Only the first letters of the four names can start one.
            const char16_t first = m_text[at].unicode() & ~char16_t(0x20);
            if (first != u'H' && first != u'S' && first != u'A' && first != u'L' &&
                m_text[at].unicode() < 0x80) {
                ++at;
                continue;
            }
            QString value;
            qsizetype next = at + 1;
            if (StartsWithAt(m_text, at, kHref)) {
                if (!ReadValue(at + kHref.size(), close, kMaxUrl, entry.url, next))
                    return false;
            } else if (StartsWithAt(m_text, at, kShortcut)) {
                if (!ReadValue(at + kShortcut.size(), close, kMaxKeyword, entry.keyword, next))
                    return false;
            } else if (StartsWithAt(m_text, at, kAddDate)) {
                if (!ReadValue(at + kAddDate.size(), close, kMaxUrl, value, next))
                    return false;
                entry.addDate = ParseUnsigned(value);
            } else if (StartsWithAt(m_text, at, kLastVisit)) {
                if (!ReadValue(at + kLastVisit.size(), close, kMaxUrl, value, next))
                    return false;
                entry.lastVisit = ParseUnsigned(value);
            }
            at = next;
        }

        const qsizetype nameStart = close + 1;
        const qsizetype end = FindFrom(m_text, nameStart, QLatin1StringView("</A>"));
        if (end < 0)
            return false;
        entry.name = m_text.mid(nameStart, std::min(end - nameStart, kMaxName));
        CImportExportBookmarks::DecodeEntities(entry.name);

        qsizetype after = end + 4;
        while (after < m_text.size() && IsSpace(m_text[after]))
            ++after;
        if (m_io.IncludeComments() && StartsWithAt(m_text, after, QLatin1StringView("<DD>"))) {
            const qsizetype start = after + 4;
            qsizetype stop = m_text.indexOf(u'<', start);
            if (stop < 0)
                stop = m_text.size();
            QString comment = m_text.mid(start, stop - start);
            comment.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            comment.truncate(kMaxComment);
            qsizetype keep = comment.size();
            while (keep > 0 && IsSpace(comment[keep - 1]))
                --keep;
            comment.truncate(keep);
            CImportExportBookmarks::DecodeEntities(comment);
            entry.comment = comment;
        }
        m_pos = after;
        return true;
    }

    CImportExportBookmarks& m_io;
    const QString& m_text;
    qsizetype m_pos = 0;
    CSubfolderIndex m_subfolders;
};

void SearchFolder(const QString& folder, const QString& fileName, int level, int deepestLevel,
                  QStringList& found) {
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : entries) {
        if (info.isDir()) {
            if (level < deepestLevel && !info.isSymLink())
                SearchFolder(info.filePath(), fileName, level + 1, deepestLevel, found);
        } else if (info.fileName() == fileName) {
            found << info.filePath();
        }
    }
}

} // namespace

// ---- CImportExportBookmarks: the Netscape format ----

QString CImportExportBookmarks::NetscapeFileText(const CRodoRuveFolder* folder) const {
    QString out;
    if (!folder)
        return out;
    out += kDoctype + kEol;
    out += kMeta + kEol;
    out += QStringLiteral("<TITLE>") + folder->Name + QStringLiteral("</TITLE>") + kEol;
    out += QStringLiteral("<H1>") + folder->Name + QStringLiteral("</H1>") + kEol + kEol;
    out += QStringLiteral("<DL><p>") + kEol;
    WriteBookmarks(*this, folder, out);
    for (const CRodoRuveFolder* sub : folder->Folders)
        WriteFolder(*this, sub, out);
    out += QStringLiteral("</DL><p>") + kEol;
    return out;
}

QString CImportExportBookmarks::HtmlPageText(const CRodoRuveFolder* folder) const {
    QString out;
    if (!folder)
        return out;
    out += QStringLiteral("<html>") + kEol;
    out += QStringLiteral("<head>") + kEol;
    out += kMeta + kEol;
    out += QStringLiteral("</head><body>") + kEol;
    WriteFolder(*this, folder, out);
    out += QStringLiteral("</body></html>");
    return out;
}

bool CImportExportBookmarks::ExportNetscapeFile(const CRodoRuveFolder* folder,
                                                const QString& path) const {
    return folder && WriteUtf8WithBom(path, NetscapeFileText(folder));
}

bool CImportExportBookmarks::ExportHtmlPage(const CRodoRuveFolder* folder,
                                            const QString& path) const {
    return folder && WriteUtf8WithBom(path, HtmlPageText(folder));
}

bool CImportExportBookmarks::ImportNetscapeFile(CRodoRuveFolder* folder, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ImportNetscapeData(folder, ReadFileData(file));
}

bool CImportExportBookmarks::ImportNetscapeData(CRodoRuveFolder* folder, const QByteArray& data) {
    if (!folder)
        return false;
    const QString text = TextFromFileData(data);
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QStringView firstLine = lineEnd < 0 ? QStringView(text) : QStringView(text).left(lineEnd);
    if (!firstLine.contains(kDoctype))
        return false;
    ReadNetscapeEntries(folder, text);
    return true;
}

void CImportExportBookmarks::ReadNetscapeEntries(CRodoRuveFolder* folder, const QString& text) {
    if (!folder)
        return;
    // Room in the URL index for every bookmark the file may hold, as browsers write them.
    if (CBookmarkUrls* index = m_urlIndex ? m_urlIndex : folder->UrlIndex())
        index->Reserve(QStringView(text).count(QLatin1StringView("<DT><A")));
    CNetscapeReader reader(*this, text);
    reader.ReadEntries(folder);
}

void CImportExportBookmarks::DecodeEntities(QString& text) {
    static const struct {
        QLatin1StringView name;
        QChar character;
    } kNamed[] = {{QLatin1StringView("&amp;"), u'&'},
                  {QLatin1StringView("&quot;"), u'"'},
                  {QLatin1StringView("&lt;"), u'<'},
                  {QLatin1StringView("&gt;"), u'>'}};
    if (!text.contains(u'&'))
        return;
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // The run up to the next ampersand goes over as it is.
        qsizetype amp = view.indexOf(u'&', i);
        if (amp < 0)
            amp = n;
        out += view.mid(i, amp - i);
        i = amp;
        if (i >= n)
            break;
        const QChar c = text[i];
        bool done = false;
        for (const auto& named : kNamed) {
            if (StartsWithAt(text, i, named.name)) {
                out += named.character;
                i += named.name.size();
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (i + 1 < n && text[i + 1] == u'#') {
            qsizetype j = i + 2;
            quint64 number = 0;
            while (j < n && text[j] >= u'0' && text[j] <= u'9') {
                if (number <= 0x10FFFF)
                    number = number * 10 + (text[j].unicode() - u'0');
                ++j;
            }
            // A character beyond Unicode, or NUL, is left as written.
            if (j > i + 2 && j < n && text[j] == u';' && number != 0 && number <= 0x10FFFF) {
                const char32_t code = static_cast<char32_t>(number);
                out += QString::fromUcs4(&code, 1);
                i = j + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    text = out;
}

// ---- Finding installed bookmark files ----

QList<NetscapeFiles::Location> NetscapeFiles::DefaultLocations(const QString& homeFolder) {
    const QString home = QDir(homeFolder).absolutePath();
    return {
        {home + QStringLiteral("/.netscape/users"), QStringLiteral("bookmark.htm"), 1},
        {home + QStringLiteral("/.mozilla/default"), QStringLiteral("bookmarks.html"), 1},
        {home + QStringLiteral("/.mozilla/seamonkey"), QStringLiteral("bookmarks.html"), 2},
        {home + QStringLiteral("/.mozilla/firefox"), QStringLiteral("bookmarks.html"), 2},
        {home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"),
         QStringLiteral("bookmarks.html"), 2},
        {home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"),
         QStringLiteral("bookmarks.html"), 2},
    };
}

QStringList NetscapeFiles::FindBookmarkFiles(const QString& folder, const QString& fileName,
                                             int deepestLevel) {
    QStringList found;
    if (!folder.isEmpty() && deepestLevel >= 0)
        SearchFolder(folder, fileName, 0, deepestLevel, found);
    return found;
}

QStringList NetscapeFiles::FindAllBookmarkFiles(const QString& homeFolder) {
    QStringList found;
    for (const Location& location : DefaultLocations(homeFolder))
        found += FindBookmarkFiles(location.Folder, location.FileName, location.DeepestLevel);
    return found;
}
