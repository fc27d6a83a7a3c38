#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The help that "tesselcli --help" and "tesselcli COMMAND --help" print: one table of the
// commands, their synopses and their options. The manual page tesselcli(1) documents the same
// options (a program test holds the two together).
namespace CliHelp {

struct Option {
    const char* name;     // "--type"
    const char* argument; // "int|text|binary", or "" for a flag
    const char* text;
};

struct Command {
    const char* name;     // the command word
    const char* synopsis; // the words after "tesselcli", one usage line per "\n"
    const char* summary;  // one sentence
    std::vector<Option> options;
};

// Every command, in the order of the help.
const std::vector<Command>& Commands();

// The command of that word, or null.
const Command* Find(const QString& name);

// True when the arguments after the command word ask for help: "--help" before any "--".
bool Wanted(const QStringList& args);

// The text of "tesselcli --help".
QString ProgramText();

// The text of "tesselcli COMMAND --help".
QString CommandText(const Command& command);

} // namespace CliHelp
