#pragma once

#include <QStringList>

// tesselcli fetch URL [--name|--description]
//
// Fetches the page and prints its title and its description, one a line (only the one asked
// for with --name or --description). A URL without any ":" gets "http://" in front, as the
// bookmark properties do. Returns 0 on success, 1 when the page could not be retrieved, 2 for
// wrong arguments. `args` are the words after "fetch".
int RunFetchCommand(const QStringList& args);
