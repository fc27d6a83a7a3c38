#pragma once

#include <QString>
#include <QtGlobal>

// File services of the backup and restore: last-write times read through an open file, a copy
// that carries the source's last-write time and never leaves a half-written target, and the
// delete and rename rules of the numbered series.
namespace BackupFiles {

// Last-write time in nanoseconds since 1970 (UTC). A path that cannot be opened for reading as a
// regular file gives 0.
qint64 LastWriteNs(const QString& path);

// Whether the path names an existing regular file (or a link to one).
bool IsFile(const QString& path);

// Copies source to target, replacing target. The data goes to a temporary file in the target's
// folder that is flushed to disk, given the source's last-write time and mode 0600 (a copy of
// a bookmark file is its owner's alone, and never read-only) and then renamed over the target; on
// any failure the target is left as it was. A target that is a symbolic link is replaced where the
// link points.
bool CopyReplacing(const QString& source, const QString& target);

// Makes the file writable by its owner (the read-only attribute cleared).
bool ClearReadOnly(const QString& path);

// Clears the read-only attribute of a file and deletes it.
bool DeleteFile(const QString& path);

// Renames a file; fails when the new name already exists.
bool RenameFile(const QString& from, const QString& to);

} // namespace BackupFiles
