#pragma once

#include "store/FindCriteria.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class CFolder;

// A named copy of a set of search criteria that the bookmark file keeps.
class CSavedSearchItem {
public:
    CSavedSearchItem() = default;
    CSavedSearchItem(const QString& name, const CFindCriteria& finder)
        : Name(name), Finder(finder) {}
    virtual ~CSavedSearchItem() = default;

    // The class version of the stored record.
    static constexpr int kClassVersion = 2;

    // 0 until the saved search enters a manager.
    qint32 Id = 0;
    QString Name;
    // The criteria it searches with (search/CBookmarkFinder runs them).
    CFindCriteria Finder;

    qint32 GetId() const { return Id; }
    void SetId(qint32 id) { Id = id; }
    const QString& GetName() const { return Name; }
    void SetName(const QString& name) { Name = name; }
    CFindCriteria& GetFinder() { return Finder; }
    const CFindCriteria& GetFinder() const { return Finder; }
};

// The saved searches of a document, by Id.
class CSavedSearchManager {
public:
    CSavedSearchManager() = default;
    virtual ~CSavedSearchManager();
    CSavedSearchManager(const CSavedSearchManager&) = delete;
    CSavedSearchManager& operator=(const CSavedSearchManager&) = delete;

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
    int RemoveSearchesScopedTo(const CFolder* folder);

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
