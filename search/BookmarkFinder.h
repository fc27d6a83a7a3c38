#pragma once

#include "common/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class CRodoRuveFolder;
class CRodoRuveItem;
class CSearchResultsFolder;
class IPrompter;
class ISettingsStore;

// Bits of CBookmarkFinder::FindFlags.
namespace FindFlag {
constexpr quint32 FindInName = 0x1;
constexpr quint32 FindInUrl = 0x2;
constexpr quint32 FindInComment = 0x4;
constexpr quint32 FindInFolderName = 0x8;
constexpr quint32 FindInFolderPath = 0x10;
constexpr quint32 FindInFolderComment = 0x20;
constexpr quint32 FindInTags = 0x40;
constexpr quint32 FindInNotes = 0x80;
constexpr quint32 FindRating = 0x100;
constexpr quint32 FindVisits = 0x200;
constexpr quint32 FindAdded = 0x400;
constexpr quint32 FindVisited = 0x800;
constexpr quint32 MatchAnyWord = 0x1000;
constexpr quint32 MatchAllWords = 0x2000;
constexpr quint32 RatingAnd = 0x4000;
constexpr quint32 VisitsAnd = 0x8000;
constexpr quint32 IncludeSubfolders = 0x10000;
constexpr quint32 AllFolders = 0x20000;
constexpr quint32 FindInKeyword = 0x1000000;
constexpr quint32 FindInDescription = 0x2000000;
constexpr quint32 AddedAnd = 0x10000000;
constexpr quint32 VisitedAnd = 0x20000000;

constexpr quint32 Default = 0x30320D7;
// The ready-made searches: date added (or last visit) in And mode, all folders, no text.
constexpr quint32 RecentlyAdded = 0x10030400;
constexpr quint32 RecentlyVisited = 0x20030800;
} // namespace FindFlag

// The three states of a range as its drop-down offers them (texts of resource 345).
enum class FindRangeMode { Any = 0, And = 1, Or = 2 };

// The ready-made searches of the Search menu.
enum class ReadyMadeSearch { Added7Days, Added30Days, Visited7Days, Visited30Days };

// What the finder needs of the open document and of the panes that show it. The model
// pointers are set by whoever owns the document; the virtual operations are the panes' side
// and do nothing by default, so a host without panes (a command-line tool) needs none.
class CFindHost {
public:
    virtual ~CFindHost() = default;

    // The top-level folders: the first root folder, "Deleted Bookmarks", "Search Results".
    CRodoRuveFolder* Root = nullptr;
    CRodoRuveFolder* Trash = nullptr;
    CSearchResultsFolder* Results = nullptr;
    // Questions and messages; none shows nothing (and answers No).
    IPrompter* Prompter = nullptr;
    // The setting FindBarAutoFind (0 off, 1 Find All, 2 Find Next).
    int AutoFind = 0;

    // The top-level folders in the order the folder tree shows them: Search Results, the first
    // root folder, Deleted Bookmarks (absent ones left out).
    QList<CRodoRuveFolder*> TopLevelFolders() const;

    // The folder tree pane: the selected folder (none: the first top-level folder) and whether
    // it orders subfolders by name (otherwise by CustomPosition).
    virtual CRodoRuveFolder* SelectedFolder() const { return nullptr; }
    virtual bool FoldersByName() const { return false; }
    // The bookmark list pane: the index of the first selected bookmark (-1 for none), and the
    // column (-1 for none) and direction it sorts by.
    virtual qsizetype SelectedBookmark() const { return -1; }
    virtual int ListSortColumn() const { return -1; }
    virtual bool ListSortAscending() const { return true; }

    // Find All found something: select the results folder in the tree, show it in the list
    // and select its first bookmark; the list takes the focus when asked.
    virtual void ShowSearchResults(bool /*focusList*/) {}
    // Find All found nothing: the results folder changed (it is empty now).
    virtual void SearchResultsChanged() {}
    // Find Next found a bookmark: select its folder in the tree (made visible), then the
    // bookmark in the list.
    virtual void ShowBookmark(CRodoRuveFolder* /*folder*/, qsizetype /*index*/,
                              bool /*focusList*/) {}
};

