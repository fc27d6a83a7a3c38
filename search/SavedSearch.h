#pragma once

#include "search/BookmarkFinder.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class CRodoRuveFolder;

// A named copy of a set of search criteria that the bookmark file keeps.
class CSavedSearchItem {
public:
    CSavedSearchItem() = default;
    CSavedSearchItem(const QString& name, const CBookmarkFinder& finder)
        : Name(name), Finder(finder) {}
    virtual ~CSavedSearchItem() = default;

    // The class version of the stored record.
    static constexpr int kClassVersion = 2;

    // 0 until the saved search enters a manager.
    qint32 Id = 0;
    QString Name;
    CBookmarkFinder Finder;

    qint32 GetId() const { return Id; }
    void SetId(qint32 id) { Id = id; }
    const QString& GetName() const { return Name; }
    void SetName(const QString& name) { Name = name; }
    CBookmarkFinder& GetFinder() { return Finder; }
    const CBookmarkFinder& GetFinder() const { return Finder; }
};

// The saved searches of a document, by Id.
class CSavedSearchMgr {
public:
    CSavedSearchMgr() = default;
    virtual ~CSavedSearchMgr();
    CSavedSearchMgr(const CSavedSearchMgr&) = delete;
    CSavedSearchMgr& operator=(const CSavedSearchMgr&) = delete;

    // The format number the manager writes before its count.
    static constexpr int kFormat = 1;

    // The saved search with this id, or none.
    CSavedSearchItem* FindSavedSearch(qint32 id) const;
    // Takes ownership. A saved search with Id 0 takes the program's next id first; one read
    // from a file with an Id raises the counter above it. An Id another saved search of this
    // manager already holds is replaced by the next id, so neither is lost. Returns the saved
    // search.
    CSavedSearchItem* AddSavedSearch(CSavedSearchItem* search);
    CSavedSearchItem* AddSavedSearch(std::unique_ptr<CSavedSearchItem> search);
    // Takes it out and destroys it; false for none or one that is not in the manager.
    bool RemoveSavedSearch(CSavedSearchItem* search);
    // Destroys every saved search (emptying the document, reading a file).
    void RemoveAll();
    // Removes every saved search whose scope folder is this one (the folder is being
    // destroyed); returns how many went.
    int RemoveSearchesScopedTo(const CRodoRuveFolder* folder);

    qsizetype GetCount() const { return m_items.size(); }
    // All saved searches, in no particular order.
    QList<CSavedSearchItem*> SavedSearches() const;
    // All saved searches sorted by Name by character code, then by Id.
    QList<CSavedSearchItem*> SortedByName() const;

    // The program-wide counter of saved search ids: 1 at start, never reset. The id the next
    // new saved search takes.
    static qint32 NextSavedSearchId();
    // Takes that id and raises the counter by one.
    static qint32 TakeNextSavedSearchId();
    // A saved search read with this id: the counter becomes id + 1 unless it is above already.
    static void NoteSavedSearchId(qint32 id);

private:
    QHash<qint32, CSavedSearchItem*> m_items;
};

// Command ids of the saved-search menus and the fill of such a menu, without the menu class.
namespace SavedSearchMenu {
constexpr int AddCommand = 33251;       // "A&dd to saved searches..."
constexpr int CustomizeCommand = 33252; // "&Customize saved searches..."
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
    void FillMenu(QList<MenuItem>& menu, const CSavedSearchMgr& manager);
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
int RunSavedSearch(const CSavedSearchMgr& manager, qint32 id, CFindHost& host);
} // namespace SavedSearchMenu
