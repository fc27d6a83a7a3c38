#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>

#include <memory>

class CRodoRuveItem;
class CRodoRuveFolder;

// Every bookmark by its exact URL text: case-sensitive, no normalisation. Arrays reference the
// bookmarks without owning them. No array is empty; a bookmark occurs at most once in the array
// of a key.
class CBookmarkUrls {
public:
    using Array = QList<CRodoRuveItem*>;
    using Map = QHash<QString, Array>;
    using const_iterator = Map::const_iterator;

    CBookmarkUrls();
    virtual ~CBookmarkUrls();
    CBookmarkUrls(const CBookmarkUrls&) = delete;
    CBookmarkUrls& operator=(const CBookmarkUrls&) = delete;

    // Appends the bookmark to the array of its Url; false for none or when it is there already.
    bool IndexBookmark(CRodoRuveItem* bookmark);
    // Removes the bookmark from every array it occurs in, whatever its current Url; false only
    // for no bookmark.
    bool UnindexBookmark(CRodoRuveItem* bookmark);
    // IndexBookmark for the folder's bookmarks from the last to the first, then, with
    // subfolders, IndexFolder for each subfolder from the last to the first.
    bool IndexFolder(CRodoRuveFolder* folder, bool subfolders);
    void RemoveAll();
    // Makes room for this many more bookmarks, so that filling a large index does not grow it
    // step by step.
    void Reserve(qsizetype bookmarks);

    // The bookmarks under exactly this text, or null.
    const Array* Lookup(const QString& url) const;
    // False without an array; with includeDeleted true otherwise; without it true only when a
    // bookmark of the array lies outside the Deleted Bookmarks folder.
    bool IsBookmarked(const QString& url, bool includeDeleted) const;
    bool Contains(const CRodoRuveItem* bookmark) const { return m_keyOf.contains(bookmark); }

    // Number of distinct URLs.
    qsizetype GetCount() const { return m_map.size(); }
    // Number of bookmarks indexed (sum of the array lengths).
    qsizetype GetBookmarkCount() const { return m_keyOf.size() + m_extraKeys.size(); }
    const_iterator begin() const { return m_map.cbegin(); }
    const_iterator end() const { return m_map.cend(); }
    // Grows with every change; a walk over the keys is valid while it stays the same.
    quint64 Generation() const { return m_generation; }

    // The index of the open document, used by folders whose tree has none of its own.
    static void SetDocumentIndex(CBookmarkUrls* index);
    static CBookmarkUrls* DocumentIndex();

private:
    Map m_map;
    // The key under which each bookmark is entered, so that taking a bookmark out does not have
    // to walk the whole map. A bookmark whose Url changed behind the index's back and that was
    // entered again is under more than one key: the further keys are kept aside.
    QHash<const CRodoRuveItem*, QString> m_keyOf;
    QMultiHash<const CRodoRuveItem*, QString> m_extraKeys;
    quint64 m_generation = 0;
};

// Walks a source index and yields the groups of the lookup index that hold a URL of the source
// together with some other bookmark.
class CDuplicateURLChecker {
public:
    // Builds the owned index from the first root folder with all its subfolders (none for a
    // null root) and uses it as source and lookup index.
    explicit CDuplicateURLChecker(CRodoRuveFolder* firstRoot);
    virtual ~CDuplicateURLChecker();
    CDuplicateURLChecker(const CDuplicateURLChecker&) = delete;
    CDuplicateURLChecker& operator=(const CDuplicateURLChecker&) = delete;

    // The caller keeps ownership of a source index it sets.
    void SetSourceIndex(CBookmarkUrls* source);
    void SetLookupIndex(CBookmarkUrls* lookup);
    CBookmarkUrls* SourceIndex() const { return m_source; }
    CBookmarkUrls* LookupIndex() const { return m_lookup; }
    CBookmarkUrls* OwnedIndex() const { return m_owned.get(); }

    // Sets the position to the start of the source index.
    void StartWalk();
    // The next duplicate group (an array of the lookup index) or null when the walk is over.
    // A walk also ends when the source index changed since StartWalk.
    const CBookmarkUrls::Array* NextGroup();

private:
    CBookmarkUrls::const_iterator m_position;
    CBookmarkUrls* m_source = nullptr;
    CBookmarkUrls* m_lookup = nullptr;
    std::unique_ptr<CBookmarkUrls> m_owned;
    quint64 m_walkGeneration = 0;
    bool m_walking = false;
};
