/*
 * Implements the find and searches commands. RunFind drops the command word and turns the options
 * after FILE into CBookmarkFinder criteria with ParseFindOptions. It then opens the file, resolves
 * --folder to a folder or the trash, and passes everything to RunFinder. RunFinder runs Find All
 * into a local CSearchResultsFolder and prints the matches with PrintMatches, as text lines or
 * JSON. RunSearches lists the document's saved searches, or runs one through the same RunFinder.
 * Exit codes are 0 for matches, 1 for none, and 2 for usage or open errors.
 */
#include "cli/FindCommand.h"

#include "cli/FolderPath.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/SavedSearch.h"
#include "store/SearchResultsFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace FindCommand {

namespace {

struct FieldName {
    const char* name;
    quint32 bit;
};

// The lookup compares these lower-case names against the trimmed, lower-cased input, so "URL" and
// " url " both select FindInUrl.
constexpr FieldName kFields[] = {
    {"name", FindFlag::FindInName},
    {"url", FindFlag::FindInUrl},
    {"comment", FindFlag::FindInComment},
    {"foldername", FindFlag::FindInFolderName},
    {"folderpath", FindFlag::FindInFolderPath},
    {"foldercomment", FindFlag::FindInFolderComment},
    {"tags", FindFlag::FindInTags},
    {"notes", FindFlag::FindInNotes},
    {"keyword", FindFlag::FindInKeyword},
    {"description", FindFlag::FindInDescription},
};

// --fields clears exactly these bits before setting the chosen ones, so the other flags, such as
// word mode and folder scope, keep their values.
constexpr quint32 kAllFields = FindFlag::FindInName | FindFlag::FindInUrl |
                               FindFlag::FindInComment | FindFlag::FindInFolderName |
                               FindFlag::FindInFolderPath | FindFlag::FindInFolderComment |
                               FindFlag::FindInTags | FindFlag::FindInNotes |
                               FindFlag::FindInKeyword | FindFlag::FindInDescription;

constexpr int kFound = 0;
constexpr int kNothing = 1;
constexpr int kUsage = 2;

// "A-B" or "A-B:and" into two integers and the mode.
bool ParseIntRange(QString text, qint32& low, qint32& high, FindRangeMode& mode) {
    // The mode is reset to Or on every call, so a range without ":and" never inherits And from an
    // earlier option.
    mode = FindRangeMode::Or;
    // The suffix is matched without regard to case: "3-5:AND" gives And mode and leaves "3-5"
    // after chop(4).
    if (text.endsWith(QStringLiteral(":and"), Qt::CaseInsensitive)) {
        mode = FindRangeMode::And;
        text.chop(4);
    }
    // The separator is the first "-" after the first character, so "-1-5" is not accepted
    // as a negative bound by accident: values are never negative.
    const qsizetype dash = text.indexOf(u'-', 1);
    if (dash < 0)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    // Both sides are trimmed, so " 1 - 5 " gives 1 and 5. An empty side fails toInt. "-1-5" splits
    // at index 2 into "-1" and "5", and fails the sign check.
    low = text.left(dash).trimmed().toInt(&ok1);
    high = text.mid(dash + 1).trimmed().toInt(&ok2);
    return ok1 && ok2 && low >= 0 && high >= 0;
}

bool ParseDateRange(QString text, COleDateTime& from, COleDateTime& to, FindRangeMode& mode) {
    mode = FindRangeMode::Or;
    if (text.endsWith(QStringLiteral(":and"), Qt::CaseInsensitive)) {
        mode = FindRangeMode::And;
        text.chop(4);
    }
    // The first ".." splits the text; each half must parse as a finder date, else the range is
    // rejected.
    const qsizetype dots = text.indexOf(QStringLiteral(".."));
    if (dots < 0)
        return false;
    return ParseFinderDate(text.left(dots), from) && ParseFinderDate(text.mid(dots + 2), to);
}

QString TakeCommandWord(QStringList& args, const QString& word) {
    // The word is removed only when it comes first, so both "find FILE ..." and "FILE ..." are
    // accepted.
    if (!args.isEmpty() && args.first() == word)
        args.removeFirst();
    return word;
}

// Runs Find All of the finder over the document and prints what it found.
int RunFinder(const CBookmarkFinder& criteria, const CCliDocument& doc, bool json, QTextStream& out,
              QTextStream& err) {
    // The results folder exists only for this call; PrintMatches reads its bookmarks before it
    // goes away.
    CSearchResultsFolder results;
    CFindHost host;
    host.Root = doc.Root();
    host.Trash = doc.Trash;
    host.Results = &results;
    CBookmarkFinder finder(criteria);
    const int count = finder.FindAll(host, true);
    PrintMatches(results.Bookmarks, doc, json, out);
    // The exit code follows the count FindAll returns, not the length of the printed list.
    if (count > 0)
        return kFound;
    err << "tesselcli: nothing found\n";
    return kNothing;
}

QJsonValue FolderIndexPath(const CFolder* folder, const CCliDocument& doc) {
    if (!folder)
        return QJsonValue();
    // Checked before walking up, so the trash is always reported as "trash" however it is
    // parented.
    if (folder == doc.Trash)
        return QStringLiteral("trash");
    QList<int> indexes;
    const CFolder* f = folder;
    // Each step prepends the folder's index among its parent's subfolders. The second subfolder of
    // the root's first subfolder gives [0, 0, 1], the leading 0 standing for the root.
    for (; f->Parent; f = f->Parent)
        indexes.prepend(int(f->Parent->Folders.indexOf(const_cast<CFolder*>(f))));
    // A chain whose top folder is not the document's root yields null instead of a misleading
    // path.
    if (f != doc.Root())
        return QJsonValue();
    QJsonArray path;
    path.append(0);
    for (int index : indexes)
        path.append(index);
    return path;
}

} // namespace

