/*
 * Holds an editable copy of the tag list as rows plus two id sets, m_renamed and m_deleted, and
 * changes the manager only in Apply. EndLabelEdit and DeleteRows update rows and sets while the
 * dialog is open. Apply then creates tags for rows with id 0, renames, deletes, and strips unknown
 * ids from the given tag sets, in that order, and clears both sets when it finishes.
 */
#include "store/TagManagerEdit.h"

#include "common/Prompter.h"
#include "common/StringTable.h"

#include <algorithm>

CTagManagerEdit::CTagManagerEdit(CTagManager& mgr) : m_mgr(mgr) {
    for (const CTagItem* tag : mgr.SortedTags())
        m_rows.push_back({tag->Id, tag->Name});
}

int CTagManagerEdit::RowOf(qint32 tagId) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (tagId != 0 && m_rows[i].TagId == tagId)
            return int(i);
    return -1;
}

int CTagManagerEdit::AddNewRow() {
    m_rows.push_back({0, StringTable::Text(CTagManager::NewTagNameId)});
    return int(m_rows.size()) - 1;
}

CTagManagerEdit::EditResult CTagManagerEdit::EndLabelEdit(int row, const QString& text,
                                                          IPrompter& prompter) {
    if (row < 0 || row >= int(m_rows.size()))
        return EditResult::Unchanged;
    Row& r = m_rows[std::size_t(row)];
    QString name = text;
    // Every space goes, so "my tag" becomes "mytag"; trimmed() below still strips other
    // whitespace.
    name.remove(u' ');
    const bool isNew = r.TagId == 0;
    if (name.trimmed().isEmpty() ||
        (isNew && name == StringTable::Text(CTagManager::NewTagNameId))) {
        // An existing tag edited to nothing keeps its old label and id.
        if (!isNew)
            return EditResult::Unchanged; // the tag still exists: its row stays
        m_rows.erase(m_rows.begin() + row);
        return EditResult::RowRemoved;
    }
    const QString key = name.trimmed();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (int(i) == row)
            continue;
        // Case is ignored and new rows count too, so "Work" is refused while another row reads
        // "work".
        if (QString::compare(m_rows[i].Text.trimmed(), key, Qt::CaseInsensitive) == 0) {
            prompter.Ask(CTagManager::DuplicateTagId, {name}, PromptButtons::Ok,
                         PromptIcon::Warning);
            return EditResult::Duplicate;
        }
    }
    r.Text = name;
    if (!isNew)
        m_renamed.insert(r.TagId);
    return EditResult::Accepted;
}

void CTagManagerEdit::DeleteRows(std::vector<int> rows) {
    // Sorting and de-duplicating, then erasing from the highest index down, keeps the indices
    // still to be visited valid; e.g. {3, 1, 3} erases row 3, then row 1.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= int(m_rows.size()))
            continue;
        const qint32 id = m_rows[std::size_t(*it)].TagId;
        if (id != 0) {
            m_deleted.insert(id);
            // A tag deleted after being renamed is no longer renamed in Apply.
            m_renamed.erase(id);
        }
        m_rows.erase(m_rows.begin() + *it);
    }
}

bool CTagManagerEdit::Apply(IPrompter& prompter, const std::vector<CTags*>& allBookmarkTags) {
    m_changed = false;
    // Answering No leaves rows and sets untouched, so OK can be pressed again.
    if (!m_deleted.empty() && prompter.Ask(CTagManager::ConfirmDeleteId, PromptButtons::YesNo,
                                           PromptIcon::Question) != PromptAnswer::Yes)
        return false;

    for (Row& r : m_rows) {
        // A new row whose name the manager already knows keeps id 0 and creates nothing.
        if (r.TagId != 0 || m_mgr.FindByName(r.Text))
            continue;
        r.TagId = m_mgr.CreateTag(r.Text)->Id;
        m_changed = true;
    }
    for (qint32 id : m_renamed) {
        CTagItem* tag = m_mgr.FindTag(id);
        const int row = RowOf(id);
        // A tag whose row was later deleted or which the manager no longer has is skipped.
        if (!tag || row < 0)
            continue;
        const QString name = m_rows[std::size_t(row)].Text.trimmed();
        if (tag->Name != name) {
            tag->Name = name;
            m_changed = true;
        }
    }
    for (qint32 id : m_deleted)
        if (m_mgr.RemoveTag(id))
            m_changed = true;
    // After deletions, bookmark tag sets may still hold removed ids; RemoveUnknownIds drops them.
    for (CTags* tags : allBookmarkTags)
        if (tags && m_mgr.RemoveUnknownIds(*tags))
            m_changed = true;
    m_renamed.clear();
    m_deleted.clear();
    return true;
}
