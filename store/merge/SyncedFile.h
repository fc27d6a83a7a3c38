#pragma once

#include "store/merge/MergeTree.h"

#include <QByteArray>
#include <QString>

#include <functional>

class CBookmarkDocument;

// Another version of the open bookmark file (the file changed on disk, a sync service's
// conflict copy) merged three-way into the document.
namespace SyncedFile {

enum class ReadStatus {
    Ok,
    OtherPassword, // protected differently (another master password, or one side not at all)
    Failed,        // unreadable, damaged, no bookmark file
};

// Reads the file with the master password of the document, asking nothing.
ReadStatus ReadWithKeysOf(const CBookmarkDocument& keys, const QString& path,
                          CBookmarkDocument& into, QString& error);

// Whether two documents can be merged: the same master password (or none on both).
bool SamePassword(const CBookmarkDocument& a, const CBookmarkDocument& b);

struct CFileMerge {
    bool Ok = false;
    QString Error;
    // The other version is one the document already holds (a copy merged before): nothing to
    // merge, and merging it against anything else would undo what was done since.
    bool AlreadyMerged = false;
    Merge::CResult Result;
    QByteArray Archive; // the merged document record
};

// Where a kept version of the file is, by its id (CMergeBases::VersionPath); empty when none.
using VersionFinder = std::function<QString(quint64 version)>;

// Merges the other version into the document. The base is the newest version both descend from
// (their lineages, store/merge/VersionLineage.h) when versions finds it kept, else the kept
// base at basePath. Theirs counts as the newer side when it was saved after oursEditedAt (ms
// since the epoch: ours' last edit), or when theirsNewer where either time is not known.
// Nothing is changed: the merged archive is returned; its lineage joins both sides'. Refused
// (Ok false) when the other version is one ours descends from (AlreadyMerged), and when the
// version both descend from is not kept and the kept base is not one the other version descends
// from either: a merge over a base that is no ancestor of both would undo edits.
CFileMerge MergeFile(const CBookmarkDocument& ours, const QString& basePath,
                     const QString& theirsPath, bool theirsNewer,
                     const VersionFinder& versions = {}, qint64 oursEditedAt = 0);

// One line per change of Side (or of both sides, and every conflict): "Added: Folder/Name",
// "Changed (URL): Folder/Name", "Conflict (Name): Folder/Name, kept: VALUE" ...
QStringList Describe(const Merge::CResult& result, Merge::Side side);
// "3 added, 2 changed, 1 deleted, 1 conflict" for the changes of the side.
QString Summary(const Merge::CResult& result, Merge::Side side);

// Conflict copies a sync service made of the file, beside it: Syncthing's
// "NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.tsb", Dropbox's and Nextcloud's
// "NAME (conflicted copy DATE).tsb" (also "NAME (Someone's conflicted copy DATE).tsb") and
// "NAME (Case Conflict).tsb". Sorted by name.
QStringList ConflictCopies(const QString& bookmarkFile);
bool IsConflictCopyOf(const QString& bookmarkFile, const QString& candidate);

} // namespace SyncedFile
