/*
 * Runs the import and export subcommands. Both go through Parse into a Parsed record, open the
 * bookmark file and resolve the folder path, where an empty path is the root. Before reading,
 * import snapshots the fingerprint of each bookmark and the folder count below the target.
 * Comparing them afterwards counts added and updated bookmarks and new folders. The file is
 * written back only when something changed or the file did not exist before. A text import runs on
 * a worker thread while this thread pumps its notifier until the job ends. Export writes the
 * folder as a bookmark file or an HTML page and prints its counts.
 */
#include "cli/ImportExportCommand.h"

#include "cli/FolderPath.h"
#include "common/Notifier.h"
#include "common/RegularFile.h"
#include "common/StringTable.h"
#include "exchange/ImportExportBookmarks.h"
#include "exchange/StockSet.h"
#include "exchange/TextFileScan.h"
#include "store/Bookmark.h"
#include "store/Folder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

namespace ImportExportCommand {

namespace {

// What the command line said.
struct Parsed {
    QString file;
    QString kind;  // "--html", "--opera", ...
    // The word after a kind from `kinds`; stays empty for a kind that takes no value, such as
    // --stock.
    QString other; // IN or OUT
    // Empty resolves to the root.
    QString folderPath;
    bool comments = true;
    // Bit set of TextScanFetch flags; --fetch-title and --fetch-description may both be given.
    int fetch = 0;
};

// Words in `kinds` take a file after them, words in `noValueKinds` take none, and folderSwitch
// (--into or --from) takes a path. Switches may come in any order. The first word that is not a
// switch is the bookmark file, and a second such word is an error.
bool Parse(const QStringList& args, const QStringList& kinds, const QStringList& noValueKinds,
           const QString& folderSwitch, Parsed& parsed, QString& error) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == folderSwitch) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a folder path";
                return false;
            }
            parsed.folderPath = args[++i];
        } else if (arg == QLatin1String("--no-comments")) {
            parsed.comments = false;
        } else if (arg == QLatin1String("--fetch-title")) {
            parsed.fetch |= TextScanFetch::Title;
        } else if (arg == QLatin1String("--fetch-description")) {
            parsed.fetch |= TextScanFetch::Description;
        } else if (kinds.contains(arg) || noValueKinds.contains(arg)) {
            // A second kind is refused, even the same one repeated.
            if (!parsed.kind.isEmpty()) {
                error = "only one of " + (kinds + noValueKinds).join(", ") + " may be given";
                return false;
            }
            parsed.kind = arg;
            if (kinds.contains(arg)) {
                if (i + 1 >= args.size()) {
                    error = arg + " needs a file";
                    return false;
                }
                parsed.other = args[++i];
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = "unknown switch: " + arg;
            return false;
        } else if (parsed.file.isEmpty()) {
            parsed.file = arg;
        } else {
            error = "unexpected argument: " + arg;
            return false;
        }
    }
    if (parsed.file.isEmpty()) {
        error = "no bookmark file given";
        return false;
    }
    if (parsed.kind.isEmpty()) {
        error = "one of " + (kinds + noValueKinds).join(", ") + " is needed";
        return false;
    }
    // Checked after the loop, so --fetch-title before --text is accepted just as after it.
    if (parsed.fetch && parsed.kind != QLatin1String("--text")) {
        error = "--fetch-title and --fetch-description belong to --text";
        return false;
    }
    return true;
}

// A bookmark's fields that an import may change, to tell updated bookmarks from untouched.
QString Fingerprint(const CBookmark* b) {
    // Joining with NUL keeps the fields apart, so name "ab" with URL "c" differs from "a" with
    // "bc". Dates use 17 significant digits, so any change of the double shows.
    return QStringList{b->Name,
                       b->Url(),
                       b->Comment,
                       b->Keyword,
                       b->Description,
                       QString::number(b->DateAdded.GetValue(), 'g', 17),
                       QString::number(b->LastVisit.GetValue(), 'g', 17),
                       QString::number(b->Visits)}
        .join(QChar(0));
}

