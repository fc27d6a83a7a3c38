#pragma once

#include "store/merge/MergeTree.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// The pairs of a Tessel folder with a folder of a browser profile, and what each pair last
// agreed on. Kept beside the settings in "browser-sync.json" (one file for all pairs, written
// through a temporary file and a rename). The last synced state holds only what both sides
// share: names, addresses and the order of the entries, never a password or a comment.
namespace BrowserSync {

// How the first synchronization of a pair goes.
enum class FirstSync {
    MergeBoth,       // "merge both": the union, an entry with the same address and name at the
                     // same place counted once
    BrowserToTessel, // "browser to Tessel": the Tessel folder becomes the browser's
    TesselToBrowser, // "Tessel to browser": the browser folder becomes Tessel's
};

struct SPair {
    QString Id;               // the pair's own id
    quint64 TesselFolder = 0; // the Tessel folder's identity
    QString TesselPath;       // for showing: the folder's path when paired
    QString Profile;          // the add-on's profile id
    QString Browser;          // "Chromium", "Firefox"...
    QString BrowserFolder;    // the browser folder's bookmark id
    QString BrowserPath;      // for showing: "Bookmarks bar"
    bool Started = false;     // the first synchronization ran
    FirstSync Mode = FirstSync::MergeBoth;
    QDateTime LastSynced;       // UTC; invalid before the first synchronization
    int Conflicts = 0;          // settled by the last synchronizations, not yet seen by the user
    qint64 TesselChangedAt = 0; // ms since 1970: the last change seen on each side
    qint64 BrowserChangedAt = 0;
    Merge::CTree Base;                  // the last synced state
    QHash<quint64, QString> BrowserIds; // Tessel identity -> browser bookmark id
};

// Every pair in the file; an unreadable or missing file gives none.
QList<SPair> LoadPairs(const QString& path);
// False with the system's reason when the file could not be written.
bool SavePairs(const QString& path, const QList<SPair>& pairs, QString* error = nullptr);

// The file beside a settings file.
QString PairsFileBeside(const QString& settingsFile);

} // namespace BrowserSync
