#pragma once

#include "search/BookmarkFinder.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

class CRodoRuveFolder;
class CRodoRuveItem;
class CSavedSearchMgr;

// A bookmark file loaded for the find commands: its first root folder, its "Deleted
// Bookmarks" folder and its saved searches. Owner keeps whatever holds them alive (the loaded
// document) for as long as the command runs.
struct FindCommandDocument {
    CRodoRuveFolder* Root = nullptr;
    CRodoRuveFolder* Trash = nullptr;
    CSavedSearchMgr* SavedSearches = nullptr;
    std::shared_ptr<void> Owner;
};

// Loads the bookmark file at path into doc; false with a message in error when it cannot.
using FindDocumentLoader =
    std::function<bool(const QString& path, FindCommandDocument& doc, QString& error)>;

// The search commands of tesselcli over a loaded bookmark file.
namespace SearchCli {

// find FILE TEXT... [--fields name,url,...] [--any|--all] [--rating A-B[:and]]
//     [--visits A-B[:and]] [--added FROM..TO[:and]] [--visited FROM..TO[:and]]
//     [--folder PATH [--subfolders]] [--json]
// Find All over the file (default criteria: every field but the folder's name and comment,
// all words, all folders): one line per match (folder path, name and URL separated by tabs)
// or, with --json, one JSON array of objects with "folder" (index path: the root's index then
// the child indexes, or "trash"), "index", "name" and "url", in the order Find All adds them.
// Fields: name, url, comment, foldername, folderpath, foldercomment, tags, notes, keyword,
// description. Ranges are in Or mode unless ":and" follows. PATH names folders from the root
// joined by "/" (with or without the root's name); --subfolders searches below it too.
// Returns 0 when something was found, 1 when nothing was, 2 for a usage or file error.
int RunFind(QStringList args, const FindDocumentLoader& loader, QTextStream& out, QTextStream& err);

// searches FILE [--json]: the saved searches (id, name, search text, scope), sorted by name
// by character code. searches FILE --run NAME [--json]: runs the first saved search of that
// name in that order as find does.
int RunSearches(QStringList args, const FindDocumentLoader& loader, QTextStream& out,
                QTextStream& err);

// Builds the criteria from the options of find (everything after FILE); false with a message
// when an option is wrong. folderPath receives the --folder value (empty for none).
bool ParseFindOptions(const QStringList& options, CBookmarkFinder& finder, QString& folderPath,
                      bool& json, QString& error);

// The folder a --folder path names: names from the root joined by "/", with or without the
// root's own name; the trash by its name. None when no folder is named so.
CRodoRuveFolder* ResolveFolderPath(const FindCommandDocument& doc, const QString& path);

// The matches as the commands print them.
void PrintMatches(const QList<CRodoRuveItem*>& matches, const FindCommandDocument& doc, bool json,
                  QTextStream& out);
QJsonArray MatchesToJson(const QList<CRodoRuveItem*>& matches, const FindCommandDocument& doc);

} // namespace SearchCli