bool ParseFindOptions(const QStringList& options, CBookmarkFinder& finder, QString& folderPath,
                      bool& json, QString& error) {
    QStringList words;
    bool subfolders = false;
    json = false;
    folderPath.clear();
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString& option = options.at(i);
        // Consumes the next option as the value by advancing i. It fails with "... needs a value"
        // when the option is last.
        auto value = [&](QString& into) {
            if (i + 1 >= options.size()) {
                error = option + QStringLiteral(" needs a value");
                return false;
            }
            into = options.at(++i);
            return true;
        };
        QString text;
        FindRangeMode mode = FindRangeMode::Or;
        if (option == QStringLiteral("--json")) {
            json = true;
        } else if (option == QStringLiteral("--any") || option == QStringLiteral("--all")) {
            const bool any = option == QStringLiteral("--any");
            finder.SetFlag(FindFlag::MatchAnyWord, any);
            finder.SetFlag(FindFlag::MatchAllWords, !any);
        } else if (option == QStringLiteral("--subfolders")) {
            subfolders = true;
        } else if (option == QStringLiteral("--fields")) {
            if (!value(text))
                return false;
            quint32 bits = 0;
            for (const QString& name : text.split(u',', Qt::SkipEmptyParts)) {
                const QString key = name.trimmed().toLower();
                bool known = false;
                for (const FieldName& field : kFields) {
                    if (key == QLatin1String(field.name)) {
                        bits |= field.bit;
                        known = true;
                    }
                }
                if (!known) {
                    error = QStringLiteral("unknown field: ") + name;
                    return false;
                }
            }
            finder.FindFlags = (finder.FindFlags & ~kAllFields) | bits;
        } else if (option == QStringLiteral("--rating") || option == QStringLiteral("--visits")) {
            if (!value(text))
                return false;
            const bool rating = option == QStringLiteral("--rating");
            // The bounds are parsed straight into the finder's rating or visit fields. The mode
            // parsed with them then goes to SetRangeMode.
            if (!ParseIntRange(text, rating ? finder.RatingMin : finder.VisitsMin,
                               rating ? finder.RatingMax : finder.VisitsMax, mode)) {
                error = QStringLiteral("bad range for %1: %2 (expected A-B or A-B:and)")
                            .arg(option, text);
                return false;
            }
            finder.SetRangeMode(rating ? FindFlag::FindRating : FindFlag::FindVisits, mode);
        } else if (option == QStringLiteral("--added") || option == QStringLiteral("--visited")) {
            if (!value(text))
                return false;
            const bool added = option == QStringLiteral("--added");
            if (!ParseDateRange(text, added ? finder.AddedFrom : finder.VisitedFrom,
                                added ? finder.AddedTo : finder.VisitedTo, mode)) {
                error = QStringLiteral("bad date range for %1: %2 (expected FROM..TO or "
                                       "FROM..TO:and, dates as YYYY-MM-DD[ HH:MM:SS])")
                            .arg(option, text);
                return false;
            }
            finder.SetRangeMode(added ? FindFlag::FindAdded : FindFlag::FindVisited, mode);
        } else if (option == QStringLiteral("--folder")) {
            if (!value(folderPath))
                return false;
        } else if (option.startsWith(QStringLiteral("--"))) {
            error = QStringLiteral("unknown option: ") + option;
            return false;
        } else {
            // Bare words become the search text, joined with single spaces in their given order.
            words << option;
        }
    }
    // Checked after the loop, so --subfolders may come before or after --folder.
    if (subfolders && folderPath.isEmpty()) {
        error = QStringLiteral("--subfolders needs --folder");
        return false;
    }
    finder.Text = words.join(u' ');
    // A --folder narrows the scope: searching all folders is switched off, and subfolders are
    // included only with --subfolders.
    if (!folderPath.isEmpty()) {
        finder.SetFlag(FindFlag::AllFolders, false);
        finder.SetFlag(FindFlag::IncludeSubfolders, subfolders);
    }
    return true;
}

CFolder* FindScopeFolder(const CCliDocument& doc, const QString& path) {
    // The trash's own name and "trash" are tried before folder-path resolution, so they take
    // precedence.
    if (doc.Trash && (path == doc.Trash->Name || path == QStringLiteral("trash")))
        return doc.Trash;
    return ResolveFolderPath(doc.Root(), path);
}

