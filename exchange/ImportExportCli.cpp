/*
 * Runs the tesselcli import and export commands on a bookmark tree that the caller's seams load
 * and save. Each command parses its words with Parse, loads the file and finds the folder by path.
 * It then runs one format through CImportExportBookmarks, or through a kind that the seams add. An
 * import takes a snapshot of the target subtree's bookmark fingerprints and folder count before
 * reading, and compares against it afterwards to count added and updated bookmarks and new
 * folders; it then saves. The exit code is 2 for wrong arguments, 1 for a failure or for any
 * failed entry, and 0 otherwise.
 */
#include "exchange/ImportExportCli.h"

#include "common/Notifier.h"
#include "exchange/ImportExportBookmarks.h"
#include "exchange/StockSet.h"
#include "exchange/TextFileScan.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"

#include <QFileInfo>
#include <QHash>
#include <QTextStream>

namespace ImportExportCli {

namespace {

// What the command line said.
struct Parsed {
    QString file;
    // The single kind switch given; a second kind switch makes Parse fail.
    QString kind;  // "--html", "--opera", ...
    QString other; // IN or OUT
    // Empty means the root, because FindFolderPath then has no names to follow.
    QString folderPath;
    bool comments = true;
    // TextScanFetch bits OR-ed together; Parse rejects them unless the kind is --text.
    int fetch = 0;
    QStringList switches; // unknown switches, for added kinds
};

// Walks the words once. The folder switch and the kinds in `kinds` consume the next word; those in
// `noValueKinds` consume none. Other "--" words are collected, and the first bare word is the
// bookmark file. Example: "x.tbk --html in.html --into a/b" gives file x.tbk, kind --html, other
// in.html and folderPath a/b. A second bare word, a missing value, no file or no kind fails with
// `error` set.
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
            parsed.switches << arg;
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
    if (parsed.fetch && parsed.kind != QLatin1String("--text")) {
        error = "--fetch-title and --fetch-description belong to --text";
        return false;
    }
    return true;
}

// A bookmark's fields that an import may change, to tell updated bookmarks from untouched.
QString Fingerprint(const CRodoRuveItem* b) {
    // NUL separates the fields, so moving text from one field to the next changes the string.
    // Dates print with 17 significant digits, so any change in the double shows.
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

struct Snapshot {
    // Keyed by address: a bookmark that the merge rule reuses keeps its key, while a newly
    // appended one is missing from the map.
    QHash<const CRodoRuveItem*, QString> bookmarks;
    int folders = 0;
};

void Take(const CRodoRuveFolder* folder, Snapshot& snapshot) {
    for (const CRodoRuveItem* b : folder->Bookmarks)
        snapshot.bookmarks.insert(b, Fingerprint(b));
    // Counts subfolders at every depth, so the snapshot after minus the one before gives the net
    // number of folders the import created.
    snapshot.folders += static_cast<int>(folder->Folders.size());
    for (const CRodoRuveFolder* sub : folder->Folders)
        Take(sub, snapshot);
}

// A bookmark absent from the snapshot counts as added, and one whose fingerprint differs counts as
// updated. Bookmarks no longer in the tree are not counted.
void Compare(const CRodoRuveFolder* folder, const Snapshot& before, Report& report) {
    for (const CRodoRuveItem* b : folder->Bookmarks) {
        auto it = before.bookmarks.constFind(b);
        if (it == before.bookmarks.cend())
            ++report.added;
        else if (it.value() != Fingerprint(b))
            ++report.updated;
    }
    for (const CRodoRuveFolder* sub : folder->Folders)
        Compare(sub, before, report);
}

// With a null stream the text is dropped.
void Print(QTextStream* stream, const QString& text) {
    if (stream)
        *stream << text << '\n';
}

// The text scan, run to its end on this thread.
bool ScanTextFile(CImportExportBookmarks& io, CRodoRuveFolder* folder, const QString& path,
                  int fetch, const CWebFetchOptions& options, QString& error) {
    // Only a regular file is scanned; anything else fails before a job is created.
    if (!QFileInfo(path).isFile()) {
        error = "cannot read " + path;
        return false;
    }
    CImportTextFileThread job;
    CQueueNotifier notifier;
    bool ended = false;
    job.SetPath(path);
    job.SetFetchChoices(fetch);
    job.SetFetchOptions(options);
    job.SetNotifier(&notifier);
    // Only the end event matters here; the addresses found are read from Results once the job has
    // stopped.
    job.SetEventHandler([&ended](int event, const CImportTextFileThread::UrlInfo&) {
        ended |= event == CImportTextFileThread::EventEnded;
    });
    job.Start();
    // Waits in steps of at most 1000 ms, pumping the notifier, until the handler has seen
    // EventEnded.
    while (!ended)
        notifier.WaitAndPump(1000);
    // The job is stopped and waited for before its results are read. Each result is added with the
    // time of that call as its date added.
    job.StopAndWait();
    io.AddTextFileResults(folder, job.Results());
    return true;
}

} // namespace

// Empty parts are skipped, so "" and "/" give the root and "a//b/" is a, then b. A name that is
// not found gives null; this is checked before the next name and returned at the end.
CRodoRuveFolder* FindFolderPath(CRodoRuveFolder* root, const QString& path) {
    CRodoRuveFolder* folder = root;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!folder)
            return nullptr;
        folder = folder->FindSubfolder(name);
    }
    return folder;
}

