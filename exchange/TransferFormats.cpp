/*
 * Converts bookmarks and folders to and from clipboard or drag data, held as pairs of format name
 * and bytes. Writing stores an archive of the bookmarks together with the document's tags and
 * styles, the first bookmark as URL plus name in UTF-16 and in UTF-8, and the URLs as plain text;
 * a folder goes as one archived object. Reading picks the richest format present through
 * FirstKind, in the order folder, own bookmarks, single URL, URI list or files, then text, and
 * Paste dispatches on that kind. Archived bookmarks are remapped to this document's tags and
 * styles and inserted at a position. URLs and listed files become new bookmarks appended to the
 * target folder. Plain text is returned for the caller to handle.
 */
#include "exchange/TransferFormats.h"

#include "exchange/InternetShortcut.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/HighlightItem.h"
#include "store/HighlightManager.h"
#include "store/ModelArchive.h"
#include "store/TagManager.h"
#include "store/archive/Archive.h"
#include "store/archive/Records.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------------------------
// CTransferData

void CTransferData::Set(const QString& format, QByteArray bytes) {
    // Setting a format that already exists replaces its bytes in place, so each format appears
    // once and keeps the place of its first Set.
    for (auto& item : m_items) {
        if (item.first == format) {
            item.second = std::move(bytes);
            return;
        }
    }
    m_items.append({format, std::move(bytes)});
}

bool CTransferData::Has(const QString& format) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto& item) { return item.first == format; });
}

// An absent format gives an empty array; Has tells absence apart from empty bytes.
QByteArray CTransferData::Get(const QString& format) const {
    for (const auto& item : m_items)
        if (item.first == format)
            return item.second;
    return {};
}

