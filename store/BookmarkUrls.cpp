#include "store/BookmarkUrls.h"

#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"

namespace {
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

bool CBookmarkUrls::IndexBookmark(CRodoRuveItem* bookmark) {
    if (!bookmark)
        return false;
    const QString& url = bookmark->Url();
    // One probe: a new entry shows in the size.
    const qsizetype before = m_keyOf.size();
    QString& key = m_keyOf[bookmark];
    if (m_keyOf.size() != before) {
        key = url;
    } else {
        if (key == url || m_extraKeys.contains(bookmark, url))
            return false;
        m_extraKeys.insert(bookmark, url);
    }
    m_map[url].append(bookmark);
    ++m_generation;
    return true;
}

bool CBookmarkUrls::UnindexBookmark(CRodoRuveItem* bookmark) {
    if (!bookmark)
        return false;
    auto known = m_keyOf.find(bookmark);
    if (known == m_keyOf.end())
        return true;
    QStringList keys{known.value()};
    m_keyOf.erase(known);
    if (!m_extraKeys.isEmpty()) {
        keys += m_extraKeys.values(bookmark);
        m_extraKeys.remove(bookmark);
    }
    for (const QString& key : std::as_const(keys)) {
        auto it = m_map.find(key);
        if (it == m_map.end())
            continue;
        it->removeAll(bookmark);
        if (it->isEmpty())
            m_map.erase(it);
    }
    ++m_generation;
    return true;
}

bool CBookmarkUrls::IndexFolder(CRodoRuveFolder* folder, bool subfolders) {
    if (!folder)
        return false;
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
    m_map.reserve(m_map.size() + bookmarks);
    m_keyOf.reserve(m_keyOf.size() + bookmarks);
}

void CBookmarkUrls::RemoveAll() {
    m_map.clear();
    m_keyOf.clear();
    m_extraKeys.clear();
    ++m_generation;
}

const CBookmarkUrls::Array* CBookmarkUrls::Lookup(const QString& url) const {
    auto it = m_map.constFind(url);
    return it == m_map.cend() ? nullptr : &it.value();
}

bool CBookmarkUrls::IsBookmarked(const QString& url, bool includeDeleted) const {
    const Array* array = Lookup(url);
    if (!array)
        return false;
    if (includeDeleted)
        return true;
    for (const CRodoRuveItem* bookmark : *array)
        if (!dynamic_cast<const CTrashFolder*>(bookmark->Parent))
            return true;
    return false;
}

// CDuplicateURLChecker

CDuplicateURLChecker::CDuplicateURLChecker(CRodoRuveFolder* firstRoot)
    : m_owned(std::make_unique<CBookmarkUrls>()) {
    if (firstRoot)
        m_owned->IndexFolder(firstRoot, true);
    m_source = m_owned.get();
    m_lookup = m_owned.get();
    StartWalk();
}

CDuplicateURLChecker::~CDuplicateURLChecker() = default;

void CDuplicateURLChecker::SetSourceIndex(CBookmarkUrls* source) {
    m_source = source;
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
        ++m_position;
        const CBookmarkUrls::Array* lookupArray = m_lookup->Lookup(key);
        if (!lookupArray)
            continue;
        for (const CRodoRuveItem* l : *lookupArray)
            for (const CRodoRuveItem* s : sourceArray)
                if (l != s)
                    return lookupArray;
    }
    m_walking = false;
    return nullptr;
}
