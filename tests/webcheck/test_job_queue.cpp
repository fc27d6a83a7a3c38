/*
 * Exercises CJobQueue, CJobExecutor, CRunGate and CJobBase through helper jobs that write what
 * they do into a thread-safe Journal or count it in a Tally, so each test can compare the record
 * afterwards. Most tests create the queue with new, take a QueueEnd of its thread handles before
 * Start, and then wait on those handles rather than on the queue, which is not touched after
 * RequestStop. Tests that need the queue to stay alive while its list is empty reset
 * FinishWhenIdleEvent before Start and end it with RequestStop; the others let it finish by
 * itself. Jobs the test must inspect after they ran are set not to auto-delete and are deleted by
 * the test once the threads are gone.
 */
#include "common/Notifier.h"
#include "webcheck/JobQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the jobs did, in order, from any thread.
class Journal {
public:
    // Called from executor threads and from job destructors at the same time, so every access goes
    // through m_mutex.
    void Add(const std::string& entry) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    // Returns a copy taken under the lock, so callers can iterate it while jobs keep adding
    // entries.
    std::vector<std::string> Entries() const {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    // Mutable so that the const Entries can still lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// Records its runs (and whether it was cancelled then) and its deletion.
class RecordingJob : public CJobBase {
public:
    // The journal is borrowed and must outlive the job, because the destructor still writes to it.
    RecordingJob(int priority, std::string name, Journal* journal)
        : CJobBase(priority), m_name(std::move(name)), m_journal(journal) {}
    ~RecordingJob() override { m_journal->Add(m_name + " deleted"); }

    // Writes the bare name on a normal run, or the name plus " cancelled"; the names used in these
    // tests contain no space, which RunsJobsByPriorityThenArrival relies on to tell run entries
    // from deletion entries.
    int Run() override {
        m_journal->Add(m_name + (IsCancelled() ? " cancelled" : ""));
        return 0;
    }

private:
    std::string m_name;
    Journal* m_journal;
};

// Counts runs and deletions per job; the last of `total` runs sets `allRan`.
struct Tally {
    // Each vector gets one zero-initialised atomic counter per job index; total is the number of
    // runs after which allRan is set.
    explicit Tally(int jobs) : runs(jobs), deletions(jobs), total(jobs) {}
    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<int>> deletions;
    std::atomic<int> ran{0};
    int total;
    CEvent allRan{true, false};
};

class CountedJob : public CJobBase {
public:
    // Priority index % 3 spreads the jobs over priorities 0, 1 and 2, so dispatch order differs
    // from index order; Run returns the index as its result.
    CountedJob(int index, Tally* tally) : CJobBase(index % 3), m_index(index), m_tally(tally) {}
    ~CountedJob() override { ++m_tally->deletions[m_index]; }
    int Run() override {
        ++m_tally->runs[m_index];
        // The pre-increment on the atomic hands each run a distinct value, so exactly one run sees
        // total and sets the event, for example the 50th of 50 runs.
        if (++m_tally->ran == m_tally->total)
            m_tally->allRan.Set();
        return m_index;
    }

private:
    int m_index;
    Tally* m_tally;
};

// Signals that it started, then waits for `release` (or for being cancelled, when asked).
class BlockingJob : public CJobBase {
public:
    // Uses the base's default priority. With untilCancelled the job ends only when it is
    // cancelled, otherwise only when the test sets release.
    BlockingJob(Journal* journal, std::string name, bool untilCancelled)
        : m_journal(journal), m_name(std::move(name)), m_untilCancelled(untilCancelled) {}
    ~BlockingJob() override { m_journal->Add(m_name + " deleted"); }

    // started tells the test that an executor has picked the job up; finished is set after the
    // journal entry, so a test that waits on it is sure to see that entry.
    int Run() override {
        started.Set();
        if (m_untilCancelled)
            CancelEvent().Wait();
        else
            release.Wait();
        m_journal->Add(m_name + (IsCancelled() ? " cancelled" : " done"));
        finished.Set();
        return 0;
    }

    CEvent started{true, false};
    CEvent release{true, false};
    CEvent finished{true, false};

private:
    Journal* m_journal;
    std::string m_name;
    bool m_untilCancelled;
};

// Works in two steps with a pause point between them.
class SteppingJob : public CJobBase {
public:
    explicit SteppingJob(Journal* journal) : m_journal(journal) {}
    // Between the steps the test pauses the queue and then sets nextStep, so WaitWhilePaused is
    // reached while paused; if the job is stopped instead of resumed it returns false, and the job
    // logs "stopped" and returns 1.
    int Run() override {
        m_journal->Add("step 1");
        firstStepDone.Set();
        nextStep.Wait();
        if (!WaitWhilePaused()) {
            m_journal->Add("stopped");
            return 1;
        }
        m_journal->Add("step 2");
        return 0;
    }

    CEvent firstStepDone{true, false};
    CEvent nextStep{true, false};

private:
    Journal* m_journal;
};

// Waits until the queue and every executor it had when the handles were taken have ended.
struct QueueEnd {
    // Copies the shared handles at construction, before Start, so they stay usable after the test
    // has stopped touching the queue.
    explicit QueueEnd(CJobQueue* queue)
        : queue(queue->Handle()), executors(queue->ExecutorHandles()) {}
    // Waits for every executor first, then for the dispatcher thread.
    void Wait() const {
        for (const auto& executor : executors)
            executor->Wait();
        queue->Wait();
    }
    std::shared_ptr<CThreadHandle> queue;
    std::vector<std::shared_ptr<CThreadHandle>> executors;
};

// Busy-waits with yields and has no timeout, so a condition that never becomes true hangs the
// test.
void SpinUntil(const std::function<bool()>& condition) {
    while (!condition())
        std::this_thread::yield();
}

} // namespace

// Case "5 7 5 7": jobs 1 and 3 have priority 7 and run first in arrival order, then jobs 0 and 2
// with 5, giving 1 3 0 2; negative priorities sort below 0 the same way, as in 2 0 3 1 4.
TEST(JobQueue, RunsJobsByPriorityThenArrival) {
    struct Case {
        const char* name;
        std::vector<int> priorities;
        std::vector<std::string> order; // job names are their arrival index
    };
    const Case cases[] = {
        {"5 7 5 7", {5, 7, 5, 7}, {"1", "3", "0", "2"}},
        {"rising", {1, 2, 3}, {"2", "1", "0"}},
        {"falling", {3, 2, 1}, {"0", "1", "2"}},
        {"equal", {4, 4, 4}, {"0", "1", "2"}},
        {"negative and mixed", {0, -5, 10, 0, -5}, {"2", "0", "3", "1", "4"}},
        {"single", {9}, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        auto* queue = new CJobQueue;
        queue->SetExecutorCount(1);
        for (std::size_t i = 0; i < c.priorities.size(); ++i)
            queue->AddJob(new RecordingJob(c.priorities[i], std::to_string(i), &journal));

        std::vector<int> queuedPriorities;
        for (CJobBase* job : queue->QueuedJobs())
            queuedPriorities.push_back(job->Priority());
        // Before Start the queued list must be non-increasing by priority: read backwards it is
        // ascending.
        EXPECT_TRUE(std::is_sorted(queuedPriorities.rbegin(), queuedPriorities.rend()));

        // Finish-when-idle is set: the queue ends by itself once its list is empty.
        const QueueEnd end(queue);
        ASSERT_TRUE(queue->Start());
        end.Wait();

        // Keeps only entries without a space, that is the run entries, dropping the "n deleted"
        // ones.
        std::vector<std::string> ran;
        for (const std::string& entry : journal.Entries())
            if (entry.find(' ') == std::string::npos)
                ran.push_back(entry);
        EXPECT_EQ(ran, c.order);
        // One run entry and one deletion entry per job, so 3 jobs give 6 entries.
        EXPECT_EQ(journal.Entries().size(), 2 * c.order.size()); // each also deleted once
    }
}

// Covers one to twenty executors, jobs added before Start, and jobs added by up to three threads
// while the queue is already running.
TEST(JobQueue, EveryJobRunsExactlyOnce) {
    struct Case {
        int executors;
        int jobs;
        bool addBeforeStart;
        int addingThreads;
    };
    const Case cases[] = {
        {1, 50, true, 1},
        {4, 200, true, 1},
        {8, 300, false, 2},
        {20, 100, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.executors) + " executors, " + std::to_string(c.jobs) +
                     " jobs");
        Tally tally(c.jobs);
        auto* queue = new CJobQueue;
        queue->SetExecutorCount(c.executors);
        // Growing the count takes effect at once.
        EXPECT_EQ(queue->ExecutorCount(), c.executors);
        // Thread t adds indices t, t+step, t+2·step and so on, so with step 3 the threads share
        // out 0, 3, 6…, 1, 4, 7… and 2, 5, 8…, giving each index exactly once.
        auto addJobs = [&](int from, int step) {
            for (int i = from; i < c.jobs; i += step)
                queue->AddJob(new CountedJob(i, &tally));
        };
        const QueueEnd end(queue);
        if (c.addBeforeStart) {
            addJobs(0, 1);
            ASSERT_TRUE(queue->Start());
        } else {
            // The queue must not finish before the adders have added anything, so finish-when-idle
            // is cleared and the test stops the queue itself once allRan shows that every job has
            // run.
            queue->FinishWhenIdleEvent().Reset();
            ASSERT_TRUE(queue->Start());
            std::vector<std::thread> adders;
            for (int t = 0; t < c.addingThreads; ++t)
                adders.emplace_back(addJobs, t, c.addingThreads);
            for (std::thread& adder : adders)
                adder.join();
            tally.allRan.Wait();
            queue->RequestStop();
        }
        end.Wait();
        // runs and deletions must both be exactly 1 for every index, whichever executor ran the
        // job.
        for (int i = 0; i < c.jobs; ++i) {
            EXPECT_EQ(tally.runs[i], 1) << "job " << i;
            EXPECT_EQ(tally.deletions[i], 1) << "job " << i;
        }
    }
}

TEST(JobQueue, JobAddedToAnIdleQueueIsDispatched) {
    Journal journal;
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(2);
    const QueueEnd end(queue);
    ASSERT_TRUE(queue->Start());
    auto* job = new BlockingJob(&journal, "late", false);
    // Not auto-deleted so the test can still wait on finished after Run returns; the test deletes
    // it only after the threads are gone, which is why the journal holds just "late done".
    job->SetAutoDelete(false);
    queue->AddJob(job);
    job->started.Wait();
    job->release.Set();
    job->finished.Wait();
    queue->RequestStop();
    end.Wait();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"late done"}));
    delete job;
}

