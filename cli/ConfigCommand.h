#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The "config" commands of tesselcli:
//   tesselcli config list [SECTION]
//   tesselcli config get SECTION NAME [--type int|text|binary]
//   tesselcli config set SECTION NAME VALUE --type int|text|binary   (binary VALUE as hex)
//   tesselcli config unset SECTION [NAME]                            (no NAME: whole section)
// with --portable DIR (DIR/options.dat) or --store FILE (any settings file) to choose the
// store; by default the store tesselbox would use: options.dat in the program folder when it
// exists, else the user's settings file. "--" ends the options (for values beginning "--").
//
// Exit codes: 0 done; 1 the value asked for is absent (get) or the store could not be
// written (one line on stderr); 2 a wrong call (a usage line on stderr).
namespace ConfigCommand {

// args: the arguments after the program name; programFolder: the folder of the tesselcli
// program file.
int Run(const QStringList& args, const QString& programFolder, QTextStream& out, QTextStream& err);

QString UsageLine();

} // namespace ConfigCommand