// One set of search criteria and the two searches over the folder tree.
class CBookmarkFinder {
public:
    // Every default: FindFlags 0x30320D7, no text, no folder, StartOver, rating 0..10, visits
    // 0..0, both date ranges from today 00:00 up to now.
    CBookmarkFinder();
    CBookmarkFinder(const CBookmarkFinder& other) = default;
    CBookmarkFinder& operator=(const CBookmarkFinder& other) = default;

    void ResetToDefaults();

    bool Has(quint32 bits) const { return (FindFlags & bits) == bits; }
    void SetFlag(quint32 bits, bool on) {
        FindFlags = on ? (FindFlags | bits) : (FindFlags & ~bits);
    }

    // The state of a range, and setting it (Any clears the on bit, And sets the on bit and the
    // And bit, Or sets the on bit only). onBit is FindRating, FindVisits, FindAdded or
    // FindVisited.
    FindRangeMode RangeMode(quint32 onBit) const;
    void SetRangeMode(quint32 onBit, FindRangeMode mode);
    static quint32 AndBitOf(quint32 onBit);

    // The words of Text: split at spaces and commas, empty pieces dropped.
    static QStringList SplitWords(const QString& text);

    // Whether the bookmark, lying in folder, matches the criteria.
    bool Matches(const CRodoRuveItem* bookmark, const CRodoRuveFolder* folder) const;
    // The index of the first bookmark of folder after index after (-1: from the start) that
    // matches; -1 if none.
    qsizetype FindInFolder(const CRodoRuveFolder* folder, qsizetype after) const;
    // The matches Find All would list, in the order it adds them, without touching anything.
    QList<CRodoRuveItem*> CollectMatches(const CFindHost& host) const;

    // Find All: fills host.Results with every match and returns the number found.
    int FindAll(CFindHost& host, bool quiet);
    // Find Next: moves the selection to the next match in the order the panes show the folder
    // tree; whether a bookmark was found.
    bool FindNext(CFindHost& host, bool quiet);

    // The criteria in the settings section "FindAdv".
    void LoadSettings(const ISettingsStore& store);
    void SaveSettings(ISettingsStore& store) const;

    // The scope as lists show it (resource 349).
    QString ScopeText() const;

    // The finder of a ready-made search of the Search menu, with the range ending now.
    static CBookmarkFinder ReadyMade(ReadyMadeSearch which, const COleDateTime& now);

    // The criteria, in the order the file stores them.
    quint32 FindFlags = FindFlag::Default;
    QString Text;
    // Scope of Find All when AllFolders is off; none means the first root folder. Shared, not
    // owned.
    CRodoRuveFolder* Folder = nullptr;
    bool StartOver = true;
    qint32 RatingMin = 0;
    qint32 RatingMax = 10;
    qint32 VisitsMin = 0;
    qint32 VisitsMax = 0;
    COleDateTime AddedFrom;
    COleDateTime AddedTo;
    COleDateTime VisitedFrom;
    COleDateTime VisitedTo;

    // Plain accessors for the file reader and writer.
    quint32 GetFindFlags() const { return FindFlags; }
    void SetFindFlags(quint32 flags) { FindFlags = flags; }
    const QString& GetText() const { return Text; }
    void SetText(const QString& text) { Text = text; }
    CRodoRuveFolder* GetFolder() const { return Folder; }
    void SetFolder(CRodoRuveFolder* folder) { Folder = folder; }
    bool GetStartOver() const { return StartOver; }
    void SetStartOver(bool startOver) { StartOver = startOver; }

    // The version byte of the stored criteria record.
    static constexpr quint8 kRecordVersion = 1;

private:
    struct PreparedWords;
    bool MatchesText(const CRodoRuveItem* bookmark, const CRodoRuveFolder* folder,
                     const QStringList& words) const;
    bool MatchesRanges(const CRodoRuveItem* bookmark, bool textResult) const;
    void Collect(const CRodoRuveFolder* folder, const QStringList& words,
                 QList<CRodoRuveItem*>& out) const;
    qsizetype FindInFolder(const CRodoRuveFolder* folder, qsizetype after,
                           const QStringList& words) const;
    void Inform(CFindHost& host, bool quiet) const;
};

// The day of an OLE date-time (its integer part), as the date ranges compare them.
qint64 FinderDayNumber(const COleDateTime& dateTime);

// Parses a date-time text of the settings ("2024-05-01 13:45:00", "2024-05-01", ISO forms);
// false when the text is not a date.
bool ParseFinderDate(const QString& text, COleDateTime& out);
