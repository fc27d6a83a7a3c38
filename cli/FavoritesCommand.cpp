#include "cli/FavoritesCommand.h"

#include <QTextStream>
#include <cstdio>

namespace {
template <class Run>
int WithStdStreams(Run run, const QStringList& args, const LoadBookmarkFileFn& load,
                   const SaveBookmarkFileFn& save) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    CExchangeIo io{load, save, &out, &err};
    return run(args, io);
}
} // namespace

int RunFavoritesImportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                              const SaveBookmarkFileFn& save) {
    return WithStdStreams(RunFavoritesImport, args, load, save);
}

int RunFavoritesExportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                              const SaveBookmarkFileFn& save) {
    return WithStdStreams(RunFavoritesExport, args, load, save);
}

int RunSyncCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                   const SaveBookmarkFileFn& save) {
    return WithStdStreams(RunSync, args, load, save);
}