// What an import changed below the target folder.
struct Report {
    int added = 0;
    int updated = 0;
    int foldersAdded = 0;
};

struct Snapshot {
    // Keyed by address: a bookmark object that was not there before the import counts as added,
    // not updated.
    QHash<const CBookmark*, QString> bookmarks;
    int folders = 0;
};

void Take(const CFolder* folder, Snapshot& snapshot) {
    for (const CBookmark* b : folder->Bookmarks)
        snapshot.bookmarks.insert(b, Fingerprint(b));
    // Counts the folders below the target, not the target itself.
    snapshot.folders += static_cast<int>(folder->Folders.size());
    for (const CFolder* sub : folder->Folders)
        Take(sub, snapshot);
}

// Bookmarks that the import removed are not counted.
void Compare(const CFolder* folder, const Snapshot& before, Report& report) {
    for (const CBookmark* b : folder->Bookmarks) {
        auto it = before.bookmarks.constFind(b);
        if (it == before.bookmarks.cend())
            ++report.added;
        else if (it.value() != Fingerprint(b))
            ++report.updated;
    }
    for (const CFolder* sub : folder->Folders)
        Compare(sub, before, report);
}

// A null stream prints nothing.
void Print(QTextStream* stream, const QString& text) {
    if (stream)
        *stream << text << '\n';
}

// The text scan, run to its end on this thread.
bool ScanTextFile(CImportExportBookmarks& io, CFolder* folder, const QString& path, int fetch,
                  const CWebFetchOptions& options, QString& error) {
    // The path goes through RegularFile first so that a refused file gives a message before any
    // thread starts. The handle is closed at once because the job is given only the path.
    QFile probe;
    QString refused;
    if (!RegularFile::Open(probe, path, &refused)) {
        error = "cannot read " + path + ": " + refused;
        return false;
    }
    probe.close();
    CImportTextFileThread job;
    CQueueNotifier notifier;
    bool ended = false;
    job.SetPath(path);
    job.SetFetchChoices(fetch);
    job.SetFetchOptions(options);
    job.SetNotifier(&notifier);
    // Only EventEnded matters here; the URL info of other events is ignored.
    job.SetEventHandler([&ended](int event, const CImportTextFileThread::UrlInfo&) {
        ended |= event == CImportTextFileThread::EventEnded;
    });
    job.Start();
    // Waits until the handler has seen EventEnded, pumping the notifier at most one second at a
    // time. StopAndWait then ends the thread before its results are added to the folder.
    while (!ended)
        notifier.WaitAndPump(1000);
    job.StopAndWait();
    io.AddTextFileResults(folder, job.Results());
    return true;
}

} // namespace

QString ImportUsage() {
    return QStringLiteral("usage: tesselcli import FILE (--html IN | --opera IN | --text IN "
                          "[--fetch-title] [--fetch-description] | --stock | --favorites DIR | "
                          "--tpf IN) [--into FOLDERPATH] [--no-comments] [--force]");
}

QString ExportUsage() {
    return QStringLiteral("usage: tesselcli export FILE (--html OUT | --page OUT | "
                          "--favorites DIR | --tpf OUT) "
                          "[--from FOLDERPATH] [--no-comments]");
}

