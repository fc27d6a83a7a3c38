/*
 * Keeps a numbered series of backups of one file. The constructor splits the source path and Name
 * expands the pattern for a number. Backup compares last-write times, rotates the older copies
 * through DeleteFrom and renames when backup 2 is old enough, then copies the source to backup 1.
 */
#include "backup/Backup.h"

#include "backup/BackupFiles.h"

#include <limits>

namespace {

constexpr qint64 kMsPerDay = 24 * 60 * 60 * 1000;

QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

CBackup::CBackup(const QString& sourcePath, const QString& folder) : m_sourcePath(sourcePath) {
    const qsizetype slash = sourcePath.lastIndexOf(QLatin1Char('/'));
    m_sourceFolder = sourcePath.left(slash + 1);
    // For a bare name the slash index is -1: the folder is empty and the name is the whole path.
    m_sourceName = sourcePath.mid(slash + 1);
    SetFolder(folder);
}

void CBackup::SetFolder(const QString& folder) {
    // The source folder already ends in "/" (or is empty for a bare name: the current folder).
    m_folder = folder.isEmpty() ? m_sourceFolder : WithSlash(folder);
}

QString CBackup::Name(int number) const {
    QString out;
    out.reserve(m_pattern.size() + m_folder.size() + m_sourceName.size());
    for (qsizetype i = 0; i < m_pattern.size(); ++i) {
        const QChar c = m_pattern.at(i);
        if (c != QLatin1Char('%') || i + 1 == m_pattern.size()) {
            out += c;
            continue;
        }
        const QChar next = m_pattern.at(++i);
        // With folder "/b/", source "x.tsb" and "%f%n", number 3 gives "/b/x.tsb3".
        if (next == QLatin1Char('f'))
            out += m_folder + m_sourceName;
        else if (next == QLatin1Char('n'))
            out += QString::number(number);
        else if (next == QLatin1Char('%'))
            out += QLatin1Char('%');
        else {
            out += c;
            out += next;
        }
    }
    return out;
}

int CBackup::AgeOfSecondDays() const {
    const qint64 ns = BackupFiles::LastWriteNs(Name(2));
    if (ns == 0)
        return std::numeric_limits<int>::max();
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // Nanoseconds become milliseconds plus half a second: written 36 hours ago gives 129,600,500
    // ms and 1 day; 12 hours ahead gives 0, not -1.
    const qint64 ageMs = now.toMSecsSinceEpoch() - ns / 1000000 + 500;
    const qint64 days = ageMs / kMsPerDay; // cut toward zero
    if (days > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (days < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(days);
}

int CBackup::DeleteFrom(int number) {
    int deleted = 0;
    for (int k = number; k <= HighestNumber; ++k) {
        const QString name = Name(k);
        if (BackupFiles::IsFile(name) && BackupFiles::DeleteFile(name))
            ++deleted;
    }
    return deleted;
}

bool CBackup::Rotate(int count) {
    DeleteFrom(count);
    // Renames run highest first, so each goes to a number already freed: with count 3, DeleteFrom
    // clears 3 to 9, then 2 moves to 3 and 1 to 2.
    for (int k = count - 1; k >= 1; --k) {
        const QString from = Name(k);
        if (!BackupFiles::IsFile(from))
            continue;
        if (!BackupFiles::RenameFile(from, Name(k + 1)))
            return false;
    }
    return true;
}

bool CBackup::Backup(int count) {
    if (count < 0 || count > HighestNumber)
        return false;
    const qint64 sourceTime = BackupFiles::LastWriteNs(m_sourcePath);
    const qint64 newestTime = BackupFiles::LastWriteNs(Name(1));
    // An unreadable source gives 0 and never copies; a missing backup 1 gives 0, so any readable
    // source is copied.
    if (sourceTime <= newestTime)
        return true; // nothing changed since the newest backup
    // A missing backup 2 counts as the largest age and always rotates, as does any backup 2 under
    // the default age of 0 unless it is a day or more ahead.
    if (AgeOfSecondDays() >= m_rotationAgeDays)
        Rotate(count);
    return BackupFiles::CopyReplacing(m_sourcePath, Name(1));
}
