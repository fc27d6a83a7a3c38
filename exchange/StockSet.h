#pragma once

#include <QString>

class CImportExportBookmarks;
class CFolder;

// The standard bookmark set: "stock.dat", a Netscape bookmark file that ships with the program
// (beside it, or in the installed data folder: app/ProgramData.h).
namespace StockSet {

// "stock.dat" for a program in the given folder (ProgramData::FindFile).
QString StockFilePath(const QString& programFolder);

// ImportStandardSet: when the program folder holds no "stock.dat", false and nothing happens.
// Otherwise the root folder is collapsed, the file is read into it and the result is true (the
// caller marks the document modified and tells the views that the tree changed).
bool ImportStandardSet(CImportExportBookmarks& io, CFolder* root, const QString& programFolder);

} // namespace StockSet
