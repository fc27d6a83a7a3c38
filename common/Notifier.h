#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// How a worker thread reports to the object that owns it. The owner lives on the
// user-interface thread; the worker never touches the model or a window itself.
//
//  - Post: the notification is queued for the owner's thread and Post returns at once.
//  - Send: the notification runs on the owner's thread and Send returns only after the owner
//    has handled it (the worker is blocked meanwhile).
class INotifier {
public:
    using Handler = std::function<void()>;

    virtual ~INotifier() = default;
    virtual void Post(Handler handler) = 0;
    virtual void Send(Handler handler) = 0;
};

// Delivers through the Qt event loop of the thread that a context object lives in.
// A Send from that same thread runs the handler directly (nothing would pump the queue).
class CQtNotifier final : public INotifier {
public:
    explicit CQtNotifier(QObject* context);
    ~CQtNotifier() override;

    void Post(Handler handler) override;
    void Send(Handler handler) override;

private:
    QObject* m_context;
};

// A notifier whose owner pumps the queue itself: for programs without an event loop
// (the command-line tool) and for tests. Send blocks the calling thread until a Pump on the
// owner's side has run the handler.
class CQueueNotifier final : public INotifier {
public:
    void Post(Handler handler) override;
    void Send(Handler handler) override;

    // Runs every queued notification; returns how many ran.
    int Pump();
    // Waits up to timeoutMs for a notification, then pumps; returns how many ran.
    int WaitAndPump(int timeoutMs);
    bool Empty() const;

private:
    struct Item {
        Handler handler;
        std::shared_ptr<bool> done; // set for Send
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_handled;
    std::deque<Item> m_items;
};
