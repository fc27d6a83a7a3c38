/*
 * Waitable events and a re-entrant mutex built on one process-wide std::mutex and condition
 * variable. CQzWaitAny tries the objects in the order given under that lock. If none is free and
 * the time-out allows, it registers as a waiter, sleeps until a Set, Unlock or waiter removal
 * calls notify_all, and tries again. The mutex queues these registrations, so a free mutex goes to
 * the earliest registered wait.
 */
#include "webcheck/QzSync.h"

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

CQzWaitable::~CQzWaitable() = default;

// A one-element list can only succeed at index 0, so any other result is a time-out.
bool CQzWaitable::Wait(int timeoutMs) {
    CQzWaitable* self = this;
    return CQzWaitAny(std::span<CQzWaitable* const>(&self, 1), timeoutMs) == 0;
}

void CQzWaitable::AddWaiter(const void*) {}

bool CQzWaitable::RemoveWaiter(const void*) {
    return false;
}

int CQzWaitAny(std::span<CQzWaitable* const> objects, int timeoutMs) {
    Hub& hub = TheHub();
    std::unique_lock lock(hub.mutex);
    const int token = 0; // its address identifies this wait while it lasts
    const void* const waiter = &token;
    auto tryAll = [&]() -> int {
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i]->TryAcquire(waiter))
                return static_cast<int>(i);
        return kQzWaitTimedOut;
    };

    // A zero time-out returns here without joining any queue, so TryLock still yields to waits
    // that are already queued.
    int found = tryAll();
    if (found != kQzWaitTimedOut || timeoutMs == 0)
        return found;

    for (CQzWaitable* object : objects)
        object->AddWaiter(waiter);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // The waits use no predicate, so a wake may be spurious or meant for another object; the
        // loop ends only on an acquisition or once the deadline has passed.
        const bool timedOut = timeoutMs != kQzInfinite &&
                              hub.changed.wait_until(lock, deadline) == std::cv_status::timeout;
        if (timeoutMs == kQzInfinite)
            hub.changed.wait(lock);
        found = tryAll();
        if (found != kQzWaitTimedOut || timedOut)
            break;
    }
    // This wait must leave every queue even after a success, or its stale token would keep a free
    // mutex from later waits.
    bool released = false;
    for (CQzWaitable* object : objects)
        released = object->RemoveWaiter(waiter) || released;
    if (released)
        hub.changed.notify_all();
    return found;
}

int CQzWaitAny(std::initializer_list<CQzWaitable*> objects, int timeoutMs) {
    return CQzWaitAny(std::span<CQzWaitable* const>(objects.begin(), objects.size()), timeoutMs);
}

CQzEvent::CQzEvent(bool manualReset, bool initiallySignalled)
    : m_manualReset(manualReset), m_signalled(initiallySignalled) {}

void CQzEvent::Set() {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    m_signalled = true;
    // Notified under the lock: once the lock is released this object is not touched again,
    // so a waiter may delete it right away.
    hub.changed.notify_all();
}

void CQzEvent::Reset() {
    std::lock_guard lock(TheHub().mutex);
    m_signalled = false;
}

bool CQzEvent::IsSet() const {
    std::lock_guard lock(TheHub().mutex);
    return m_signalled;
}

// Auto-reset: the first wait to see the flag clears it, so another wait woken by the same Set goes
// back to sleep.
bool CQzEvent::TryAcquire(const void*) {
    if (!m_signalled)
        return false;
    if (!m_manualReset)
        m_signalled = false;
    return true;
}

void CQzMutex::Unlock() {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    if (m_depth == 0 || m_owner != std::this_thread::get_id())
        throw std::logic_error("CQzMutex::Unlock by a thread that does not own it");
    // A thread that locked twice must unlock twice; only the last release frees the mutex and
    // wakes the waits.
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        hub.changed.notify_all();
    }
}

bool CQzMutex::IsOwnedByCurrentThread() const {
    std::lock_guard lock(TheHub().mutex);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

bool CQzMutex::TryAcquire(const void* waiter) {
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
    // Example: waits A and then B are queued and the mutex is freed. B fails while A is at the
    // front, so A takes the mutex.
    m_owner = self;
    m_depth = 1;
    return true;
}

void CQzMutex::AddWaiter(const void* waiter) {
    m_waiters.push_back(waiter);
}

bool CQzMutex::RemoveWaiter(const void* waiter) {
    for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
        if (*it == waiter) {
            // If the front wait leaves without the mutex, for example on a time-out, the true
            // result makes CQzWaitAny notify so that the next wait tries again.
            const bool wasFirst = it == m_waiters.begin();
            m_waiters.erase(it);
            // The next wait in line may take a free mutex now.
            return wasFirst && !m_waiters.empty() && m_depth == 0;
        }
    }
    return false;
}
