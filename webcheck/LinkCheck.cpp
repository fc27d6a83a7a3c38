/*
 * Builds the dead link check that runs without a window: choosing the bookmarks to check, the
 * texts of each result row, and CLinkCheck, which drives a CJobQueue. Jobs are made by AddBookmark
 * and handed to the queue, and their start and finish notifications come back to OnUrlCheckJob
 * through m_target. JobFinished updates each bookmark's score and date, picks a default action,
 * and keeps failed jobs as rows in m_rows, with ownership held in m_jobs. The owner then ticks
 * rows and applies them, and each applied row's action changes the bookmark or its folder. Stop
 * detaches m_target before it stops the queue, so no notification arrives once the check is
 * stopped.
 */
#include "webcheck/LinkCheck.h"

#include "common/Notifier.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "webcheck/JobQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// String table ids, passed to StringTable::Text by Status and Action.
constexpr int kConnectionFailedText = 318;
constexpr int kFailedText = 319;
constexpr int kDeleteBookmarkText = 315;
constexpr int kChangeUrlText = 316;
constexpr int kExcludeText = 325;

bool IsExcluded(const CBookmark* bookmark) {
    return bookmark->HasFlag(CBookmark::ExcludeFromDeadLinkCheck);
}

// An empty list counts as ended, so a check that was never started has nothing to wait for.
bool AllEnded(const std::vector<std::shared_ptr<CThreadHandle>>& threads) {
    for (const auto& handle : threads)
        if (!handle->IsSet())
            return false;
    return true;
}

} // namespace

QList<CBookmark*> LinkCheckBookmarks(const CBookmarkUrls& urls, const CFolder* trash,
                                     LinkCheckSelection selection) {
    QList<CBookmark*> bookmarks;
    // Bookmarks come out in the index's own iteration order, grouped under each URL key.
    for (auto it = urls.begin(); it != urls.end(); ++it) {
        for (CBookmark* bookmark : it.value()) {
            if (!bookmark || (trash && bookmark->Parent == trash) || IsExcluded(bookmark))
                continue;
            // A CheckDate value of 0.0 means the bookmark was never checked, so any other value
            // skips it for Unchecked.
            if (selection == LinkCheckSelection::Unchecked && bookmark->CheckDate.GetValue() != 0.0)
                continue;
            if (selection == LinkCheckSelection::Failures && bookmark->CheckScore < 1)
                continue;
            bookmarks.append(bookmark);
        }
    }
    return bookmarks;
}

QList<CBookmark*> LinkCheckFolderBookmarks(const CFolder* folder) {
    QList<CBookmark*> bookmarks;
    if (folder)
        for (CBookmark* bookmark : folder->Bookmarks)
            if (bookmark && !IsExcluded(bookmark))
                bookmarks.append(bookmark);
    return bookmarks;
}

