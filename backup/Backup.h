#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// A numbered series of backups of one file. Backup 1 is the newest; the series is kept in one
// backup folder and named by a pattern:
//   "%f"  the backup folder followed by the source name,
//   "%n"  the backup number in decimal,
//   "%%"  one percent sign;
// a percent sign followed by any other character is kept with that character.
//
// A new copy is made only when the source changed since backup 1 (a copy carries the source's
// last-write time, so backup 1 holds the time of the state it keeps). The older copies move up
// one number only when backup 2 is at least the rotation age old; the ones beyond the count are
// deleted then.
class CBackup {
public:
    static constexpr int HighestNumber = 9;

    // An empty folder text means the source's own folder.
    CBackup(const QString& sourcePath, const QString& folder = QString());

    void SetFolder(const QString& folder);
    void SetPattern(const QString& pattern) { m_pattern = pattern; }
    void SetRotationAge(int days) { m_rotationAgeDays = days; }
    // The clock that gives "now" for the age of backup 2 (the system clock by default).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    const QString& SourcePath() const { return m_sourcePath; }
    const QString& SourceFolder() const { return m_sourceFolder; } // ends in "/"
    const QString& SourceName() const { return m_sourceName; }
    const QString& Folder() const { return m_folder; } // ends in "/"
    const QString& Pattern() const { return m_pattern; }
    int RotationAge() const { return m_rotationAgeDays; }

    // The full path of backup number n: the expanded pattern.
    QString Name(int number) const;

    // Makes a backup keeping count numbered copies (0 to 9). Succeeds without copying when the
    // source did not change since backup 1 (or cannot be read). Fails for a count out of range
    // or when the copy fails.
    bool Backup(int count);

    // Deletes every existing backup from number n up to 9, read-only ones too; returns how many
    // were deleted.
    int DeleteFrom(int number);

    // Deletes the backups from number n up and moves n-1 .. 1 up by one. A rename that fails
    // ends the rotation and gives false.
    bool Rotate(int count);

    // The age of backup 2 in whole days (time to now plus half a second, cut to days); the
    // largest integer when backup 2 cannot be read.
    int AgeOfSecondDays() const;

private:
    QString m_sourcePath;
    QString m_sourceFolder;
    QString m_sourceName;
    QString m_folder;
    QString m_pattern = QStringLiteral("%f%n");
    int m_rotationAgeDays = 0;
    std::function<QDateTime()> m_clock;
};
