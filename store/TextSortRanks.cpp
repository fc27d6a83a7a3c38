#include "store/TextSortRanks.h"

#include "store/RodoRuveItem.h"

#include <algorithm>
#include <utility>

namespace {
// Bookmarks remembered beyond twice the folder's size are dropped when there are more than
// this many (those of destroyed bookmarks would otherwise pile up).
constexpr std::size_t kRememberAtLeast = 250000;
// Whether two texts are equal; a text shared with the bookmark since it was remembered (the
// usual case) is told without reading its characters.
bool SameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

void CTextSortRanks::Clear() {
    m_entryOf.Clear();
    m_entries.clear();
    m_order.clear();
}

void CTextSortRanks::Sort(QList<CRodoRuveItem*>& bookmarks, int column, bool ascending) {
    const std::size_t n = std::size_t(bookmarks.size());
    if (column != m_column) {
        Clear();
        m_column = column;
    }
    if (m_entries.size() > std::max(2 * n, kRememberAtLeast))
        Clear();
    m_entryOf.Reserve(m_entries.size() + n);

    std::vector<std::pair<quint32, CRodoRuveItem*>> ranked(n);
    std::vector<quint32> fresh;
    bool renamed = false;
    for (std::size_t i = 0; i < n; ++i) {
        CRodoRuveItem* item = bookmarks[qsizetype(i)];
        QString text = item->ColumnText(column);
        bool added = false;
        quint32& number = m_entryOf.NumberOf(item, added);
        if (added) {
            number = quint32(m_entries.size());
            m_entries.emplace_back(text, CRodoRuveItem::TextSortKey(text));
            fresh.push_back(number);
        } else if (Entry& entry = m_entries[number]; !SameText(entry.text, text)) {
            if (entry.ranked) {
                renamed = true;
                entry.ranked = false;
                fresh.push_back(number);
            }
            entry.key = CRodoRuveItem::TextSortKey(text);
            entry.text = std::move(text);
        }
        ranked[i] = {number, item};
    }
    if (!fresh.empty())
        Rank(fresh, renamed);

    // A counting sort by rank: stable, and linear in the bookmarks and the ranks.
    const std::size_t ranks = m_order.empty() ? 0 : m_entries[m_order.back()].rank + 1;
    std::vector<quint32> start(ranks + 1, 0);
    for (auto& [number, item] : ranked) {
        number = m_entries[number].rank;
        const quint32 slot = ascending ? number : quint32(ranks - 1 - number);
        ++start[slot + 1];
    }
    for (std::size_t r = 1; r <= ranks; ++r)
        start[r] += start[r - 1];
    for (const auto& [rank, item] : ranked) {
        const quint32 slot = ascending ? rank : quint32(ranks - 1 - rank);
        bookmarks[qsizetype(start[slot]++)] = item;
    }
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
