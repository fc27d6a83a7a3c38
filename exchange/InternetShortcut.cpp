/*
 * Reads and rewrites ".url" shortcut files line by line and carries a bookmark's date in the
 * file's modification time. ReadLines turns the file into LF-split lines, and SectionOf and KeyOf
 * classify each line. ReadShortcutUrl takes the first "URL" line inside an "InternetShortcut"
 * section. WriteShortcutUrl changes or adds that one line, keeps every other line, and writes the
 * whole file back through QSaveFile.
 */
#include "exchange/InternetShortcut.h"

#include "common/FolderSync.h"
#include "common/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace InternetShortcut {

namespace {

const QString kSection = QStringLiteral("InternetShortcut");
const QString kKey = QStringLiteral("URL");

// A profile file larger than this is not a shortcut file; it is neither read nor rewritten.
constexpr qint64 MaxFileSize = 1 << 20;

bool ReadLines(const QString& file, QStringList& lines, bool& exists) {
    QFile f(file);
    // A missing file is not an error: the caller gets true with no lines, and a write then starts
    // from an empty file.
    exists = f.exists();
    if (!exists)
        return true;
    QByteArray data;
    if (!RegularFile::Read(file, data, nullptr, MaxFileSize))
        return false;
    QString text = QString::fromUtf8(data);
    // The byte-order mark is dropped so that a "[InternetShortcut]" first line still parses as a
    // section.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    lines = text.split(QChar('\n'));
    // A file ending in a line break would otherwise give one extra empty line, which the CR LF
    // join would double on each rewrite.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

// The section name of a "[name]" line, or a null string for any other line.
QString SectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QChar('[')) && t.endsWith(QChar(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

// Whether the line sets the key; the value goes to value.
bool KeyOf(const QString& line, const QString& key, QString& value) {
    const qsizetype eq = line.indexOf(QChar('='));
    if (eq < 0)
        return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    value = line.mid(eq + 1).trimmed();
    return true;
}

} // namespace

bool ReadShortcutUrl(const QString& file, QString& url) {
    url.clear();
    QStringList lines;
    bool exists = false;
    if (!ReadLines(file, lines, exists) || !exists)
        return false;
    bool inSection = false;
    for (const QString& line : lines) {
        const QString section = SectionOf(line);
        if (!section.isNull()) {
            // Each header resets the flag, so lines of other sections in between are never taken
            // for the key.
            inSection = section.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && KeyOf(line, kKey, value)) {
            url = value.left(MaxUrlLength);
            // The first key found decides: an empty value returns false even when a later section
            // holds a URL.
            return !url.isEmpty();
        }
    }
    return false;
}

bool WriteShortcutUrl(const QString& file, const QString& url) {
    QStringList lines;
    bool exists = false;
    if (!ReadLines(file, lines, exists))
        return false;
    const QString entry = kKey + QChar('=') + url;
    qsizetype sectionAt = -1;
    qsizetype sectionEnd = -1;
    bool replaced = false;
    // Only the first "InternetShortcut" section is searched; sectionEnd is the next header after
    // it.
    for (qsizetype i = 0; i < lines.size() && !replaced; ++i) {
        const QString section = SectionOf(lines[i]);
        if (!section.isNull()) {
            if (sectionAt >= 0 && sectionEnd < 0)
                sectionEnd = i;
            if (sectionAt < 0 && section.compare(kSection, Qt::CaseInsensitive) == 0)
                sectionAt = i;
            continue;
        }
        QString value;
        if (sectionAt >= 0 && sectionEnd < 0 && KeyOf(lines[i], kKey, value)) {
            lines[i] = entry;
            replaced = true;
        }
    }
    if (!replaced) {
        if (sectionAt < 0) {
            lines.append(QChar('[') + kSection + QChar(']'));
            lines.append(entry);
        } else {
            // After the last non-blank line of the section.
            qsizetype at = sectionEnd < 0 ? lines.size() : sectionEnd;
            // For "[InternetShortcut]", "IconIndex=0", "", "[Other]", at starts at 3, steps back
            // over the blank line to 2, and the entry follows "IconIndex=0".
            while (at > sectionAt + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    }
    QSaveFile out(file);
    // Unbuffered: a short write must fail here, not be committed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // On a short write QSaveFile is not committed, so its destructor discards the data and the old
    // file stays.
    if (out.write(bytes) != bytes.size())
        return false;
    return CommitSynced(out);
}

COleDateTime FileDate(const QString& file) {
    const QFileInfo info(file);
    const QDateTime time = info.fileTime(QFileDevice::FileModificationTime);
    // A zero time is taken as no date, like an invalid one.
    if (!time.isValid() || time.toMSecsSinceEpoch() == 0)
        return COleDateTime(0.0, COleDateTime::null);
    const COleDateTime date = COleDateTime::FromQDateTime(time.toLocalTime());
    if (!date.HasCalendarDate())
        return COleDateTime(0.0, COleDateTime::null);
    return date;
}

bool SetFileDate(const QString& file, const COleDateTime& date) {
    if (!date.IsSet() || !date.HasCalendarDate())
        return false;
    const QDateTime time = date.ToQDateTime();
    if (!time.isValid())
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace InternetShortcut
