#include "exchange/NetscapeFile.h"

#include "common/FolderSync.h"
#include "common/RegularFile.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/SubfolderIndex.h"
#include "store/Tags.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>
#include <vector>

namespace {

const QString kDoctype = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>");
constexpr QByteArrayView kDoctypeBytes("<!DOCTYPE NETSCAPE-Bookmark-file-1>");
const QString kMeta =
    QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">");
const QString kEol = QStringLiteral("\r\n");

constexpr qsizetype kMaxName = 1023;
constexpr qsizetype kMaxUrl = 4095;
constexpr qsizetype kMaxComment = 4095;
constexpr qsizetype kMaxKeyword = 255;

// ---- Writing ----

// The names of the bookmark's tags as Firefox writes them: joined by commas.
QString TagList(const CBookmark* bookmark) {
    QStringList names;
    const ITagNames* manager = bookmark->Tags.Manager;
    if (!manager)
        return QString();
    for (const qint32 id : bookmark->Tags.Ids) {
        QString name;
        if (manager->FindTagName(id, name) && !name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names.join(QLatin1Char(','));
}

void WriteBookmarks(const CImportExportBookmarks& io, const CFolder* folder, QString& out) {
    using Io = CImportExportBookmarks;
    for (const CBookmark* bookmark : folder->Bookmarks) {
        out += QStringLiteral("\t<DT><A HREF=\"");
        out += Io::EscapeHtml(bookmark->Url());
        out += QStringLiteral("\" ADD_DATE=\"");
        out += QString::number(Io::UnixSecondsFromDate(bookmark->DateAdded));
        out += QStringLiteral("\" LAST_VISIT=\"");
        out += QString::number(Io::UnixSecondsFromDate(bookmark->LastVisit));
        out += QStringLiteral("\" LAST_MODIFIED=\"0\"");
        if (!bookmark->Keyword.isEmpty()) {
            out += QStringLiteral(" SHORTCUTURL=\"");
            out += Io::EscapeHtml(bookmark->Keyword);
            out += QLatin1Char('"');
        }
        if (const QString tags = TagList(bookmark); !tags.isEmpty()) {
            out += QStringLiteral(" TAGS=\"");
            out += Io::EscapeHtml(tags);
            out += QLatin1Char('"');
        }
        out += QLatin1Char('>');
        out += Io::EscapeHtml(bookmark->Name);
        out += QStringLiteral("</A>");
        out += kEol;
        if (io.IncludeComments() && !bookmark->Comment.isEmpty()) {
            out += QStringLiteral("<DD>");
            out += Io::EscapeHtml(bookmark->Comment);
            out += kEol;
        }
    }
}

void WriteFolder(const CImportExportBookmarks& io, const CFolder* folder, QString& out) {
    out += QStringLiteral("<DT><H3");
    if (!folder->Expanded)
        out += QStringLiteral(" FOLDED");
    out += QLatin1Char('>');
    out += CImportExportBookmarks::EscapeHtml(folder->Name);
    out += QStringLiteral("</H3>");
    out += kEol;
    out += QStringLiteral("<DL><p>");
    out += kEol;
    WriteBookmarks(io, folder, out);
    for (const CFolder* sub : folder->Folders)
        WriteFolder(io, sub, out);
    out += QStringLiteral("</DL><p>");
    out += kEol;
}

bool WriteUtf8WithBom(const QString& path, const QString& text) {
    QSaveFile file(path);
    // Unbuffered, so that a write the file system cuts short fails here (a buffered QSaveFile
    // of Qt 6.4 committed it as a success).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return CommitSynced(file);
}

// ---- Reading ----

// The reader works on the UTF-8 bytes of the file and decodes only the texts it keeps: every
// mark it looks for is ASCII, and no byte of a multi-byte UTF-8 sequence is ASCII, so a
// search for '<' or '"' finds the same places as in the decoded text.

constexpr char16_t AsciiUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? char16_t(c - ('a' - 'A')) : char16_t(c);
}

// The length in bytes of the ASCII word at the position, letters in either case, or -1 when
// it is not there. Besides ASCII letters, the two characters whose case folding is an ASCII
// letter match that letter: U+017F (long s) and U+212A (Kelvin sign).
qsizetype MatchAt(QByteArrayView text, qsizetype at, QLatin1StringView what) {
    if (at < 0)
        return -1;
    const qsizetype n = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    qsizetype pos = at;
    for (qsizetype i = 0; i < what.size(); ++i) {
        if (pos >= n)
            return -1;
        const char16_t want = AsciiUpper(static_cast<unsigned char>(what.data()[i]));
        const unsigned char c = bytes[pos];
        if (c < 0x80) {
            if (AsciiUpper(c) != want)
                return -1;
            ++pos;
        } else if (want == u'S' && c == 0xC5 && pos + 1 < n && bytes[pos + 1] == 0xBF) {
            pos += 2;
        } else if (want == u'K' && c == 0xE2 && pos + 2 < n && bytes[pos + 1] == 0x84 &&
                   bytes[pos + 2] == 0xAA) {
            pos += 3;
        } else {
            return -1;
        }
    }
    return pos - at;
}

// The position of the ASCII word at or after from, letters after the first in either case;
// -1 for none.
qsizetype FindFrom(QByteArrayView text, qsizetype from, QLatin1StringView what) {
    const char first = what[0].toLatin1();
    for (qsizetype at = text.indexOf(first, from); at >= 0; at = text.indexOf(first, at + 1))
        if (MatchAt(text, at, what) >= 0)
            return at;
    return -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the unsigned decimal number at the start of a value as "%llu" would; 0 when there is
// none. A minus sign or a number beyond 64 bits gives a value that no date converts from.
quint64 ParseUnsigned(QByteArrayView value) {
    qsizetype i = 0;
    while (i < value.size() && IsSpace(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    quint64 n = 0;
    bool any = false;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        any = true;
        const quint64 digit = quint64(value[i] - '0');
        if (n > (~quint64(0) - digit) / 10)
            return ~quint64(0);
        n = n * 10 + digit;
    }
    if (!any)
        return 0;
    return negative && n != 0 ? ~quint64(0) : n;
}

// The bytes from..to as text with every CR LF made a LF, at most maxLength characters of it.
QString TextOf(QByteArrayView text, qsizetype from, qsizetype to, qsizetype maxLength) {
    QByteArrayView bytes = text.sliced(from, to - from);
    const bool hasCr = bytes.contains('\r');
    // A long run without a CR: a character takes at most three bytes, so a few more than
    // three bytes per character give more characters than kept, and a sequence cut at the end
    // falls away with the rest.
    if (!hasCr && bytes.size() > 3 * maxLength + 4)
        bytes.truncate(3 * maxLength + 4);
    QString out = QString::fromUtf8(bytes);
    if (hasCr) {
        QChar* chars = out.data();
        const qsizetype n = out.size();
        qsizetype to = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (!(chars[i] == u'\r' && i + 1 < n && chars[i + 1] == u'\n'))
                chars[to++] = chars[i];
        out.truncate(to);
    }
    if (out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

struct Entry {
    bool isFolder = false;
    bool folded = false;
    QString name;
    QString url;
    QString comment;
    QString keyword;
    QString tags;
    quint64 addDate = 0;
    quint64 lastVisit = 0;
};

enum class Next { Entry, LevelEnd, Stop };

class CNetscapeReader {
public:
    CNetscapeReader(CImportExportBookmarks& io, QByteArrayView text) : m_io(io), m_text(text) {}

    // ReadEntries from the top folder; levels are kept on a stack rather than by recursion so
    // that deep nesting cannot exhaust the call stack.
    void ReadEntries(CFolder* top) {
        std::vector<CFolder*> levels{top};
        while (!levels.empty()) {
            CFolder* folder = levels.back();
            Entry entry;
            const Next next = NextEntry(entry);
            if (next == Next::Stop)
                return;
            if (next == Next::LevelEnd) {
                levels.pop_back();
                continue;
            }
            if (entry.isFolder) {
                CFolder* sub = m_subfolders.Find(folder, entry.name);
                if (!sub) {
                    sub = new CFolder(entry.name);
                    m_subfolders.Add(folder, sub);
                }
                sub->Expanded = !entry.folded;
                levels.push_back(sub);
                continue;
            }
            if (m_io.SkipBrowserQueries() && CImportExportBookmarks::IsBrowserQuery(entry.url))
                continue;
            CBookmark* bookmark = m_io.AddImportedBookmark(
                folder, entry.name, entry.url,
                CImportExportBookmarks::DateFromUnixSeconds(entry.addDate),
                CImportExportBookmarks::DateFromUnixSeconds(entry.lastVisit));
            if (!bookmark)
                continue;
            if (m_io.IncludeComments())
                bookmark->Comment = entry.comment;
            if (!entry.keyword.isEmpty())
                bookmark->Keyword = entry.keyword;
            if (!entry.tags.isEmpty())
                m_io.MergeTags(bookmark, entry.tags.split(QLatin1Char(',')));
        }
    }

private:
    Next NextEntry(Entry& entry) {
        const qsizetype n = m_text.size();
        while (m_pos < n) {
            m_pos = m_text.indexOf('<', m_pos);
            if (m_pos < 0)
                break;
            // A level ends at "</DL>", usually followed by "<p>"; some writers leave that out.
            if (const qsizetype length = MatchAt(m_text, m_pos, QLatin1StringView("</DL>"));
                length >= 0) {
                m_pos += length;
                if (const qsizetype p = MatchAt(m_text, m_pos, QLatin1StringView("<p>")); p >= 0)
                    m_pos += p;
                return Next::LevelEnd;
            }
            if (MatchAt(m_text, m_pos, QLatin1StringView("<DT>")) >= 0)
                return ParseEntry(entry) ? Next::Entry : Next::Stop;
            ++m_pos;
        }
        // The end of the text ends every level.
        m_pos = n;
        return Next::Stop;
    }

    bool ParseEntry(Entry& entry) {
        if (const qsizetype length = MatchAt(m_text, m_pos, QLatin1StringView("<DT><H3"));
            length >= 0)
            return ParseFolder(entry, m_pos + length);
        if (const qsizetype length = MatchAt(m_text, m_pos, QLatin1StringView("<DT><A"));
            length >= 0)
            return ParseBookmark(entry, m_pos + length);
        return false;
    }

    bool ParseFolder(Entry& entry, qsizetype attrs) {
        entry.isFolder = true;
        const qsizetype close = m_text.indexOf('>', attrs);
        if (close < 0)
            return false;
        for (qsizetype at = attrs; at < close && !entry.folded; ++at)
            entry.folded = MatchAt(m_text.first(close), at, QLatin1StringView("FOLDED")) >= 0;
        const qsizetype nameStart = close + 1;
        // The folder name ends at "</H3>", letters in either case.
        static const QLatin1StringView kEnd("</H3>");
        const qsizetype end = FindFrom(m_text, nameStart, kEnd);
        if (end < 0)
            return false;
        entry.name = TextOf(m_text, nameStart, end, kMaxName);
        CImportExportBookmarks::DecodeEntities(entry.name);
        m_pos = end + MatchAt(m_text, end, kEnd);
        return true;
    }

    // The value of an attribute that starts at valueStart and runs to the next double quote
    // within the attribute section; false when the section holds no closing quote.
    bool ValueEnd(qsizetype valueStart, qsizetype sectionEnd, qsizetype& quote) const {
        quote = m_text.indexOf('"', valueStart);
        return quote >= 0 && quote <= sectionEnd;
    }

    bool ParseBookmark(Entry& entry, qsizetype attrs) {
        const qsizetype close = m_text.indexOf('>', attrs);
        if (close < 0)
            return false;
        static const QLatin1StringView kHref("HREF=\"");
        static const QLatin1StringView kShortcut("SHORTCUTURL=\"");
        static const QLatin1StringView kAddDate("ADD_DATE=\"");
        static const QLatin1StringView kLastVisit("LAST_VISIT=\"");
        static const QLatin1StringView kTags("TAGS=\"");
        qsizetype at = attrs;
        while (at < close) {
            // Only the first letters of the four names can start one.
            const unsigned char first = static_cast<unsigned char>(m_text[at]);
            const char16_t upper = AsciiUpper(first);
            if (upper != u'H' && upper != u'S' && upper != u'A' && upper != u'L' && upper != u'T' &&
                first < 0x80) {
                ++at;
                continue;
            }
            qsizetype next = at + 1;
            qsizetype quote = 0;
            if (const qsizetype length = MatchAt(m_text, at, kHref); length >= 0) {
                if (!ValueEnd(at + length, close, quote))
                    return false;
                entry.url = TextOf(m_text, at + length, quote, kMaxUrl);
                CImportExportBookmarks::DecodeEntities(entry.url);
                next = quote + 1;
            } else if (const qsizetype length = MatchAt(m_text, at, kShortcut); length >= 0) {
                if (!ValueEnd(at + length, close, quote))
                    return false;
                entry.keyword = TextOf(m_text, at + length, quote, kMaxKeyword);
                CImportExportBookmarks::DecodeEntities(entry.keyword);
                next = quote + 1;
            } else if (const qsizetype length = MatchAt(m_text, at, kTags); length >= 0) {
                if (!ValueEnd(at + length, close, quote))
                    return false;
                entry.tags = TextOf(m_text, at + length, quote, kMaxUrl);
                CImportExportBookmarks::DecodeEntities(entry.tags);
                next = quote + 1;
            } else if (const qsizetype length = MatchAt(m_text, at, kAddDate); length >= 0) {
                if (!ValueEnd(at + length, close, quote))
                    return false;
                entry.addDate = ParseUnsigned(ValueBytes(at + length, quote));
                next = quote + 1;
            } else if (const qsizetype length = MatchAt(m_text, at, kLastVisit); length >= 0) {
                if (!ValueEnd(at + length, close, quote))
                    return false;
                entry.lastVisit = ParseUnsigned(ValueBytes(at + length, quote));
                next = quote + 1;
            }
            at = next;
        }

        const qsizetype nameStart = close + 1;
        const qsizetype end = FindFrom(m_text, nameStart, QLatin1StringView("</A>"));
        if (end < 0)
            return false;
        entry.name = TextOf(m_text, nameStart, end, kMaxName);
        CImportExportBookmarks::DecodeEntities(entry.name);

        qsizetype after = end + MatchAt(m_text, end, QLatin1StringView("</A>"));
        while (after < m_text.size() && IsSpace(m_text[after]))
            ++after;
        if (m_io.IncludeComments()) {
            if (const qsizetype length = MatchAt(m_text, after, QLatin1StringView("<DD>"));
                length >= 0) {
                const qsizetype start = after + length;
                qsizetype stop = m_text.indexOf('<', start);
                if (stop < 0)
                    stop = m_text.size();
                QString comment = TextOf(m_text, start, stop, stop - start);
                comment.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
                comment.truncate(kMaxComment);
                qsizetype keep = comment.size();
                while (keep > 0 && comment[keep - 1].unicode() < 0x80 &&
                       IsSpace(char(comment[keep - 1].unicode())))
                    --keep;
                comment.truncate(keep);
                CImportExportBookmarks::DecodeEntities(comment);
                entry.comment = comment;
            }
        }
        m_pos = after;
        return true;
    }

    // The date values are the digits as they stand, at most as long as a URL.
    QByteArrayView ValueBytes(qsizetype from, qsizetype quote) const {
        return m_text.sliced(from, std::min(quote - from, kMaxUrl));
    }

    CImportExportBookmarks& m_io;
    QByteArrayView m_text;
    qsizetype m_pos = 0;
    CSubfolderIndex m_subfolders;
};

// For entity names in decoded text: whether the text holds the ASCII word at the position, letters
// in either case. A character outside ASCII in that place is left to Qt's full case folding, which
// knows the few that fold to ASCII letters.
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

QString CImportExportBookmarks::NetscapeFileText(const CFolder* folder) const {
    QString out;
    if (!folder)
        return out;
    out += kDoctype + kEol;
    out += kMeta + kEol;
    const QString name = EscapeHtml(folder->Name);
    out += QStringLiteral("<TITLE>") + name + QStringLiteral("</TITLE>") + kEol;
    out += QStringLiteral("<H1>") + name + QStringLiteral("</H1>") + kEol + kEol;
    out += QStringLiteral("<DL><p>") + kEol;
    WriteBookmarks(*this, folder, out);
    for (const CFolder* sub : folder->Folders)
        WriteFolder(*this, sub, out);
    out += QStringLiteral("</DL><p>") + kEol;
    return out;
}

QString CImportExportBookmarks::HtmlPageText(const CFolder* folder) const {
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

bool CImportExportBookmarks::ExportNetscapeFile(const CFolder* folder, const QString& path) const {
    return folder && WriteUtf8WithBom(path, NetscapeFileText(folder));
}

bool CImportExportBookmarks::ExportHtmlPage(const CFolder* folder, const QString& path) const {
    return folder && WriteUtf8WithBom(path, HtmlPageText(folder));
}

bool CImportExportBookmarks::ImportNetscapeFile(CFolder* folder, const QString& path) {
    QByteArray data;
    m_lastError.clear();
    if (!RegularFile::Read(path, data, &m_lastError))
        return false;
    if (ImportNetscapeData(folder, data))
        return true;
    m_lastError = NotNetscapeText();
    return false;
}

bool CImportExportBookmarks::ImportNetscapeData(CFolder* folder, const QByteArray& data) {
    if (!folder)
        return false;
    // UTF-8 (with or without a byte-order mark) is read as it stands; a file in another
    // encoding is decoded and read as UTF-8.
    const auto encoding = QStringConverter::encodingForData(data);
    const QByteArray recoded = encoding && *encoding != QStringConverter::Utf8
                                   ? TextFromFileData(data).toUtf8()
                                   : QByteArray();
    const QByteArrayView text = recoded.isNull() ? QByteArrayView(data) : QByteArrayView(recoded);
    const qsizetype lineEnd = text.indexOf('\n', 0);
    const QByteArrayView firstLine = lineEnd < 0 ? text : text.first(lineEnd);
    if (!firstLine.contains(kDoctypeBytes))
        return false;
    ReadNetscapeBytes(folder, text);
    return true;
}

void CImportExportBookmarks::ReadNetscapeEntries(CFolder* folder, const QString& text) {
    ReadNetscapeBytes(folder, text.toUtf8());
}

void CImportExportBookmarks::ReadNetscapeBytes(CFolder* folder, QByteArrayView text) {
    if (!folder)
        return;
    // Room in the URL index for every bookmark the file may hold, as browsers write them,
    // unless the index is that large already (a file read again mostly merges).
    if (CBookmarkUrls* index = m_urlIndex ? m_urlIndex : folder->UrlIndex()) {
        const qsizetype expected = text.count("<DT><A");
        if (expected > index->GetBookmarkCount())
            index->Reserve(expected);
    }
    CNetscapeReader reader(*this, text);
    reader.ReadEntries(folder);
}

QString CImportExportBookmarks::EscapeHtml(const QString& text) {
    // As Firefox writes its bookmark files, and as every HTML reader takes them back.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void CImportExportBookmarks::DecodeEntities(QString& text) {
    static const struct {
        QLatin1StringView name;
        QChar character;
    } kNamed[] = {{QLatin1StringView("&amp;"), u'&'},
                  {QLatin1StringView("&quot;"), u'"'},
                  {QLatin1StringView("&lt;"), u'<'},
                  {QLatin1StringView("&gt;"), u'>'}};
    qsizetype i = QStringView(text).indexOf(u'&');
    if (i < 0)
        return;
    // Every reference is at least as long as what it stands for, so the text is rewritten in
    // place: the write position never passes the read position.
    QChar* chars = text.data();
    const qsizetype n = text.size();
    qsizetype out = i;
    while (i < n) {
        if (chars[i] != u'&') {
            // The run up to the next ampersand moves over as it is.
            qsizetype amp = QStringView(text).indexOf(u'&', i);
            if (amp < 0)
                amp = n;
            if (out != i)
                std::memmove(chars + out, chars + i, sizeof(QChar) * std::size_t(amp - i));
            out += amp - i;
            i = amp;
            continue;
        }
        bool done = false;
        for (const auto& named : kNamed) {
            if (StartsWithAt(text, i, named.name)) {
                chars[out++] = named.character;
                i += named.name.size();
                done = true;
                break;
            }
        }
        if (done)
            continue;
        if (i + 1 < n && chars[i + 1] == u'#') {
            qsizetype j = i + 2;
            quint64 number = 0;
            while (j < n && chars[j] >= u'0' && chars[j] <= u'9') {
                if (number <= 0x10FFFF)
                    number = number * 10 + (chars[j].unicode() - u'0');
                ++j;
            }
            // A character beyond Unicode, or NUL, is left as written.
            if (j > i + 2 && j < n && chars[j] == u';' && number != 0 && number <= 0x10FFFF) {
                const char32_t code = static_cast<char32_t>(number);
                if (QChar::requiresSurrogates(code)) {
                    chars[out++] = QChar(QChar::highSurrogate(code));
                    chars[out++] = QChar(QChar::lowSurrogate(code));
                } else {
                    chars[out++] = QChar(char16_t(code));
                }
                i = j + 1;
                continue;
            }
        }
        chars[out++] = chars[i++];
    }
    text.truncate(out);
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
