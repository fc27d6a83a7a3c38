#pragma once

#include "common/Notifier.h"
#include "webcheck/Synchronization.h"
#include "webcheck/Thread.h"
#include "webcheck/WebPageFetcher.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// What a request retrieves from a page (bits).
namespace WebPageRetrieve {
inline constexpr int Name = 1;
inline constexpr int Description = 2;
inline constexpr int All = Name | Description;
} // namespace WebPageRetrieve

struct CWebPageFetchRequest {
    int what = 0;
    QString url;
};

struct CWebPageFetchResult {
    bool success = false; // what CWebPageFetcher::Fetch returned
    int what = 0;         // copied from the request
    QString url;
    QString title;
    QString description;
    QString error; // why the fetch failed (CWebPageFetcher::ErrorText)
};

// Serves fetch requests for one owner in the background: requests that arrive together are
// fetched one after another, oldest first, and announced with one notification.
//
// Lifetime is that of every CThread: once started, the thread owns and deletes the object;
// the owner only asks it to stop (RequestStop). An object that was never started is deleted
// by its owner.
class CWebPageFetcherThread : public CThread {
public:
    // Runs on the owner's thread after a batch of results was queued. The pointer is the
    // thread object; it stays valid until the owner stops the thread, so a handler that may
    // run after that must check (CWebPageRetrieval does).
    using ResultsHandler = std::function<void(CWebPageFetcherThread*)>;

    explicit CWebPageFetcherThread(CWebFetchOptions options = {});
    ~CWebPageFetcherThread() override;

    // Where the notifications go. Set before Start.
    void SetNotifyTarget(INotifier* notifier, ResultsHandler onResults);

    // Asks the thread to end. From here on it posts nothing more, so the owner and its
    // notifier may go away at once.
    void RequestStop() override;

    // Queues a request and wakes the thread. May be called before or after Start, from any
    // thread.
    void AddRequest(const QString& url, int what);

    // Takes the oldest result; false when there is none.
    bool TakeResult(CWebPageFetchResult& result);

protected:
    int Run() override;
    // Posts the notification to the owner.
    virtual void Notify();

private:
    bool TakeRequest(CWebPageFetchRequest& request);

    CWebFetchOptions m_options;
    CEvent m_requestEvent{false, false};
    std::mutex m_requestLock;
    std::deque<CWebPageFetchRequest> m_requests;
    std::mutex m_resultLock;
    std::deque<CWebPageFetchResult> m_results;
    std::mutex m_notifyLock; // held while posting and while the target is dropped
    INotifier* m_notifier = nullptr;
    ResultsHandler m_onResults;
};

// What the owner of a fetcher thread shows: the URL box, the name and description boxes and
// the error message.
class IWebPageRetrievalView {
public:
    virtual ~IWebPageRetrievalView() = default;
    virtual QString UrlText() const = 0;
    virtual void SetUrlText(const QString& url) = 0;
    virtual void SetName(const QString& name) = 0;
    virtual void SetDescription(const QString& description) = 0;
    // The page at url could not be retrieved, for the reason given (what was asked is in
    // `what`, WebPageRetrieve bits).
    virtual void ShowRetrieveError(const QString& url, int what, const QString& reason) = 0;
};

// The owner's side of "Retrieve from website": starts the fetcher thread on first use, sends
// it the URL of the box, and fills the boxes when results arrive. Lives on the owner's thread;
// the notifier delivers there.
class CWebPageRetrieval {
public:
    CWebPageRetrieval(IWebPageRetrievalView& view, INotifier& notifier,
                      CWebFetchOptions options = {});
    // Ends the thread: asks it to stop if it runs, deletes it if it never started.
    ~CWebPageRetrieval();
    CWebPageRetrieval(const CWebPageRetrieval&) = delete;
    CWebPageRetrieval& operator=(const CWebPageRetrieval&) = delete;

    // The commands "All" (WebPageRetrieve::All), "Name" and "Description". A URL without
    // any ":" gets "http://" in front, in the box too.
    void Retrieve(int what);

    // The handler of the thread's notification: takes every result, oldest first.
    void OnResults(CWebPageFetcherThread* thread);

    // "The information could not be retrieved from URL: REASON."
    static QString RetrieveErrorText(const QString& url, const QString& reason);

private:
    void Request(const QString& url, int what);
    bool ThreadRuns() const;

    IWebPageRetrievalView& m_view;
    INotifier& m_notifier;
    CWebFetchOptions m_options;
    CWebPageFetcherThread* m_thread = nullptr;
    std::shared_ptr<CThreadHandle> m_handle;
    // Handlers queued for this object find out through this whether it still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