QStringList CTransferData::Formats() const {
    QStringList formats;
    for (const auto& item : m_items)
        formats.append(item.first);
    return formats;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Built once from the format constants, so lookups compare QStrings without converting on every
// call.
const QString kItem = QString::fromLatin1(TransferFormat::Item);
const QString kFolder = QString::fromLatin1(TransferFormat::Folder);
const QString kMozUrl = QString::fromLatin1(TransferFormat::MozUrl);
const QString kNetscapeUrl = QString::fromLatin1(TransferFormat::NetscapeUrl);
const QString kUriList = QString::fromLatin1(TransferFormat::UriList);
const QString kUtf8Text = QString::fromLatin1(TransferFormat::Utf8Text);
const QString kPlainText = QString::fromLatin1(TransferFormat::PlainText);

// Each UTF-16 code unit is written low byte first, with no byte-order mark: "ab" becomes 61 00 62
// 00. Surrogate pairs pass through as two units.
QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A leading FF FE mark is skipped. An odd trailing byte is dropped, because the loop needs a full
// pair.
QString FromUtf16Le(const QByteArray& bytes) {
    QString text;
    qsizetype start = 0;
    if (bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE)
        start = 2;
    text.reserve((bytes.size() - start) / 2);
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2)
        text.append(QChar(ushort(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    return text;
}

// Text that others may end with NUL characters (the Windows forms do).
QString WithoutNuls(QString text) {
    // Everything from the first NUL on is dropped: "abc" followed by two NULs becomes "abc", and a
    // text starting with NUL becomes empty.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// Each character is handled once, so an "&" that has been added is never escaped again. Single
// quotes are left as they are.
QString HtmlEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A new bookmark for a URL offered by another program, appended to the folder.
qsizetype AppendUrl(CFolder& target, const QString& url, const QString& name) {
    // The URL is set after the folder has taken the bookmark. The returned index is where
    // AddBookmark placed it.
    auto* bookmark = new CBookmark(QString(), name);
    const qsizetype at = target.AddBookmark(bookmark);
    bookmark->SetUrl(url);
    return at;
}

QString FirstName(const QString& url) {
    QString name = CBookmarkTransfer::NameFromUrl(url);
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

// The local paths of URI list entries that are nothing but file: URLs (the file manager's
// list of dropped files); empty otherwise.
QStringList LocalPaths(const QStringList& entries) {
    QStringList paths;
    for (const QString& entry : entries) {
        // One entry that is not a local-file URL, or that has an empty local path, empties the
        // whole result, so a mixed list is handled as URLs rather than files.
        const QUrl url(entry.trimmed());
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

CTransferResult AddedFrom(TransferKind kind, qsizetype first) {
    CTransferResult result;
    result.Kind = kind;
    // A negative index means nothing was added, and FirstIndex keeps that value.
    result.Added = first >= 0;
    result.FirstIndex = first;
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

CBookmarkTransfer::CBookmarkTransfer(CTagManager& tags, CHighlightManager& highlights)
    : m_tags(tags), m_highlights(highlights) {}

// The layout is the count, then, only when the count is not zero, the whole tag table, all
// highlight styles and each bookmark object. ReadItems reads in this order and stops after a zero
// count.
QByteArray CBookmarkTransfer::WriteItems(const QList<CBookmark*>& bookmarks) const {
    CArchiveWriter ar(ModelArchive::Registry());
    ar.WriteInt(static_cast<qint32>(bookmarks.size()));
    if (!bookmarks.isEmpty()) {
        QList<CTagItem*> tags;
        for (CTagItem* tag : m_tags.Tags())
            tags.append(tag);
        Records::WriteTagManager(ar, tags);
        QList<CHighlightItem*> styles;
        for (int i = 0; i < m_highlights.Count(); ++i)
            styles.append(m_highlights.At(i));
        ar.WriteObjectArray(styles);
        for (const CBookmark* bookmark : bookmarks)
            ar.WriteObject(bookmark);
    }
    return ar.TakeData();
}

CTransferData CBookmarkTransfer::FillDataSource(const QList<CBookmark*>& bookmarks) const {
    CTransferData data;
    if (bookmarks.isEmpty())
        return data;
    // The archive holds every bookmark, but the URL formats carry only the first one; the text
    // lists every URL, and the same UTF-8 bytes go under both text formats.
    data.Set(kItem, WriteItems(bookmarks));
    const CBookmark* first = bookmarks.first();
    // The URL, an LF and the name, stored as UTF-16 little-endian for one format and as UTF-8 for
    // the other.
    const QString urlAndName = first->Url() + QLatin1Char('\n') + first->Name;
    data.Set(kMozUrl, Utf16Le(urlAndName));
    data.Set(kNetscapeUrl, urlAndName.toUtf8());
    const QByteArray text = CopyAsText(bookmarks, UrlText).toUtf8();
    data.Set(kUtf8Text, text);
    data.Set(kPlainText, text);
    return data;
}

QByteArray CBookmarkTransfer::WriteFolder(const CFolder& folder) {
    CArchiveWriter ar(ModelArchive::Registry());
    ar.WriteObject(&folder);
    return ar.TakeData();
}

CTransferData CBookmarkTransfer::FolderData(const CFolder& folder) {
    CTransferData data;
    data.Set(kFolder, WriteFolder(folder));
    return data;
}

// Lines are joined with CR LF, with none after the last. An unknown mode returns an empty string
// even after some lines were built. In UrlAndName, a bookmark without a URL contributes only its
// name. HtmlLink escapes only the name.
QString CBookmarkTransfer::CopyAsText(const QList<CBookmark*>& bookmarks, int mode) {
    QStringList lines;
    lines.reserve(bookmarks.size());
    for (const CBookmark* b : bookmarks) {
        switch (mode) {
        case UrlText:
            lines.append(b->Url());
            break;
        case NameText:
            lines.append(b->Name);
            break;
        case UrlAndName:
            lines.append(b->Url().isEmpty() ? b->Name : b->Url() + QLatin1Char(' ') + b->Name);
            break;
        case HtmlLink:
            lines.append(
                QStringLiteral("<a href=\"%1\">%2</a>").arg(b->Url(), HtmlEscaped(b->Name)));
            break;
        default:
            return {};
        }
    }
    return lines.join(QLatin1String("\r\n"));
}

CTransferData CBookmarkTransfer::TextData(const QString& text) {
    CTransferData data;
    const QByteArray bytes = text.toUtf8();
    data.Set(kUtf8Text, bytes);
    data.Set(kPlainText, bytes);
    return data;
}

// ---------------------------------------------------------------------------------------------
// Reading

TransferKind CBookmarkTransfer::FirstKind(const CTransferData& data, bool foldersAllowed) {
    // The order of these tests is the order of preference. Folder data counts only when folders
    // are allowed, and a URI list whose entries are all local files counts as Files.
    if (foldersAllowed && data.Has(kFolder))
        return TransferKind::Folder;
    if (data.Has(kItem))
        return TransferKind::Bookmarks;
    if (data.Has(kMozUrl) || data.Has(kNetscapeUrl))
        return TransferKind::Url;
    if (data.Has(kUriList))
        return DroppedFiles(data.Get(kUriList), kMaxListedUrls).isEmpty() ? TransferKind::UriList
                                                                          : TransferKind::Files;
    if (data.Has(kUtf8Text) || data.Has(kPlainText))
        return TransferKind::Text;
    return TransferKind::None;
}

quint32 CBookmarkTransfer::CanPaste(const CTransferData& data, const CFolder* target,
                                    bool foldersAllowed) {
    // A null target, or a folder without the AddInto capability, refuses every effect.
    if (!target || !target->HasCapability(FolderCaps::AddInto))
        return DropEffect::None;
    switch (FirstKind(data, foldersAllowed)) {
    case TransferKind::Folder:
    case TransferKind::Bookmarks:
    case TransferKind::Text:
        return DropEffect::Copy | DropEffect::Move;
    case TransferKind::Url:
    case TransferKind::UriList:
        return DropEffect::Copy | DropEffect::Link;
    case TransferKind::Files:
        return DropEffect::Copy;
    case TransferKind::None:
        break;
    }
    return DropEffect::None;
}

CTransferResult CBookmarkTransfer::Paste(const CTransferData& data, CFolder& target,
                                         qsizetype position) const {
    // Folders are not allowed here, so folder data falls through to the next kind present, and a
    // Folder or None kind returns an empty result.
    const TransferKind kind = FirstKind(data, false);
    switch (kind) {
    case TransferKind::Bookmarks:
        return ReadItems(data.Get(kItem), target, position);
    case TransferKind::Url:
        return ReadUrl(data, target);
    case TransferKind::UriList:
    case TransferKind::Files:
        // UriList and Files share ListedUrls, which decides again between file paths and plain
        // URLs.
        return AddListed(ListedUrls(data, kMaxListedUrls), kind, target);
    case TransferKind::Text: {
        CTransferResult result;
        result.Kind = TransferKind::Text;
        // The UTF-8 format is preferred; both are decoded as UTF-8 and cut at the first NUL.
        result.Text = WithoutNuls(
            QString::fromUtf8(data.Has(kUtf8Text) ? data.Get(kUtf8Text) : data.Get(kPlainText)));
        return result;
    }
    case TransferKind::Folder:
    case TransferKind::None:
        break;
    }
    return {};
}

// An out-of-range position means the end. When the folder placed the bookmark elsewhere, it is
// moved, and a destination after its current index is passed one higher. Example: added at 0 with
// position 2, the move target is 3.
qsizetype CBookmarkTransfer::InsertBookmarkAt(CFolder& folder, CBookmark* bookmark,
                                              qsizetype position) {
    const qsizetype count = folder.Bookmarks.size();
    if (position < 0 || position > count)
        position = count;
    const qsizetype at = folder.AddBookmark(bookmark);
    if (at != position)
        folder.MoveBookmarks(at, 1, position > at ? position + 1 : position); // with notices
    return position;
}

CTransferResult CBookmarkTransfer::ReadItems(const QByteArray& bytes, CFolder& target,
                                             qsizetype position) const {
    CTransferResult result;
    result.Kind = TransferKind::Bookmarks;
    if (position < 0 || position > target.Bookmarks.size())
        position = target.Bookmarks.size();
    try {
        CArchiveReader ar(ModelArchive::Registry(), bytes);
        // A count of zero or less returns a result with nothing added and reads nothing more,
        // matching WriteItems.
        const qint32 count = ar.ReadInt();
        if (count <= 0)
            return result;
        // The tags and styles of the document the bookmarks come from.
        CTagManager sourceTags;
        std::vector<std::unique_ptr<CTagItem>> tags;
        // Only objects the reader still owns are adopted, so a null or a back-reference is never
        // owned twice. sourceTags ends up owning the source's tags.
        for (CTagItem* tag : Records::ReadTagManager<CTagItem>(ar))
            if (tag && ar.Owns(tag))
                tags.emplace_back(ar.Adopt(tag));
        sourceTags.ReplaceAll(std::move(tags));
        std::vector<std::unique_ptr<CHighlightItem>> styles;
        CHighlightManager::IdIndex sourceStyles;
        for (CHighlightItem* style : ar.ReadObjectArray<CHighlightItem>()) {
            if (!style || !ar.Owns(style))
                continue;
            styles.emplace_back(ar.Adopt(style));
            // The index is keyed by the source's style id; AdoptStyle uses it to find the
            // bookmark's style and match it by look.
            sourceStyles.emplace(style->Id, style);
        }
        qsizetype next = position;
        for (qint32 i = 0; i < count; ++i) {
            CBookmark* read = ar.ReadObject<CBookmark>();
            // No object, or one handed out before (a back-reference): nothing to add.
            if (!read || !ar.Owns(read))
                continue;
            CBookmark* bookmark = ar.Adopt(read);
            // Tags by name and styles by look; ids the source names nothing with mean nothing
            // here either (kept, they could name an unrelated tag or style of this document).
            m_tags.RemapFrom(bookmark->Tags, &sourceTags);
            m_tags.RemoveUnknownIds(bookmark->Tags);
            // Id 0 means no style. A style that cannot be adopted is reset to 0 rather than left
            // pointing at an unrelated id.
            if (bookmark->Highlight != 0 && !m_highlights.AdoptStyle(*bookmark, sourceStyles))
                bookmark->Highlight = 0;
            // Inserted bookmarks get consecutive custom orders and positions starting at the
            // requested one, so their archive order is kept.
            bookmark->CustomOrder = static_cast<qint32>(next);
            InsertBookmarkAt(target, bookmark, next);
            if (!result.Added) {
                result.Added = true;
                result.FirstIndex = next;
            }
            ++next;
        }
    } catch (const std::exception&) {
        // Damaged data: what was inserted stays.
    }
    return result;
}

// Returns null for damaged data, or when the reader hands back no object of its own. Otherwise the
// caller owns the whole tree.
std::unique_ptr<CFolder> CBookmarkTransfer::ReadFolder(const QByteArray& bytes) {
    try {
        CArchiveReader ar(ModelArchive::Registry(), bytes);
        CFolder* folder = ar.ReadObject<CFolder>();
        if (!folder || !ar.Owns(folder))
            return nullptr;
        return std::unique_ptr<CFolder>(ar.Adopt(folder));
    } catch (const std::exception&) {
        return nullptr;
    }
}

CTransferResult CBookmarkTransfer::ReadUrl(const CTransferData& data, CFolder& target) {
    QString text;
    if (data.Has(kMozUrl))
        text = FromUtf16Le(data.Get(kMozUrl));
    else if (data.Has(kNetscapeUrl))
        text = QString::fromUtf8(data.Get(kNetscapeUrl));
    else
        return {};
    text = WithoutNuls(text);
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        text.truncate(lf);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.trimmed().isEmpty())
        return {};
    return AddedFrom(TransferKind::Url, AppendUrl(target, text, FirstName(text)));
}

QString CBookmarkTransfer::DecodeUriList(const QByteArray& bytes) {
    // A FF FE mark means UTF-16. Otherwise an even-length buffer is taken as UTF-16 when at least
    // half of its odd-position bytes are zero: "a\0b\0c\0d\0" has 4 such zeros out of 4 and is
    // UTF-16; "abcd" has none and is read as UTF-8.
    bool utf16 = bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE;
    if (!utf16 && bytes.size() >= 2 && bytes.size() % 2 == 0) {
        // Text whose every other byte is zero is UTF-16 (little-endian) text.
        qsizetype zeros = 0;
        for (qsizetype i = 1; i < bytes.size(); i += 2)
            if (bytes[i] == 0)
                ++zeros;
        utf16 = zeros * 2 >= bytes.size() / 2;
    }
    return WithoutNuls(utf16 ? FromUtf16Le(bytes) : QString::fromUtf8(bytes));
}

QStringList CBookmarkTransfer::UriListEntries(const QByteArray& bytes, qsizetype limit,
                                              bool* more) {
    QStringList entries;
    if (more)
        *more = false;
    const QString text = DecodeUriList(bytes);
    // Lines end with CR LF; a lone LF is taken as a line end too.
    qsizetype start = 0;
    // "<=" lets a final line without an LF be read; a text ending in LF yields one more empty
    // line, which is skipped.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A negative limit means no limit. "more" becomes true only when another non-comment entry
        // follows: with limit 2 and three entries, two are returned and more is true.
        if (limit >= 0 && entries.size() >= limit) {
            if (more)
                *more = true;
            break;
        }
        entries.append(line.toString());
    }
    return entries;
}

QStringList CBookmarkTransfer::DroppedFiles(const QByteArray& bytes, qsizetype limit, bool* more) {
    const QStringList paths = LocalPaths(UriListEntries(bytes, limit, more));
    // When the list is not all local files, nothing counts as dropped files, so no further entries
    // are reported either.
    if (paths.isEmpty() && more)
        *more = false;
    return paths;
}

CTransferResult CBookmarkTransfer::ReadUriList(const QByteArray& bytes, CFolder& target) {
    std::vector<SListedUrl> urls;
    // Every entry becomes a bookmark exactly as written, without the file check that ListedUrls
    // makes.
    for (const QString& entry : UriListEntries(bytes, kMaxListedUrls))
        urls.push_back({entry, FirstName(entry)});
    return AddListed(urls, TransferKind::UriList, target);
}

namespace {

// A dropped file as a bookmark: the URL of an Internet Shortcut, else the file's own URL.
CBookmarkTransfer::SListedUrl ListedFile(const QString& path) {
    QString url;
    // A path that yields no shortcut URL falls back to a file URL for the path itself.
    if (!InternetShortcut::ReadShortcutUrl(path, url))
        url = CBookmarkTransfer::UrlFromPath(path);
    return {url, CBookmarkTransfer::NameFromPath(path)};
}

} // namespace

CTransferResult CBookmarkTransfer::ReadFiles(const QStringList& paths, CFolder& target) {
    std::vector<SListedUrl> urls;
    for (const QString& path : paths)
        urls.push_back(ListedFile(path));
    return AddListed(urls, TransferKind::Files, target);
}

std::vector<CBookmarkTransfer::SListedUrl>
CBookmarkTransfer::ListedUrls(const CTransferData& data, qsizetype limit, bool* more) {
    std::vector<SListedUrl> urls;
    if (more)
        *more = false;
    if (!data.Has(kUriList))
        return urls;
    const QStringList entries = UriListEntries(data.Get(kUriList), limit, more);
    // A list made only of local files is read as files. Any other entry makes every entry a plain
    // URL.
    if (const QStringList paths = LocalPaths(entries); !paths.isEmpty()) {
        for (const QString& path : paths)
            urls.push_back(ListedFile(path));
        return urls;
    }
    for (const QString& entry : entries)
        urls.push_back({entry, FirstName(entry)});
    return urls;
}

CTransferResult CBookmarkTransfer::AddListed(const std::vector<SListedUrl>& urls, TransferKind kind,
                                             CFolder& target) {
    // Bookmarks are appended in list order; the result records the index of the first one added.
    qsizetype first = -1;
    for (const SListedUrl& listed : urls) {
        const qsizetype at = AppendUrl(target, listed.Url, listed.Name);
        if (first < 0)
            first = at;
    }
    return AddedFrom(kind, first);
}

// ---------------------------------------------------------------------------------------------
// Helpers

QString CBookmarkTransfer::NameFromUrl(const QString& url) {
    // Up to six label starts: after each "//" and after each "."; a label runs to the next
    // "." (one without a further "." has length 0).
    constexpr int kMaxLabels = 6;
    qsizetype starts[kMaxLabels];
    int labels = 0;
    for (qsizetype i = 0; i < url.size() && labels < kMaxLabels; ++i) {
        if (url.at(i) == QLatin1Char('/') && i + 1 < url.size() &&
            url.at(i + 1) == QLatin1Char('/')) {
            starts[labels++] = i + 2;
            // The second slash is skipped, so "///" counts as a single label start.
            ++i;
        } else if (url.at(i) == QLatin1Char('.')) {
            starts[labels++] = i + 1;
        }
    }
    const auto label = [&](int n) {
        const qsizetype end = url.indexOf(QLatin1Char('.'), starts[n]);
        return end < 0 ? QString() : url.mid(starts[n], end - starts[n]);
    };
    QString name;
    if (labels == 2)
        name = label(0);
    else if (labels > 2)
        name = label(1);
    // An empty label names nothing: the URL stands for itself then.
    return name.isEmpty() ? url : name;
}

QString CBookmarkTransfer::UrlFromPath(const QString& path) {
    // cleanPath removes doubled separators and "." or ".." parts before the path is turned into an
    // encoded file URL.
    return QUrl::fromLocalFile(QDir::cleanPath(path)).toString(QUrl::FullyEncoded);
}

// "/home/u/My Page.url" gives "My Page" and "a.b.c" gives "a.b". A name whose only dot is its
// first character, like ".profile", is kept whole, because the dot must be past the start.
QString CBookmarkTransfer::NameFromPath(const QString& path) {
    QString name = QDir::cleanPath(path);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}
