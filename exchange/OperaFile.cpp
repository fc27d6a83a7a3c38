#include "exchange/OperaFile.h"

#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/RegularFile.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/SubfolderIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>
#include <vector>

namespace {

// fgetws-sized pieces: a longer line arrives as several pieces, each taken as a line.
constexpr qsizetype kPieceLength = 8191;

// The file's lines as a text-mode read gives them: a UTF-8 or UTF-16 LE byte-order mark is
// honoured (UTF-8 without one), a carriage return before the line feed is dropped. Each line
// keeps its line feed, as the reader's markers are compared with it.
class COperaLines {
public:
    explicit COperaLines(const QByteArray& data)
        : m_text(CImportExportBookmarks::TextFromFileData(data)) {}

    // The next piece, with its line feed when it has one; false at the end of the text.
    bool Next(QStringView& line) {
        if (m_pos >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf(u'\n', m_pos);
        end = end < 0 ? m_text.size() : end + 1;
        end = std::min(end, m_pos + kPieceLength);
        line = QStringView(m_text).mid(m_pos, end - m_pos);
        m_pos = end;
        return true;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

QStringView TrimRight(QStringView line) {
    qsizetype n = line.size();
    while (n > 0 && line[n - 1].isSpace())
        --n;
    return line.left(n);
}

bool MarkerIs(QStringView line, QLatin1StringView marker) {
    return TrimRight(line).compare(marker, Qt::CaseInsensitive) == 0;
}

// An attribute line "NAME=value" (already trimmed); true and the value when its name is
// the given one, without regard to case.
bool Attribute(QStringView line, QLatin1StringView name, QString& value) {
    if (line.size() <= name.size() || line[name.size()] != u'=' ||
        line.left(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    value = line.mid(name.size() + 1).toString();
    return true;
}

// A signed decimal number as the run time reads it: leading blanks, a sign, digits; 0 when
// there is none, saturated beyond 64 bits.
qint64 ParseSigned(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (n > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        n = n * 10 + digit;
    }
    return negative ? -n : n;
}

struct OperaEntry {
    QString name;
    bool expanded = false;
    QString url;
    QString description;
    QString keyword;
    qint64 created = 0;
    qint64 visited = 0;
};

// Reads an entry's attribute lines up to the first blank line; false when the text ends
// before it.
bool ReadEntry(COperaLines& lines, bool isFolder, OperaEntry& entry) {
    QStringView raw;
    while (lines.Next(raw)) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            return true;
        QString value;
        if (Attribute(line, QLatin1StringView("NAME"), value)) {
            entry.name = value;
        } else if (isFolder) {
            if (Attribute(line, QLatin1StringView("EXPANDED"), value))
                entry.expanded = value == QLatin1StringView("YES");
        } else if (Attribute(line, QLatin1StringView("URL"), value)) {
            entry.url = value;
        } else if (Attribute(line, QLatin1StringView("DESCRIPTION"), value)) {
            entry.description = value;
        } else if (Attribute(line, QLatin1StringView("VISITED"), value)) {
            entry.visited = ParseSigned(value);
        } else if (Attribute(line, QLatin1StringView("CREATED"), value)) {
            entry.created = ParseSigned(value);
        } else if (Attribute(line, QLatin1StringView("SHORT NAME"), value)) {
            entry.keyword = value;
        }
    }
    return false;
}

} // namespace

void CImportExportBookmarks::ImportOperaData(CFolder* top, const QByteArray& data) {
    if (!top)
        return;
    COperaLines lines(data);
    // Each "#FOLDER" entry opens a level that its "-" line closes; a "-" at the top level ends
    // the import. Levels are kept on a stack rather than by recursion.
    std::vector<CFolder*> levels{top};
    CSubfolderIndex subfolders;
    QStringView line;
    while (!levels.empty() && lines.Next(line)) {
        CFolder* folder = levels.back();
        if (MarkerIs(line, QLatin1StringView("-"))) {
            levels.pop_back();
        } else if (MarkerIs(line, QLatin1StringView("#FOLDER"))) {
            OperaEntry entry;
            if (!ReadEntry(lines, true, entry))
                return;
            CFolder* sub = subfolders.Find(folder, entry.name);
            if (!sub) {
                sub = new CFolder(entry.name);
                subfolders.Add(folder, sub);
            }
            sub->Expanded = entry.expanded;
            levels.push_back(sub);
        } else if (MarkerIs(line, QLatin1StringView("#URL"))) {
            OperaEntry entry;
            if (!ReadEntry(lines, false, entry))
                return;
            CBookmark* bookmark = AddImportedBookmark(folder, entry.name, entry.url,
                                                      DateFromUnixSeconds(entry.created),
                                                      DateFromUnixSeconds(entry.visited));
            if (bookmark) {
                bookmark->Keyword = entry.keyword;
                bookmark->Description = entry.description;
            }
        }
    }
}

bool CImportExportBookmarks::ImportOperaFile(CFolder* folder, const QString& path) {
    QByteArray data;
    m_lastError.clear();
    if (!RegularFile::Read(path, data, &m_lastError))
        return false;
    ImportOperaData(folder, data);
    return true;
}

QString OperaFiles::InitialFileName(const QString& homeFolder) {
    const QString profile = QDir(homeFolder).absoluteFilePath(QStringLiteral(".opera"));
    for (const char* name : {"bookmarks.adr", "opera6.adr"}) {
        const QString path = profile + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return QFileInfo::exists(profile) ? profile : QDir(homeFolder).absolutePath();
}

QString OperaFiles::DialogFilter() {
    return FileFilters::Filter(FileFilters::Id::Opera);
}

bool OperaFiles::ImportOperaBookmarks(CImportExportBookmarks& io, CFolder* folder,
                                      IFileChooser& chooser, const QString& homeFolder) {
    const std::optional<QString> path =
        chooser.ChooseOpenFile(QString(), DialogFilter(), InitialFileName(homeFolder));
    if (!path || path->isEmpty())
        return false;
    return io.ImportOperaFile(folder, *path);
}
