#pragma once

#include "common/CommandIds.h"
#include "search/BookmarkFinder.h"
#include "search/SavedSearchMenu.h"
#include "ui/search/PaneFindHost.h"

#include <QToolBar>
#include <boost/signals2/connection.hpp>

#include <memory>

class CActionCollection;
class CHistoryCombo;
class CFolderTree;
class COptionsSheet;
class CBookmarkDocument;
class CBookmarkList;
class IPrompter;
class ISettingsStore;
class QMenu;
class QTimer;
class QToolButton;

// What the find bar works with. Store, options, prompter and the panes may be missing (the
// settings then have their defaults and nothing is remembered).
struct CFindBarServices {
    CBookmarkDocument* Doc = nullptr;
    CActionCollection* Actions = nullptr;
    ISettingsStore* Store = nullptr;
    COptionsSheet* Options = nullptr;
    IPrompter* Prompter = nullptr;
    CFolderTree* Tree = nullptr;
    CBookmarkList* List = nullptr;
    // The page of the Options dialog that "Search options..." opens (-1: the page it would open).
    int SearchOptionsPage = -1;
};

// The command numbers the find bar handles or offers.
namespace FindBarCmd {
using Cmd::AdvancedFind;
using Cmd::FindAll;
using Cmd::FindNext;
constexpr int Added7Days = Cmd::FindAdded7Days;
constexpr int Visited7Days = Cmd::FindVisited7Days;
constexpr int Added30Days = Cmd::FindAdded30Days;
constexpr int Visited30Days = Cmd::FindVisited30Days;
using Cmd::SearchOptions;
constexpr int ClearAllSearchHistory = Cmd::ClearSearchHistory;
using Cmd::Options;
} // namespace FindBarCmd

// The quick search above the panes: a box for the search words that remembers recent searches
// and searches while the user types (FindBarAutoFind), and a "Find all" button whose drop-down
// offers Find next, Advanced find, the built-in and the saved searches, clearing the search
// history and the search options. The bar owns the finder of the quick search; its scope
// follows the document's current folder.
class CFindBar : public QToolBar {
    Q_OBJECT
public:
    // The pause in typing after which the automatic search runs.
    static constexpr int kTypingDelayMs = 275;
    // The least number of letters or digits that starts an automatic search.
    static constexpr int kMinSearchChars = 1;
    // The history's maximum once started (10 are read at start).
    static constexpr int kHistoryMaximum = 40;

    explicit CFindBar(const CFindBarServices& services, QWidget* parent = nullptr);
    // Remembers the history and the search text.
    ~CFindBar() override;

    CHistoryCombo* Box() const { return m_box; }
    QToolButton* FindAllButton() const { return m_findAllButton; }
    QMenu* DropDownMenu() const { return m_menu; }
    QTimer* TypingTimer() const { return m_typingTimer; }
    CBookmarkFinder& Finder() { return m_finder; }
    const CBookmarkFinder& Finder() const { return m_finder; }

    // "Find all": the number found.
    int FindAll();
    // "Find next": whether a bookmark was found (false also for an empty text).
    bool FindNext();
    // 33433 to 33436.
    int RunBuiltInSearch(int command);
    // A saved search of the drop-down menu; -1 when it no longer exists.
    int RunSavedSearch(qint32 id);
    // "Clear all search history".
    void ClearAllSearchHistory();
    // "Search options...": the Options dialog on its Search page.
    void ShowSearchOptions();
    // Puts the focus into the box with its text selected.
    void FocusBox();
    // The folder tree's "Find in this folder only" (false) and "Find including subfolders"
    // (true): the quick search leaves all folders for the current folder, with its subfolders
    // when asked.
    void SetScope(bool includeSubfolders);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateMenu();
    void FillSavedSearches();
    void RegisterCommands();
    void Start();
    void OnTextEdited(const QString& text);
    void OnTypingPause();
    void OnEntryChosen(int index);
    bool HandleKey(QKeyEvent* key);
    void MoveListSelection(int step);
    void OpenSelectedBookmark();
    void PrepareHost();
    void ShowNotFound(bool notFound);
    int AutoFind() const;
    bool Beep() const;
    bool KeepHistory() const;

    CFindBarServices m_services;
    CHistoryCombo* m_box = nullptr;
    QToolButton* m_findAllButton = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_savedMenu = nullptr;
    QTimer* m_typingTimer = nullptr;
    CBookmarkFinder m_finder;
    std::unique_ptr<CPaneFindHost> m_host;
    SavedSearchMenu::CSavedSearchMenuFill m_savedFill;
    boost::signals2::scoped_connection m_folderChanged;
};

// The number of letters and digits of a text (what starts an automatic search).
int CountLettersAndDigits(const QString& text);
