/*
 * Reads a JSON list of browser-tab icons from a file descriptor, keeps the entries with a page and
 * a well-formed icon within MaxIconBytes, and stores each icon that decodes in the cache with the
 * source Browser.
 */
#include "siteicons/TabIcons.h"

#include "siteicons/SiteIconCache.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace TabIcons {

std::vector<STabIcon> Read(const QByteArray& list) {
    std::vector<STabIcon> icons;
    // The size is checked before parsing, so an oversized list is never parsed.
    if (list.size() > MaxListBytes)
        return icons;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(list, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return icons;
    const QJsonArray entries = document.object().value(QLatin1StringView("icons")).toArray();
    for (const QJsonValue entry : entries) {
        const QJsonObject icon = entry.toObject();
        const QString url = icon.value(QLatin1StringView("url")).toString().trimmed();
        const QString data = icon.value(QLatin1StringView("data")).toString();
        // The longest base64 text of MaxIconBytes bytes: (65536 + 2) / 3 * 4 = 87384 characters; a
        // longer string is dropped before any decoding.
        if (url.isEmpty() || data.isEmpty() || data.size() > (MaxIconBytes + 2) / 3 * 4)
            continue;
        const auto decoded = QByteArray::fromBase64Encoding(
            data.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > MaxIconBytes)
            continue;
        icons.push_back(STabIcon{url, decoded.decoded});
    }
    return icons;
}

QByteArray ReadDescriptor(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QFile file;
    // DontCloseHandle leaves the descriptor open for its owner.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    // Asking for one byte more than the limit tells an exactly-full list from an over-long one,
    // which is refused whole.
    QByteArray bytes = file.read(MaxListBytes + 1);
    return bytes.size() > MaxListBytes ? QByteArray() : bytes;
}

int Store(CSiteIconCache& cache, const IIconDecoder& decoder, const std::vector<STabIcon>& icons) {
    int stored = 0;
    for (const STabIcon& icon : icons) {
        const std::optional<SIconImages> images = decoder.Decode(icon.Bytes);
        if (images && !images->IsEmpty() && cache.Put(icon.Url, *images, ESiteIconSource::Browser))
            ++stored;
    }
    return stored;
}

} // namespace TabIcons
