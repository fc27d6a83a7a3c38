/*
 * Builds the data the About window shows from a CAboutSources. The name, version and licence are
 * fixed, and Places gets one row for each of settings, bookmark file, backups, logs, program and
 * user guide, always in that order. Each row holds a path, a note explaining it or its absence,
 * and the folder to open, left empty when there is nothing to open. Place looks a row up by its
 * label. UserGuide::Find resolves the guide through ProgramData::FindFile and keeps it only when
 * it is an existing regular file.
 */
#include "app/AboutInfo.h"

#include "app/ProgramData.h"

#include <QDir>
#include <QFileInfo>

namespace {

// An empty file name gives an empty folder, so a row with no file offers nothing to open;
// otherwise it gives the file's absolute folder, e.g. "/home/u/b.tsb" gives "/home/u".
QString FolderOf(const QString& file) {
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

} // namespace

CAboutInfo CAboutInfo::Make(const CAboutSources& s) {
    CAboutInfo info;
    info.Name = QStringLiteral("Tessel");
    // The version is the build's TESSEL_VERSION string literal, pasted in at compile time.
    info.Version = QStringLiteral(TESSEL_VERSION);
    info.Licence = QStringLiteral("Proprietary software of Ombrix. All rights reserved.");

    // The settings row always has the file and its folder; the note is set only in portable mode.
    info.Places.push_back(
        {QStringLiteral("Settings"), s.SettingsFile,
         s.Portable ? QStringLiteral("portable mode: beside the program") : QString(),
         FolderOf(s.SettingsFile)});
    // A document that was never saved gets a row with a note but no path and no folder.
    if (s.BookmarkFile.isEmpty())
        info.Places.push_back({QStringLiteral("Bookmark file"), QString(),
                               QStringLiteral("not saved yet"), QString()});
    else
        info.Places.push_back(
            {QStringLiteral("Bookmark file"), s.BookmarkFile, QString(), FolderOf(s.BookmarkFile)});

    // Backups go to the fixed folder when one is chosen, else beside the bookmark file.
    if (s.BackupToMethod == 1 && !s.BackupFolder.isEmpty())
        info.Places.push_back({QStringLiteral("Backups"), QDir::cleanPath(s.BackupFolder),
                               QString(), QDir::cleanPath(s.BackupFolder)});
    else if (!s.BookmarkFile.isEmpty())
        info.Places.push_back({QStringLiteral("Backups"), FolderOf(s.BookmarkFile),
                               QStringLiteral("beside the bookmark file"),
                               FolderOf(s.BookmarkFile)});
    else
        info.Places.push_back({QStringLiteral("Backups"), QString(),
                               QStringLiteral("beside the bookmark file, once it is saved"),
                               QString()});

    // Messages have no file, so this row carries only the note and nothing to open.
    info.Places.push_back(
        {QStringLiteral("Logs"), QString(),
         QStringLiteral("no log file; messages go to standard error (the desktop's session log, "
                        "journalctl --user)"),
         QString()});
    // cleanPath drops "." and ".." parts and repeated separators, so the folder shows and opens in
    // its plain form.
    info.Places.push_back({QStringLiteral("Program"), QDir::cleanPath(s.ProgramFolder), QString(),
                           QDir::cleanPath(s.ProgramFolder)});
    // An empty UserGuide, as Find returns when no guide exists, shows "not installed".
    if (s.UserGuide.isEmpty())
        info.Places.push_back(
            {QStringLiteral("User guide"), QString(), QStringLiteral("not installed"), QString()});
    else
        info.Places.push_back(
            {QStringLiteral("User guide"), s.UserGuide, QString(), FolderOf(s.UserGuide)});
    return info;
}

// A linear search for an exact, case-sensitive label that returns the first match. The pointer
// points into Places and stays valid only while Places is not changed.
const CAboutPlace* CAboutInfo::Place(const QString& label) const {
    for (const CAboutPlace& place : Places)
        if (place.Label == label)
            return &place;
    return nullptr;
}

namespace UserGuide {

QString RelativePath() {
    return QStringLiteral("help/user-guide.html");
}

QString Find(const QString& programFolder) {
    const QString path = ProgramData::FindFile(programFolder, RelativePath());
    // isFile rejects both a missing path and a directory, so only an existing file gives a result,
    // returned as an absolute path.
    return QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
}

} // namespace UserGuide
