#pragma once

#include "store/ProtectionForm.h"

#include <QString>

class CBookmarkDocument;

// Reading and writing a bookmark file without user interface, for the command-line tool and
// for anything else that works on a file given by name.

// Reads the file into the document. A protected file needs its master password (nullptr: none
// given). False with one line in error for a wrong or missing password, a damaged file or one
// that is no bookmark file; the document is then empty. The file is never written.
bool LoadBookmarkFile(const QString& path, const QString* password, CBookmarkDocument& doc,
                      QString& error);

// Writes the document through the safe save at the compression level (0..9; -1: the level of a
// new settings store, 1). With a password the file is protected with it in the form given (the
// document's master password becomes that password; the modern form derives a new key at the
// document's KdfParams); without one it is protected as the document is. On failure the old
// file is left as it was.
bool SaveBookmarkFile(const QString& path, const QString* password, CBookmarkDocument& doc,
                      QString& error, int compressLevel = -1,
                      ProtectionForm form = ProtectionForm::Original);

// The master password kept in a file: its first line without the line end.
bool ReadPasswordFile(const QString& path, QString& password, QString& error);
