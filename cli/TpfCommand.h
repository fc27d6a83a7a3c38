#pragma once

#include "exchange/FavoritesTool.h"

// tesselcli import FILE --tpf IN [--into FOLDERPATH]
// tesselcli export FILE --tpf OUT [--from FOLDERPATH]
//
// `args` are the words after "import" or "export"; load and save as for the favorites
// commands (cli/FavoritesCommand.h). Exit codes 0 done, 1 failed ("Unexpected file format."
// included; what was read is still saved), 2 wrong arguments or unreadable bookmark file.
int RunTpfImportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                        const SaveBookmarkFileFn& save);
int RunTpfExportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                        const SaveBookmarkFileFn& save);
