/*
 * Runs page fetches on a background thread and hands the results back to the owner's thread.
 * CWebPageRetrieval creates and starts a CWebPageFetcherThread on first use and queues URLs with
 * AddRequest. After each batch, the thread posts one notification through the notifier, and
 * OnResults drains the result queue into the view. The request queue, the result queue and the
 * notify target each have their own lock. RequestStop clears the target under its lock, so nothing
 * is posted once it returns.
 */
#include "webcheck/WebPageFetcherThread.h"

#include <system_error>
#include <utility>

CWebPageFetcherThread::CWebPageFetcherThread(CWebFetchOptions options)
    : m_options(std::move(options)) {
    // A fetch under way is abandoned when the thread is asked to stop.
    m_options.isCancelled = [this] { return IsStopRequested(); };
}

CWebPageFetcherThread::~CWebPageFetcherThread() = default;

void CWebPageFetcherThread::SetNotifyTarget(INotifier* notifier, ResultsHandler onResults) {
    std::lock_guard lock(m_notifyLock);
    m_onResults = std::move(onResults);
    m_notifier = notifier;
}

void CWebPageFetcherThread::RequestStop() {
    {
        std::lock_guard lock(m_notifyLock);
        m_notifier = nullptr;
    }
    CThread::RequestStop();
}

void CWebPageFetcherThread::AddRequest(const QString& url, int what) {
    {
        std::lock_guard lock(m_requestLock);
        m_requests.push_back({what, url});
    }
    m_requestEvent.Set();
}

bool CWebPageFetcherThread::TakeRequest(CWebPageFetchRequest& request) {
    std::lock_guard lock(m_requestLock);
    if (m_requests.empty())
        return false;
    request = std::move(m_requests.front());
    m_requests.pop_front();
    return true;
}

bool CWebPageFetcherThread::TakeResult(CWebPageFetchResult& result) {
    std::lock_guard lock(m_resultLock);
    if (m_results.empty())
        return false;
    result = std::move(m_results.front());
    m_results.pop_front();
    return true;
}

int CWebPageFetcherThread::Run() {
    if (IsStopRequested())
        return 0;
    for (;;) {
        // Wakes on a stop or a new request; the inner loop drains the whole queue, so requests
        // added during a fetch are served in the same round.
        CWaitAny({&StopEvent(), &m_requestEvent});
        int fetched = 0;
        CWebPageFetchRequest request;
        // Stop is checked before each request, so requests still queued at a stop are never
        // fetched.
        while (!IsStopRequested() && TakeRequest(request)) {
            // Neither lock is held while the page is fetched.
            CWebPageFetcher fetcher(m_options);
            fetcher.SetUrl(request.url);
            CWebPageFetchResult result;
            result.success = fetcher.Fetch();
            result.what = request.what;
            result.url = request.url;
            result.title = fetcher.Title();
            result.description = fetcher.Description();
            result.error = fetcher.ErrorText();
            {
                std::lock_guard lock(m_resultLock);
                m_results.push_back(std::move(result));
            }
            ++fetched;
        }
        // One post per batch: three requests taken in one round give three results and one
        // notification.
        if (!IsStopRequested() && fetched > 0)
            Notify();
        if (IsStopRequested())
            return 0;
    }
}

void CWebPageFetcherThread::Notify() {
    std::lock_guard lock(m_notifyLock);
    if (!m_notifier || !m_onResults)
        return;
    // The handler is copied into the posted call, and holding the lock keeps RequestStop from
    // dropping the target halfway through the post.
    m_notifier->Post([this, handler = m_onResults] { handler(this); });
}

CWebPageRetrieval::CWebPageRetrieval(IWebPageRetrievalView& view, INotifier& notifier,
                                     CWebFetchOptions options)
    : m_view(view), m_notifier(notifier), m_options(std::move(options)) {}

CWebPageRetrieval::~CWebPageRetrieval() {
    if (!m_thread)
        return;
    // A started thread deletes itself, so it is only asked to stop; the owner deletes it only when
    // no handle was ever taken.
    if (ThreadRuns())
        m_thread->RequestStop();
    else if (!m_handle) // never started
        delete m_thread;
    m_thread = nullptr;
}

QString CWebPageRetrieval::RetrieveErrorText(const QString& url, const QString& reason) {
    return QStringLiteral("The information could not be retrieved from %1: %2.").arg(url, reason);
}

bool CWebPageRetrieval::ThreadRuns() const {
    // Wait(0) returns at once; true means the thread has ended.
    return m_thread && m_handle && !m_handle->Wait(0);
}

void CWebPageRetrieval::Retrieve(int what) {
    QString url = m_view.UrlText();
    if (!url.contains(u':')) {
        url.prepend(QStringLiteral("http://"));
        m_view.SetUrlText(url);
    }
    Request(url, what);
}

void CWebPageRetrieval::Request(const QString& url, int what) {
    // A thread that has ended is not deleted here, since a started thread deletes itself; a new
    // one replaces it.
    if (!ThreadRuns()) {
        if (m_thread && !m_handle)
            delete m_thread; // created but never started
        m_thread = new CWebPageFetcherThread(m_options);
        // Once the owner is destroyed, lock() on this copy yields null and the handler does
        // nothing.
        std::weak_ptr<int> alive = m_alive;
        m_thread->SetNotifyTarget(&m_notifier, [this, alive](CWebPageFetcherThread* thread) {
            // The owner may be gone, or may have replaced the thread, by the time this runs.
            if (alive.lock() && thread == m_thread)
                OnResults(thread);
        });
        // Taken before Start, since after a successful Start the thread owns itself and may end
        // and be deleted at any time.
        m_handle = m_thread->Handle();
        bool started = false;
        try {
            started = m_thread->Start();
        } catch (const std::system_error&) {
            started = false;
        }
        // Never started, so the owner deletes it and reports the error instead of queuing the
        // request.
        if (!started) {
            delete m_thread;
            m_thread = nullptr;
            m_handle.reset();
            m_view.ShowRetrieveError(url, what, QStringLiteral("the page fetcher could not start"));
            return;
        }
    }
    m_thread->AddRequest(url, what);
}

void CWebPageRetrieval::OnResults(CWebPageFetcherThread* thread) {
    const QString boxUrl = m_view.UrlText();
    CWebPageFetchResult result;
    while (thread->TakeResult(result)) {
        // If the box went from a.com to b.com during the fetch, the a.com result is dropped and
        // b.com is requested with the same bits.
        if (result.url != boxUrl) {
            // The box was changed meanwhile: ask for what it says now.
            Request(boxUrl, result.what);
            continue;
        }
        if (!result.success) {
            m_view.ShowRetrieveError(result.url, result.what, result.error);
            continue;
        }
        // With All (3) both boxes are filled; with Name alone only the name.
        if (result.what & WebPageRetrieve::Name)
            m_view.SetName(result.title);
        if (result.what & WebPageRetrieve::Description)
            m_view.SetDescription(result.description);
    }
}
