#pragma once

#include "cli/CliDocument.h"
#include "search/BookmarkFinder.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

class CBookmark;

// The search commands of tesselcli over a loaded bookmark file.
namespace FindCommand {

// find FILE TEXT... [--fields name,url,...] [--any|--all] [--rating A-B[:and]]
//     [--visits A-B[:and]] [--added FROM..TO[:and]] [--visited FROM..TO[:and]]
//     [--folder PATH [--subfolders]] [--json]
// Find All over the file (default criteria: every field but the folder's name and comment,
// all words, all folders): one line per match (folder path, name and URL separated by tabs)
// or, with --json, one JSON array of objects with "folder" (index path: the root's index then
// the child indexes, or "trash"), "index", "name" and "url", in the order Find All adds them.
// Fields: name, url, comment, foldername, folderpath, foldercomment, tags, notes, keyword,
// description. Ranges are in Or mode unless ":and" follows. PATH is a folder path
// (cli/FolderPath.h), or the Deleted Bookmarks folder by its name or "trash"; --subfolders
// searches below it too. args: the words after the program name; a leading "find" is skipped.
// Returns 0 when something was found, 1 when nothing was, 2 for a usage or file error.
int RunFind(QStringList args, const CCliIo& io);

// searches FILE [--json]: the saved searches (id, name, search text, scope), sorted by name
// by character code. searches FILE --run NAME [--json]: runs the first saved search of that
// name in that order as find does.
int RunSearches(QStringList args, const CCliIo& io);

// Builds the criteria from the options of find (everything after FILE); false with a message
// when an option is wrong. folderPath receives the --folder value (empty for none).
bool ParseFindOptions(const QStringList& options, CBookmarkFinder& finder, QString& folderPath,
                      bool& json, QString& error);

// The folder a --folder value names: a folder path, or the trash by its name or "trash". None
// when no folder is named so.
CFolder* FindScopeFolder(const CCliDocument& doc, const QString& path);

// The matches as the commands print them.
void PrintMatches(const QList<CBookmark*>& matches, const CCliDocument& doc, bool json,
                  QTextStream& out);
QJsonArray MatchesToJson(const QList<CBookmark*>& matches, const CCliDocument& doc);

} // namespace FindCommand
