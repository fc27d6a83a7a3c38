/*
 * Indexes bookmarks by their exact URL text, keeping a dense vector of entries found through an
 * open-addressing slot table, and walks one index against another to find duplicates.
 * IndexBookmark and UnindexBookmark keep three things in step: the entries' arrays, m_entryOf
 * (each bookmark's first entry) and m_extraKeys (further keys by text). EntryFor grows and probes
 * the table, and EraseEntry fills a hole with the last entry and repairs its slot and numbers.
 * Each change raises m_generation, which CDuplicateURLChecker compares so that it stops a walk
 * whose position a change has made unusable.
 */
#include "store/BookmarkUrls.h"

#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/archive/LinearProbing.h"

namespace {
// Only a pointer: nothing here owns or deletes the index it names.
CBookmarkUrls* g_documentIndex = nullptr;
}

CBookmarkUrls::CBookmarkUrls() = default;

CBookmarkUrls::~CBookmarkUrls() = default;

void CBookmarkUrls::SetDocumentIndex(CBookmarkUrls* index) {
    g_documentIndex = index;
}

CBookmarkUrls* CBookmarkUrls::DocumentIndex() {
    return g_documentIndex;
}

bool CBookmarkUrls::IndexBookmark(CBookmark* bookmark) {
    if (!bookmark)
        return false;
    const QString& url = bookmark->Url();
    bool added = false;
    // Gives the stored number for the bookmark by reference; added tells whether the bookmark was
    // entered just now.
    quint32& entry = m_entryOf.NumberOf(bookmark, added);
    if (added) {
        // A new bookmark: its first key is the Url it has now, and entry keeps that entry's index.
        const qsizetype k = EntryFor(url);
        entry = quint32(k);
        m_entries[size_t(k)].bookmarks.append(bookmark);
    } else {
        // Already indexed: nothing changes when its Url is still its first key or an extra key.
        // Otherwise the Url has changed since, and the new text becomes an extra key, so the
        // bookmark sits in two arrays.
        if (m_entries[entry].key == url || m_extraKeys.contains(bookmark, url))
            return false;
        m_extraKeys.insert(bookmark, url);
        m_entries[size_t(EntryFor(url))].bookmarks.append(bookmark);
    }
    ++m_generation;
    return true;
}

bool CBookmarkUrls::UnindexBookmark(CBookmark* bookmark) {
    if (!bookmark)
        return false;
    quint32 entry = 0;
    // A bookmark that was never indexed is not an error and still gives true.
    if (!m_entryOf.Lookup(bookmark, entry))
        return true;
    m_entryOf.Erase(bookmark);
    QStringList extraKeys;
    if (!m_extraKeys.isEmpty()) {
        extraKeys = m_extraKeys.values(bookmark);
        m_extraKeys.remove(bookmark);
    }
    // Emptying this first entry erases it, which moves the last entry into its index.
    RemoveFromEntry(entry, bookmark);
    // Entries may have moved: the further keys are found by their text.
    for (const QString& key : std::as_const(extraKeys)) {
        const qsizetype k = FindEntry(key, HashOf(key));
        if (k >= 0)
            RemoveFromEntry(k, bookmark);
    }
    ++m_generation;
    return true;
}

void CBookmarkUrls::RemoveFromEntry(qsizetype entry, CBookmark* bookmark) {
    Array& array = m_entries[size_t(entry)].bookmarks;
    // removeAll drops every occurrence; by the index's rule there is at most one.
    array.removeAll(bookmark);
    if (array.isEmpty())
        EraseEntry(entry);
}

bool CBookmarkUrls::IndexFolder(CFolder* folder, bool subfolders) {
    if (!folder)
        return false;
    // Entries are made in indexing order, so the last bookmark of a folder puts its URL first in
    // the iteration order.
    for (qsizetype i = folder->Bookmarks.size() - 1; i >= 0; --i)
        IndexBookmark(folder->Bookmarks.at(i));
    if (subfolders)
        for (qsizetype i = folder->Folders.size() - 1; i >= 0; --i)
            IndexFolder(folder->Folders.at(i), true);
    return true;
}

