#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Files named by the user or found in a browser profile are opened without ever blocking and
// read only when they are regular files: a named pipe would block the open (and the window) for
// good, and a device such as /dev/zero reports size 0 and never ends.
namespace RegularFile {

// The largest file read whole from outside: far beyond any real bookmark file or browser store.
inline constexpr qint64 MaxReadSize = qint64(512) << 20;

// Opens path for reading with O_NONBLOCK (a FIFO without a writer opens at once), checks that it
// is a regular file of at most maxSize bytes, then makes reads blocking again and hands the
// descriptor to file (closed with it). False with a reason a user can read in error, e.g. "not a
// regular file (a named pipe)", "too large (600 MB; at most 512 MB)" or the system's own reason
// ("No such file or directory", "Permission denied").
bool Open(QFile& file, const QString& path, QString* error = nullptr, qint64 maxSize = MaxReadSize);

// Open, then the whole file. Reading stops at maxSize + 1 bytes even if the file grows meanwhile;
// a file that grew beyond maxSize is refused.
bool Read(const QString& path, QByteArray& data, QString* error = nullptr,
          qint64 maxSize = MaxReadSize);

// Copies a regular file of at most maxSize bytes to "to" (created or truncated) in pieces.
bool Copy(const QString& from, const QString& to, QString& error, qint64 maxSize = MaxReadSize);

// Why path is no regular file ("a named pipe", "a device", "a folder"...), or empty when it is
// one or does not exist. Follows symbolic links; never opens the file.
QString NotRegularReason(const QString& path);

// A byte count for messages: "900 bytes", "12 KB", "600 MB".
QString SizeText(qint64 bytes);

} // namespace RegularFile
