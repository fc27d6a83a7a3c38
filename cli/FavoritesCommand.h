#pragma once

#include "cli/CliDocument.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Exit codes of the commands.
namespace ExchangeExit {
constexpr int Ok = 0;
constexpr int Failed = 1; // the work failed in part or whole (a message says what)
constexpr int Usage = 2;  // wrong arguments, unknown folder path, unreadable bookmark file
// Each failure prints its reason on standard error. FOLDERPATH: cli/FolderPath.h.
} // namespace ExchangeExit

// tesselcli import FILE --favorites DIR [--into FOLDERPATH] [--no-subfolders]
// `args` are the words after "import". Prints how many bookmarks were added and updated.
int RunFavoritesImport(const QStringList& args, const CCliIo& io);
// tesselcli export FILE --favorites DIR [--delete-first] [--from FOLDERPATH] [--no-subfolders]
// Prints how many shortcut files were written and each bookmark that could not be.
int RunFavoritesExport(const QStringList& args, const CCliIo& io);
// tesselcli sync FILE DIR --ops N [--from FOLDERPATH]
// N has the bits of "Sync"/"Ops" (decimal or 0x hexadecimal). Saves when bookmarks changed.
int RunSync(const QStringList& args, const CCliIo& io);

// Options after FILE: "--name value" pairs and bare switches. False (with a message) for an
// unknown option or a missing value.
struct CExchangeArgs {
    QString File;
    QStringList Positional;
    QMap<QString, QString> Values;
    QStringList Switches;
    bool Parse(const QStringList& args, const QStringList& valueOptions,
               const QStringList& switchOptions, QString& error);
    QString Value(const QString& name) const { return Values.value(name); }
    bool Has(const QString& name) const { return Values.contains(name) || Switches.contains(name); }
};
