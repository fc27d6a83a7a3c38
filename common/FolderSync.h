#pragma once

#include <QString>

class QSaveFile;

// A file written through a temporary file and renamed over the old one is only durable once
// the folder's entry is: the rename lives in the folder, which needs an fsync of its own.

// Syncs the folder that holds path (opened O_RDONLY | O_DIRECTORY). A file system that cannot
// sync a folder (EINVAL) counts as synced. False with the reason in error.
bool SyncFolderOf(const QString& path, QString* error = nullptr);

// Commits the save file (its data synced, then renamed over the target) and syncs the folder.
// False with the reason in error when either fails; after a failed folder sync the new file is
// in place but may not survive a power loss.
bool CommitSynced(QSaveFile& file, QString* error = nullptr);
