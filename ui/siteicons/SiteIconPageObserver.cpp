#include "ui/siteicons/SiteIconPageObserver.h"

#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "siteicons/SiteIconFetchJob.h"
#include "ui/panes/SiteIcons.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

namespace SiteIconPageObserver {

namespace {

// A page whose icon is fresh is not asked again.
bool Fresh(CSiteIconCache& cache, const QString& url) {
    return cache.HasOwnIcon(url,
                            QDateTime::currentSecsSinceEpoch() - SiteIconFetchJob::FreshSeconds);
}

// Stores the page's icon for each of its addresses, then tells the lists on the window's thread.
void Keep(CSiteIconCache& cache, const QPointer<CSiteIcons>& tell, const QStringList& urls,
          const std::optional<SIconImages>& icon) {
    if (!icon)
        return;
    bool stored = false;
    for (const QString& url : urls)
        stored = cache.Put(url, *icon, ESiteIconSource::Web) || stored;
    if (!stored)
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
    return [cache, tell, allowed, options](const QString& url, const QString& pageUrl,
                                           const QString& head) {
        if (!cache || (allowed && !allowed()) || Fresh(*cache, url))
            return;
        const CQtIconDecoder decoder;
        // The head names its icons relative to where the page was read; the icon is kept for
        // the address asked for (the bookmark's) and for the page it led to.
        const std::optional<SIconImages> icon =
            SiteIconWeb::FetchFirst(SiteIconWeb::IconAddresses(head, pageUrl), decoder, options);
        Keep(*cache, tell, pageUrl == url ? QStringList{url} : QStringList{url, pageUrl}, icon);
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
        Keep(*cache, tell, {url}, SiteIconWeb::FetchForPage(url, decoder, within));
    };
}

} // namespace SiteIconPageObserver
