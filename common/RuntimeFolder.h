#pragma once

#include <QString>

// The user's private folder for the programs' sockets and lock files: $XDG_RUNTIME_DIR/tessel/
// (or /tmp/tessel-<uid>/ when there is no runtime folder). It must be a real folder owned by
// the user with no access for anyone else (mode 0700); a folder that is not is refused.
namespace RuntimeFolder {

// The folder, before any check.
QString DefaultPath();
// Creates the folder (mode 0700) when it is missing and checks it. False with a reason.
bool Ensure(const QString& folder, QString* error = nullptr);
// DefaultPath() when it passes Ensure, otherwise an empty text.
QString Checked(QString* error = nullptr);

} // namespace RuntimeFolder
