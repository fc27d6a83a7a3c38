#include "ui/siteicons/SiteIconPageObserver.h"

#include "iconimage/QtIconDecoder.h"
#include "siteicons/SiteIconCache.h"
#include "siteicons/SiteIconFetchJob.h"
#include "ui/panes/SiteIcons.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

namespace SiteIconPageObserver {

CWebPageFetcher::PageObserver Make(std::shared_ptr<CSiteIconCache> cache, CSiteIcons* icons,
                                   std::function<bool()> allowed,
                                   SiteIconWeb::SFetchOptions options) {
    QPointer<CSiteIcons> tell(icons);
    return [cache, tell, allowed, options](const QString& url, const QString& head) {
        if (!cache || (allowed && !allowed()))
            return;
        // A page whose icon is fresh is not asked again.
        if (cache->HasOwnIcon(url,
                              QDateTime::currentSecsSinceEpoch() - SiteIconFetchJob::FreshSeconds))
            return;
        const CQtIconDecoder decoder;
        const auto icon =
            SiteIconWeb::FetchFirst(SiteIconWeb::IconAddresses(head, url), decoder, options);
        if (!icon || !cache->Put(url, *icon, ESiteIconSource::Web))
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [tell] {
                    if (tell)
                        tell->NoteStored();
                },
                Qt::QueuedConnection);
    };
}

} // namespace SiteIconPageObserver
