#pragma once

#include <QString>
#include <QStringList>

// Where installed browsers keep their Netscape bookmark files, and the search for them.
namespace NetscapeFiles {

// One place to look: files named exactly FileName in Folder and its subfolders down to
// DeepestLevel (0 is the folder itself).
struct Location {
    QString Folder;
    QString FileName;
    int DeepestLevel = 0;
};

// The profile folders of Mozilla-family browsers below the home folder, in the order the
// import list shows them: Netscape user folders, Mozilla and SeaMonkey profiles, then Firefox
// profiles (also the snap and flatpak packages).
QList<Location> DefaultLocations(const QString& homeFolder);

// Every file named exactly fileName (case counts) in folder and its subfolders down to
// deepestLevel, subfolders examined as they are met (each folder's entries by name).
QStringList FindBookmarkFiles(const QString& folder, const QString& fileName, int deepestLevel);

// FindBookmarkFiles over DefaultLocations(homeFolder), in order.
QStringList FindAllBookmarkFiles(const QString& homeFolder);

} // namespace NetscapeFiles
