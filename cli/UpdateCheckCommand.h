#pragma once

#include <QStringList>

// tesselcli update-check [--server URL]
//
// Asks the update server (the "Maker"/"UpdateServer" setting of the store tesselbox would use,
// or URL) whether a newer version exists and prints the answer as the program words it (on
// standard error when the server could not be asked).
// Returns 0 when the server answered, 1 when it could not be reached, 2 for wrong arguments.
// `args` are the words after "update-check".
int RunUpdateCheckCommand(const QStringList& args, const QString& programFolder);
