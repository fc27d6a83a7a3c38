/*
 * Keeps the tag check list as a vector of rows, each holding an id, a name and a check state,
 * built in sorted order from the manager. ClearChecks, Toggle and SetChecked only change Checked.
 * Refresh brings ids and names back in line with the manager after its tags changed. Apply reads
 * the checked ids in row order and writes them into each selected bookmark whose ids differ from
 * them.
 */
#include "store/TagManagerChoice.h"

#include "store/Bookmark.h"
#include "store/Folder.h"

#include <algorithm>

namespace {

// Position by position the same ids (CTags::Equals, written so that two empty lists are never
// handed to memcmp).
bool SameIds(const CTags& a, const CTags& b) {
    // The four-iterator form also compares lengths, so {3} against {3, 5} is unequal and two empty
    // lists are equal.
    return std::equal(a.Ids.cbegin(), a.Ids.cend(), b.Ids.cbegin(), b.Ids.cend());
}

} // namespace

CTagChoice::CTagChoice(const CTagManager& mgr, const std::vector<CBookmark*>& selected)
    : m_mgr(mgr) {
    // With none or several bookmarks selected, only is null and every row starts unchecked.
    const CBookmark* only = selected.size() == 1 ? selected.front() : nullptr;
    for (const CTagItem* tag : mgr.SortedTags())
        m_rows.push_back({tag->Id, tag->Name, only && only->Tags.Ids.contains(tag->Id)});
}

int CTagChoice::RowOf(qint32 tagId) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].TagId == tagId)
            return int(i);
    // -1 when no row carries the id; the search is linear.
    return -1;
}

void CTagChoice::ClearChecks() {
    for (Row& r : m_rows)
        r.Checked = false;
}

void CTagChoice::Toggle(int row) {
    if (row >= 0 && row < int(m_rows.size()))
        m_rows[std::size_t(row)].Checked = !m_rows[std::size_t(row)].Checked;
}

void CTagChoice::SetChecked(int row, bool checked, const std::vector<int>& selectedRows) {
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_rows[std::size_t(row)].Checked = checked;
    // A row outside the selection changes alone; e.g. row 3 with rows {1, 2, 4} selected sets only
    // row 3, while row 2 sets rows 1, 2 and 4.
    if (std::find(selectedRows.begin(), selectedRows.end(), row) == selectedRows.end())
        return;
    for (int other : selectedRows)
        if (other >= 0 && other < int(m_rows.size()))
            m_rows[std::size_t(other)].Checked = checked;
}

void CTagChoice::Refresh() {
    // Dropping the rows of vanished tags first ensures the FindTag below never returns null.
    std::erase_if(m_rows, [this](const Row& r) { return !m_mgr.FindTag(r.TagId); });
    for (Row& r : m_rows)
        r.Name = m_mgr.FindTag(r.TagId)->Name;
    // New tags are appended unchecked and Sort then puts them in place; the stable sort keeps the
    // current order of names that compare equal ignoring case.
    for (const CTagItem* tag : m_mgr.Tags())
        if (RowOf(tag->Id) < 0)
            m_rows.push_back({tag->Id, tag->Name, false});
    Sort();
}

void CTagChoice::Sort() {
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) {
        return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
    });
}

QList<qint32> CTagChoice::CheckedIds() const {
    QList<qint32> ids;
    for (const Row& r : m_rows)
        if (r.Checked)
            ids.append(r.TagId);
    return ids;
}

bool CTagChoice::Apply(const std::vector<CBookmark*>& selected) const {
    // The set carries this manager, so the copies given to bookmarks can resolve names.
    CTags chosen(&m_mgr);
    chosen.Ids = CheckedIds();
    bool changed = false;
    for (CBookmark* bookmark : selected) {
        if (!bookmark || SameIds(bookmark->Tags, chosen))
            continue;
        bookmark->Tags.Assign(chosen);
        changed = true;
        // Only a bookmark with a parent folder raises the change; it still counts in the result.
        if (bookmark->Parent)
            bookmark->Parent->RaiseBookmarkChanged(bookmark);
    }
    return changed;
}
