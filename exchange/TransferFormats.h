#pragma once

#include "common/CommandIds.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CHighlightManager;
class CFolder;
class CBookmark;
class CTagManager;

// What bookmarks become on the clipboard and in drag and drop, and how each incoming format
// becomes bookmarks in a folder. Qt Core only: the window converts between CTransferData and
// the platform's data objects (QMimeData).
//
// The formats as the X11 clipboard and drag and drop carry them:
//   "CRodoRuveItem"             application/x-tessel-item: the archive of the bookmarks together
//                               with the tag manager and highlight styles that name their ids
//   "CRodoRuveFolder"           application/x-tessel-folder: the archive of one folder with its
//                               subtree (tag and highlight ids untranslated)
//   "UniformResourceLocatorW"   text/x-moz-url: UTF-16LE "URL\nName" (the Mozilla form)
//   "UniformResourceLocator"    _NETSCAPE_URL: UTF-8 "URL\nName"
//   "text/uri-list"             read only; a list of nothing but file: URLs is the file
//                               manager's list of dropped files
//   text                        text/plain;charset=utf-8 and text/plain (UTF-8)
namespace TransferFormat {
inline constexpr char Item[] = "application/x-tessel-item";
inline constexpr char Folder[] = "application/x-tessel-folder";
inline constexpr char MozUrl[] = "text/x-moz-url";
inline constexpr char NetscapeUrl[] = "_NETSCAPE_URL";
inline constexpr char UriList[] = "text/uri-list";
inline constexpr char Utf8Text[] = "text/plain;charset=utf-8";
inline constexpr char PlainText[] = "text/plain";
} // namespace TransferFormat

// The drop effects, with the values of Qt::DropAction.
namespace DropEffect {
constexpr quint32 None = 0;
constexpr quint32 Copy = 0x1;
constexpr quint32 Move = 0x2;
constexpr quint32 Link = 0x4;
} // namespace DropEffect

// The kind of data a data object offers first in the order of preference.
enum class TransferKind { None, Folder, Bookmarks, Url, UriList, Files, Text };

// A data object: formats (MIME type names) with their bytes, in the order they were set.
class CTransferData {
public:
    // Replaces the bytes of a format already set.
    void Set(const QString& format, QByteArray bytes);
    bool Has(const QString& format) const;
    QByteArray Get(const QString& format) const;
    QStringList Formats() const;
    bool IsEmpty() const { return m_items.isEmpty(); }

private:
    QList<QPair<QString, QByteArray>> m_items;
};

// What a reader did: whether something was added and the index of the first new bookmark in
// the folder (-1 when none or not known). Text is handed back for the add-URLs flow.
struct CTransferResult {
    bool Added = false;
    qsizetype FirstIndex = -1;
    TransferKind Kind = TransferKind::None;
    QString Text;
};

// The formats of one document: written with its tag manager and highlight styles, read into
// its folders translating tags and highlights of another document into its own.
class CBookmarkTransfer {
public:
    // Modes of CopyAsText (commands 33538 to 33541).
    enum TextMode { UrlText = 1, NameText = 2, UrlAndName = 3, HtmlLink = 4 };
    static constexpr int FirstCopyAsTextCommand = Cmd::CopyAsUrl;

    // The most bookmarks a "text/uri-list" (or the list of dropped files it holds) adds; the
    // entries after them are left out, and a list is judged files or URLs by these first.
    static constexpr qsizetype kMaxListedUrls = 10000;

    // One entry of a "text/uri-list" as a bookmark: its URL and the name it gets.
    struct SListedUrl {
        QString Url;
        QString Name;
    };

    CBookmarkTransfer(CTagManager& tags, CHighlightManager& highlights);

