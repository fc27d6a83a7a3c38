#include "ui/siteicons/SiteIconPageObserver.h"

#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "siteicons/SiteIconFetchJob.h"
#include "ui/panes/SiteIcons.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

namespace SiteIconPageObserver {

namespace {

// A page whose icon is fresh is not asked again.
bool Fresh(CSiteIconCache& cache, const QString& url) {
    return cache.HasOwnIcon(url,
                            QDateTime::currentSecsSinceEpoch() - SiteIconFetchJob::FreshSeconds);
}

// Stores the page's icon, then tells the lists on the window's thread.
void Keep(CSiteIconCache& cache, const QPointer<CSiteIcons>& tell, const QString& url,
          const std::optional<SIconImages>& icon) {
    if (!icon || !cache.Put(url, *icon, ESiteIconSource::Web))
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [tell] {
                if (tell)
                    tell->NoteStored();
            },
            Qt::QueuedConnection);
}

} // namespace

CWebPageFetcher::PageObserver Make(std::shared_ptr<CSiteIconCache> cache, CSiteIcons* icons,
                                   std::function<bool()> allowed,
                                   SiteIconWeb::SFetchOptions options) {
    QPointer<CSiteIcons> tell(icons);
    return [cache, tell, allowed, options](const QString& url, const QString& head) {
        if (!cache || (allowed && !allowed()) || Fresh(*cache, url))
            return;
        const CQtIconDecoder decoder;
        Keep(*cache, tell, url,
             SiteIconWeb::FetchFirst(SiteIconWeb::IconAddresses(head, url), decoder, options));
    };
}

CUrlCheckJob::LiveLinkObserver MakeForLinkCheck(std::shared_ptr<CSiteIconCache> cache,
                                                CSiteIcons* icons, std::function<bool()> allowed,
                                                SiteIconWeb::SFetchOptions options) {
    QPointer<CSiteIcons> tell(icons);
    return [cache, tell, allowed, options](const QString& url,
                                           const std::function<bool()>& isCancelled) {
        if (!cache || (allowed && !allowed()) || Fresh(*cache, url))
            return;
        SiteIconWeb::SFetchOptions within = options;
        within.isCancelled = [isCancelled, outer = options.isCancelled] {
            return (isCancelled && isCancelled()) || (outer && outer());
        };
        const CQtIconDecoder decoder;
        Keep(*cache, tell, url, SiteIconWeb::FetchForPage(url, decoder, within));
    };
}

} // namespace SiteIconPageObserver
