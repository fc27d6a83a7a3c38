#pragma once

#include "store/archive/ObjectNumbers.h"

#include <QCollatorSortKey>
#include <QList>
#include <QString>

#include <vector>

class CBookmark;

// Sorts a folder by a text column the way the keyed sort does (collation order, equal texts
// in their present order), for a folder whose contents are replaced again and again with
// bookmarks it held before, as Search Results is while the user types: each bookmark's
// collation key and its place among every text seen so far are kept between sorts, so a sort
// of known bookmarks compares numbers, and only new or renamed bookmarks are collated. The
// place is also noted in the bookmark itself (its CTextRankSlot), with the text it was found
// for: while no new text has moved the places, a bookmark whose text is still that one is
// placed from the note alone, with no lookup.
class CTextSortRanks {
public:
    void Sort(QList<CBookmark*>& bookmarks, int column, bool ascending);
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
    // A bookmark to sort: its entry and, once known, its rank.
    struct Placed {
        CBookmark* item;
        quint32 entry;
        quint32 rank;
    };
    static constexpr quint32 kUnranked = ~quint32(0);

    // The entry of a bookmark with this text, made or updated as needed; a new or changed text
    // goes to fresh (renamed tells that a ranked one changed).
    quint32 EntryOf(const CBookmark* item, const QString& text, std::vector<quint32>& fresh,
                    bool& renamed);
    void Rank(std::vector<quint32>& fresh, bool renamed);
    // A number no ranking of any instance has used: notes of older rankings no longer match.
    static quint32 NewGeneration();

    int m_column = -1;
    quint32 m_generation = NewGeneration();
    // The entry of each bookmark by its address: a bookmark destroyed and another made at the
    // same address is told apart by its text, and one with the same text has the same place
    // anyway.
    CObjectNumbers m_entryOf;
    std::vector<Entry> m_entries;
    // The ranked entries in collation order.
    std::vector<quint32> m_order;
};