QJsonArray MatchesToJson(const QList<CBookmark*>& matches, const CCliDocument& doc) {
    QJsonArray array;
    for (const CBookmark* bookmark : matches) {
        QJsonObject object;
        object.insert(QStringLiteral("folder"), FolderIndexPath(bookmark->Parent, doc));
        // A bookmark without a parent gets index -1.
        object.insert(QStringLiteral("index"),
                      bookmark->Parent ? qint64(bookmark->Parent->FindBookmark(bookmark)) : -1);
        object.insert(QStringLiteral("name"), bookmark->Name);
        object.insert(QStringLiteral("url"), bookmark->Url());
        array.append(object);
    }
    return array;
}

void PrintMatches(const QList<CBookmark*>& matches, const CCliDocument& doc, bool json,
                  QTextStream& out) {
    if (json) {
        // The compact form puts the whole array on one line.
        out << QString::fromUtf8(
                   QJsonDocument(MatchesToJson(matches, doc)).toJson(QJsonDocument::Compact))
            << "\n";
        return;
    }
    // Fields are separated by tabs in the order folder path, name, URL.
    for (const CBookmark* bookmark : matches)
        out << bookmark->FolderPath() << '\t' << bookmark->Name << '\t' << bookmark->Url() << "\n";
}

int RunFind(QStringList args, const CCliIo& io) {
    QTextStream& out = *io.Out;
    QTextStream& err = *io.Err;
    TakeCommandWord(args, QStringLiteral("find"));
    if (args.isEmpty()) {
        err << "usage: tesselcli find FILE TEXT... [--fields name,url,...] [--any|--all] "
               "[--rating A-B[:and]] [--visits A-B[:and]] [--added FROM..TO[:and]] "
               "[--visited FROM..TO[:and]] [--folder PATH [--subfolders]] [--json]\n";
        return kUsage;
    }
    CBookmarkFinder finder;
    QString folderPath;
    bool json = false;
    QString error;
    // Options are parsed before the file is opened, so a bad option fails without reading the
    // file.
    if (!ParseFindOptions(args.mid(1), finder, folderPath, json, error)) {
        err << "tesselcli find: " << error << "\n";
        return kUsage;
    }
    CCliDocument doc;
    // A file that cannot be opened also returns 2, the usage code.
    if (!io.Open(args.first(), CliOpen::Existing, doc))
        return kUsage;
    if (!folderPath.isEmpty()) {
        finder.Folder = FindScopeFolder(doc, folderPath);
        if (!finder.Folder) {
            err << "tesselcli find: no folder " << folderPath << "\n";
            return kUsage;
        }
    }
    return RunFinder(finder, doc, json, out, err);
}

int RunSearches(QStringList args, const CCliIo& io) {
    QTextStream& out = *io.Out;
    QTextStream& err = *io.Err;
    TakeCommandWord(args, QStringLiteral("searches"));
    bool json = false;
    QString run;
    bool hasRun = false;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QStringLiteral("--json")) {
            json = true;
        } else if (arg == QStringLiteral("--run") && i + 1 < args.size()) {
            run = args.at(++i);
            hasRun = true;
        } else if (!arg.startsWith(QStringLiteral("--")) && file.isEmpty()) {
            file = arg;
        } else {
            err << "usage: tesselcli searches FILE [--run NAME] [--json]\n";
            return kUsage;
        }
    }
    if (file.isEmpty()) {
        err << "usage: tesselcli searches FILE [--run NAME] [--json]\n";
        return kUsage;
    }
    CCliDocument doc;
    if (!io.Open(file, CliOpen::Existing, doc))
        return kUsage;
    // A document without a saved-search store lists nothing.
    const QList<CSavedSearchItem*> searches =
        doc.SavedSearches ? doc.SavedSearches->SortedByName() : QList<CSavedSearchItem*>();
    if (hasRun) {
        // The name must match exactly, case included. Only the first match in name order runs.
        for (const CSavedSearchItem* search : searches)
            if (search->Name == run)
                return RunFinder(CBookmarkFinder(search->Finder), doc, json, out, err);
        err << "tesselcli searches: no saved search named " << run << "\n";
        return kUsage;
    }
    if (json) {
        QJsonArray array;
        for (const CSavedSearchItem* search : searches) {
            QJsonObject object;
            object.insert(QStringLiteral("id"), search->Id);
            object.insert(QStringLiteral("name"), search->Name);
            object.insert(QStringLiteral("text"), search->Finder.Text);
            // A finder is built from the saved criteria only to produce its scope text.
            object.insert(QStringLiteral("scope"), CBookmarkFinder(search->Finder).ScopeText());
            array.append(object);
        }
        out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) << "\n";
    } else {
        for (const CSavedSearchItem* search : searches)
            out << search->Id << '\t' << search->Name << '\t' << search->Finder.Text << '\t'
                << CBookmarkFinder(search->Finder).ScopeText() << "\n";
    }
    // Listing returns 0 even when there are no saved searches.
    return kFound;
}

} // namespace FindCommand
