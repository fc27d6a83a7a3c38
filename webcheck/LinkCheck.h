#pragma once

#include "webcheck/BookmarkCheckJob.h"
#include "webcheck/UrlCheck.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CBookmarkUrls;
class CJobQueue;
class CThreadHandle;
class CFolder;
class CBookmark;
class INotifier;
class IPrompter;

// Which bookmarks of the URL index a check covers. Bookmarks directly in the Deleted
// Bookmarks folder and bookmarks excluded from the check are never among them.
enum class LinkCheckSelection {
    All,       // every other bookmark
    Unchecked, // only those whose CheckDate was never set (zero)
    Failures,  // only those whose CheckScore is at least 1
};

// The bookmarks of the URL index in the index's own order.
QList<CBookmark*> LinkCheckBookmarks(const CBookmarkUrls& urls, const CFolder* trash,
                                     LinkCheckSelection selection);
// The bookmarks directly in a folder that are not excluded ("Open folder only").
QList<CBookmark*> LinkCheckFolderBookmarks(const CFolder* folder);

// The texts of a check result.
namespace LinkCheckText {
// "Connection Failed" when the URL did not open, "Failed" without a status, otherwise the
// code and its phrase ("404 Not Found"; only the number when the code has no phrase).
QString Status(unsigned stateFlags, int status);
// The phrase of an HTTP status code, empty when it has none.
QString StatusPhrase(int status);
// The short form (result list) or the long form (advice) of the information about the new
// URL; the long form adds whether the result has been consistent over several days.
QString Information(const CBookmarkCheckJob& job, bool longForm);
// "Delete bookmark", "Change to new URL", "Exclude from dead link check", or empty.
QString Action(int action);
// "Checked bookmark %1 of %2 (%3 remaining)".
QString Progress(int done, int total);
// done / total x 100, truncated (0 without jobs).
int ProgressPercent(int done, int total);
// "%1 bookmarks (%2%) failed:".
QString FailedLine(int failed, int total);
// A message-format text with "%n!d!" inserts (and plain "%n") filled in.
QString FormatNumbered(int id, const QStringList& inserts);
} // namespace LinkCheckText

// Columns of the result list (names in string 317).
namespace LinkCheckColumn {
constexpr int Name = 0;
constexpr int Url = 1;
constexpr int Status = 2;
constexpr int Information = 3;
constexpr int Folder = 4;
constexpr int Score = 5;
constexpr int Action = 6;
constexpr int Count = 7;
} // namespace LinkCheckColumn

// The dead link check without its window: it owns the job queue with its executors, receives
// the jobs' notifications on the owner's thread, keeps the failed jobs as the rows of the
// result list and carries out their actions on the model. Everything but the constructor's
// notifier runs on the owner's thread; the jobs never touch the model.
class CLinkCheck final : public IUrlCheckJobSink {
public:
    // Each optional; all run on the owner's thread.
    struct Hooks {
        // After a finished job was counted and, when it failed, listed (row >= 0).
        std::function<void(CBookmarkCheckJob* job, bool failed, int row)> jobFinished;
        // After the counters changed (a job finished, rows were applied).
        std::function<void()> progressChanged;
        // A row's texts or tick changed; rows were removed or reordered (row -1: any row).
        std::function<void(int row)> rowsChanged;
        // A folder's contents changed through an applied row.
        std::function<void(CFolder* folder)> folderChanged;
        // Every job added has finished.
        std::function<void()> completed;
    };

    static constexpr int kExecutors = 20;

    // The notifier delivers the jobs' notifications on the owner's thread. trash is the
    // Deleted Bookmarks folder (for the delete action). The prompter, when given, shows
    // the messages of the check ("No problems found.", the recommendations, the questions
    // of Apply).
    CLinkCheck(INotifier* notifier, CFolder* trash, IPrompter* prompter = nullptr);
    // Stops the check. Jobs kept as rows are deleted once no executor can reach them any more.
    ~CLinkCheck() override;
    CLinkCheck(const CLinkCheck&) = delete;
    CLinkCheck& operator=(const CLinkCheck&) = delete;

