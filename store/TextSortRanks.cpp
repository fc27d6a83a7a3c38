#include "store/TextSortRanks.h"

#include "store/Bookmark.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {
// Bookmarks remembered beyond twice the folder's size are dropped when there are more than
// this many (those of destroyed bookmarks would otherwise pile up).
constexpr std::size_t kRememberAtLeast = 250000;
// Whether two texts are the same characters in memory (shared since the bookmark was
// remembered, the usual case); equal texts elsewhere are compared as texts.
bool SameCharacters(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

quint32 CTextSortRanks::NewGeneration() {
    static std::atomic<quint32> last{0};
    quint32 generation = ++last;
    if (generation == 0) // 0 marks a bookmark never ranked
        generation = ++last;
    return generation;
}

void CTextSortRanks::Clear() {
    m_entryOf.Clear();
    m_entries.clear();
    m_order.clear();
    m_generation = NewGeneration();
}

void CTextSortRanks::Sort(QList<CBookmark*>& bookmarks, int column, bool ascending) {
    const std::size_t n = std::size_t(bookmarks.size());
    if (column != m_column) {
        Clear();
        m_column = column;
    }
    if (m_entries.size() > std::max(2 * n, kRememberAtLeast))
        Clear();
    m_entryOf.Reserve(m_entries.size() + n);

    std::vector<Placed> placed(n);
    std::vector<quint32> fresh;
    bool renamed = false;
    bool looked = false; // some bookmark was not placed from its note
    CBookmark* const* items = std::as_const(bookmarks).constData();
    for (std::size_t i = 0; i < n; ++i) {
        CBookmark* item = items[i];
#if defined(__GNUC__)
        // The bookmarks lie apart in memory: ask for the notes ahead.
        if (i + 8 < n)
            __builtin_prefetch(&items[i + 8]->m_rankSlot);
#endif
        const QString* stored = item->StoredColumnText(column);
        const CTextRankSlot& note = item->m_rankSlot;
        if (stored && note.Generation == m_generation && note.Text == stored->constData() &&
            note.Size == quint32(stored->size())) {
            // The entry holds that text, so the same address is the same text.
            placed[i] = {item, note.Entry, note.Rank};
            continue;
        }
        looked = true;
        const quint32 entry = stored ? EntryOf(item, *stored, fresh, renamed)
                                     : EntryOf(item, item->ColumnText(column), fresh, renamed);
        placed[i] = {item, entry, kUnranked};
    }
    const bool reranked = !fresh.empty();
    if (reranked) {
        Rank(fresh, renamed);
        m_generation = NewGeneration(); // every place may have moved
    }
    if (looked || reranked) {
        for (Placed& p : placed) {
            if (p.rank != kUnranked && !reranked)
                continue;
            p.rank = m_entries[p.entry].rank;
            if (const QString* stored = p.item->StoredColumnText(column))
                p.item->m_rankSlot = {stored->constData(), quint32(stored->size()), p.entry, p.rank,
                                      m_generation};
        }
    }

    // A counting sort by rank: stable, and linear in the bookmarks and the ranks.
    const std::size_t ranks = m_order.empty() ? 0 : m_entries[m_order.back()].rank + 1;
    std::vector<quint32> start(ranks + 1, 0);
    const auto slotOf = [&](quint32 rank) { return ascending ? rank : quint32(ranks - 1 - rank); };
    for (const Placed& p : placed)
        ++start[slotOf(p.rank) + 1];
    for (std::size_t r = 1; r <= ranks; ++r)
        start[r] += start[r - 1];
    CBookmark** out = bookmarks.data();
    for (const Placed& p : placed)
        out[start[slotOf(p.rank)]++] = p.item;
}

quint32 CTextSortRanks::EntryOf(const CBookmark* item, const QString& text,
                                std::vector<quint32>& fresh, bool& renamed) {
    bool added = false;
    quint32& number = m_entryOf.NumberOf(item, added);
    if (added) {
        number = quint32(m_entries.size());
        m_entries.emplace_back(text, CBookmark::TextSortKey(text));
        fresh.push_back(number);
    } else if (Entry& entry = m_entries[number]; !SameCharacters(entry.text, text)) {
        if (entry.text != text) {
            if (entry.ranked) {
                renamed = true;
                entry.ranked = false;
                fresh.push_back(number);
            }
            entry.key = CBookmark::TextSortKey(text);
        }
        // The entry holds the very characters its bookmark has now, which its note names.
        entry.text = text;
    }
    return number;
}

void CTextSortRanks::Rank(std::vector<quint32>& fresh, bool renamed) {
    const auto before = [this](quint32 a, quint32 b) {
        return m_entries[a].key.compare(m_entries[b].key) < 0;
    };
    if (renamed)
        std::erase_if(m_order, [this](quint32 e) { return !m_entries[e].ranked; });
    std::stable_sort(fresh.begin(), fresh.end(), before);
    std::vector<quint32> merged;
    merged.reserve(m_order.size() + fresh.size());
    std::merge(m_order.begin(), m_order.end(), fresh.begin(), fresh.end(),
               std::back_inserter(merged), before);
    m_order = std::move(merged);
    quint32 rank = 0;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        Entry& entry = m_entries[m_order[i]];
        if (i > 0 && m_entries[m_order[i - 1]].key.compare(entry.key) != 0)
            ++rank;
        entry.rank = rank;
        entry.ranked = true;
    }
}
