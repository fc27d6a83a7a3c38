/*
 * Events and a re-entrant mutex that share one process-wide std::mutex and condition variable.
 * Every state change and acquisition happens under that lock. CWaitAny asks each object in turn
 * through TryAcquire. If nothing is free and the time-out allows, it registers a stack token as a
 * waiter, sleeps, retries after each notify_all from Set, Unlock or a waiter leaving, and then
 * deregisters. The mutex's queue of tokens decides which wait may take it once it is free.
 */
#include "webcheck/Synchronization.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

struct Hub {
    std::mutex mutex;
    std::condition_variable changed;
};

// Never destroyed: threads that end while the program exits may still signal their handles.
Hub& TheHub() {
    static Hub* hub = new Hub;
    return *hub;
}

} // namespace

CWaitable::~CWaitable() = default;

// The list has a single element, so only index 0 counts as acquired.
bool CWaitable::Wait(int timeoutMs) {
    CWaitable* self = this;
    return CWaitAny(std::span<CWaitable* const>(&self, 1), timeoutMs) == 0;
}

void CWaitable::AddWaiter(const void*) {}

bool CWaitable::RemoveWaiter(const void*) {
    return false;
}

int CWaitAny(std::span<CWaitable* const> objects, int timeoutMs) {
    Hub& hub = TheHub();
    std::unique_lock lock(hub.mutex);
    const int token = 0; // its address identifies this wait while it lasts
    const void* const waiter = &token;
    auto tryAll = [&]() -> int {
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->TryAcquire(waiter))
                return static_cast<int>(i);
        return kWaitTimedOut;
    };

    // With a zero time-out the wait never enters a queue; a free mutex that others are queued for
    // still refuses it.
    int found = tryAll();
    if (found != kWaitTimedOut || timeoutMs == 0)
        return found;

    for (CWaitable* object : objects)
        object->AddWaiter(waiter);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // No predicate is passed, so a wake can be spurious or caused by some other object; tryAll
        // reruns after every wake until something is acquired or the deadline is past.
        const bool timedOut = timeoutMs != kInfinite &&
                              hub.changed.wait_until(lock, deadline) == std::cv_status::timeout;
        if (timeoutMs == kInfinite)
            hub.changed.wait(lock);
        found = tryAll();
        if (found != kWaitTimedOut || timedOut)
            break;
    }
    // Deregistration runs on success as well, because a token left at the front of a mutex queue
    // would make that free mutex refuse every other wait.
    bool released = false;
    for (CWaitable* object : objects)
        released = object->RemoveWaiter(waiter) || released;
    if (released)
        hub.changed.notify_all();
    return found;
}

int CWaitAny(std::initializer_list<CWaitable*> objects, int timeoutMs) {
    return CWaitAny(std::span<CWaitable* const>(objects.begin(), objects.size()), timeoutMs);
}

CEvent::CEvent(bool manualReset, bool initiallySignalled)
    : m_manualReset(manualReset), m_signalled(initiallySignalled) {}

void CEvent::Set() {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    m_signalled = true;
    // Notified under the lock: once the lock is released this object is not touched again,
    // so a waiter may delete it right away.
    hub.changed.notify_all();
}

void CEvent::Reset() {
    std::lock_guard lock(TheHub().mutex);
    m_signalled = false;
}

bool CEvent::IsSet() const {
    std::lock_guard lock(TheHub().mutex);
    return m_signalled;
}

// For an auto-reset event the successful wait clears the flag, so one Set releases a single
// waiter; the others find it false and sleep again.
bool CEvent::TryAcquire(const void*) {
    if (!m_signalled)
        return false;
    if (!m_manualReset)
        m_signalled = false;
    return true;
}

void CMutex::Unlock() {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    if (m_depth == 0 || m_owner != std::this_thread::get_id())
        throw std::logic_error("CMutex::Unlock by a thread that does not own it");
    // Ownership is counted: locking twice gives depth 2, and only the second Unlock clears the
    // owner and notifies.
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        hub.changed.notify_all();
    }
}

bool CMutex::IsOwnedByCurrentThread() const {
    std::lock_guard lock(TheHub().mutex);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

bool CMutex::TryAcquire(const void* waiter) {
    const auto self = std::this_thread::get_id();
    if (m_depth > 0) {
        if (m_owner != self)
            return false;
        ++m_depth;
        return true;
    }
    // Free: the longest waiting wait comes first.
    if (!m_waiters.empty() && m_waiters.front() != waiter)
        return false;
    // For example, with waits A then B queued and the mutex freed, B is refused while A heads the
    // queue, and A becomes the owner.
    m_owner = self;
    m_depth = 1;
    return true;
}

void CMutex::AddWaiter(const void* waiter) {
    m_waiters.push_back(waiter);
}

bool CMutex::RemoveWaiter(const void* waiter) {
    for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
        if (*it == waiter) {
            // When the front wait leaves without taking the free mutex, for example after a
            // time-out, the true result makes CWaitAny notify so the next queued wait tries again.
            const bool wasFirst = it == m_waiters.begin();
            m_waiters.erase(it);
            // The next wait in line may take a free mutex now.
            return wasFirst && !m_waiters.empty() && m_depth == 0;
        }
    }
    return false;
}
