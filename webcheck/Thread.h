#pragma once

#include "webcheck/Synchronization.h"

#include <atomic>
#include <memory>

// A thread object with a stop event and a virtual body.
//
// Ownership: once Start has succeeded the object belongs to its thread. When Run returns, the
// thread deletes the object and then signals the handle (see Handle). The owner of a started
// thread never deletes it; it asks it to stop (RequestStop) and may wait on the handle, which
// it keeps as a shared pointer and which stays valid after the object is gone. An object whose
// thread was never started is deleted by its owner in the ordinary way.
class CThread {
public:
    CThread();
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Resets the stop event and starts the thread (default stack size). A thread object runs
    // once: a second Start is refused and returns false. Thread creation failures are raised
    // (std::system_error); the object then still belongs to the caller.
    bool Start();

    // Sets the stop event. Must not be called once the thread may have ended by itself.
    virtual void RequestStop();
    // True when the stop event is signalled (tested without waiting).
    virtual bool IsStopRequested() const;

    // Signalled once the thread has ended and the object has been deleted; carries Run's
    // result. Take it before Start if the thread may end on its own.
    std::shared_ptr<CThreadHandle> Handle() const { return m_handle; }

protected:
    // The thread body; returns the thread's exit code.
    virtual int Run() = 0;

    CEvent& StopEvent() { return m_stop; }

private:
    static void Entry(CThread* self, std::shared_ptr<CThreadHandle> handle);

    CEvent m_stop{true, false};
    std::shared_ptr<CThreadHandle> m_handle;
    std::atomic<bool> m_started{false};
};
