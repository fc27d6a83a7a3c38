#pragma once

#include "webcheck/Synchronization.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class INotifier;

// A job whose body runs on a thread of its own and polls a stop flag.
//
// Ownership: the job owns its thread. Without auto-delete the owner keeps the job; deleting
// it asks the body to stop and waits for the thread to end, so a job is never freed under a
// running body (a derived job whose body uses the derived class's own members calls
// StopAndWait in its destructor, before those members go). With auto-delete set the job deletes
// itself when its body returns; its owner then only asks it to stop (RequestStop) and may wait on
// Handle(), and must neither delete it nor touch it once the body may have returned.
class CThreadJob {
public:
    CThreadJob();
    virtual ~CThreadJob();
    CThreadJob(const CThreadJob&) = delete;
    CThreadJob& operator=(const CThreadJob&) = delete;

    // Clears the stop flag and the exit code and starts the body on a new thread. Returns the
    // handle of the new thread (see Handle), or null, starting nothing, while the thread of an
    // earlier Start still runs. Thread creation failures are raised (std::system_error).
    std::shared_ptr<CThreadHandle> Start();
    bool IsRunning() const;

    // The stop flag: set by the owner, polled by the body.
    void RequestStop() { m_stop.store(true); }
    // Sets the stop flag and waits until the body has returned (at once when it is not
    // running, or when called from the body itself).
    void StopAndWait();
    bool IsStopRequested() const { return m_stop.load(); }

    // The body's result, stored when it returns.
    int ExitCode() const { return m_exitCode.load(); }

    bool AutoDelete() const { return m_autoDelete.load(); }
    void SetAutoDelete(bool autoDelete) { m_autoDelete.store(autoDelete); }

    // Where the derived job reports; set before Start.
    INotifier* Notifier() const { return m_notifier; }
    void SetNotifier(INotifier* notifier) { m_notifier = notifier; }

    // Kept for the owner's information; threads run at the default priority here.
    int ThreadPriority() const { return m_threadPriority; }
    void SetThreadPriority(int priority) { m_threadPriority = priority; }

    // Signalled when the thread of the latest Start has ended (after an auto-delete job has
    // been deleted); carries the exit code. Null before the first Start. The owner of an
    // auto-delete job keeps the handle that Start returned instead.
    std::shared_ptr<CThreadHandle> Handle() const;

protected:
    virtual int Run() = 0;

private:
    static void Entry(CThreadJob* self, std::shared_ptr<CThreadHandle> handle);

    mutable std::mutex m_threadLock; // guards m_thread and m_handle
    std::thread m_thread;
    std::shared_ptr<CThreadHandle> m_handle;
    std::atomic<bool> m_autoDelete{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_exitCode{0};
    INotifier* m_notifier = nullptr;
    int m_threadPriority = 0;
};
