#pragma once

#include "search/SearchCli.h"

#include <QStringList>

// The program connects the bookmark file reader here before running the commands.
void SetFindDocumentLoader(FindDocumentLoader loader);

// tesselcli find ... and tesselcli searches ... (see search/SearchCli.h), writing to the
// standard output and error. args: the arguments after the program name; a leading command
// word ("find", "searches") is skipped.
int RunFindCommand(const QStringList& args);
int RunSearchesCommand(const QStringList& args);