void CBookmarkUrls::Reserve(qsizetype bookmarks) {
    if (bookmarks <= 0)
        return;
    // Assumes each new bookmark may bring a new URL: 100 entries plus 1000 bookmarks gives 1100
    // entries and a table of 4096 slots, because 2048 is less than 2200.
    const size_t entries = m_entries.size() + size_t(bookmarks);
    m_entries.reserve(entries);
    if (entries * 2 > m_slots.size())
        Rebuild(entries);
    m_entryOf.Reserve(m_entryOf.Size() + size_t(bookmarks));
}

void CBookmarkUrls::RemoveAll() {
    m_entries.clear();
    // With no slots left, the next EntryFor finds (0 + 1) * 2 > 0 and rebuilds at 16 slots.
    m_slots.clear();
    m_entryOf.Clear();
    m_extraKeys.clear();
    ++m_generation;
}

const CBookmarkUrls::Array* CBookmarkUrls::Lookup(const QString& url) const {
    const qsizetype entry = FindEntry(url, HashOf(url));
    return entry < 0 ? nullptr : &m_entries[size_t(entry)].bookmarks;
}

// ---- The table ----

size_t CBookmarkUrls::HashOf(const QString& url) {
    // Seeded per process, so that a file made to collide cannot slow the table down.
    return qHash(url, QHashSeed::globalSeed());
}

// Probes from hash & mask to the next free slot. The table is at most half full, so a free slot
// always ends the loop. The tag is compared first so that most other URLs are passed over without
// a string compare. A slot stores the entry's index plus one.
qsizetype CBookmarkUrls::FindEntry(const QString& url, size_t hash) const {
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    const quint32 tag = TagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.entry == 0)
            return -1;
        if (slot.tag == tag && m_entries[slot.entry - 1].key == url)
            return qsizetype(slot.entry - 1);
    }
}

qsizetype CBookmarkUrls::EntryFor(const QString& url) {
    // Keeps the table at most half full: with 8 entries in 16 slots, (8 + 1) * 2 = 18 > 16
    // rebuilds it at 32 slots before the probe.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        Rebuild(m_entries.size() + 1);
    const size_t hash = HashOf(url);
    const size_t mask = m_slots.size() - 1;
    const quint32 tag = TagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.entry == 0) {
            m_entries.push_back(Entry{url, hash, {}});
            slot.entry = quint32(m_entries.size());
            slot.tag = tag;
            return qsizetype(m_entries.size()) - 1;
        }
        if (slot.tag == tag && m_entries[slot.entry - 1].key == url)
            return qsizetype(slot.entry - 1);
    }
}

// Probes from the entry's stored hash until the slot number is entry + 1; the entry must have a
// slot, or the loop never ends.
size_t CBookmarkUrls::SlotOf(qsizetype entry) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = m_entries[size_t(entry)].hash & mask;
    while (m_slots[i].entry != quint32(entry + 1))
        i = (i + 1) & mask;
    return i;
}

void CBookmarkUrls::FreeSlot(size_t slot) {
    const size_t mask = m_slots.size() - 1;
    // The helper is told how to recognise a free slot and each slot's home position, its entry's
    // hash masked, so that it can close the gap without tombstones.
    ShiftBackAfterErase(
        m_slots, slot, [](const Slot& s) { return s.entry == 0; },
        [this, mask](const Slot& s) { return m_entries[s.entry - 1].hash & mask; });
}

