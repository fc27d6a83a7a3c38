/*
 * Turns bookmark addresses into row icons. IconFor answers "file:" addresses with the document
 * icon, then looks in the per-address memo, and only on a miss asks the site icon cache, decoding
 * its PNGs through IconOf. Decoded icons are shared through a hash of their image bytes, so pages
 * with identical images hold one QIcon. NoteStored and Refresh drop both memos and emit
 * IconsChanged.
 */
#include "ui/panes/SiteIcons.h"

#include "siteicons/SiteIconCache.h"
#include "ui/panes/PaneIcons.h"

#include <QCryptographicHash>
#include <QPixmap>

CSiteIcons::CSiteIcons(std::shared_ptr<CSiteIconCache> cache, QObject* parent)
    : QObject(parent), m_cache(std::move(cache)) {}

CSiteIcons::~CSiteIcons() = default;

QIcon CSiteIcons::IconOf(const QByteArray& png16, const QByteArray& png32) {
    QIcon icon;
    // Each image is added only when it is present and decodable, so one bad PNG still leaves the
    // other size; when neither can be read, the icon stays null.
    for (const QByteArray* png : {&png16, &png32}) {
        QPixmap pixmap;
        if (!png->isEmpty() && pixmap.loadFromData(*png, "png"))
            icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon CSiteIcons::IconFor(const QString& url) {
    if (url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return PaneIcons::File();
    const QString key = CSiteIconCache::KeyOf(url);
    // A null memo entry records an address that was looked up and has no icon, so the globe is
    // returned without asking the database again.
    if (const QIcon* known = m_byUrl.object(key))
        return known->isNull() ? PaneIcons::WebPage() : *known;
    QIcon icon;
    if (m_cache) {
        if (const auto found = m_cache->Lookup(key)) {
            const QByteArray id = QCryptographicHash::hash(
                found->Images.Png16 + found->Images.Png32, QCryptographicHash::Md5);
            const auto shared = m_byImage.constFind(id);
            if (shared != m_byImage.cend()) {
                icon = *shared;
            } else {
                icon = IconOf(found->Images.Png16, found->Images.Png32);
                // The image memo is emptied whole once it reaches kMemoRows entries, not trimmed.
                if (m_byImage.size() >= kMemoRows)
                    m_byImage.clear();
                m_byImage.insert(id, icon);
            }
        }
    }
    // The QCache takes ownership of the new QIcon and evicts older addresses past kMemoRows; a
    // null icon is stored too.
    m_byUrl.insert(key, new QIcon(icon));
    return icon.isNull() ? PaneIcons::WebPage() : icon;
}

bool CSiteIcons::HasSiteIcon(const QString& url) {
    if (url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return false;
    // Fills the memo for this address, so the lookup below finds its entry.
    IconFor(url);
    const QIcon* known = m_byUrl.object(CSiteIconCache::KeyOf(url));
    return known && !known->isNull();
}

void CSiteIcons::NoteStored() {
    m_byUrl.clear();
    m_byImage.clear();
    Q_EMIT IconsChanged();
}

void CSiteIcons::Refresh() {
    if (m_cache && m_cache->Refresh())
        NoteStored();
}
