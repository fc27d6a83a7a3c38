#include "webcheck/JobQueue.h"

#include <stdexcept>

namespace {

constexpr int kIdleTrimMs = 5000;       // an idle dispatcher trims the pool this often
constexpr int kWaitForExecutorMs = 250; // how long one pass waits for an idle executor

} // namespace

// ---- CRunGate ----

bool CRunGate::Pass(CWaitable& release, bool isJob) {
    if (m_open.IsSet())
        return true;
    if (isJob)
        ++m_heldJobs;
    else
        m_dispatcherHeld.store(true);
    const bool open = CWaitAny({&m_open, &release}) == 0;
    if (isJob)
        --m_heldJobs;
    else
        m_dispatcherHeld.store(false);
    return open;
}

// ---- CJobBase ----

CJobBase::~CJobBase() = default;

void CJobBase::Cancel() {
    m_cancel.Set();
}

bool CJobBase::IsCancelled() const {
    return m_cancel.IsSet();
}

bool CJobBase::WaitWhilePaused() {
    if (IsCancelled())
        return false;
    if (m_gate)
        m_gate->Pass(m_cancel, true);
    return !IsCancelled();
}

// ---- CJobExecutor ----

CJobExecutor::CJobExecutor(std::shared_ptr<CRunGate> gate) : m_gate(std::move(gate)) {}

CJobExecutor::~CJobExecutor() = default;

void CJobExecutor::RequestStop() {
    {
        std::lock_guard lock(m_lock);
        if (m_current)
            m_current->Cancel();
    }
    // Last: once the stop event is set the thread may end and delete this object.
    CThread::RequestStop();
}

void CJobExecutor::RequestRetire() {
    CThread::RequestStop();
}

void CJobExecutor::AssignJob(CJobBase* job) {
    std::lock_guard lock(m_lock);
    m_current = job;
    if (job)
        m_jobReady.Set();
}

int CJobExecutor::Run() {
    if (IsStopRequested())
        return 0;
    int result = 0;
    do {
        m_idle.Set();
        // The job-ready event comes first: a job that has been handed over is always run
        // (cancelled, when the executor was stopped) and never dropped unseen.
        const int woke = CWaitAny({&m_jobReady, &StopEvent()});
        CJobBase* job = nullptr;
        if (woke == 0) {
            std::lock_guard lock(m_lock);
            job = m_current;
        }
        if (job) {
            m_gate->Pass(job->CancelEvent(), true);
            job->m_gate = m_gate;
            result = job->Run();
            job->m_gate.reset();
        }
        {
            std::lock_guard lock(m_lock);
            if (m_current && m_current->AutoDelete())
                delete m_current;
            m_current = nullptr;
        }
    } while (!IsStopRequested());
    return result;
}

// ---- CJobQueue ----

CJobQueue::CJobQueue() : m_gate(std::make_shared<CRunGate>()) {}

CJobQueue::~CJobQueue() {
    CMutexLock lock(m_lock);
    for (CJobBase* job : m_jobs)
        if (job->AutoDelete())
            delete job;
    m_jobs.clear();
    // Only a queue that never ran (or was never stopped) still has executors here; they must
    // not be left waiting for work that will never come.
    for (CJobExecutor* executor : m_executors)
        executor->RequestStop();
    m_executors.clear();
}

void CJobQueue::SetExecutorCount(int n) {
    CMutexLock lock(m_lock);
    while (static_cast<int>(m_executors.size()) < n) {
        auto* executor = new CJobExecutor(m_gate);
        try {
            executor->Start();
        } catch (...) {
            delete executor;
            throw;
        }
        m_executors.push_back(executor);
    }
    m_wanted = n;
}

void CJobQueue::AddJob(CJobBase* job) {
    if (!job)
        throw std::invalid_argument("CJobQueue::AddJob: no job");
    CMutexLock lock(m_lock);
    // From the tail towards the head: after the last job of the same or a higher priority.
    auto it = m_jobs.end();
    while (it != m_jobs.begin()) {
        auto before = std::prev(it);
        if ((*before)->Priority() >= job->Priority())
            break;
        it = before;
    }
    m_jobs.insert(it, job);
    m_jobsWaiting.Set();
}

