#include "cli/ImportExportCommand.h"

int RunImportCommand(const QStringList& args, const ImportExportCli::Seams& seams) {
    return ImportExportCli::RunImport(args, seams);
}

int RunExportCommand(const QStringList& args, const ImportExportCli::Seams& seams) {
    return ImportExportCli::RunExport(args, seams);
}
