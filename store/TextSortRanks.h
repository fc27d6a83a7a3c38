#pragma once

#include "store/archive/ObjectNumbers.h"

#include <QCollatorSortKey>
#include <QList>
#include <QString>

#include <vector>

class CRodoRuveItem;

// Sorts a folder by a text column the way the keyed sort does (collation order, equal texts
// in their present order), for a folder whose contents are replaced again and again with
// bookmarks it held before, as Search Results is while the user types: each bookmark's
// collation key and its place among every text seen so far are kept between sorts, so a sort
// of known bookmarks compares numbers, and only new or renamed bookmarks are collated.
class CTextSortRanks {
public:
    void Sort(QList<CRodoRuveItem*>& bookmarks, int column, bool ascending);
    void Clear();

    // How many bookmarks are remembered (for tests).
    std::size_t Remembered() const { return m_entries.size(); }

private:
    struct Entry {
        Entry(const QString& t, const QCollatorSortKey& k) : text(t), key(k) {}
        QString text;
        QCollatorSortKey key;
        // Equal in collation, equal ranks; valid while ranked is set.
        quint32 rank = 0;
        bool ranked = false;
    };
    void Rank(std::vector<quint32>& fresh, bool renamed);

    int m_column = -1;
    // The entry of each bookmark by its address: a bookmark destroyed and another made at the
    // same address is told apart by its text, and one with the same text has the same place
    // anyway.
    CObjectNumbers m_entryOf;
    std::vector<Entry> m_entries;
    // The ranked entries in collation order.
    std::vector<quint32> m_order;
};