QString ImportUsage() {
    return QStringLiteral("usage: tesselcli import FILE (--html IN | --opera IN | --text IN "
                          "[--fetch-title] [--fetch-description] | --stock) [--into FOLDERPATH] "
                          "[--no-comments]");
}

QString ExportUsage() {
    return QStringLiteral("usage: tesselcli export FILE (--html OUT | --page OUT) "
                          "[--from FOLDERPATH] [--no-comments]");
}

int RunImport(const QStringList& args, const Seams& seams) {
    QStringList kinds = {"--html", "--opera", "--text"};
    // Added kinds take a file after them like the built-in ones, and are dispatched by the final
    // else below.
    kinds += seams.importKinds.keys();
    Parsed parsed;
    QString error;
    bool ok = Parse(args, kinds, {"--stock"}, "--into", parsed, error);
    // Import accepts no extra switches, not even for added kinds.
    if (ok && !parsed.switches.isEmpty()) {
        error = "unknown switch: " + parsed.switches.first();
        ok = false;
    }
    if (!ok) {
        Print(seams.err, error);
        Print(seams.err, ImportUsage());
        return 2;
    }
    // Save is required as well, because an import always writes the file back.
    if (!seams.load || !seams.save) {
        Print(seams.err, "the bookmark file cannot be reached");
        return 1;
    }
    CRodoRuveFolder* root = seams.load(parsed.file, error);
    if (!root) {
        Print(seams.err, error.isEmpty() ? "cannot open " + parsed.file : error);
        return 1;
    }
    CRodoRuveFolder* target = FindFolderPath(root, parsed.folderPath);
    if (!target) {
        Print(seams.err, "no such folder: " + parsed.folderPath);
        return 1;
    }

    // Without a URL index, the merge rule uses the target tree's index, or the folder's own
    // bookmarks when the tree has none.
    CImportExportBookmarks io(nullptr, parsed.comments);
    Snapshot before;
    // Taken before reading, so Compare sees only the changes made by this import.
    Take(target, before);
    Report report;
    bool read = false;
    if (parsed.kind == QLatin1String("--html")) {
        read = io.ImportNetscapeFile(target, parsed.other);
        if (!read)
            error = parsed.other + " is not a Netscape bookmark file or cannot be read";
    } else if (parsed.kind == QLatin1String("--opera")) {
        read = io.ImportOperaFile(target, parsed.other);
        if (!read)
            error = "cannot read " + parsed.other;
    } else if (parsed.kind == QLatin1String("--text")) {
        read = ScanTextFile(io, target, parsed.other, parsed.fetch, seams.fetchOptions, error);
    } else if (parsed.kind == QLatin1String("--stock")) {
        read = StockSet::ImportStandardSet(io, target, seams.programFolder);
        if (!read)
            error = "no stock.dat beside the program";
    } else {
        // Parse only accepts listed kinds, so this lookup finds the added kind's function. That
        // function reports entries it could not read through report.failed.
        read = seams.importKinds.value(parsed.kind)(io, target, parsed.other, report.failed, error);
    }
    if (!read) {
        Print(seams.err, error);
        return 1;
    }

    Compare(target, before, report);
    // A second full snapshot, used only for its folder count.
    Snapshot after;
    Take(target, after);
    report.foldersAdded = after.folders - before.folders;
    Print(seams.out, QStringLiteral("added %1, updated %2, folders added %3, failed %4")
                         .arg(report.added)
                         .arg(report.updated)
                         .arg(report.foldersAdded)
                         .arg(report.failed.size()));
    for (const QString& failed : report.failed)
        Print(seams.out, "failed: " + failed);

    if (!seams.save(parsed.file, error)) {
        Print(seams.err, error.isEmpty() ? "cannot save " + parsed.file : error);
        return 1;
    }
    // The file has already been saved even when entries failed; only the exit code reports them.
    return report.failed.isEmpty() ? 0 : 1;
}

