#pragma once

#include "siteicons/SiteIcon.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CSiteIconCache;

// The icons of browser tabs that the add-on sends with the pages it adds. tesselbridge checks
// and passes them to tesselbox (file descriptor 3 after "/siteiconsinput") as
// {"icons":[{"url":"<page>","data":"<base64 of the icon's bytes>"}, ...]}; tesselbox decodes
// them with the capped decoder and keeps them in the icon cache as the browser's.
namespace TabIcons {

// The add-on sends no larger icon (the bridge drops one); the decoder's own limit is higher.
inline constexpr qsizetype MaxIconBytes = 64 * 1024;
// A longer list is not read at all (the bridge takes messages of at most 8 MiB).
inline constexpr qsizetype MaxListBytes = qsizetype(8) << 20;

struct STabIcon {
    QString Url;
    QByteArray Bytes; // not decoded
};

// The entries of the list that name a page and carry an icon within MaxIconBytes; anything
// else (not JSON, other members, bad base64, empty or larger icons) is left out.
std::vector<STabIcon> Read(const QByteArray& list);

// The list on the descriptor: read only from a regular file (the bridge's in-memory file; a
// pipe or terminal could block) to its end, at most MaxListBytes. Empty otherwise.
QByteArray ReadDescriptor(int fd);

// Decodes each icon and stores it for its page with the source Browser; an icon the decoder
// refuses (damaged, hostile, SVG) is left out. The number stored.
int Store(CSiteIconCache& cache, const IIconDecoder& decoder, const std::vector<STabIcon>& icons);

} // namespace TabIcons
