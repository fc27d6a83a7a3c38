#pragma once

#include "common/CommandIds.h"
#include "search/BookmarkFinder.h"
#include "store/SavedSearch.h"

#include <QHash>
#include <QList>
#include <QString>

// Command ids of the saved-search menus and the fill of such a menu, without the menu class.
namespace SavedSearchMenu {
constexpr int AddCommand = Cmd::AddSavedSearch;               // "A&dd to saved searches..."
constexpr int CustomizeCommand = Cmd::CustomizeSavedSearches; // "&Customize saved searches..."
constexpr int FirstCommand = 33265;
constexpr int LastCommand = 33364;
constexpr int MaxEntries = LastCommand - FirstCommand + 1;
// The Customize dialog refuses a saved search beyond this many (message 296).
constexpr int MaxInDialog = 99;

// One item of a menu: a separator (Command 0, empty Text) or a command.
struct MenuItem {
    int Command = 0;
    QString Text;
    qint32 SavedSearchId = 0; // 0 for items that are not saved searches
    QList<MenuItem> SubMenu;  // a pop-up item's own items
    bool IsSeparator() const { return Command == 0 && Text.isEmpty() && SubMenu.isEmpty(); }
};

// "&" doubled, so that the text shows as written.
QString EscapeMenuText(const QString& name);

// Removes separators at the start and the end and any that follows another, also in
// sub-menus.
void TidySeparators(QList<MenuItem>& items);

// Fills a pop-up menu whose first two items are the Add and Customize commands: removes the
// items of the previous fill (command ids in the range), appends a separator and one item per
// saved search sorted by name by character code, then tidies the separators. Menus with more
// saved searches than the range holds show the first ones in that order.
class CSavedSearchMenuFill {
public:
    void FillMenu(QList<MenuItem>& menu, const CSavedSearchManager& manager);
    // The saved search id of a command of the last fill; 0 for another command.
    qint32 SavedSearchIdOf(int command) const { return m_commands.value(command, 0); }
    int FirstId() const { return m_first; }
    int LastId() const { return m_last; }

private:
    int m_first = 0;
    int m_last = -1;
    QHash<int, qint32> m_commands;
};

// Runs the saved search a menu command names: its finder's Find All, not quiet. A saved
// search that no longer exists does nothing and gives -1.
int RunSavedSearch(const CSavedSearchManager& manager, qint32 id, CFindHost& host);
} // namespace SavedSearchMenu
