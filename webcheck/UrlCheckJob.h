#pragma once

#include "webcheck/JobQueue.h"
#include "webcheck/UrlCheck.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CUrlCheckJob;
class INotifier;

// The owner of URL check jobs: told on its own thread when a job has started and when it
// has finished.
class IUrlCheckJobSink {
public:
    virtual ~IUrlCheckJobSink() = default;
    // finished is false for "started" and true for "finished". The executor that runs the job
    // waits until this has returned.
    virtual void OnUrlCheckJob(CUrlCheckJob* job, bool finished) = 0;
};

// Where a job's notifications go: the owner's notifier and the owner itself. Jobs share it;
// the owner detaches it when it goes away, after which a late notification (from a job that
// had passed its last cancel test) still blocks its executor until the owner's thread has
// seen it, but reaches nobody.
class CUrlCheckNotifyTarget {
public:
    CUrlCheckNotifyTarget(INotifier* notifier, IUrlCheckJobSink* sink)
        : m_notifier(notifier), m_sink(sink) {}

    INotifier* Notifier() const { return m_notifier; }
    // On the owner's thread.
    void Detach() { m_sink.store(nullptr); }
    bool IsDetached() const { return m_sink.load() == nullptr; }
    // Sends the notification and waits until the owner's thread has handled it.
    void Send(CUrlCheckJob* job, bool finished);

private:
    INotifier* m_notifier;
    std::atomic<IUrlCheckJobSink*> m_sink;
};

// Checks one URL: the HTTP status of one request that does not follow redirects, the
// redirect target, and after a 404 the nearest parent folder that answers.
class CUrlCheckJob : public CJobBase {
public:
    // Bits of StateFlags.
    enum StateBits : unsigned {
        Obtained = 1,  // a status was obtained
        Running = 2,   // set while the job runs
        NotOpened = 4, // the URL did not open
        Cancelled = 8,
    };
    static constexpr int kPriority = 5;

    CUrlCheckJob();
    ~CUrlCheckJob() override;

    // Run: clears state, status and new URL; requests the URL (a file URL is looked up on
    // disk: 200 when the file exists, 404 otherwise) and after a 404 without Location walks
    // up the path for a parent that answers with another status. Sends "started" before and
    // "finished" after the work, unless cancelled. The job's lock is held for the network
    // part and released before "finished".
    int Run() override;

    unsigned StateFlags() const { return m_state.load(); }
    bool HasState(unsigned bits) const { return (m_state.load() & bits) == bits; }
    int Status() const { return m_status.load(); }

    // Guarded by the job's lock.
    QString Url() const;
    void SetUrl(const QString& url);
    QString NewUrl() const;
    void SetNewUrl(const QString& url);
    std::shared_ptr<CUrlCheckNotifyTarget> NotifyTarget() const;
    void SetNotifyTarget(std::shared_ptr<CUrlCheckNotifyTarget> target);

    // How requests are made; set before the job is queued.
    void SetOptions(const CUrlCheckOptions& options) { m_options = options; }
    const CUrlCheckOptions& Options() const { return m_options; }

    // Told of each http or https address that answered with a status from 200 to 299, on the
    // checking thread, after the job's lock is released and before "finished" (the window keeps
    // the page's site icon then; isCancelled says when the check was cancelled). One observer for
    // every job; an empty one tells nobody.
    using LiveLinkObserver =
        std::function<void(const QString& url, const std::function<bool()>& isCancelled)>;
    static void SetLiveLinkObserver(LiveLinkObserver observer);

protected:
    // Clears the running bit, then sends "finished".
    virtual void Finished();
    // Sets the state flags to exactly Running, then sends "started".
    virtual void Started();

private:
    CUrlCheckResult Check(const QString& url);

    std::atomic<unsigned> m_state{0};
    std::atomic<int> m_status{0};
    mutable std::mutex m_lock; // guards m_url, m_newUrl, m_notify
    QString m_url;
    QString m_newUrl;
    std::shared_ptr<CUrlCheckNotifyTarget> m_notify;
    CUrlCheckOptions m_options;
};