namespace LinkCheckText {

QString StatusPhrase(int status) {
    if (status < 100 || status > 599)
        return {};
    const int id = 303 + status / 100 - 1; // 303 for 1xx .. 307 for 5xx
    const QStringList lines = StringTable::Text(id).split(QLatin1Char('\n'));
    const int line = status % 100;
    return line < lines.size() ? lines[line] : QString();
}

QString Status(unsigned stateFlags, int status) {
    if (stateFlags & CUrlCheckJob::NotOpened)
        return StringTable::Text(kConnectionFailedText);
    if (!(stateFlags & CUrlCheckJob::Obtained))
        return StringTable::Text(kFailedText);
    // When the code has no phrase, this gives "599 " and the loop below trims it to "599".
    QString text = QStringLiteral("%1 %2").arg(status).arg(StatusPhrase(status));
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QString Information(const CBookmarkCheckJob& job, bool longForm) {
    const QString newUrl = job.NewUrl();
    QString text;
    if (!newUrl.isEmpty()) {
        // The long form uses the id after the short one, so a 301 uses 310 for the short form and
        // 311 for the long form.
        int id = 312;
        if (job.Status() == 301)
            id = 310;
        else if (job.Status() == 307)
            id = 308;
        text = StringTable::Format(longForm ? id + 1 : id, {newUrl});
    }
    if (longForm) {
        // The bookmark is read under the job's lock, because it is reached through the job.
        std::lock_guard lock(job.BookmarkLock());
        if (const CBookmark* bookmark = job.BookmarkLocked()) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text +=
                StringTable::Text(bookmark->CheckScore < job.ConsistencyThreshold() ? 324 : 352);
        }
    }
    return text;
}

QString Action(int action) {
    switch (action) {
    case LinkCheckAction::Delete:
        return StringTable::Text(kDeleteBookmarkText);
    case LinkCheckAction::ChangeUrl:
        return StringTable::Text(kChangeUrlText);
    case LinkCheckAction::Exclude:
        return StringTable::Text(kExcludeText);
    default:
        return {};
    }
}

int ProgressPercent(int done, int total) {
    if (total <= 0)
        return 0;
    // Done is widened to 64 bits so that done x 100 cannot overflow int. For example, 3 of 7 gives
    // 300 / 7 = 42.
    return static_cast<int>(static_cast<qint64>(done) * 100 / total);
}

QString Progress(int done, int total) {
    return StringTable::FormatText(
        QStringLiteral("Checked bookmark %1 of %2 (%3 remaining)"),
        {QString::number(done), QString::number(total), QString::number(total - done)});
}

// With 3 failed out of 40, the percentage is 300 / 40 = 7.
QString FailedLine(int failed, int total) {
    return StringTable::FormatText(
        QStringLiteral("%1 (%2%) failed:"),
        {StringTable::Count(failed, QStringLiteral("bookmark"), QStringLiteral("bookmarks")),
         QString::number(ProgressPercent(failed, total))});
}

QString FormatNumbered(int id, const QStringList& inserts) {
    return StringTable::Format(id, inserts);
}

} // namespace LinkCheckText

// ---- CLinkCheck ----

CLinkCheck::CLinkCheck(INotifier* notifier, CFolder* trash, IPrompter* prompter)
    : m_notifier(notifier), m_trash(trash), m_prompter(prompter),
      m_target(std::make_shared<CUrlCheckNotifyTarget>(notifier, this)) {
    // The queue exists from construction so that AddBookmark works before Start. Its threads begin
    // only in Start.
    m_queue = new CJobQueue();
}

CLinkCheck::~CLinkCheck() {
    // Stop detaches the notify target, so no executor can call back into this object while it is
    // being destroyed.
    Stop();
    // The rows are raw pointers into m_jobs, so they are dropped before the jobs go.
    m_rows.clear();
    // When there are no kept jobs or every thread has ended, the unique_ptrs in m_jobs delete the
    // jobs as members.
    if (m_jobs.empty() || AllEnded(m_threads))
        return;
    // An executor may still be returning from the Run of a kept job (it looks at the job once
    // more after "finished"): the jobs go once every executor has ended.
    std::vector<CBookmarkCheckJob*> jobs;
    for (auto& job : m_jobs)
        jobs.push_back(job.release());
    // The handles are copied into the detached thread, which is possible because they outlive this
    // object.
    std::thread([threads = m_threads, jobs] {
        for (const auto& handle : threads)
            handle->Wait();
        for (CBookmarkCheckJob* job : jobs)
            delete job;
    }).detach();
}

void CLinkCheck::AddBookmark(CBookmark* bookmark) {
    // After Stop, m_queue is null, so bookmarks added then are ignored and not counted.
    if (!bookmark || !m_queue)
        return;
    auto* job = new CBookmarkCheckJob();
    job->SetOptions(m_options);
    job->SetUrl(bookmark->Url());
    job->SetBookmark(bookmark);
    job->SetNotifyTarget(m_target);
    m_queue->AddJob(job);
    // Every queued job adds to m_total, and JobFinished compares m_done against it to detect
    // completion.
    ++m_total;
}

void CLinkCheck::AddBookmarks(const QList<CBookmark*>& bookmarks) {
    for (CBookmark* bookmark : bookmarks)
        AddBookmark(bookmark);
}

