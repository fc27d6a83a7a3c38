/*
 * Finds the shipped "stock.dat" through ProgramData and reads it into the root folder as a
 * Netscape bookmark file.
 */
#include "exchange/StockSet.h"

#include "app/ProgramData.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/Folder.h"

#include <QFileInfo>

QString StockSet::StockFilePath(const QString& programFolder) {
    return ProgramData::FindFile(programFolder, QStringLiteral("stock.dat"));
}

bool StockSet::ImportStandardSet(CImportExportBookmarks& io, CFolder* root,
                                 const QString& programFolder) {
    const QString path = StockFilePath(programFolder);
    // A null root or no regular file at the path returns false before the root is touched.
    if (!root || !QFileInfo(path).isFile())
        return false;
    root->Expanded = false;
    io.ImportNetscapeFile(root, path);
    return true;
}