void CJobQueue::RequestStop() {
    CMutexLock lock(m_lock);
    for (CJobExecutor* executor : m_executors)
        executor->RequestStop();
    m_executors.clear();
    // The dispatcher waits for the lock before it can end, so setting the stop event under
    // the lock is safe: this object lives until the lock is released.
    CThread::RequestStop();
}

void CJobQueue::TrimExecutors() {
    CMutexLock lock(m_lock);
    while (static_cast<int>(m_executors.size()) > m_wanted && !m_executors.empty()) {
        CJobExecutor* executor = m_executors.back();
        if (executor->IdleEvent().Wait(0))
            executor->RequestStop();
        else
            executor->RequestRetire();
        m_executors.pop_back();
    }
}

void CJobQueue::Pause() {
    CMutexLock lock(m_lock);
    m_gate->Close();
}

void CJobQueue::Resume() {
    CMutexLock lock(m_lock);
    m_gate->Open();
}

int CJobQueue::ExecutorCount() {
    CMutexLock lock(m_lock);
    return static_cast<int>(m_executors.size());
}

int CJobQueue::WantedExecutorCount() {
    CMutexLock lock(m_lock);
    return m_wanted;
}

std::vector<CJobBase*> CJobQueue::QueuedJobs() {
    CMutexLock lock(m_lock);
    return {m_jobs.begin(), m_jobs.end()};
}

std::vector<std::shared_ptr<CThreadHandle>> CJobQueue::ExecutorHandles() {
    CMutexLock lock(m_lock);
    std::vector<std::shared_ptr<CThreadHandle>> handles;
    for (CJobExecutor* executor : m_executors)
        handles.push_back(executor->Handle());
    return handles;
}

CJobBase* CJobQueue::TakeHeadJob() {
    if (m_jobs.empty())
        throw std::invalid_argument("CJobQueue: no job to take");
    CJobBase* job = m_jobs.front();
    m_jobs.pop_front();
    return job;
}

CJobExecutor* CJobQueue::ExecutorAt(std::size_t index) {
    if (index >= m_executors.size())
        throw std::invalid_argument("CJobQueue: no executor at this index");
    return m_executors[index];
}

int CJobQueue::Run() {
    for (;;) {
        // Held here while the queue is paused.
        m_gate->Pass(StopEvent(), false);

        // 1. Wait for work; an idle queue wakes now and then to trim its pool.
        const int woke = CWaitAny({&StopEvent(), &m_jobsWaiting}, kIdleTrimMs);
        if (woke == kWaitTimedOut) {
            TrimExecutors();
            continue;
        }
        if (woke == 0)
            break;
        if (CWaitAny({&StopEvent(), &m_lock}) == 1) {
            bool leave = false;
            if (!m_gate->IsOpen()) {
                // Paused since the wake-up: keep the work for when the gate opens.
                m_jobsWaiting.Set();
            } else if (!m_jobs.empty()) {
                std::vector<CWaitable*> handles{&StopEvent()};
                for (CJobExecutor* executor : m_executors)
                    handles.push_back(&executor->IdleEvent());
                const int ready = CWaitAny(handles, kWaitForExecutorMs);
                if (ready == 0) {
                    leave = true;
                } else if (ready > 0) {
                    CJobBase* job = TakeHeadJob();
                    ExecutorAt(static_cast<std::size_t>(ready - 1))->AssignJob(job);
                }
            }
            m_lock.Unlock();
            if (leave)
                break;
        }

        // 2. A stop that came meanwhile ends the loop at step 1.
        if (IsStopRequested())
            continue;

        // 3. Re-arm while jobs remain; end when idle if so asked.
        if (CWaitAny({&StopEvent(), &m_lock}) == 1) {
            bool finish = false;
            if (!m_jobs.empty())
                m_jobsWaiting.Set();
            else if (m_finishWhenIdle.IsSet())
                finish = true;
            m_lock.Unlock();
            if (finish)
                break;
        }
    }
    SetExecutorCount(0);
    TrimExecutors();
    return 0;
}
