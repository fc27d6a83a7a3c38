#pragma once

#include "cli/FavoritesCommand.h"

// tesselcli import FILE --tpf IN [--into FOLDERPATH]   (exit codes as ExchangeExit)
// Prints how many bookmarks were read and folders made. A bad file prints "Unexpected file
// format." and keeps (and saves) what was read before the fault.
int RunTpfImport(const QStringList& args, const CCliIo& io);
// tesselcli export FILE --tpf OUT [--from FOLDERPATH]
int RunTpfExport(const QStringList& args, const CCliIo& io);
