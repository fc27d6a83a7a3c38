#pragma once

#include "store/archive/ObjectNumbers.h"

#include <QList>
#include <QMultiHash>
#include <QString>

#include <iterator>
#include <memory>
#include <vector>

class CBookmark;
class CFolder;

// Every bookmark by its exact URL text: case-sensitive, no normalisation. Arrays reference the
// bookmarks without owning them. No array is empty; a bookmark occurs at most once in the array
// of a key.
class CBookmarkUrls {
    struct Entry {
        QString key;
        size_t hash = 0;
        QList<CBookmark*> bookmarks;
    };

public:
    using Array = QList<CBookmark*>;

    // Walks the URLs in the order they were first entered (until one is taken out); value()
    // and * give the array, key() the URL.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Array;
        using difference_type = std::ptrdiff_t;
        using pointer = const Array*;
        using reference = const Array&;

        const_iterator() = default;
        const QString& key() const { return m_it->key; }
        const Array& value() const { return m_it->bookmarks; }
        const Array& operator*() const { return m_it->bookmarks; }
        const Array* operator->() const { return &m_it->bookmarks; }
        const_iterator& operator++() {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_it;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator& other) const { return m_it != other.m_it; }

    private:
        friend class CBookmarkUrls;
        explicit const_iterator(std::vector<Entry>::const_iterator it) : m_it(it) {}
        std::vector<Entry>::const_iterator m_it;
    };

    CBookmarkUrls();
    virtual ~CBookmarkUrls();
    CBookmarkUrls(const CBookmarkUrls&) = delete;
    CBookmarkUrls& operator=(const CBookmarkUrls&) = delete;

    // Appends the bookmark to the array of its Url; false for none or when it is there already.
    bool IndexBookmark(CBookmark* bookmark);
    // Removes the bookmark from every array it occurs in, whatever its current Url; false only
    // for no bookmark.
    bool UnindexBookmark(CBookmark* bookmark);
    // IndexBookmark for the folder's bookmarks from the last to the first, then, with
    // subfolders, IndexFolder for each subfolder from the last to the first.
    bool IndexFolder(CFolder* folder, bool subfolders);
    void RemoveAll();
    // Makes room for this many more bookmarks, so that filling a large index does not grow it
    // step by step.
    void Reserve(qsizetype bookmarks);

    // The bookmarks under exactly this text, or null.
    const Array* Lookup(const QString& url) const;
    // False without an array; with includeDeleted true otherwise; without it true only when a
    // bookmark of the array lies outside the Deleted Bookmarks folder.
    bool IsBookmarked(const QString& url, bool includeDeleted) const;
    bool Contains(const CBookmark* bookmark) const {
        quint32 entry = 0;
        return m_entryOf.Lookup(bookmark, entry);
    }

    // Number of distinct URLs.
    qsizetype GetCount() const { return qsizetype(m_entries.size()); }
    // Number of bookmarks indexed (sum of the array lengths).
    qsizetype GetBookmarkCount() const { return qsizetype(m_entryOf.Size()) + m_extraKeys.size(); }
    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }
    // Grows with every change; a walk over the keys is valid while it stays the same.
    quint64 Generation() const { return m_generation; }

    // The index of the open document, used by folders whose tree has none of its own.
    static void SetDocumentIndex(CBookmarkUrls* index);
    static CBookmarkUrls* DocumentIndex();

private:
    // The URLs live in a dense array; an open-addressing table of slots (linear probing, at
    // most half full, no tombstones) finds them by hash. A slot keeps its entry's number plus
    // one (0 for a free slot) and a part of the hash, so that most probes of other URLs end
    // without touching the entry.
    struct Slot {
        quint32 entry = 0;
        quint32 tag = 0;
    };

    static size_t HashOf(const QString& url);
    static quint32 TagOf(size_t hash) { return quint32(quint64(hash) >> 32); }
    qsizetype FindEntry(const QString& url, size_t hash) const;
    // The entry of the URL, made with an empty array when the URL is new.
    qsizetype EntryFor(const QString& url);
    void RemoveFromEntry(qsizetype entry, CBookmark* bookmark);
    size_t SlotOf(qsizetype entry) const;
    void FreeSlot(size_t slot);
    void EraseEntry(qsizetype entry);
    void Rebuild(size_t entries);

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    // The entry under which each bookmark was entered first, so that taking a bookmark out
    // does not have to walk the whole table. A bookmark whose Url changed behind the index's
    // back and that was entered again is under more than one key: the further keys are kept
    // aside by their text.
    CObjectNumbers m_entryOf;
    QMultiHash<const CBookmark*, QString> m_extraKeys;
    quint64 m_generation = 0;
};

// Walks a source index and yields the groups of the lookup index that hold a URL of the source
// together with some other bookmark.
class CDuplicateURLChecker {
public:
    // Builds the owned index from the first root folder with all its subfolders (none for a
    // null root) and uses it as source and lookup index.
    explicit CDuplicateURLChecker(CFolder* firstRoot);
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
