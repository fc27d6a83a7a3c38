#pragma once

#include "iconimage/QtIconDecoder.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

class CSiteIconCache;

// The site icons as the window shows them: the icon of a bookmark's page from the site icon
// cache (16 and 32 pixel images in one QIcon, so a screen scaled by 2 draws the larger one), the
// document icon for "file:" addresses and the globe for pages without an icon. The icons of the
// rows looked at last are kept in memory (a bounded memo; pages of one site share one icon);
// the cache's database is asked for the others.
class CSiteIcons : public QObject {
    Q_OBJECT
public:
    // Rows whose icons the memo keeps.
    static constexpr int kMemoRows = 4096;

    explicit CSiteIcons(std::shared_ptr<CSiteIconCache> cache, QObject* parent = nullptr);
    ~CSiteIcons() override;

    // The cache behind the icons; null when it could not be opened.
    CSiteIconCache* Cache() const { return m_cache.get(); }
    std::shared_ptr<CSiteIconCache> SharedCache() const { return m_cache; }
    const IIconDecoder& Decoder() const { return m_decoder; }

    // The row icon of a bookmark with this address.
    QIcon IconFor(const QString& url);
    // Whether the address has a site icon (its own or its host's).
    bool HasSiteIcon(const QString& url);
    // New icons were stored: forgets what the memo knew and says so (IconsChanged).
    void NoteStored();
    // Another process may have stored icons (a second start handing over the add-on's pages
    // with their tabs' icons): when the cache file changed, as NoteStored.
    void Refresh();
    // Icons held in memory now (rows, distinct images).
    int MemoRows() const { return int(m_byUrl.size()); }
    int MemoImages() const { return int(m_byImage.size()); }

    // The icon of the two PNG images (an empty icon when neither can be read).
    static QIcon IconOf(const QByteArray& png16, const QByteArray& png32);

Q_SIGNALS:
    void IconsChanged();

private:
    std::shared_ptr<CSiteIconCache> m_cache;
    CQtIconDecoder m_decoder;
    // Per address: the site icon, or a null icon for none.
    QCache<QString, QIcon> m_byUrl{kMemoRows};
    // Per image: one icon shared by every page that shows it.
    QHash<QByteArray, QIcon> m_byImage;
};
