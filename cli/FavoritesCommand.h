#pragma once

#include "exchange/FavoritesTool.h"

// tesselcli import FILE --favorites DIR [--into FOLDERPATH]
// tesselcli export FILE --favorites DIR [--delete-first] [--from FOLDERPATH]
// tesselcli sync FILE DIR --ops N [--from FOLDERPATH]
//
// `args` are the words after "import", "export" or "sync". load and save read and write the
// bookmark file (save through the safe save); output goes to stdout and stderr. Exit codes:
// 0 done, 1 failed in part or whole, 2 wrong arguments or unreadable bookmark file.
int RunFavoritesImportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                              const SaveBookmarkFileFn& save);
int RunFavoritesExportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                              const SaveBookmarkFileFn& save);
int RunSyncCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                   const SaveBookmarkFileFn& save);
