/*
 * Runs the link check over a bookmark file from the command line and reports what failed.
 * RunLinkCheckCommand parses the arguments, opens the file under a claim and picks the bookmarks.
 * It records each bookmark's place in the tree, then runs CLinkCheck, pumping its notifier until
 * the check completes or the interrupt flag is set. The jobFinished hook turns each finished job
 * into an Outcome. The outcomes are sorted into tree order and printed as JSON or as tab-separated
 * lines, and the file is written back when any job finished.
 */
#include "cli/CheckLinksCommand.h"

#include "common/Notifier.h"
#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "webcheck/LinkCheck.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The string table entry printed when no bookmark failed.
constexpr int kNoProblemsText = 321;

// How long, in milliseconds (two minutes), the command waits for the check's threads after Stop.
constexpr int kThreadWaitMs = 120000;

std::atomic<bool> g_interrupted{false};
// The flag is written from a signal handler, where only lock-free atomics may be touched.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int) {
    g_interrupted.store(true);
}

// Installs the Ctrl+C handler for its lifetime and restores the previous one.
class InterruptGuard {
public:
    InterruptGuard() {
        // Cleared first, so an interrupt left over from an earlier run does not end this one at
        // once.
        g_interrupted.store(false);
        struct sigaction action = {};
        action.sa_handler = &OnInterrupt;
        sigemptyset(&action.sa_mask);
        // sa_flags stay zero. The previous handler is kept in m_previous and is restored only when
        // installing succeeded.
        m_installed = ::sigaction(SIGINT, &action, &m_previous) == 0;
    }
    ~InterruptGuard() {
        if (m_installed)
            ::sigaction(SIGINT, &m_previous, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_previous = {};
    bool m_installed = false;
};

// Where a bookmark sat when it was checked.
struct Position {
    QJsonValue folder; // index path from the root, or "trash"
    int index = -1;
    // Compared lexicographically by the sort below, so outcomes come out in tree order.
    QList<int> order; // for sorting: root index, folder indexes, bookmark index
};

struct Outcome {
    CBookmark* bookmark = nullptr;
    Position position;
    QString name;
    QString url;
    QString folderPath;
    int status = 0;
    bool obtained = false;
    bool opened = false;
    QString newUrl;
    QString statusText;
    QString information;
    int score = 0;
    int action = 0;
    bool failed = false;
    bool recommended = false;
};

Position PositionOf(const CBookmark* bookmark, const CCliDocument& document) {
    Position position;
    const CFolder* folder = bookmark->Parent;
    // A bookmark without a folder keeps an empty order and index -1, so it sorts before all
    // others.
    if (!folder)
        return position;
    position.index = static_cast<int>(folder->FindBookmark(bookmark));
    if (folder == document.Trash) {
        position.folder = QStringLiteral("trash");
        // Roots.size() is one past the last root's index, so Deleted Bookmarks sort after every
        // root. Example: with 2 roots, the bookmark at index 5 of subfolder 3 of root 1 has order
        // {1,3,5}, and the trash's first bookmark has order {2,0}.
        position.order = {static_cast<int>(document.Roots.size()), position.index};
        return position;
    }
    QList<int> path;
    const CFolder* f = folder;
    // Walks up to the root, prepending each folder's index among its parent's subfolders; the
    // root's own index in Roots goes first.
    while (f->Parent) {
        path.prepend(static_cast<int>(f->Parent->Folders.indexOf(f)));
        f = f->Parent;
    }
    path.prepend(static_cast<int>(document.Roots.indexOf(const_cast<CFolder*>(f))));
    QJsonArray array;
    for (int i : path)
        array.append(i);
    position.folder = array;
    position.order = path;
    position.order.append(position.index);
    return position;
}

// Keeps every tab-separated field of a report on its one line.
QString OneLine(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

QString LinkCheckCommandUsage() {
    return QStringLiteral(
        "FILE [--all|--unchecked|--failures] [--json] [--apply-recommended] [--force]");
}

int RunLinkCheckCommand(const QStringList& args, const CCliIo& io,
                        const CLinkCheckCommandEnv& env) {
    QTextStream& out = *io.Out;
    QTextStream& err = *io.Err;

    QString path;
    LinkCheckSelection selection = LinkCheckSelection::All;
    int selections = 0;
    bool json = false;
    bool applyRecommended = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--all")) {
            selection = LinkCheckSelection::All;
            ++selections;
        } else if (arg == QLatin1String("--unchecked")) {
            selection = LinkCheckSelection::Unchecked;
            ++selections;
        } else if (arg == QLatin1String("--failures")) {
            selection = LinkCheckSelection::Failures;
            ++selections;
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--apply-recommended")) {
            applyRecommended = true;
        } else if (arg.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            err << "check-links: unexpected argument " << arg << "\n";
            path.clear();
            selections = 99;
            break;
        } else {
            path = arg;
        }
    }
    // More than one of --all, --unchecked and --failures is refused, even when they are the same
    // option given twice.
    if (path.isEmpty() || selections > 1) {
        err << "usage: tesselcli check-links " << LinkCheckCommandUsage() << "\n";
        err.flush();
        return 2;
    }

    CCliDocument document;
    if (!io.OpenForWriting(path, CliOpen::Existing, document))
        return 1;

    std::unique_ptr<CBookmarkUrls> ownIndex;
    CBookmarkUrls* urls = document.Urls;
    // Without the document's URL index, the command builds its own over the roots and the trash,
    // owned by ownIndex until it returns.
    if (!urls) {
        ownIndex = std::make_unique<CBookmarkUrls>();
        for (CFolder* root : document.Roots)
            ownIndex->IndexFolder(root, true);
        if (document.Trash)
            ownIndex->IndexFolder(document.Trash, true);
        urls = ownIndex.get();
    }
    const QList<CBookmark*> bookmarks = LinkCheckBookmarks(*urls, document.Trash, selection);
    QHash<const CBookmark*, Position> positions;
    for (const CBookmark* bookmark : bookmarks)
        positions.insert(bookmark, PositionOf(bookmark, document));

    CQueueNotifier notifier;
    std::vector<Outcome> outcomes;
    bool complete = false;
    outcomes.reserve(static_cast<std::size_t>(bookmarks.size()));
    {
        CLinkCheck check(&notifier, document.Trash);
        check.SetOptions(env.options);
        check.SetExecutorCount(env.executors);
        check.GetHooks().jobFinished = [&](CBookmarkCheckJob* job, bool failed, int) {
            Outcome o;
            o.bookmark = job->Bookmark();
            if (o.bookmark) {
                o.position = positions.value(o.bookmark);
                o.name = o.bookmark->Name;
                o.folderPath = o.bookmark->FolderPath();
                o.score = o.bookmark->CheckScore;
            }
            o.url = job->Url();
            o.status = job->Status();
            o.obtained = job->HasState(CUrlCheckJob::Obtained);
            o.opened = !job->HasState(CUrlCheckJob::NotOpened);
            o.newUrl = job->NewUrl();
            o.statusText = LinkCheckText::Status(job->StateFlags(), job->Status());
            o.information = LinkCheckText::Information(*job, false);
            o.action = job->Action();
            o.failed = failed;
            // Recommended only for a failure whose bookmark score has reached the job's
            // consistency threshold.
            o.recommended = failed && o.score >= job->ConsistencyThreshold();
            outcomes.push_back(o);
        };
        check.AddBookmarks(bookmarks);

        int shown = -1;
        const auto showProgress = [&] {
            // Printed only when the done count changed. "\r" rewrites the same terminal line, for
            // example "3 of 40" and then "4 of 40".
            if (env.showProgress && shown != check.Done()) {
                shown = check.Done();
                err << "\r" << check.Done() << " of " << check.Total();
                err.flush();
            }
        };
        const auto interrupted = [&] { return env.interrupted && env.interrupted->load(); };

        check.Start();
        showProgress();
        // The notifier's queue is pumped between each test of completion and interruption.
        while (!check.IsComplete() && !interrupted()) {
            notifier.WaitAndPump(50);
            showProgress();
        }
        complete = check.IsComplete();
        if (env.showProgress)
            err << "\n";

        // Recommended actions are applied only after a complete check, never after an interrupt.
        if (complete && applyRecommended) {
            check.TickRecommended();
            check.ApplyTicked();
        }
        check.Stop();
        // The wait keeps pumping the notifier, so queued notifications are still delivered while
        // the threads end.
        if (!check.WaitForThreads(kThreadWaitMs, [&] { notifier.WaitAndPump(20); }))
            err << "check-links: the check's threads did not end in time\n";

        if (!complete) {
            err << "check-links: interrupted after " << check.Done() << " of " << check.Total()
                << " bookmarks\n";
        }

        // Report in the order of the tree, the Deleted Bookmarks folder last.
        std::stable_sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) {
            // The sort is stable, so outcomes with equal order keep the order in which they
            // finished.
            return a.position.order < b.position.order;
        });
        if (json) {
            QJsonArray array;
            for (const Outcome& o : outcomes) {
                QJsonObject object;
                object.insert(QStringLiteral("folder"), o.position.folder);
                object.insert(QStringLiteral("index"), o.position.index);
                object.insert(QStringLiteral("name"), o.name);
                object.insert(QStringLiteral("url"), o.url);
                object.insert(QStringLiteral("status"), o.status);
                object.insert(QStringLiteral("obtained"), o.obtained);
                object.insert(QStringLiteral("opened"), o.opened);
                object.insert(QStringLiteral("newUrl"), o.newUrl);
                object.insert(QStringLiteral("statusText"), o.statusText);
                object.insert(QStringLiteral("information"), o.information);
                object.insert(QStringLiteral("score"), o.score);
                object.insert(QStringLiteral("action"), o.action);
                object.insert(QStringLiteral("failed"), o.failed);
                object.insert(QStringLiteral("recommended"), o.recommended);
                array.append(object);
            }
            out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
        } else {
            // Counts failures among the finished jobs; FailedLine sets that count against
            // check.Total().
            const int failed = static_cast<int>(std::count_if(
                outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.failed; }));
            if (failed == 0) {
                out << StringTable::Text(kNoProblemsText) << "\n";
            } else {
                out << LinkCheckText::FailedLine(failed, check.Total()) << "\n";
                for (const Outcome& o : outcomes) {
                    if (!o.failed)
                        continue;
                    out << OneLine(o.name) << '\t' << OneLine(o.url) << '\t' << o.statusText << '\t'
                        << OneLine(o.information) << '\t' << OneLine(o.folderPath) << '\t'
                        << o.score << '\t' << LinkCheckText::Action(o.action) << "\n";
                }
            }
        }
        out.flush();
    }

    // Nothing finished: the file stays as it was.
    if (!outcomes.empty() && !io.WriteBack(path))
        return 1;
    err.flush();
    // A failed write-back has already returned 1. Otherwise an incomplete check gives 130 even
    // though its results were saved.
    return complete ? 0 : 130;
}

int RunCheckLinksCommand(const QStringList& args, const CCliIo& io) {
    InterruptGuard guard;
    CLinkCheckCommandEnv env;
    // Progress is shown only when standard error is a terminal.
    env.showProgress = ::isatty(STDERR_FILENO) == 1;
    env.interrupted = &g_interrupted;
    return RunLinkCheckCommand(args, io, env);
}