    Hooks& GetHooks() { return m_hooks; }
    void SetOptions(const CUrlCheckOptions& options) { m_options = options; }
    void SetExecutorCount(int n) { m_executorCount = n; }
    void SetPrompter(IPrompter* prompter) { m_prompter = prompter; }

    // Queues a job for the bookmark (a null bookmark is ignored); before or after Start.
    void AddBookmark(CBookmark* bookmark);
    void AddBookmarks(const QList<CBookmark*>& bookmarks);
    // Starts the executors; the jobs added so far begin at once. False when already started
    // or stopped.
    bool Start();
    // Holds the checking (see CJobQueue::Pause); allowed while done differs from total.
    void Pause();
    void Resume();
    bool IsPaused() const;
    bool CanPause() const { return IsRunning() && m_done != m_total; }
    // Asks the queue to stop: running jobs are cancelled, queued ones never run, and no
    // notification reaches this object any more. The rows stay.
    void Stop();
    bool IsRunning() const { return m_queue != nullptr && m_started; }
    bool IsComplete() const { return m_started && m_done == m_total; }
    // After Stop: waits until the queue's threads have ended, calling pump (which should
    // deliver the notifier's queue, waiting a little) meanwhile. True when they all ended.
    bool WaitForThreads(int timeoutMs, const std::function<void()>& pump);
    // The ended-events of the executors and the dispatcher (empty before Start); they outlive
    // this object.
    std::vector<std::shared_ptr<CThreadHandle>> ThreadHandles() const { return m_threads; }

    int Total() const { return m_total; }
    int Done() const { return m_done; }
    int Failed() const { return m_failed; }
    // The URLs of the jobs that have started and not finished, oldest first.
    QStringList InProgress() const;

    // The result list: failed jobs in list order. Applied rows leave it; their jobs stay.
    const std::vector<CBookmarkCheckJob*>& Rows() const { return m_rows; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    CBookmarkCheckJob* Row(int row) const;
    QString RowText(int row, int column) const;
    // The row's name is shown with the file icon (the URL starts with "file://").
    bool IsFileRow(int row) const;
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    void TickAll(bool ticked);
    int TickedCount() const;

    // Sets the action of the rows and ticks them.
    void ChooseAction(const std::vector<int>& rows, int action);
    // Stores the new URL the user typed for the row.
    void SetRowNewUrl(int row, const QString& url);

    // Ticks every row whose bookmark's CheckScore has reached its job's consistency threshold
    // (ticked rows stay ticked); returns how many such rows there are.
    int TickRecommended();
    // "Select recommended": with an empty list shows 332 and returns 0; otherwise ticks the
    // recommended rows; with none shows 332, with some asks 333 and on Yes moves the ticked
    // rows to the top. Returns the count.
    int SelectRecommended();
    // "Apply changes...": the questions 331 and 322, then ApplyRow for every ticked row
    // from the last to the first. Returns how many rows were applied.
    int ApplyChanges();
    // Applies every ticked row from the last to the first without asking.
    int ApplyTicked();
    // Removes the row and carries out its job's action on the bookmark.
    void ApplyRow(int row);

    // IUrlCheckJobSink
    void OnUrlCheckJob(CUrlCheckJob* job, bool finished) override;

private:
    void JobFinished(CBookmarkCheckJob* job);
    void Notify(const std::function<void()>& hook);
    void RowsChanged(int row);

    INotifier* m_notifier;
    CFolder* m_trash;
    IPrompter* m_prompter;
    Hooks m_hooks;
    CUrlCheckOptions m_options;
    int m_executorCount = kExecutors;

    CJobQueue* m_queue = nullptr; // null once stopped
    bool m_started = false;
    bool m_stopped = false;
    std::shared_ptr<CUrlCheckNotifyTarget> m_target;
    std::vector<std::shared_ptr<CThreadHandle>> m_threads;

    int m_total = 0;
    int m_done = 0;
    int m_failed = 0;
    std::vector<std::pair<CUrlCheckJob*, QString>> m_inProgress;
    std::vector<std::unique_ptr<CBookmarkCheckJob>> m_jobs; // failed jobs, kept
    std::vector<CBookmarkCheckJob*> m_rows;
};