void CBookmarkUrls::EraseEntry(qsizetype entry) {
    // The slot is freed while the entries are still unchanged, because the home-position lambda
    // reads them. SlotOf(last) then runs after the shift-back, so it finds wherever shifting left
    // that slot.
    FreeSlot(SlotOf(entry));
    // The last entry moves into the hole; its slot follows.
    const qsizetype last = qsizetype(m_entries.size()) - 1;
    if (entry != last) {
        m_slots[SlotOf(last)].entry = quint32(entry + 1);
        m_entries[size_t(entry)] = std::move(m_entries[size_t(last)]);
        // Its bookmarks that have it as their first key learn the new number.
        for (const CBookmark* bookmark : std::as_const(m_entries[size_t(entry)].bookmarks)) {
            quint32 number = 0;
            if (m_entryOf.Lookup(bookmark, number) && number == quint32(last))
                m_entryOf.Insert(bookmark, quint32(entry));
        }
    }
    // After the move, the last element is an empty leftover and is dropped.
    m_entries.pop_back();
}

void CBookmarkUrls::Rebuild(size_t entries) {
    // The slot count is a power of two, at least 16 and at least twice the entries, so slots - 1
    // is a valid mask: 9 entries give 32 slots. Keys are distinct, so reinsertion needs no
    // comparisons.
    size_t slots = 16;
    while (slots < entries * 2)
        slots *= 2;
    m_slots.assign(slots, Slot{});
    const size_t mask = slots - 1;
    for (size_t k = 0; k < m_entries.size(); ++k) {
        size_t i = m_entries[k].hash & mask;
        while (m_slots[i].entry != 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{quint32(k + 1), TagOf(m_entries[k].hash)};
    }
}

bool CBookmarkUrls::IsBookmarked(const QString& url, bool includeDeleted) const {
    const Array* array = Lookup(url);
    if (!array)
        return false;
    if (includeDeleted)
        return true;
    // A bookmark counts as deleted only when its Parent is a CTrashFolder; a null Parent gives
    // null from dynamic_cast and counts as not deleted.
    for (const CBookmark* bookmark : *array)
        if (!dynamic_cast<const CTrashFolder*>(bookmark->Parent))
            return true;
    return false;
}

// CDuplicateURLChecker

CDuplicateURLChecker::CDuplicateURLChecker(CFolder* firstRoot)
    : m_owned(std::make_unique<CBookmarkUrls>()) {
    // A null root leaves the owned index empty, so the first walk ends at once.
    if (firstRoot)
        m_owned->IndexFolder(firstRoot, true);
    m_source = m_owned.get();
    m_lookup = m_owned.get();
    // Source and lookup are one index here, so both arrays are the same, and a group is returned
    // only when it holds at least two bookmarks.
    StartWalk();
}

CDuplicateURLChecker::~CDuplicateURLChecker() = default;

void CDuplicateURLChecker::SetSourceIndex(CBookmarkUrls* source) {
    m_source = source;
    // Stops any walk over the old source; StartWalk has to be called before the new one is walked.
    m_walking = false;
}

void CDuplicateURLChecker::SetLookupIndex(CBookmarkUrls* lookup) {
    m_lookup = lookup;
}

void CDuplicateURLChecker::StartWalk() {
    m_walking = m_source != nullptr;
    if (m_source) {
        m_position = m_source->begin();
        m_walkGeneration = m_source->Generation();
    }
}

const CBookmarkUrls::Array* CDuplicateURLChecker::NextGroup() {
    if (!m_source || !m_lookup || !m_walking)
        return nullptr;
    if (m_source->Generation() != m_walkGeneration) {
        // The source changed under the walk: its position is no longer usable.
        m_walking = false;
        return nullptr;
    }
    while (m_position != m_source->end()) {
        const QString& key = m_position.key();
        const CBookmarkUrls::Array& sourceArray = m_position.value();
        // Advanced before any return, so the next call continues after this key.
        ++m_position;
        const CBookmarkUrls::Array* lookupArray = m_lookup->Lookup(key);
        if (!lookupArray)
            continue;
        // A group qualifies when the lookup array and the source array contain two different
        // bookmarks: with source [a], lookup [a] is skipped and lookup [a, b] is returned.
        for (const CBookmark* l : *lookupArray)
            for (const CBookmark* s : sourceArray)
                if (l != s)
                    return lookupArray;
    }
    // The walk stays ended until StartWalk; further calls return null.
    m_walking = false;
    return nullptr;
}