int RunImport(const QStringList& args, const CCliIo& io, const Options& options) {
    const QStringList kinds = {"--html", "--opera", "--text"};
    Parsed parsed;
    QString error;
    if (!Parse(args, kinds, {"--stock"}, "--into", parsed, error)) {
        Print(io.Err, "tesselcli: " + error);
        Print(io.Err, ImportUsage());
        return 2;
    }
    CCliDocument doc;
    // Recorded before opening, because CreateMissing lets a missing file open as a new document.
    // Such a file is written even when the import adds nothing.
    const bool existed = QFileInfo::exists(parsed.file);
    if (!io.OpenForWriting(parsed.file, CliOpen::CreateMissing, doc))
        return 1;
    CFolder* target = ResolveFolderPath(doc.Root(), parsed.folderPath);
    if (!target) {
        io.Fail("no such folder: " + parsed.folderPath);
        return 1;
    }

    // The document's tag manager is set before any reader runs.
    CImportExportBookmarks bookmarks(nullptr, parsed.comments);
    // Tags a bookmark file carries (TAGS="a,b") become the document's tags.
    bookmarks.SetTagManager(doc.Tags);
    // Must be taken before the reader touches the target.
    Snapshot before;
    Take(target, before);
    Report report;
    bool read = false;
    if (parsed.kind == QLatin1String("--html")) {
        read = bookmarks.ImportNetscapeFile(target, parsed.other);
        // A file that is not a Netscape bookmark file gets its own wording, "IN is …", apart from
        // read errors.
        if (!read && bookmarks.LastError() == CImportExportBookmarks::NotNetscapeText())
            error = parsed.other + " is " + bookmarks.LastError();
        else if (!read)
            error = parsed.other + " cannot be read: " + bookmarks.LastError();
    } else if (parsed.kind == QLatin1String("--opera")) {
        read = bookmarks.ImportOperaFile(target, parsed.other);
        if (!read)
            error = "cannot read " + parsed.other + ": " + bookmarks.LastError();
    } else if (parsed.kind == QLatin1String("--text")) {
        read = ScanTextFile(bookmarks, target, parsed.other, parsed.fetch, options.fetchOptions,
                            error);
    } else {
        // Reached only for --stock, the one kind without a value.
        read = StockSet::ImportStandardSet(bookmarks, target, options.programFolder);
        if (!read)
            error = "no stock.dat installed with the program";
    }
    if (!read) {
        io.Fail(error);
        return 1;
    }

    Compare(target, before, report);
    Snapshot after;
    Take(target, after);
    // The net change in folders below the target.
    report.foldersAdded = after.folders - before.folders;
    // These kinds fail as a whole; "failed 0" stays in the line that scripts read.
    Print(io.Out, QStringLiteral("added %1, updated %2, folders added %3, failed 0")
                      .arg(report.added)
                      .arg(report.updated)
                      .arg(report.foldersAdded));
    // An import that changed nothing leaves the file as it was (its time and inode too).
    if (existed && report.added == 0 && report.updated == 0 && report.foldersAdded == 0)
        return 0;
    // Exit 0 only when the write-back succeeds.
    return io.WriteBack(parsed.file) ? 0 : 1;
}

// Only --html and --page are accepted, both taking OUT. The file is opened with Open and is never
// written back.
int RunExport(const QStringList& args, const CCliIo& io) {
    const QStringList kinds = {"--html", "--page"};
    Parsed parsed;
    QString error;
    if (!Parse(args, kinds, {}, "--from", parsed, error)) {
        Print(io.Err, "tesselcli: " + error);
        Print(io.Err, ExportUsage());
        return 2;
    }
    CCliDocument doc;
    if (!io.Open(parsed.file, CliOpen::Existing, doc))
        return 1;
    CFolder* source = ResolveFolderPath(doc.Root(), parsed.folderPath);
    if (!source) {
        io.Fail("no such folder: " + parsed.folderPath);
        return 1;
    }
    CImportExportBookmarks bookmarks(nullptr, parsed.comments);
    // Any kind but --html is --page, since Parse allowed nothing else.
    const bool written = parsed.kind == QLatin1String("--html")
                             ? bookmarks.ExportNetscapeFile(source, parsed.other)
                             : bookmarks.ExportHtmlPage(source, parsed.other);
    if (!written) {
        io.Fail("cannot write " + parsed.other);
        return 1;
    }
    // The counts cover the source folder and its subfolders; "failed 0" is constant here.
    Print(io.Out, QStringLiteral("exported %1 in %2, failed 0")
                      .arg(StringTable::Count(source->CountBookmarks(), QStringLiteral("bookmark"),
                                              QStringLiteral("bookmarks")),
                           StringTable::Count(source->CountFolders(), QStringLiteral("folder"),
                                              QStringLiteral("folders"))));
    return 0;
}

} // namespace ImportExportCommand