    // --- writing ---
    // The bookmarks in list order: the private format with all of them, the two URL formats
    // with the first one only, and the text of CopyAsText mode 1. Nothing for no bookmarks.
    CTransferData FillDataSource(const QList<CBookmark*>& bookmarks) const;
    // The private bookmark format alone (the count, the tag manager, the styles, the bookmarks).
    QByteArray WriteItems(const QList<CBookmark*>& bookmarks) const;
    // The folder format: the folder record with its whole subtree.
    static CTransferData FolderData(const CFolder& folder);
    static QByteArray WriteFolder(const CFolder& folder);
    // One line per bookmark, joined by "\r\n" (none after the last).
    static QString CopyAsText(const QList<CBookmark*>& bookmarks, int mode);
    // The text alone, for the clipboard.
    static CTransferData TextData(const QString& text);

    // --- reading ---
    // The first kind present in the order of preference: for the folder tree (folders
    // allowed) "CRodoRuveFolder" comes first; then "CRodoRuveItem", the URL formats,
    // "text/uri-list" (or the dropped files it lists), text.
    static TransferKind FirstKind(const CTransferData& data, bool foldersAllowed);
    // The drop effects a folder allows for the data: nothing without the folder's capability
    // to add (0x08); otherwise by the first kind present.
    static quint32 CanPaste(const CTransferData& data, const CFolder* target, bool foldersAllowed);
    // Reads the first kind present (never a folder) into the folder: the private format at the
    // position (-1 the end), every other format at the end. For text nothing is added: the
    // result carries the text (Kind Text) for the add-URLs flow.
    CTransferResult Paste(const CTransferData& data, CFolder& target, qsizetype position) const;

    // The private bookmark format into the folder at the position. Malformed data ends the
    // reading; bookmarks inserted before stay.
    CTransferResult ReadItems(const QByteArray& bytes, CFolder& target, qsizetype position) const;
    // The folder format: a new folder with its subtree (not yet in any tree, nothing indexed);
    // none for malformed data.
    static std::unique_ptr<CFolder> ReadFolder(const QByteArray& bytes);
    // The URL formats: text/x-moz-url, else _NETSCAPE_URL.
    static CTransferResult ReadUrl(const CTransferData& data, CFolder& target);
    // At most kMaxListedUrls entries.
    static CTransferResult ReadUriList(const QByteArray& bytes, CFolder& target);
    static CTransferResult ReadFiles(const QStringList& paths, CFolder& target);
    // The bookmarks the data's "text/uri-list" would add (its URLs, or the dropped files it
    // lists; nothing for other data), in their order, at most limit; more (when given) tells
    // whether the list holds further entries. Reads no further into the list than it needs.
    static std::vector<SListedUrl> ListedUrls(const CTransferData& data, qsizetype limit,
                                              bool* more = nullptr);
    // Appends them to the folder; the result has the kind given.
    static CTransferResult AddListed(const std::vector<SListedUrl>& urls, TransferKind kind,
                                     CFolder& target);

    // --- helpers ---
    // The bookmark's name for a URL: the host's second label for three labels or more, its
    // first for two, else the whole URL (see the notes in the source).
    static QString NameFromUrl(const QString& url);
    // The file URL of a path.
    static QString UrlFromPath(const QString& path);
    // The last component of a path without its extension.
    static QString NameFromPath(const QString& path);
    // "text/uri-list" bytes: UTF-16 when they look like it, else UTF-8.
    static QString DecodeUriList(const QByteArray& bytes);
    // The lines of a URI list that are neither empty nor comments, the first limit of them
    // (every one for a negative limit); more (when given) tells whether further ones follow.
    static QStringList UriListEntries(const QByteArray& bytes, qsizetype limit = -1,
                                      bool* more = nullptr);
    // The local paths of a URI list that holds nothing but file: URLs (judged by its first
    // limit entries, which are all that is read; every one for a negative limit); empty
    // otherwise.
    static QStringList DroppedFiles(const QByteArray& bytes, qsizetype limit = -1,
                                    bool* more = nullptr);
    // Inserts a new bookmark into the folder's Bookmarks at the position (clamped), entering it
    // into the folder's URL index. Returns its index.
    static qsizetype InsertBookmarkAt(CFolder& folder, CBookmark* bookmark, qsizetype position);

private:
    CTagManager& m_tags;
    CHighlightManager& m_highlights;
};
