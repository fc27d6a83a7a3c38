#pragma once

#include "exchange/ImportExportCli.h"

#include <QStringList>

// tesselcli import FILE (--html IN | --opera IN | --text IN [--fetch-title]
//                        [--fetch-description] | --stock) [--into FOLDERPATH] [--no-comments]
// tesselcli export FILE (--html OUT | --page OUT) [--from FOLDERPATH] [--no-comments]
//
// `args` are the words after "import" / "export". The seams carry the load and save of the
// bookmark file (the program connects its document), the folder of "stock.dat", the streams
// to print to, and the further kinds ("--favorites", "--tpf") registered by their switch.
// Import prints what it added, updated or failed and saves the file; export prints what it
// wrote. Exit codes: 0 done, 1 failed, 2 wrong arguments.
int RunImportCommand(const QStringList& args, const ImportExportCli::Seams& seams);
int RunExportCommand(const QStringList& args, const ImportExportCli::Seams& seams);
