#pragma once

#include "webcheck/WebPageFetcher.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class CImportExportBookmarks;
class CRodoRuveFolder;
class QTextStream;

// The logic of "tesselcli import" and "tesselcli export", with the bookmark file reached
// through the seams, so that the program connects the real file and the tests a tree of their
// own.
//
//   import FILE (--html IN | --opera IN | --text IN [--fetch-title] [--fetch-description]
//                | --stock | <an added kind> IN) [--into FOLDERPATH] [--no-comments]
//   export FILE (--html OUT | --page OUT | <an added kind> OUT [its switches])
//               [--from FOLDERPATH] [--no-comments]
//
// FOLDERPATH names folders below the root folder separated by "/" ("/" or empty is the root
// itself; names compare without regard to case). Exit codes: 0 done, 1 failed, 2 wrong
// arguments.
namespace ImportExportCli {

// Loads FILE and returns its first root folder (which stays owned by the loader), or null with
// an error text.
using LoadFunction = std::function<CRodoRuveFolder*(const QString& file, QString& error)>;
// Writes the loaded tree back to FILE through the safe save; false with an error text.
using SaveFunction = std::function<bool(const QString& file, QString& error)>;

// A further import kind ("--favorites", "--tpf"): reads input into folder. False with an
// error text when nothing could be read; items that failed go to failed.
using ImportKind = std::function<bool(CImportExportBookmarks& io, CRodoRuveFolder* folder,
                                      const QString& input, QStringList& failed, QString& error)>;
// A further export kind: writes folder to output. switches are the arguments the common
// parser did not know (such as "--delete-first").
using ExportKind =
    std::function<bool(CImportExportBookmarks& io, CRodoRuveFolder* folder, const QString& output,
                       const QStringList& switches, QStringList& failed, QString& error)>;

struct Seams {
    LoadFunction load;
    SaveFunction save;
    QString programFolder; // where "stock.dat" lives
    CWebFetchOptions fetchOptions;
    // Added kinds by their switch, e.g. "--favorites".
    QMap<QString, ImportKind> importKinds;
    QMap<QString, ExportKind> exportKinds;
    QTextStream* out = nullptr;
    QTextStream* err = nullptr;
};

// What an import changed below the target folder.
struct Report {
    int added = 0;
    int updated = 0;
    int foldersAdded = 0;
    QStringList failed;
};

// args: the words after "import" / "export".
int RunImport(const QStringList& args, const Seams& seams);
int RunExport(const QStringList& args, const Seams& seams);

// The folder at a FOLDERPATH below root, or null.
CRodoRuveFolder* FindFolderPath(CRodoRuveFolder* root, const QString& path);

QString ImportUsage();
QString ExportUsage();

} // namespace ImportExportCli