bool CLinkCheck::Start() {
    if (m_started || !m_queue)
        return false;
    // The executors are created first, so ExecutorHandles below returns their handles too.
    m_queue->SetExecutorCount(m_executorCount);
    // The queue lives until it is stopped, so that jobs may be added later.
    m_queue->FinishWhenIdleEvent().Reset();
    m_threads = m_queue->ExecutorHandles();
    m_threads.push_back(m_queue->Handle());
    if (!m_queue->Start()) {
        m_queue->RequestStop();
        return false;
    }
    m_started = true;
    // No job will ever finish and reach JobFinished, so completion is signalled here.
    if (m_total == 0) // nothing to wait for
        Notify(m_hooks.completed);
    return true;
}

void CLinkCheck::Pause() {
    // Pausing is refused once every job has finished, while Resume only needs a started queue.
    if (CanPause())
        m_queue->Pause();
}

void CLinkCheck::Resume() {
    if (m_queue && m_started)
        m_queue->Resume();
}

bool CLinkCheck::IsPaused() const {
    return m_queue && m_started && m_queue->IsPaused();
}

void CLinkCheck::Stop() {
    // Stop is idempotent, and later calls do nothing.
    if (m_stopped)
        return;
    m_stopped = true;
    // Detach comes first, so notifications already queued on the notifier are dropped.
    m_target->Detach();
    // Jobs that had started are no longer reported as in progress.
    m_inProgress.clear();
    if (!m_queue)
        return;
    if (m_started) {
        m_queue->RequestStop(); // the queue deletes itself when its thread ends
    } else {
        delete m_queue; // never ran: deletes its jobs and stops its executors
    }
    // A null m_queue makes IsRunning false and AddBookmark a no-op, and it makes Start return
    // false.
    m_queue = nullptr;
}

// The loop polls the handles taken in Start. With no threads it returns true at once, and with a
// timeout of 0 it returns false unless all threads have already ended.
bool CLinkCheck::WaitForThreads(int timeoutMs, const std::function<void()>& pump) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!AllEnded(m_threads)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (pump)
            pump();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

QStringList CLinkCheck::InProgress() const {
    QStringList urls;
    for (const auto& entry : m_inProgress)
        urls << entry.second;
    return urls;
}

CBookmarkCheckJob* CLinkCheck::Row(int row) const {
    // An index out of range yields null, which every row accessor below treats as an absent row.
    return row >= 0 && row < RowCount() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

QString CLinkCheck::RowText(int row, int column) const {
    const CBookmarkCheckJob* job = Row(row);
    if (!job)
        return {};
    const CBookmark* bookmark = job->Bookmark();
    switch (column) {
    case LinkCheckColumn::Name:
        return bookmark ? bookmark->Name : QString();
    case LinkCheckColumn::Url:
        // When the job has no bookmark, the job's own URL is shown.
        return bookmark ? bookmark->Url() : job->Url();
    case LinkCheckColumn::Status:
        return LinkCheckText::Status(job->StateFlags(), job->Status());
    case LinkCheckColumn::Information:
        return LinkCheckText::Information(*job, false);
    case LinkCheckColumn::Folder:
        return bookmark ? bookmark->FolderPath() : QString();
    case LinkCheckColumn::Score:
        return bookmark ? QString::number(bookmark->CheckScore) : QString();
    case LinkCheckColumn::Action:
        return LinkCheckText::Action(job->Action());
    default:
        return {};
    }
}

bool CLinkCheck::IsFileRow(int row) const {
    const CBookmarkCheckJob* job = Row(row);
    if (!job)
        return false;
    const CBookmark* bookmark = job->Bookmark();
    const QString url = bookmark ? bookmark->Url() : job->Url();
    return url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}

bool CLinkCheck::IsTicked(int row) const {
    const CBookmarkCheckJob* job = Row(row);
    return job && job->Apply();
}

void CLinkCheck::SetTicked(int row, bool ticked) {
    if (CBookmarkCheckJob* job = Row(row)) {
        job->SetApply(ticked);
        RowsChanged(row);
    }
}

void CLinkCheck::TickAll(bool ticked) {
    for (CBookmarkCheckJob* job : m_rows)
        job->SetApply(ticked);
    RowsChanged(-1);
}

int CLinkCheck::TickedCount() const {
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](auto* job) { return job->Apply(); }));
}

// Indexes that do not name a row are skipped, and each valid row is ticked as well as given the
// action.
void CLinkCheck::ChooseAction(const std::vector<int>& rows, int action) {
    for (int row : rows) {
        if (CBookmarkCheckJob* job = Row(row)) {
            job->SetAction(action);
            job->SetApply(true);
            RowsChanged(row);
        }
    }
}

