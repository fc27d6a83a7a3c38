#pragma once

#include <QString>

// The files that ship with the programs (the standard bookmark set "stock.dat", the splash
// picture "tss.dat"): beside the program file first (the build folder, an unpacked portable
// folder), then in "../share/tessel" relative to it (an installed prefix such as /usr or
// /usr/local).
namespace ProgramData {

// The folder of installed data for a program in programFolder: programFolder/../share/tessel.
QString SharedFolder(const QString& programFolder);

// The path of the named file: programFolder/name when that file exists, else the shared folder's
// file when that one exists, else programFolder/name (absent).
QString FindFile(const QString& programFolder, const QString& name);

} // namespace ProgramData
