#include "cli/TpfCommand.h"

#include "exchange/TpfTool.h"

#include <QTextStream>
#include <cstdio>

int RunTpfImportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                        const SaveBookmarkFileFn& save) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunTpfImport(args, CExchangeIo{load, save, &out, &err});
}

int RunTpfExportCommand(const QStringList& args, const LoadBookmarkFileFn& load,
                        const SaveBookmarkFileFn& save) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunTpfExport(args, CExchangeIo{load, save, &out, &err});
}
