#pragma once

#include <atomic>
#include <deque>
#include <initializer_list>
#include <span>
#include <thread>

// Events and a waitable mutex built on the standard library, with the semantics the
// background machinery relies on:
//  - a manual-reset event stays signalled until it is reset; every waiter sees it;
//  - an auto-reset event releases exactly one waiter per Set; a successful wait consumes it;
//  - a mutex is re-entrant for the thread that owns it and can be waited on together with
//    events;
//  - CWaitAny waits for the first of several objects, with a time-out.
//
// All objects share one process-wide lock and condition variable: a wait looks at the objects
// in the order given and acquires the first one that is available, so the state of every
// object and every acquisition is consistent under that one lock. The lock is a leaf: nothing
// else is ever taken while it is held.
//
// A mutex is handed out first come, first served among the waits that had to wait for it, so
// a thread that releases and at once retakes the mutex in a loop (the queue's dispatcher)
// cannot starve another thread that waits for it (the owner adding a job).

inline constexpr int kInfinite = -1;     // time-out: wait without limit
inline constexpr int kWaitTimedOut = -1; // result of CWaitAny when nothing came in time

class CWaitable {
public:
    CWaitable(const CWaitable&) = delete;
    CWaitable& operator=(const CWaitable&) = delete;
    virtual ~CWaitable();

    // Waits for this object alone. True when it was acquired within the time-out.
    bool Wait(int timeoutMs = kInfinite);

protected:
    CWaitable() = default;

private:
    friend int CWaitAny(std::span<CWaitable* const> objects, int timeoutMs);
    // The following are called with the shared lock held.
    // Acquires the object for the given wait if it is available to it.
    virtual bool TryAcquire(const void* waiter) = 0;
    // A wait that found nothing available is about to sleep / is leaving. RemoveWaiter returns
    // true when other waits may now acquire the object.
    virtual void AddWaiter(const void* waiter);
    virtual bool RemoveWaiter(const void* waiter);
};

// Waits until one of the objects can be acquired and acquires it (an auto-reset event is
// consumed, a mutex is taken). When several are available the first in the list wins.
// Returns its index, or kWaitTimedOut after timeoutMs (kInfinite: no limit; 0: a test).
int CWaitAny(std::span<CWaitable* const> objects, int timeoutMs = kInfinite);
int CWaitAny(std::initializer_list<CWaitable*> objects, int timeoutMs = kInfinite);

class CEvent : public CWaitable {
public:
    CEvent(bool manualReset, bool initiallySignalled);

    void Set();
    void Reset();
    // Looks at the state without consuming it (also for an auto-reset event).
    bool IsSet() const;
    bool IsManualReset() const { return m_manualReset; }

private:
    bool TryAcquire(const void* waiter) override;

    const bool m_manualReset;
    bool m_signalled;
};

class CMutex final : public CWaitable {
public:
    CMutex() = default;

    void Lock() { Wait(kInfinite); }
    bool TryLock() { return Wait(0); }
    // Releases one level of ownership. The calling thread must own the mutex.
    void Unlock();
    bool IsOwnedByCurrentThread() const;

private:
    bool TryAcquire(const void* waiter) override;
    void AddWaiter(const void* waiter) override;
    bool RemoveWaiter(const void* waiter) override;

    std::thread::id m_owner;
    int m_depth = 0;
    std::deque<const void*> m_waiters; // in order of arrival
};

// Holds a CMutex for a scope.
class CMutexLock {
public:
    explicit CMutexLock(CMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CMutexLock() { m_mutex.Unlock(); }
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

private:
    CMutex& m_mutex;
};

// The end of a thread: a manual-reset event signalled once the thread has finished (and, for
// threads that delete their own object, after that object is gone), with the thread's exit
// code. It is shared between the thread and whoever keeps it, so it outlives the thread object.
class CThreadHandle final : public CEvent {
public:
    CThreadHandle() : CEvent(true, false) {}

    // The exit code, valid once the handle is signalled.
    int ExitCode() const { return m_exitCode.load(); }
    void Finish(int exitCode) {
        m_exitCode.store(exitCode);
        Set();
    }

private:
    std::atomic<int> m_exitCode{0};
};
