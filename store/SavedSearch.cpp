/*
 * Keeps a document's saved searches in a hash from Id to owned pointer, with ids drawn from one
 * atomic counter shared by every manager in the program. AddSavedSearch lets a read Id raise that
 * counter, then renumbers an item whose Id is unusable or taken, so no two items share an id. The
 * returned lists hold non-owning pointers, valid until the item is removed.
 */
#include "store/SavedSearch.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<qint32> g_nextSavedSearchId{1};

// Order of names by character code (UTF-16 units): every basic Latin capital before every
// small letter.
bool NameBefore(const CSavedSearchItem* a, const CSavedSearchItem* b) {
    const int c = QStringView(a->Name).compare(QStringView(b->Name), Qt::CaseSensitive);
    return c != 0 ? c < 0 : a->Id < b->Id;
}

} // namespace

CSavedSearchManager::~CSavedSearchManager() {
    RemoveAll();
}

qint32 CSavedSearchManager::NextSavedSearchId() {
    return g_nextSavedSearchId.load();
}

qint32 CSavedSearchManager::TakeNextSavedSearchId() {
    return g_nextSavedSearchId.fetch_add(1);
}

void CSavedSearchManager::NoteSavedSearchId(qint32 id) {
    if (id == std::numeric_limits<qint32>::max())
        return;
    qint32 current = g_nextSavedSearchId.load();
    // On failure compare_exchange_weak reloads current, so the loop ends once the counter is above
    // id, whether this call or another thread raised it; e.g. counter 5, id 9 gives 10, while
    // counter 12, id 9 changes nothing.
    while (current <= id && !g_nextSavedSearchId.compare_exchange_weak(current, id + 1)) {
    }
}

CSavedSearchItem* CSavedSearchManager::FindSavedSearch(qint32 id) const {
    return m_items.value(id, nullptr);
}

CSavedSearchItem* CSavedSearchManager::AddSavedSearch(CSavedSearchItem* search) {
    return AddSavedSearch(std::unique_ptr<CSavedSearchItem>(search));
}

CSavedSearchItem* CSavedSearchManager::AddSavedSearch(std::unique_ptr<CSavedSearchItem> search) {
    if (!search)
        return nullptr;
    if (search->Id != 0)
        NoteSavedSearchId(search->Id);
    // Example: counter 5, an item read with Id 9 raises it to 10; a second item read with Id 9 is
    // a duplicate and takes 10. Negative Ids never raise the counter and are renumbered here.
    if (search->Id <= 0 || m_items.contains(search->Id)) {
        do {
            search->Id = TakeNextSavedSearchId();
        } while (m_items.contains(search->Id));
    }
    CSavedSearchItem* item = search.release();
    m_items.insert(item->Id, item);
    return item;
}

bool CSavedSearchManager::RemoveSavedSearch(CSavedSearchItem* search) {
    if (!search)
        return false;
    auto it = m_items.find(search->Id);
    if (it == m_items.end() || it.value() != search)
        return false;
    m_items.erase(it);
    delete search;
    return true;
}

void CSavedSearchManager::RemoveAll() {
    // The hash is already empty when the first item is destroyed.
    const QHash<qint32, CSavedSearchItem*> items = std::exchange(m_items, {});
    qDeleteAll(items);
}

int CSavedSearchManager::RemoveSearchesScopedTo(const CFolder* folder) {
    if (!folder)
        return 0;
    int removed = 0;
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it.value()->Finder.Folder == folder) {
            delete it.value();
            it = m_items.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

QList<CSavedSearchItem*> CSavedSearchManager::SavedSearches() const {
    return m_items.values();
}

QList<CSavedSearchItem*> CSavedSearchManager::SortedByName() const {
    QList<CSavedSearchItem*> items = m_items.values();
    std::sort(items.begin(), items.end(), NameBefore);
    return items;
}