void CLinkCheck::SetRowNewUrl(int row, const QString& url) {
    if (CBookmarkCheckJob* job = Row(row)) {
        job->SetNewUrl(url);
        RowsChanged(row);
    }
}

int CLinkCheck::TickRecommended() {
    int count = 0;
    for (CBookmarkCheckJob* job : m_rows) {
        const CBookmark* bookmark = job->Bookmark();
        // This only ticks rows and never unticks one, so ticks made by hand survive.
        if (bookmark && bookmark->CheckScore >= job->ConsistencyThreshold()) {
            job->SetApply(true);
            ++count;
        }
    }
    // The hook fires only when some row was ticked, and row -1 asks for every row to be redrawn.
    if (count > 0)
        RowsChanged(-1);
    return count;
}

int CLinkCheck::SelectRecommended() {
    if (m_rows.empty()) {
        if (m_prompter)
            m_prompter->Ask(332, {}, PromptButtons::Ok, PromptIcon::Information);
        return 0;
    }
    const int count = TickRecommended();
    if (count == 0) {
        if (m_prompter)
            m_prompter->Ask(332, {}, PromptButtons::Ok, PromptIcon::Information);
        return 0;
    }
    if (m_prompter && m_prompter->Ask(333, {QString::number(count)}, PromptButtons::YesNo,
                                      PromptIcon::Question) == PromptAnswer::Yes) {
        // Sorted by the tick column, ticked rows first.
        std::stable_partition(m_rows.begin(), m_rows.end(),
                              [](const CBookmarkCheckJob* job) { return job->Apply(); });
        RowsChanged(-1);
    }
    return count;
}

int CLinkCheck::ApplyChanges() {
    int count = TickedCount();
    // With nothing ticked, the user is offered the recommended rows instead. A No answer, or no
    // recommended rows, ends the call without changes.
    if (count == 0) {
        if (!m_prompter || m_prompter->Ask(331, {}, PromptButtons::YesNo, PromptIcon::Question) !=
                               PromptAnswer::Yes)
            return 0;
        if (SelectRecommended() == 0)
            return 0;
        // The count is taken again, because SelectRecommended may have ticked rows.
        count = TickedCount();
    }
    // Without a prompter nothing is applied here; ApplyTicked is the path that does not ask.
    if (!m_prompter || m_prompter->Ask(322, {QString::number(count)}, PromptButtons::YesNo,
                                       PromptIcon::Question) != PromptAnswer::Yes)
        return 0;
    return ApplyTicked();
}

int CLinkCheck::ApplyTicked() {
    int applied = 0;
    // The loop walks backwards because ApplyRow erases its row. With rows 1 and 3 ticked, row 3
    // goes first, and row 1 still has index 1 when it is reached.
    for (int row = RowCount() - 1; row >= 0; --row) {
        if (IsTicked(row)) {
            ApplyRow(row);
            ++applied;
        }
    }
    Notify(m_hooks.progressChanged);
    return applied;
}

void CLinkCheck::ApplyRow(int row) {
    CBookmarkCheckJob* job = Row(row);
    if (!job)
        return;
    // Only the row leaves the list; the job stays owned by m_jobs.
    m_rows.erase(m_rows.begin() + row);
    CBookmark* bookmark = job->Bookmark();
    // The folder is taken before any move, so folderChanged below reports the bookmark's old
    // parent.
    CFolder* folder = bookmark ? bookmark->Parent : nullptr;
    if (bookmark) {
        switch (job->Action()) {
        case LinkCheckAction::Delete:
            // A bookmark already in the Deleted Bookmarks folder stays there: moving it
            // "into" that folder again would destroy it under the job's feet.
            if (folder && m_trash && folder != m_trash) {
                const qsizetype at = folder->FindBookmark(bookmark);
                if (at >= 0 && folder->RemoveBookmarks(at, 1, m_trash) && m_hooks.folderChanged)
                    m_hooks.folderChanged(m_trash);
            }
            break;
        case LinkCheckAction::ChangeUrl: {
            // An empty new URL would wipe the bookmark's address: nothing changes then.
            const QString newUrl = job->NewUrl();
            if (!newUrl.isEmpty())
                bookmark->SetUrl(newUrl);
            break;
        }
        case LinkCheckAction::Exclude:
            bookmark->SetFlag(CBookmark::ExcludeFromDeadLinkCheck, true);
            break;
        default:
            break;
        }
    }
    // The failure count drops for every applied row, whatever its action did.
    --m_failed;
    // This fires for the old folder with every action, including Exclude and ChangeUrl.
    if (folder && m_hooks.folderChanged)
        m_hooks.folderChanged(folder);
    RowsChanged(-1);
}

