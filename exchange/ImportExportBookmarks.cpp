#include "exchange/ImportExportBookmarks.h"

#include "store/BookmarkUrls.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"

#include <QDateTime>

namespace {

// Seconds QDateTime and the OLE date both cover comfortably (years 100..9999 are checked by
// FromQDateTime itself); anything beyond is not converted.
constexpr qint64 kMaxSeconds = 253402300799LL; // 9999-12-31 23:59:59 UTC
constexpr qint64 kMinSeconds = -59011459200LL; // 0100-01-01 00:00:00 UTC

} // namespace

CImportExportBookmarks::CImportExportBookmarks(CBookmarkUrls* urlIndex, bool includeComments)
    : m_urlIndex(urlIndex), m_includeComments(includeComments) {}

CImportExportBookmarks::~CImportExportBookmarks() = default;

CRodoRuveItem* CImportExportBookmarks::AddImportedBookmark(
    CRodoRuveFolder* folder, const QString& name, const QString& url,
    const std::optional<COleDateTime>& dateAdded, const std::optional<COleDateTime>& lastVisit) {
    if (!folder)
        return nullptr;

    CRodoRuveItem* bookmark = nullptr;
    CBookmarkUrls* index = m_urlIndex ? m_urlIndex : folder->UrlIndex();
    if (index) {
        if (const CBookmarkUrls::Array* array = index->Lookup(url)) {
            for (CRodoRuveItem* candidate : *array) {
                if (candidate->Parent == folder) {
                    bookmark = candidate;
                    break;
                }
            }
        }
    } else {
        for (CRodoRuveItem* candidate : std::as_const(folder->Bookmarks)) {
            if (candidate->Url() == url) {
                bookmark = candidate;
                break;
            }
        }
    }

    if (!bookmark) {
        bookmark = new CRodoRuveItem(url);
        folder->AddBookmark(bookmark);
    }
    bookmark->SetUrl(url);
    bookmark->Name = name;
    if (dateAdded)
        bookmark->DateAdded = *dateAdded;
    if (lastVisit) {
        bookmark->LastVisit = *lastVisit;
        if (bookmark->Visits == 0)
            bookmark->Visits = 1;
    }
    return bookmark;
}

std::optional<COleDateTime> CImportExportBookmarks::DateFromUnixSeconds(qint64 seconds) {
    if (seconds == 0 || seconds > kMaxSeconds || seconds < kMinSeconds)
        return std::nullopt;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    if (!local.isValid())
        return std::nullopt;
    const COleDateTime date = COleDateTime::FromQDateTime(local);
    if (!date.HasCalendarDate())
        return std::nullopt;
    return date;
}

std::optional<COleDateTime> CImportExportBookmarks::DateFromUnixSeconds(quint64 seconds) {
    if (seconds > static_cast<quint64>(kMaxSeconds))
        return std::nullopt;
    return DateFromUnixSeconds(static_cast<qint64>(seconds));
}

quint64 CImportExportBookmarks::UnixSecondsFromDate(const COleDateTime& date) {
    if (!date.IsSet() || !date.HasCalendarDate())
        return 0;
    const QDateTime local = date.ToQDateTime();
    if (!local.isValid())
        return 0;
    const qint64 seconds = local.toSecsSinceEpoch();
    return seconds > 0 ? static_cast<quint64>(seconds) : 0;
}

int CImportExportBookmarks::AddTextFileResults(CRodoRuveFolder* folder,
                                               const QList<UrlInfo>& results) {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    int added = 0;
    for (const UrlInfo& info : results) {
        const QString name = info.Title.isEmpty() ? info.Url : info.Title;
        if (CRodoRuveItem* bookmark =
                AddImportedBookmark(folder, name, info.Url, now, std::nullopt)) {
            bookmark->Description = info.Description;
            ++added;
        }
    }
    return added;
}