TEST(JobQueue, CancelledJobStillReachesAnExecutor) {
    Journal journal;
    auto* queue = new CJobQueue;
    queue->SetExecutorCount(1);
    auto* job = new RecordingJob(0, "early", &journal);
    // Cancelled before it is even queued; the test expects it to be run all the same, seeing
    // IsCancelled, and then deleted.
    job->Cancel();
    queue->AddJob(job);
    const QueueEnd end(queue);
    ASSERT_TRUE(queue->Start());
    end.Wait();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"early cancelled", "early deleted"}));
}

TEST(JobQueue, StopCancelsTheRunningJobAndRunsNoQueuedJob) {
    Journal journal;
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(1);
    auto* running = new BlockingJob(&journal, "running", true);
    // With the only executor busy with running, queued and kept stay in the list until the stop.
    auto* queued = new RecordingJob(0, "queued", &journal);
    auto* kept = new RecordingJob(0, "kept", &journal);
    kept->SetAutoDelete(false);
    queue->AddJob(running);
    queue->AddJob(queued);
    queue->AddJob(kept);
    const QueueEnd end(queue);
    ASSERT_TRUE(queue->Start());
    running->started.Wait();
    queue->RequestStop(); // the queue must not be touched from here on
    end.Wait();

    const std::vector<std::string> entries = journal.Entries();
    auto has = [&](const std::string& e) {
        return std::find(entries.begin(), entries.end(), e) != entries.end();
    };
    // Expected: the running job sees the cancel, the queued auto-delete job is deleted without
    // running, and kept is neither run nor deleted, so the test deletes it; three entries in all.
    EXPECT_TRUE(has("running cancelled"));
    EXPECT_TRUE(has("running deleted"));
    EXPECT_TRUE(has("queued deleted"));
    EXPECT_FALSE(has("queued"));
    EXPECT_FALSE(has("kept"));
    EXPECT_FALSE(has("kept deleted"));
    EXPECT_EQ(entries.size(), 3u);
    delete kept;
}