void CLinkCheck::OnUrlCheckJob(CUrlCheckJob* job, bool finished) {
    // The m_stopped flag guards against a notification delivered between Stop and the Detach
    // taking effect on the owner's thread.
    if (m_stopped)
        return;
    if (!finished) {
        // A start notification records the job with its URL, appended so the oldest entries come
        // first.
        m_inProgress.emplace_back(job, job->Url());
        return;
    }
    // Only the first entry for the job is removed; a finish without a recorded start is still
    // counted.
    auto it = std::find_if(m_inProgress.begin(), m_inProgress.end(),
                           [job](const auto& entry) { return entry.first == job; });
    if (it != m_inProgress.end())
        m_inProgress.erase(it);
    // Every job of this check is a bookmark check job.
    JobFinished(static_cast<CBookmarkCheckJob*>(job));
}

void CLinkCheck::JobFinished(CBookmarkCheckJob* job) {
    ++m_done;
    const int status = job->Status();
    CBookmark* bookmark = job->Bookmark();
    if (bookmark) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        const int oldScore = bookmark->CheckScore;
        const int newScore = ScoreAfterCheck(oldScore, status, bookmark->CheckDate, now);
        // The score and date are written only when the score changes or is 0. An unchanged nonzero
        // score keeps the date of its last change.
        if (newScore == 0 || newScore != oldScore) {
            bookmark->CheckScore = newScore;
            bookmark->CheckDate = now;
        }
    }

    const int scheme = bookmark ? bookmark->UrlScheme() : InternetScheme::Unknown;
    // A 301 with a new URL offers the URL change. Failing that, http, https and file URLs offer
    // deletion, and other schemes offer exclusion.
    if (status == 301 && !job->NewUrl().isEmpty())
        job->SetAction(LinkCheckAction::ChangeUrl);
    else if (scheme == InternetScheme::Http || scheme == InternetScheme::Https ||
             scheme == InternetScheme::File)
        job->SetAction(LinkCheckAction::Delete);
    else
        job->SetAction(LinkCheckAction::Exclude);

    // A 302 or 307 counts as fine even without the Obtained state; any other code must be obtained
    // and lie between 100 and 299.
    const bool fine = (job->HasState(CUrlCheckJob::Obtained) && status >= 100 && status <= 299) ||
                      status == 302 || status == 307;
    int row = -1;
    if (!fine) {
        ++m_failed;
        // The check keeps the job: the executor will not delete it.
        job->SetAutoDelete(false);
        // m_jobs now owns the failed job, and m_rows lists it.
        m_jobs.emplace_back(job);
        m_rows.push_back(job);
        row = RowCount() - 1;
        RowsChanged(row);
    }
    if (m_hooks.jobFinished)
        m_hooks.jobFinished(job, !fine, row);
    Notify(m_hooks.progressChanged);

    // Completion fires once the counts meet. Bookmarks added after that raise m_total, so it can
    // fire again.
    if (m_done == m_total) {
        if (m_failed <= 0) {
            if (m_prompter)
                m_prompter->Ask(321, {}, PromptButtons::Ok, PromptIcon::Information);
        } else if (m_prompter) {
            // With failures and a prompter, the recommended rows are ticked and the prompts of
            // SelectRecommended are shown before completion is signalled.
            SelectRecommended();
        }
        Notify(m_hooks.completed);
    }
}

// Notify and RowsChanged call their hook only when the owner has set it.
void CLinkCheck::Notify(const std::function<void()>& hook) {
    if (hook)
        hook();
}

void CLinkCheck::RowsChanged(int row) {
    if (m_hooks.rowsChanged)
        m_hooks.rowsChanged(row);
}
