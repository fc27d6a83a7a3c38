#pragma once

#include "common/DateTime.h"
#include "store/Tags.h"
#include "store/TextRankSlot.h"

class CBlowfish;

#include <QByteArray>
#include <QCollatorSortKey>
#include <QString>

class CFolder;
class CBookmark;

// Scheme numbers of URLs, as the Internet library of the original platform numbers them.
namespace InternetScheme {
constexpr int Partial = -2;
constexpr int Unknown = -1;
constexpr int Default = 0;
constexpr int Ftp = 1;
constexpr int Gopher = 2;
constexpr int Http = 3;
constexpr int Https = 4;
constexpr int File = 5;
constexpr int News = 6;
constexpr int Mailto = 7;
constexpr int Socks = 8;
constexpr int Javascript = 9;
constexpr int Vbscript = 10;
constexpr int Res = 11;
} // namespace InternetScheme

// Column ids of the bookmark list; each has a bookmark comparison.
namespace BookmarkColumn {
constexpr int Name = 0;
constexpr int Url = 1;
constexpr int Comment = 2;
constexpr int Visits = 3;
constexpr int LastVisit = 4;
constexpr int Rating = 5;
constexpr int Added = 6;
constexpr int Highlight = 7;
constexpr int CustomOrder = 8;
constexpr int Folder = 9;
constexpr int Tags = 10;
constexpr int Notes = 11;
constexpr int Keyword = 12;
constexpr int Description = 13;
constexpr int Count = 14;
} // namespace BookmarkColumn

// A bookmark comparison: negative, zero or positive like strcmp. The descending form of a
// column is the same comparison with its arguments swapped.
using BookmarkCompareFunc = int (*)(const CBookmark* a, const CBookmark* b);

// One bookmark. The folder that holds it (Parent) owns it.
class CBookmark {
public:
    enum FlagBits : quint32 {
        SendPasswordAfterUserName = 0x1,
        ExcludeFromDeadLinkCheck = 0x2,
        SubmitLogon = 0x4,
    };

    // Either argument may be empty. DateAdded is the current local time; the bookmark has no
    // Parent and is not in the URL index until a folder adds it.
    explicit CBookmark(const QString& url = QString(), const QString& name = QString());
    // A bookmark added at the given time rather than now.
    CBookmark(const QString& url, const QString& name, const COleDateTime& dateAdded);
    virtual ~CBookmark();

    CBookmark(const CBookmark&) = delete;
    CBookmark& operator=(const CBookmark&) = delete;

    // A number no other bookmark or folder of this process has had: with the address it tells a
    // live object from a new one that took the address of a destroyed one.
    quint64 Serial() const { return m_serial; }
    static quint64 NextSerial();

    // The setters of the edits: each stores its value and, when it differs, announces the
    // change through the bookmark's folder (BookmarkChanged), so no editor has to.
    void SetName(const QString& name);
    void SetRating(qint32 rating);
    void SetHighlight(qint32 highlight);
    void SetTags(const CTags& tags);
    // Announces a change made to the fields directly (BookmarkChanged of Parent, if any).
    void RaiseChanged();

    const QString& Url() const { return m_url; }
    // Stores a different URL (exact, case-sensitive comparison) and moves the bookmark to its
    // new key in the URL index of its folder's document.
    void SetUrl(const QString& url);
    // Sets Url without touching any index: for readers, before the bookmark enters the index.
    void InitUrl(QString url) { m_url = std::move(url); }

    // Comment up to the first carriage return or line feed.
    QString FirstCommentLine() const;

    // PasswordData and CustomTextData into text and back, with the key the bookmark's Security
    // level selects: the scramble key for level 0, the master-key context otherwise. Both
    // return false, changing nothing, without a context.
    bool DecodeField(const QByteArray& data, const CBlowfish* masterContext, QString& text) const;
    bool EncodeField(const QString& text, const CBlowfish* masterContext, QByteArray& data) const;

    // The scramble key of level-0 fields; the program sets it from its settings at start-up.
    static void SetScrambleKey(const QString& key);
    static QString ScrambleKey();
    // Folder names from the top folder down to Parent, joined by "/"; empty without Parent.
    QString FolderPath() const;
    // Tag names in the order of the tag set, joined by one space.
    QString TagsText() const;
    // 9 for "javascript:" URLs; otherwise the scheme number of the URL (completed with a
    // guessed scheme when it has none); -1 when nothing parses.
    int UrlScheme() const;

    // The bookmark text template: "%%" gives "%", "%n" (n = 1..25) a field.
    QString Expand(const QString& pattern) const;
    // The same, with the current time given (code 13 counts days up to it).
    QString Expand(const QString& pattern, const COleDateTime& now) const;

    bool HasFlag(quint32 bit) const { return (Flags & bit) != 0; }
    void SetFlag(quint32 bit, bool on) { Flags = on ? (Flags | bit) : (Flags & ~bit); }

    // The comparison of a list column (0..13); null for another id. For descending order the
    // function compares its arguments swapped.
    static BookmarkCompareFunc CompareFunc(int column, bool ascending = true);
    // Column and direction of a comparison returned by CompareFunc; false for another one.
    static bool IdentifyCompareFunc(BookmarkCompareFunc func, int& column, bool& ascending);
    static int Compare(int column, const CBookmark* a, const CBookmark* b);

    // Locale-aware, case-insensitive text order used by the text columns.
    static int CompareText(const QString& a, const QString& b);
    // A key whose byte order is the order of CompareText, for sorting many texts.
    static QCollatorSortKey TextSortKey(const QString& text);
    // True for the columns compared as text.
    static bool IsTextColumn(int column);
    // The text a text column compares (empty for the other columns).
    QString ColumnText(int column) const;
    // The same text where the bookmark keeps it as such; null for the texts made from other
    // data (Folder, Tags) and for the other columns.
    const QString* StoredColumnText(int column) const;
    static int CompareDates(const COleDateTime& a, const COleDateTime& b);

    CFolder* Parent = nullptr;
    QString Name;
    // The bookmark's identity across saves, moves and machines (store/ItemIds.h): a new
    // bookmark gets a fresh one; reading a file gives the one the file keeps.
    quint64 Uid;

private:
    friend class CTextSortRanks;
    // Beside the name, which is what is sorted by most: one read finds both.
    CTextRankSlot m_rankSlot;
    QString m_url;
    quint64 m_serial = NextSerial();

public:
    QString Description;
    QString Comment;
    qint32 Visits = 0;
    qint32 Rating = 0;
    COleDateTime DateAdded;
    COleDateTime LastVisit;
    qint32 Highlight = 0;
    qint32 CustomOrder = -1;
    QString UserName;
    QByteArray PasswordData;
    QByteArray CustomTextData;
    qint32 Security = 1;
    quint32 Flags = 0;
    qint32 TabCount = 1;
    CTags Tags;
    qint32 Browser = -1;
    qint32 CheckScore = 0;
    COleDateTime CheckDate;
    QString Notes;
    QString Keyword;
};
