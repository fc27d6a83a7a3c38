#pragma once

#include "common/DateTime.h"
#include "store/FindCriteria.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CFolder;
class CBookmark;
class CSearchResultsFolder;
class IPrompter;
class ISettingsStore;

// The ready-made searches of the Search menu.
enum class ReadyMadeSearch { Added7Days, Added30Days, Visited7Days, Visited30Days };

// What the finder needs of the open document and of the panes that show it. The model
// pointers are set by whoever owns the document; the virtual operations are the panes' side
// and do nothing by default, so a host without panes (a command-line tool) needs none.
class CFindHost {
public:
    virtual ~CFindHost() = default;

    // The top-level folders: the first root folder, "Deleted Bookmarks", "Search Results".
    CFolder* Root = nullptr;
    CFolder* Trash = nullptr;
    CSearchResultsFolder* Results = nullptr;
    // Questions and messages; none shows nothing (and answers No).
    IPrompter* Prompter = nullptr;
    // The setting FindBarAutoFind (0 off, 1 Find All, 2 Find Next).
    int AutoFind = 0;

    // The top-level folders in the order the folder tree shows them: Search Results, the first
    // root folder, Deleted Bookmarks (absent ones left out).
    QList<CFolder*> TopLevelFolders() const;

    // The folder tree pane: the selected folder (none: the first top-level folder) and whether
    // it orders subfolders by name (otherwise by CustomPosition).
    virtual CFolder* SelectedFolder() const { return nullptr; }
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
    virtual void ShowBookmark(CFolder* /*folder*/, qsizetype /*index*/, bool /*focusList*/) {}
};

// The two searches over the folder tree with one set of criteria.
class CBookmarkFinder : public CFindCriteria {
public:
    CBookmarkFinder() = default;
    // The criteria of a saved search (or any other) to search with.
    CBookmarkFinder(const CFindCriteria& criteria) : CFindCriteria(criteria) {}

    // The words of Text: split at spaces and commas, empty pieces dropped.
    static QStringList SplitWords(const QString& text);

    // Whether the bookmark, lying in folder, matches the criteria.
    bool Matches(const CBookmark* bookmark, const CFolder* folder) const;
    // The index of the first bookmark of folder after index after (-1: from the start) that
    // matches; -1 if none.
    qsizetype FindInFolder(const CFolder* folder, qsizetype after) const;
    // The matches Find All would list, in the order it adds them, without touching anything.
    QList<CBookmark*> CollectMatches(const CFindHost& host) const;

    // Find All: fills host.Results with every match and returns the number found.
    int FindAll(CFindHost& host, bool quiet);
    // Find Next: moves the selection to the next match in the order the panes show the folder
    // tree; whether a bookmark was found.
    bool FindNext(CFindHost& host, bool quiet);

    // The criteria in the settings section "FindAdv".
    void LoadSettings(const ISettingsStore& store);
    void SaveSettings(ISettingsStore& store) const;

    // The check of the Find Settings dialog before it takes the values: each upper limit not
    // below its lower one and each end date not before its start date (whole dates and times
    // compared). False means message 344 and the dialog stays open.
    bool RangesOrdered() const;

    // The scope as lists show it (resource 349).
    QString ScopeText() const;

    // The finder of a ready-made search of the Search menu, with the range ending now.
    static CBookmarkFinder ReadyMade(ReadyMadeSearch which, const COleDateTime& now);

private:
    struct PreparedWords;
    class FolderTexts;
    PreparedWords Prepare() const;
    bool MatchesText(const CBookmark* bookmark, FolderTexts& folder,
                     const PreparedWords& words) const;
    bool MatchesRanges(const CBookmark* bookmark, bool textResult) const;
    void Collect(const CFolder* folder, const PreparedWords& words, QList<CBookmark*>& out) const;
    qsizetype FindInFolder(const CFolder* folder, qsizetype after,
                           const PreparedWords& words) const;
    qsizetype FindInFolder(const CFolder* folder, qsizetype after, const PreparedWords& words,
                           FolderTexts& own) const;
    void Inform(CFindHost& host, bool quiet) const;
};

// Advanced Find: a new finder with the criteria of "FindAdv" and the folder the document
// shows as its scope is handed to edit (the Find Settings dialog; false for Cancel). On OK,
// Find All runs (not quiet), then the criteria are stored when findBarHistory is on;
// otherwise only "FindAdv"/"Text" is written, empty. Returns the number found, -1 when
// cancelled.
int RunAdvancedFind(ISettingsStore& store, CFindHost& host, CFolder* currentFolder,
                    bool findBarHistory, const std::function<bool(CBookmarkFinder&)>& edit);

// The day of an OLE date-time (its integer part), as the date ranges compare them.
qint64 FinderDayNumber(const COleDateTime& dateTime);

// Parses a date-time text of the settings ("2024-05-01 13:45:00", "2024-05-01", ISO forms);
// false when the text is not a date.
bool ParseFinderDate(const QString& text, COleDateTime& out);
