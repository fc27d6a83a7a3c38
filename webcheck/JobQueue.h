#pragma once

#include "webcheck/Synchronization.h"
#include "webcheck/Thread.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// The gate that a paused queue closes. Threads cannot be suspended here, so pausing holds the
// queue's threads at well-defined points instead:
//  - the dispatcher, before it hands out a job (no job is dispatched while paused);
//  - an executor that has been given a job, before it calls the job's Run;
//  - a running job, in CJobBase::WaitWhilePaused, which bodies that work in steps call
//    between their steps (a step already under way, such as a network request, completes).
// A held job passes the gate when it is cancelled, and the dispatcher when it is asked to
// stop, so stopping a paused queue does not wait for a resume.
class CRunGate {
public:
    CRunGate() = default;
    CRunGate(const CRunGate&) = delete;
    CRunGate& operator=(const CRunGate&) = delete;

    void Close() { m_open.Reset(); }
    void Open() { m_open.Set(); }
    bool IsOpen() const { return m_open.IsSet(); }

    // Waits until the gate is open (true) or `release` is signalled (false).
    bool Pass(CWaitable& release, bool isJob);

    // How many jobs (given to an executor or running) are being held, and whether the
    // dispatcher is being held.
    int HeldJobs() const { return m_heldJobs.load(); }
    bool IsDispatcherHeld() const { return m_dispatcherHeld.load(); }

private:
    CEvent m_open{true, true};
    std::atomic<int> m_heldJobs{0};
    std::atomic<bool> m_dispatcherHeld{false};
};

// One unit of work for a CJobQueue.
class CJobBase {
public:
    explicit CJobBase(int priority = 0) : m_priority(priority) {}
    virtual ~CJobBase();
    CJobBase(const CJobBase&) = delete;
    CJobBase& operator=(const CJobBase&) = delete;

    // Sets the cancel event.
    virtual void Cancel();
    // True when the cancel event is signalled (tested without waiting).
    virtual bool IsCancelled() const;
    // The work. A job that is cancelled before it runs still reaches an executor: Run should
    // test IsCancelled first and return.
    virtual int Run() = 0;

    // Whoever is done with the job (the executor after Run, the queue when it is destroyed
    // with the job still queued) deletes it only when this is set. On by default; an owner
    // clears it to keep the job after it has run.
    bool AutoDelete() const { return m_autoDelete.load(); }
    void SetAutoDelete(bool autoDelete) { m_autoDelete.store(autoDelete); }

    // Larger runs earlier. Set before the job is added to a queue.
    int Priority() const { return m_priority; }
    void SetPriority(int priority) { m_priority = priority; }

    CEvent& CancelEvent() { return m_cancel; }

    // For Run: holds the job while its queue is paused. Returns false when the job has been
    // cancelled (at once, or while it was held), true when it may go on.
    bool WaitWhilePaused();

private:
    friend class CJobExecutor;

    std::atomic<bool> m_autoDelete{true};
    CEvent m_cancel{true, false};
    int m_priority;
    std::shared_ptr<CRunGate> m_gate; // set by the executor for the time of Run
};

// A worker thread that runs one job at a time.
class CJobExecutor final : public CThread {
public:
    explicit CJobExecutor(std::shared_ptr<CRunGate> gate);
    ~CJobExecutor() override;

    // Under the executor's lock cancels the current job, if any; then sets the stop event.
    void RequestStop() override;
    // Sets the stop event without cancelling the current job: the executor ends once the job
    // it runs (or has been given) has returned.
    void RequestRetire();

    // Under the executor's lock makes the job the current one and, when it is not null, sets
    // the job-ready event. Only for an executor whose idle event has just been consumed.
    void AssignJob(CJobBase* job);

    CEvent& IdleEvent() { return m_idle; }
    CEvent& JobReadyEvent() { return m_jobReady; }

protected:
    int Run() override;

private:
    std::mutex m_lock; // guards m_current
    CJobBase* m_current = nullptr;
    CEvent m_jobReady{false, false};
    CEvent m_idle{false, false};
    std::shared_ptr<CRunGate> m_gate;
};

// A dispatcher thread that owns a priority-ordered list of jobs and a pool of executors and
// hands each job to an idle executor.
//
// Lifetime: the owner creates the queue, sets the pool size (SetExecutorCount starts the
// executors at once), adds jobs before or after Start, and ends it with RequestStop, after
// which it must not touch the queue: the queue object deletes itself when the dispatcher
// ends (see CThread), and each executor when its own thread ends. Handle() and
// ExecutorHandles() let an owner wait for those ends. With the finish-when-idle event left
// set, the dispatcher ends by itself as soon as its list is empty, so all jobs must be added
// before Start.
//
// Lock order: the queue's lock is always taken before an executor's lock.
class CJobQueue final : public CThread {
public:
    CJobQueue();
    ~CJobQueue() override;

    // Grows the pool to n executors (never shrinks it; see TrimExecutors) and sets the wanted
    // pool size to n. Thread creation failures are raised (std::system_error).
    void SetExecutorCount(int n);
    // Queues the job by priority; the queue owns it until an executor takes it.
    void AddJob(CJobBase* job);
    // Stops every executor (running jobs are cancelled), empties the pool and stops the
    // dispatcher. Queued jobs never run; auto-delete ones are deleted with the queue.
    void RequestStop() override;
    // While the pool is larger than the wanted size, removes the last executor: an idle one
    // is asked to stop, a busy one to end after its current job (its job is not cancelled).
    void TrimExecutors();

    // Holds the dispatcher and the executors at the run gate (see CRunGate); Resume lets
    // them go on. Both take the queue's lock and may be called repeatedly (not counted).
    void Pause();
    void Resume();
    bool IsPaused() const { return !m_gate->IsOpen(); }

    // While set (the initial state), the dispatcher ends as soon as its list is empty. An
    // owner that wants the queue to live until it is stopped resets it before Start.
    CEvent& FinishWhenIdleEvent() { return m_finishWhenIdle; }
    CMutex& Lock() { return m_lock; }

    // Snapshots for the owner (and tests), taken under the queue's lock.
    int ExecutorCount();
    int WantedExecutorCount();
    std::vector<CJobBase*> QueuedJobs();
    std::vector<std::shared_ptr<CThreadHandle>> ExecutorHandles();
    const CRunGate& Gate() const { return *m_gate; }

protected:
    int Run() override;

private:
    // Both raise std::invalid_argument when the list is empty or the index is out of range.
    CJobBase* TakeHeadJob();
    CJobExecutor* ExecutorAt(std::size_t index);

    CMutex m_lock; // guards m_jobs, m_executors, m_wanted
    CEvent m_jobsWaiting{false, true};
    CEvent m_finishWhenIdle{true, true};
    int m_wanted = 0;
    std::vector<CJobExecutor*> m_executors;
    std::list<CJobBase*> m_jobs;
    std::shared_ptr<CRunGate> m_gate;
};