// Follows the steps of RunImport, but without snapshots or a save, so only seams.load is required.
int RunExport(const QStringList& args, const Seams& seams) {
    QStringList kinds = {"--html", "--page"};
    kinds += seams.exportKinds.keys();
    Parsed parsed;
    QString error;
    bool ok = Parse(args, kinds, {}, "--from", parsed, error);
    // Unknown switches are passed to an added kind as its options; with --html or --page they are
    // rejected.
    if (ok && !parsed.switches.isEmpty() && !seams.exportKinds.contains(parsed.kind)) {
        error = "unknown switch: " + parsed.switches.first();
        ok = false;
    }
    if (!ok) {
        Print(seams.err, error);
        Print(seams.err, ExportUsage());
        return 2;
    }
    if (!seams.load) {
        Print(seams.err, "the bookmark file cannot be reached");
        return 1;
    }
    CRodoRuveFolder* root = seams.load(parsed.file, error);
    if (!root) {
        Print(seams.err, error.isEmpty() ? "cannot open " + parsed.file : error);
        return 1;
    }
    CRodoRuveFolder* source = FindFolderPath(root, parsed.folderPath);
    if (!source) {
        Print(seams.err, "no such folder: " + parsed.folderPath);
        return 1;
    }
    CImportExportBookmarks io(nullptr, parsed.comments);
    QStringList failed;
    bool written = false;
    if (parsed.kind == QLatin1String("--html"))
        written = io.ExportNetscapeFile(source, parsed.other);
    else if (parsed.kind == QLatin1String("--page"))
        written = io.ExportHtmlPage(source, parsed.other);
    else
        written = seams.exportKinds.value(parsed.kind)(io, source, parsed.other, parsed.switches,
                                                       failed, error);
    if (!written) {
        Print(seams.err, error.isEmpty() ? "cannot write " + parsed.other : error);
        return 1;
    }
    // The counts are taken from the source folder rather than from the writer, so bookmarks in
    // `failed` are included in them.
    Print(seams.out, QStringLiteral("exported %1 bookmarks in %2 folders, failed %3")
                         .arg(source->CountBookmarks())
                         .arg(source->CountFolders())
                         .arg(failed.size()));
    for (const QString& f : failed)
        Print(seams.out, "failed: " + f);
    return failed.isEmpty() ? 0 : 1;
}

} // namespace ImportExportCli