TEST(JobQueue, StopWithIdleExecutorsRunsNothing) {
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(3);
    const QueueEnd end(queue);
    ASSERT_TRUE(queue->Start());
    queue->RequestStop();
    end.Wait();
    // Every executor and the dispatcher end with exit code 0, though none of them ran a job.
    for (const auto& executor : end.executors)
        EXPECT_EQ(executor->ExitCode(), 0);
    EXPECT_EQ(end.queue->ExitCode(), 0);
}

TEST(JobQueue, QueueWithNothingToDoEndsByItself) {
    auto* queue = new CJobQueue;
    queue->SetExecutorCount(2);
    const QueueEnd end(queue);
    ASSERT_TRUE(queue->Start());
    end.Wait(); // executors and dispatcher are gone without a stop request
}

TEST(JobQueue, SetExecutorCountGrowsOnlyAndTrimRemovesTheLast) {
    auto* queue = new CJobQueue;
    queue->SetExecutorCount(2);
    EXPECT_EQ(queue->ExecutorCount(), 2);
    queue->SetExecutorCount(5);
    EXPECT_EQ(queue->ExecutorCount(), 5);
    const auto handles = queue->ExecutorHandles();

    // Lowering the count only records the wanted number; nothing is removed until TrimExecutors.
    queue->SetExecutorCount(3);
    EXPECT_EQ(queue->ExecutorCount(), 5); // nothing removed yet
    EXPECT_EQ(queue->WantedExecutorCount(), 3);
    // Trimming removes from the end: handles 3 and 4 end, and the first three stay in their order.
    queue->TrimExecutors();
    EXPECT_EQ(queue->ExecutorCount(), 3);
    handles[3]->Wait();
    handles[4]->Wait();
    const auto left = queue->ExecutorHandles();
    EXPECT_EQ(left,
              std::vector<std::shared_ptr<CThreadHandle>>(handles.begin(), handles.begin() + 3));
    // A queue that never ran stops the executors it still has when it is deleted.
    delete queue;
    for (const auto& handle : left)
        handle->Wait();
}

