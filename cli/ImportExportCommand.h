#pragma once

#include "cli/CliDocument.h"
#include "webcheck/WebPageFetcher.h"

#include <QString>
#include <QStringList>

// tesselcli import FILE (--html IN | --opera IN | --text IN [--fetch-title]
//                        [--fetch-description] | --stock) [--into FOLDERPATH] [--no-comments]
// tesselcli export FILE (--html OUT | --page OUT) [--from FOLDERPATH] [--no-comments]
//
// FOLDERPATH is a folder path (cli/FolderPath.h). Import into a FILE that does not exist starts
// a new bookmark file there (root "Bookmarks" with "My Bookmarks"). Import prints what it added,
// updated or failed and saves the file; export prints what it wrote. `args` are the words after
// "import" / "export". Exit codes: 0 done, 1 failed (one line on stderr says why), 2 wrong
// arguments. The "--favorites" and "--tpf" kinds are their own commands (cli/FavoritesCommand.h,
// cli/TpfCommand.h).
namespace ImportExportCommand {

struct Options {
    QString programFolder; // where "stock.dat" lives
    CWebFetchOptions fetchOptions;
};

int RunImport(const QStringList& args, const CCliIo& io, const Options& options);
int RunExport(const QStringList& args, const CCliIo& io);

QString ImportUsage();
QString ExportUsage();

} // namespace ImportExportCommand
