#pragma once

#include <QByteArray>
#include <QString>

// Puts bytes in the file at path as a whole: written to a temporary file beside it, every
// write checked, then renamed over the old file. The folder it goes in is created when missing.
// On any failure the old file (if any) is left as it was, no temporary file stays, and the
// answer is false.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);