TEST(JobQueue, IdleDispatcherTrimsThePool) {
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(5);
    const QueueEnd end(queue);
    ASSERT_TRUE(queue->Start());
    // Only the wanted count drops here; the test relies on the dispatcher trimming by itself and
    // has no timeout of its own if that never happens.
    queue->SetExecutorCount(3);
    // Without events the dispatcher wakes after a while and trims the last two.
    end.executors[3]->Wait();
    end.executors[4]->Wait();
    EXPECT_EQ(queue->ExecutorCount(), 3);
    queue->RequestStop();
    end.Wait();
}

TEST(JobQueue, TrimmedBusyExecutorFinishesItsJobUncancelled) {
    Journal journal;
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(1);
    const QueueEnd end(queue);
    auto* job = new BlockingJob(&journal, "busy", false);
    queue->AddJob(job);
    ASSERT_TRUE(queue->Start());
    job->started.Wait();
    // The only executor is trimmed while its job runs; the test expects the job not to be
    // cancelled, and the executor's thread to end only after the job has finished and been
    // deleted.
    queue->SetExecutorCount(0);
    queue->TrimExecutors();
    EXPECT_EQ(queue->ExecutorCount(), 0);
    EXPECT_FALSE(job->IsCancelled());
    job->release.Set();
    end.executors[0]->Wait();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"busy done", "busy deleted"}));
    queue->RequestStop();
    end.Wait();
}

