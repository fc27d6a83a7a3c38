/*
 * Two ways to run a worker's handlers on an owner thread. CQtNotifier queues them on the context
 * object's event loop; CQueueNotifier keeps a mutex-guarded deque that the owner drains with Pump.
 * A Send item carries a shared done flag, set under the lock before m_handled wakes every waiter,
 * so each Send returns once its own handler has run.
 */
#include "common/Notifier.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <chrono>

CQtNotifier::CQtNotifier(QObject* context) : m_context(context) {}

CQtNotifier::~CQtNotifier() = default;

void CQtNotifier::Post(Handler handler) {
    QMetaObject::invokeMethod(m_context, std::move(handler), Qt::QueuedConnection);
}

void CQtNotifier::Send(Handler handler) {
    // Blocking on the context's own thread would wait on a queue nothing else drains, so the
    // handler runs directly.
    if (QThread::currentThread() == m_context->thread()) {
        handler();
        return;
    }
    QMetaObject::invokeMethod(m_context, std::move(handler), Qt::BlockingQueuedConnection);
}

void CQueueNotifier::Post(Handler handler) {
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back({std::move(handler), nullptr});
    }
    m_queued.notify_all();
}

void CQueueNotifier::Send(Handler handler) {
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(m_mutex);
    m_items.push_back({std::move(handler), done});
    m_queued.notify_all();
    m_handled.wait(lock, [&] { return *done; });
}

int CQueueNotifier::Pump() {
    int ran = 0;
    for (;;) {
        Item item;
        {
            std::lock_guard lock(m_mutex);
            if (m_items.empty())
                break;
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        // The handler runs outside the lock, so it may Post without deadlocking on the mutex.
        item.handler();
        ++ran;
        if (item.done) {
            std::lock_guard lock(m_mutex);
            *item.done = true;
            m_handled.notify_all();
        }
    }
    return ran;
}

int CQueueNotifier::WaitAndPump(int timeoutMs) {
    {
        std::unique_lock lock(m_mutex);
        m_queued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return !m_items.empty(); });
    }
    return Pump();
}

bool CQueueNotifier::Empty() const {
    std::lock_guard lock(m_mutex);
    return m_items.empty();
}
