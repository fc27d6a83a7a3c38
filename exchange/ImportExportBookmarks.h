#pragma once

#include "common/DateTime.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

class CBookmarkUrls;
class CFolder;
class CBookmark;
class CTagManager;

// Reads and writes the exchange formats of the bookmark tree: the Netscape bookmark file and
// the plain HTML page (NetscapeFile.cpp), Opera bookmark files (OperaFile.cpp), the scanned
// text files (TextFileScan.cpp). Every reader adds bookmarks through AddImportedBookmark, so a
// URL that is already in the target folder updates that bookmark instead of adding another.
//
// Readers never read outside the text they were given; a malformed entry ends the read and
// keeps what was read before it.
class CImportExportBookmarks {
public:
    // urlIndex: the index the merge rule consults; null means the index of the target
    // folder's tree (CFolder::UrlIndex), or, when the tree has none, a look through the
    // folder's own bookmarks.
    explicit CImportExportBookmarks(CBookmarkUrls* urlIndex = nullptr, bool includeComments = true);
    virtual ~CImportExportBookmarks();

    CImportExportBookmarks(const CImportExportBookmarks&) = delete;
    CImportExportBookmarks& operator=(const CImportExportBookmarks&) = delete;

    // "include comments": bookmark comments travel as <DD> lines (on by default).
    bool IncludeComments() const { return m_includeComments; }
    void SetIncludeComments(bool on) { m_includeComments = on; }
    CBookmarkUrls* UrlIndex() const { return m_urlIndex; }
    void SetUrlIndex(CBookmarkUrls* index) { m_urlIndex = index; }
    // The tag manager that tags read from a file are found in or added to; without one (the
    // default) tags in a file are passed over.
    CTagManager* TagManager() const { return m_tagManager; }
    void SetTagManager(CTagManager* tags) { m_tagManager = tags; }
    // Whether a browser's own queries (IsBrowserQuery) are left out of what is read (off by
    // default: the file is read as it is).
    bool SkipBrowserQueries() const { return m_skipQueries; }
    void SetSkipBrowserQueries(bool on) { m_skipQueries = on; }
    // A browser's internal query rather than a page: Firefox's "place:" addresses ("Recent
    // Tags", "Most Visited" and the other smart folders).
    static bool IsBrowserQuery(const QString& url);

    // --- The merge rule of every importer ---

    // The bookmark that now carries the entry: a bookmark with exactly this URL that lies in
    // the folder itself is reused (not moved), otherwise a new one is appended with
    // AddBookmark. URL and Name are set; a given date added becomes DateAdded, a given last
    // visit becomes LastVisit and makes Visits 1 when it was 0. Null only for a null folder.
    CBookmark* AddImportedBookmark(CFolder* folder, const QString& name, const QString& url,
                                   const std::optional<COleDateTime>& dateAdded,
                                   const std::optional<COleDateTime>& lastVisit);

    // Seconds since 1970-01-01 00:00 UTC as the local date and time; none for 0 and for a
    // value that has no calendar date (before year 100, after 9999, out of range).
    static std::optional<COleDateTime> DateFromUnixSeconds(qint64 seconds);
    static std::optional<COleDateTime> DateFromUnixSeconds(quint64 seconds);
    // The other way: seconds from 1970-01-01 00:00 UTC to the local date and time. 0 for a
    // date that is not set, not valid or before 1970.
    static quint64 UnixSecondsFromDate(const COleDateTime& date);

    // A file's text as a text-mode read gives it: a byte-order mark decides the encoding (UTF-8
    // without one), CR LF becomes LF.
    static QString TextFromFileData(const QByteArray& data);

    // Adds the named tags to the bookmark's tags (those it has stay, none twice), each found by
    // name in the tag manager or made there. Names are trimmed and their spaces made "_" (a tag
    // is one word); empty names are skipped. Nothing without a tag manager.
    void MergeTags(CBookmark* bookmark, const QStringList& names) const;

    // --- Netscape bookmark file (NetscapeFile.cpp) ---

    // Writes the folder's subtree as a Netscape bookmark file: UTF-8 with a byte-order mark,
    // CR LF line ends. Names, addresses, keywords and comments are escaped as browsers write
    // them (EscapeHtml); a bookmark's tags go into TAGS="a,b" as Firefox writes them. False when
    // the file could not be written (nothing is then left of it).
    bool ExportNetscapeFile(const CFolder* folder, const QString& path) const;
    // The same tree as a plain HTML page, the folder itself as the outermost entry.
    bool ExportHtmlPage(const CFolder* folder, const QString& path) const;
    // The texts those two write (without the byte-order mark).
    QString NetscapeFileText(const CFolder* folder) const;
    QString HtmlPageText(const CFolder* folder) const;

    // Reads a Netscape bookmark file into the folder. True when the file was read (its first
    // line carries "<!DOCTYPE NETSCAPE-Bookmark-file-1>"), false when nothing was imported
    // (no such file, no such line). The caller marks the document modified.
    bool ImportNetscapeFile(CFolder* folder, const QString& path);
    // The same for the file's bytes (a byte-order mark decides the encoding, else UTF-8).
    bool ImportNetscapeData(CFolder* folder, const QByteArray& data);
    // ReadEntries over a text that has passed the first-line test.
    void ReadNetscapeEntries(CFolder* folder, const QString& text);
    // The same for the text as UTF-8 bytes.
    void ReadNetscapeBytes(CFolder* folder, QByteArrayView text);

    // The text with & < > " and ' as the references &amp; &lt; &gt; &quot; &#39;, as Firefox
    // writes names, addresses and tags (in element text and in attribute values alike).
    static QString EscapeHtml(const QString& text);

    // In place, left to right: &amp; &quot; &lt; &gt; (any case) and decimal "&#NNN;"
    // references up to U+10FFFF (NUL and larger numbers stay as written). Hexadecimal references
    // and everything else stay.
    static void DecodeEntities(QString& text);

    // --- Opera bookmark files (OperaFile.cpp) ---

    // Reads an Opera bookmark file (".adr") into the folder. False when the file could not be
    // opened (nothing happens then); true otherwise, whatever it held.
    bool ImportOperaFile(CFolder* folder, const QString& path);
    // The same for the file's bytes (a UTF-8 or UTF-16 LE byte-order mark is honoured).
    void ImportOperaData(CFolder* folder, const QByteArray& data);

    // --- Text-file scan results (TextFileScan.h holds the scan job) ---

    // One distinct address found in a text file.
    struct UrlInfo {
        QString Url;
        QString Title;
        QString Description;
    };
    // Adds every result in order: name = title or else the URL, date added = now (taken once),
    // no last visit, Description from the result. Returns how many bookmarks were returned.
    int AddTextFileResults(CFolder* folder, const QList<UrlInfo>& results);

    // Why the last ImportNetscapeFile or ImportOperaFile read nothing, e.g. "No such file or
    // directory", "not a regular file (a device)"; empty after a success.
    const QString& LastError() const { return m_lastError; }
    // LastError of a file that was read but is no Netscape bookmark file.
    static QString NotNetscapeText() { return QStringLiteral("not a Netscape bookmark file"); }

private:
    CBookmarkUrls* m_urlIndex = nullptr;
    bool m_includeComments = true;
    bool m_skipQueries = false;
    CTagManager* m_tagManager = nullptr;
    QString m_lastError;
};
