#pragma once

#include <QString>
#include <QStringList>

// tesselcli dump FILE [--password-file F]
//   Prints the whole document as JSON on standard output; the file is never written. Without
//   --password-file the password of $TESSEL_PASSWORD_FILE opens a protected file.
// tesselcli create FILE --from JSON [--level N] [--password-file F] [--force]
//   Writes a bookmark file from the same JSON (missing keys take the defaults of a new
//   document); with a password file the file is protected with that master password.
// tesselcli backup FILE
//   Runs the numbered backup of the file with the backup settings of the settings store.
//
// args are the words from the command name on ("dump", FILE, ...). Returns 0 on success, 1 when
// the file cannot be read or written (one line on standard error), 2 for wrong arguments.
int RunDocumentCommand(const QStringList& args);
