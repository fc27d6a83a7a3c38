/*
 * Runs one URL check as a queued job and reports it to its owner. Run resets the job and sends
 * "started" through the shared notify target. It then checks the address, on disk for file URLs
 * and by request otherwise, walking up parent folders after a 404. Finally it sets the state bits,
 * tells the live link observer of a working web address and sends "finished". The mutex guards the
 * address, new address and target, while status and state are atomics the owner reads during the
 * run.
 */
#include "webcheck/UrlCheckJob.h"

#include "common/Notifier.h"

#include <QFileInfo>

namespace {

std::mutex g_liveLinkLock;
std::shared_ptr<const CUrlCheckJob::LiveLinkObserver> g_liveLinkObserver;

std::shared_ptr<const CUrlCheckJob::LiveLinkObserver> CurrentLiveLinkObserver() {
    const std::lock_guard lock(g_liveLinkLock);
    // Handing out a copy keeps the observer alive while a caller runs it, even if
    // SetLiveLinkObserver replaces it meanwhile.
    return g_liveLinkObserver;
}

} // namespace

void CUrlCheckJob::SetLiveLinkObserver(LiveLinkObserver observer) {
    auto shared = std::make_shared<const LiveLinkObserver>(std::move(observer));
    const std::lock_guard lock(g_liveLinkLock);
    g_liveLinkObserver = std::move(shared);
}

void CUrlCheckNotifyTarget::Send(CUrlCheckJob* job, bool finished) {
    if (!m_notifier)
        return;
    // The sink is read only when the notification runs, so a Detach handled before it makes it
    // reach nobody; the caller's copy of the target keeps this object alive during the call.
    m_notifier->Send([this, job, finished] {
        // Runs on the owner's thread, where Detach runs too.
        if (IUrlCheckJobSink* sink = m_sink.load())
            sink->OnUrlCheckJob(job, finished);
    });
}

CUrlCheckJob::CUrlCheckJob() : CJobBase(kPriority) {}

CUrlCheckJob::~CUrlCheckJob() = default;

QString CUrlCheckJob::Url() const {
    std::lock_guard lock(m_lock);
    return m_url;
}

void CUrlCheckJob::SetUrl(const QString& url) {
    std::lock_guard lock(m_lock);
    m_url = url;
}

QString CUrlCheckJob::NewUrl() const {
    std::lock_guard lock(m_lock);
    return m_newUrl;
}

void CUrlCheckJob::SetNewUrl(const QString& url) {
    std::lock_guard lock(m_lock);
    m_newUrl = url;
}

std::shared_ptr<CUrlCheckNotifyTarget> CUrlCheckJob::NotifyTarget() const {
    std::lock_guard lock(m_lock);
    return m_notify;
}

void CUrlCheckJob::SetNotifyTarget(std::shared_ptr<CUrlCheckNotifyTarget> target) {
    std::lock_guard lock(m_lock);
    m_notify = std::move(target);
}

void CUrlCheckJob::Finished() {
    // Only the running bit goes; Obtained, NotOpened and Cancelled as set by Run stay.
    m_state.fetch_and(~unsigned(Running));
    if (auto target = NotifyTarget())
        target->Send(this, true);
}

void CUrlCheckJob::Started() {
    m_state.store(Running);
    if (auto target = NotifyTarget())
        target->Send(this, false);
}

CUrlCheckResult CUrlCheckJob::Check(const QString& url) {
    return CheckUrl(url, m_options, [this] { return IsCancelled(); });
}

int CUrlCheckJob::Run() {
    m_status.store(0);
    m_state.store(0);
    // Cleared before the lock is taken: SetNewUrl locks the same non-recursive mutex, which is why
    // the locked part below reads m_url and writes m_newUrl directly.
    SetNewUrl(QString());
    if (IsCancelled()) {
        m_state.store(Cancelled);
        return 0;
    }

    Started();
    std::unique_lock lock(m_lock);
    const QString url = m_url;
    bool obtained = false;
    bool opened = false;

    if (IsFileUrl(url)) {
        const QString path = FileUrlPath(url);
        m_status.store(!path.isEmpty() && QFileInfo::exists(path) ? 200 : 404);
        obtained = true;
        opened = true;
    } else if (!url.isEmpty()) {
        // The lock stays held; the request runs without touching the guarded fields.
        const CUrlCheckResult first = Check(url);
        obtained = first.statusRead;
        opened = first.opened;
        if (first.statusRead) {
            m_status.store(first.status);
            m_newUrl = first.location;
        }
        // After a 404 without a new address, the nearest parent folder that answers.
        QString text = url;
        // m_status stays the first 404, so the walk ends when a parent answers with another
        // status, on cancel, when WaitWhilePaused returns false, or when nothing is left; a parent
        // with no status does not end it. E.g. ".../a/b/c.html" tries ".../a/b/", ".../a/b",
        // ".../a/" and so on down to the bare host.
        while (!IsCancelled() && m_status.load() == 404 && m_newUrl.isEmpty()) {
            if (text.endsWith(QLatin1Char('/')))
                text.chop(1);
            else
                text.truncate(text.lastIndexOf(QLatin1Char('/')) + 1);
            // Nothing left to try (a text without any "/" would never get shorter).
            if (text.isEmpty() || (text.size() >= 3 && text.endsWith(QLatin1String("://"))))
                break;
            if (!WaitWhilePaused())
                break;
            const CUrlCheckResult parent = Check(text);
            if (parent.statusRead && parent.status != 404)
                m_newUrl = text;
        }
    }

    unsigned state = m_state.load();
    if (obtained)
        state |= Obtained;
    if (!opened)
        state |= NotOpened;
    if (IsCancelled())
        state |= Cancelled;
    m_state.store(state);

    if (!(state & Cancelled)) {
        // Finished takes the lock through NotifyTarget, so the lock must be released first; when
        // cancelled, it stays held until return and no "finished" is sent.
        lock.unlock();
        const int status = m_status.load();
        if (opened && status >= 200 && status <= 299 &&
            (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
             url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)))
            if (const auto observer = CurrentLiveLinkObserver(); observer && *observer)
                (*observer)(url, [this] { return IsCancelled(); });
        Finished();
    }
    return 0;
}