TEST(JobQueue, PausedQueueDispatchesNothingUntilResumed) {
    Journal journal;
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(2);
    const QueueEnd end(queue);
    ASSERT_TRUE(queue->Start());
    queue->Pause();
    // A second Pause is not counted, so the single Resume below is enough.
    queue->Pause(); // not counted
    EXPECT_TRUE(queue->IsPaused());
    auto* job = new BlockingJob(&journal, "held", false);
    job->SetAutoDelete(false);
    queue->AddJob(job);
    // Waiting until the dispatcher sits at the gate makes the checks below meaningful; otherwise
    // the job might simply not have been taken yet.
    SpinUntil([&] { return queue->Gate().IsDispatcherHeld(); });
    EXPECT_EQ(queue->QueuedJobs(), std::vector<CJobBase*>{job});
    EXPECT_FALSE(job->started.IsSet());

    queue->Resume();
    EXPECT_FALSE(queue->IsPaused());
    job->started.Wait();
    EXPECT_TRUE(queue->QueuedJobs().empty());
    job->release.Set();
    job->finished.Wait();
    queue->RequestStop();
    end.Wait();
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"held done"}));
    delete job;
}

TEST(JobQueue, PausedJobMakesNoProgressUntilResumed) {
    Journal journal;
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(1);
    const QueueEnd end(queue);
    auto* job = new SteppingJob(&journal);
    job->SetAutoDelete(false);
    queue->AddJob(job);
    ASSERT_TRUE(queue->Start());
    job->firstStepDone.Wait();
    queue->Pause();
    job->nextStep.Set();
    // One held job means the job is blocked inside WaitWhilePaused, after step 1 and before step
    // 2.
    SpinUntil([&] { return queue->Gate().HeldJobs() == 1; });
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"step 1"}));

    queue->Resume();
    SpinUntil([&] { return journal.Entries().size() == 2; });
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"step 1", "step 2"}));
    queue->RequestStop();
    end.Wait();
    delete job;
}

TEST(JobQueue, StoppingAPausedQueueReleasesEverything) {
    Journal journal;
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(1);
    const QueueEnd end(queue);
    auto* job = new SteppingJob(&journal);
    job->SetAutoDelete(false);
    queue->AddJob(job);
    // Priority -1 puts it behind the stepping job; it never runs and is only deleted at the stop.
    queue->AddJob(new RecordingJob(-1, "queued", &journal));
    ASSERT_TRUE(queue->Start());
    job->firstStepDone.Wait();
    queue->Pause();
    job->nextStep.Set();
    SpinUntil([&] { return queue->Gate().HeldJobs() == 1; });
    queue->RequestStop(); // no Resume: the stop alone lets every thread end
    end.Wait();
    // The job and the queue end on different threads: compare without order.
    std::vector<std::string> entries = journal.Entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"queued deleted", "step 1", "stopped"}));
    delete job;
}

TEST(JobQueue, SentNotificationBlocksTheExecutorUntilHandled) {
    // The owner takes the job over while handling its notification, as the dead link check
    // does with a failed check: the executor must not delete it, nor go on to the next job,
    // before the owner has handled the notification.
    class NotifyingJob : public CJobBase {
    public:
        NotifyingJob(Journal* journal, INotifier* notifier, std::string name)
            : m_journal(journal), m_notifier(notifier), m_name(std::move(name)) {}
        ~NotifyingJob() override { m_journal->Add(m_name + " deleted"); }
        int Run() override {
            m_journal->Add(m_name + " sends");
            // Send blocks the executor until the test thread pumps; the callback then turns
            // auto-delete off, so the executor must read that flag only after Send returns.
            m_notifier->Send([this] {
                m_journal->Add("owner handles " + m_name);
                SetAutoDelete(false);
            });
            m_journal->Add(m_name + " goes on");
            return 0;
        }

    private:
        Journal* m_journal;
        INotifier* m_notifier;
        std::string m_name;
    };

    Journal journal;
    CQueueNotifier notifier;
    auto* queue = new CJobQueue;
    queue->FinishWhenIdleEvent().Reset();
    queue->SetExecutorCount(1);
    const QueueEnd end(queue);
    auto* first = new NotifyingJob(&journal, &notifier, "first");
    auto* second = new RecordingJob(0, "second", &journal);
    queue->AddJob(first);
    queue->AddJob(second);
    ASSERT_TRUE(queue->Start());

    // The notification is queued only once the executor is inside Send, so this spin also proves
    // the executor is blocked there.
    SpinUntil([&] { return !notifier.Empty(); });
    // The executor sits in Send: nothing after it has happened.
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"first sends"}));
    // Pump runs the one queued callback on this thread and releases the executor, which then logs
    // "first goes on" and moves on to second.
    EXPECT_EQ(notifier.Pump(), 1);
    SpinUntil([&] { return journal.Entries().size() == 5; });
    EXPECT_EQ(journal.Entries(),
              (std::vector<std::string>{"first sends", "owner handles first", "first goes on",
                                        "second", "second deleted"}));
    queue->RequestStop();
    end.Wait();
    delete first; // kept by the owner
    EXPECT_EQ(journal.Entries().back(), "first deleted");
}

