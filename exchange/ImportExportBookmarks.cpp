#include "exchange/ImportExportBookmarks.h"

#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/TagManager.h"

#include <QDate>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Seconds QDateTime and the OLE date both cover comfortably (years 100..9999 are checked by
// FromQDateTime itself); anything beyond is not converted.
constexpr qint64 kMaxSeconds = 253402300799LL; // 9999-12-31 23:59:59 UTC
constexpr qint64 kMinSeconds = -59011459200LL; // 0100-01-01 00:00:00 UTC

} // namespace

CImportExportBookmarks::CImportExportBookmarks(CBookmarkUrls* urlIndex, bool includeComments)
    : m_urlIndex(urlIndex), m_includeComments(includeComments) {}

CImportExportBookmarks::~CImportExportBookmarks() = default;

CBookmark* CImportExportBookmarks::AddImportedBookmark(
    CFolder* folder, const QString& name, const QString& url,
    const std::optional<COleDateTime>& dateAdded, const std::optional<COleDateTime>& lastVisit) {
    if (!folder)
        return nullptr;

    CBookmark* bookmark = nullptr;
    CBookmarkUrls* index = m_urlIndex ? m_urlIndex : folder->UrlIndex();
    if (index) {
        if (const CBookmarkUrls::Array* array = index->Lookup(url)) {
            for (CBookmark* candidate : *array) {
                if (candidate->Parent == folder) {
                    bookmark = candidate;
                    break;
                }
            }
        }
    } else {
        for (CBookmark* candidate : std::as_const(folder->Bookmarks)) {
            if (candidate->Url() == url) {
                bookmark = candidate;
                break;
            }
        }
    }

    if (!bookmark) {
        bookmark = dateAdded ? new CBookmark(url, name, *dateAdded) : new CBookmark(url);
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

bool CImportExportBookmarks::IsBrowserQuery(const QString& url) {
    return url.startsWith(QLatin1String("place:"), Qt::CaseInsensitive);
}

void CImportExportBookmarks::MergeTags(CBookmark* bookmark, const QStringList& names) const {
    if (!m_tagManager || !bookmark || names.isEmpty())
        return;
    CTags tags(m_tagManager);
    tags.Ids = bookmark->Tags.Ids;
    for (QString name : names) {
        name = name.trimmed();
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        if (name.isEmpty())
            continue;
        const qint32 id = m_tagManager->FindOrCreate(name)->Id;
        if (!tags.Ids.contains(id))
            tags.Add(id);
    }
    bookmark->Tags.Assign(tags);
}

// The conversions go through the C library (localtime_r) rather than QDateTime's local time,
// which asks the file system for the time zone on every call and would dominate the reading of
// a large file.
std::optional<COleDateTime> CImportExportBookmarks::DateFromUnixSeconds(qint64 seconds) {
    if (seconds == 0 || seconds > kMaxSeconds || seconds < kMinSeconds)
        return std::nullopt;
    const time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    const COleDateTime date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                            std::min(tm.tm_sec, 59));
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
    const QDate day(date.GetYear(), date.GetMonth(), date.GetDay());
    if (!day.isValid())
        return 0;
    // The local date and time read as if it were UTC, then moved by the zone's offset at that
    // moment (asked twice, so that a change of daylight saving time in between is seen).
    const qint64 asUtc = (day.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 +
                         date.GetHour() * 3600 + date.GetMinute() * 60 + date.GetSecond();
    qint64 seconds = asUtc;
    for (int round = 0; round < 2; ++round) {
        const time_t t = static_cast<time_t>(seconds);
        std::tm tm{};
        if (!localtime_r(&t, &tm))
            return 0;
        seconds = asUtc - tm.tm_gmtoff;
    }
    return seconds > 0 ? static_cast<quint64>(seconds) : 0;
}

int CImportExportBookmarks::AddTextFileResults(CFolder* folder, const QList<UrlInfo>& results) {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    int added = 0;
    for (const UrlInfo& info : results) {
        const QString name = info.Title.isEmpty() ? info.Url : info.Title;
        if (CBookmark* bookmark = AddImportedBookmark(folder, name, info.Url, now, std::nullopt)) {
            bookmark->Description = info.Description;
            ++added;
        }
    }
    return added;
}

QString CImportExportBookmarks::TextFromFileData(const QByteArray& data) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (auto found = QStringConverter::encodingForData(data))
        encoding = *found;
    QStringDecoder decoder(encoding);
    QString text = decoder(data);
    // One pass over the text: dropping the CR of each CR LF. The runs between carriage returns
    // move as blocks.
    const qsizetype n = text.size();
    qsizetype from = n > 0 && text.at(0) == QChar(0xFEFF) ? 1 : 0;
    qsizetype cr = QStringView(text).indexOf(u'\r', from);
    if (cr < 0)
        return from ? text.mid(from) : text;
    QChar* chars = text.data();
    qsizetype to = 0;
    while (from < n) {
        if (cr < 0)
            cr = n;
        std::memmove(chars + to, chars + from, sizeof(QChar) * std::size_t(cr - from));
        to += cr - from;
        from = cr;
        if (from >= n)
            break;
        // Keep a carriage return that no line feed follows.
        if (!(from + 1 < n && chars[from + 1] == u'\n'))
            chars[to++] = chars[from];
        ++from;
        cr = QStringView(text).indexOf(u'\r', from);
    }
    text.truncate(to);
    return text;
}
