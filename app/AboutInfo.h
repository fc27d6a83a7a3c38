#pragma once

#include <QString>

#include <vector>

// What the "About Tessel" window shows: the program's name, version and licence, and the
// places where this run keeps its things (settings, bookmark file, backups, messages), each
// with the folder a file manager opens for it. Made from plain values so that it is tested
// without a window; the dialog only draws it.
struct CAboutPlace {
    QString Label;  // "Settings", "Bookmark file", ...
    QString Path;   // the file or folder; empty when there is none
    QString Note;   // shown instead of / after the path: why there is none, what it is
    QString Folder; // the folder to open for it; empty: nothing to open
};

struct CAboutSources {
    QString ProgramFolder;
    QString SettingsFile; // the settings store's file
    bool Portable = false;
    QString BookmarkFile;   // the open document's file; empty when never saved
    int BackupToMethod = 0; // 0 beside the bookmark file, 1 the fixed folder
    QString BackupFolder;   // the fixed folder, already resolved (may be empty)
    QString UserGuide;      // the user guide's HTML file; empty when not found
};

struct CAboutInfo {
    QString Name;
    QString Version;
    QString Licence;
    std::vector<CAboutPlace> Places;

    static CAboutInfo Make(const CAboutSources& sources);
    // The place with this label; nullptr when there is none.
    const CAboutPlace* Place(const QString& label) const;
};

namespace UserGuide {
// The guide's name relative to the program's data ("help/user-guide.html").
QString RelativePath();
// The guide beside the program (a build or portable folder) or in ../share/tessel (an
// installed prefix); empty when neither exists.
QString Find(const QString& programFolder);
} // namespace UserGuide