TEST(JobQueue, RejectsANullJob) {
    auto* queue = new CJobQueue;
    // A null job is refused with invalid_argument; the queue was never started, so the test
    // deletes it.
    EXPECT_THROW(queue->AddJob(nullptr), std::invalid_argument);
    delete queue;
}

TEST(JobExecutor, JobHandedOverWhilePausedWaitsAtTheGate) {
    Journal journal;
    // A closed gate stands for a paused queue.
    auto gate = std::make_shared<CRunGate>();
    gate->Close();
    auto* executor = new CJobExecutor(gate);
    const auto handle = executor->Handle();
    ASSERT_TRUE(executor->Start());
    executor->IdleEvent().Wait(); // consumed, as the dispatcher does before handing over
    auto* job = new BlockingJob(&journal, "given", false);
    // release is set in advance, so the job finishes at once when the gate opens.
    job->release.Set();
    executor->AssignJob(job);
    // The executor has taken the job but holds it at the gate without running it.
    SpinUntil([&] { return gate->HeldJobs() == 1; });
    EXPECT_FALSE(job->started.IsSet());
    gate->Open();
    executor->IdleEvent().Wait(); // ready again: the job has run and is gone
    EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"given done", "given deleted"}));
    executor->RequestStop();
    handle->Wait();
    EXPECT_EQ(handle->ExitCode(), 0);
}

TEST(JobExecutor, StopWhileIdleRunsNothing) {
    auto* executor = new CJobExecutor(std::make_shared<CRunGate>());
    const auto handle = executor->Handle();
    ASSERT_TRUE(executor->Start());
    executor->IdleEvent().Wait();
    executor->RequestStop();
    handle->Wait();
    EXPECT_EQ(handle->ExitCode(), 0);
}

// In both cases the stop cancels the job, which waits only on its cancel event; the executor
// deletes only the auto-delete job, and the test deletes the other one.
TEST(JobExecutor, StopWhileBusyCancelsTheJobAndDeletesIt) {
    struct Case {
        const char* name;
        bool autoDelete;
    };
    const Case cases[] = {{"auto-delete", true}, {"kept by its owner", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        auto* executor = new CJobExecutor(std::make_shared<CRunGate>());
        const auto handle = executor->Handle();
        ASSERT_TRUE(executor->Start());
        executor->IdleEvent().Wait();
        auto* job = new BlockingJob(&journal, "busy", true);
        job->SetAutoDelete(c.autoDelete);
        executor->AssignJob(job);
        job->started.Wait();
        executor->RequestStop();
        handle->Wait();
        std::vector<std::string> expected{"busy cancelled"};
        if (c.autoDelete)
            expected.push_back("busy deleted");
        EXPECT_EQ(journal.Entries(), expected);
        if (!c.autoDelete)
            delete job;
    }
}

// Outside a queue, WaitWhilePaused returns true at once, and false once the job is cancelled; a
// new job auto-deletes by default.
TEST(JobBase, WaitWhilePausedOutsideAQueue) {
    Journal journal;
    RecordingJob job(0, "alone", &journal);
    EXPECT_EQ(job.Priority(), 0);
    job.SetPriority(5);
    EXPECT_EQ(job.Priority(), 5);
    EXPECT_TRUE(job.AutoDelete());
    EXPECT_TRUE(job.WaitWhilePaused());
    job.Cancel();
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_FALSE(job.WaitWhilePaused());
}
