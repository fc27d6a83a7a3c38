#pragma once

#include "store/TagManager.h"

#include <set>
#include <vector>

class IPrompter;

// The changes collected by the "Customize Tags" list before they are applied on OK: new rows,
// renamed tags and tags to delete. The dialog shows Rows() and forwards the user's actions.
class CTagManagerEdit {
public:
    struct Row {
        qint32 TagId = 0; // 0 for a new row
        QString Text;     // the label shown
    };

    enum class EditResult {
        Accepted,   // the row took the text
        Unchanged,  // nothing changed (an existing tag's label edited to nothing)
        RowRemoved, // the new row was removed (empty or still "<New-Tag>")
        Duplicate,  // message 292 was shown; the label is to be edited again
    };

    // The rows start as every tag of the manager, alphabetically.
    explicit CTagManagerEdit(CTagManager& mgr);

    const std::vector<Row>& Rows() const { return m_rows; }
    int RowOf(qint32 tagId) const;

    // "&New tag": appends a row "<New-Tag>" and returns its index (its label is then edited).
    int AddNewRow();
    // The end of a label edit on a row (a cancelled edit is not reported). All spaces are
    // removed from the text.
    EditResult EndLabelEdit(int row, const QString& text, IPrompter& prompter);
    // "&Delete": removes the rows and remembers their tags for deletion.
    void DeleteRows(std::vector<int> rows);

    bool HasDeletions() const { return !m_deleted.empty(); }
    const std::set<qint32>& DeletedTags() const { return m_deleted; }
    const std::set<qint32>& RenamedTags() const { return m_renamed; }

    // OK: with tags to delete, asks message 291 first (No keeps the dialog open: false). Then
    // new rows become tags (names the manager already knows are dropped), renamed tags take
    // their row's text, deleted tags are removed, and every tag set given loses the ids that
    // no longer name a tag. Returns true when the dialog may close.
    bool Apply(IPrompter& prompter, const std::vector<CTags*>& allBookmarkTags);

    // Whether anything was changed by the last Apply (the document is then marked modified).
    bool Changed() const { return m_changed; }

private:
    CTagManager& m_mgr;
    std::vector<Row> m_rows;
    std::set<qint32> m_renamed;
    std::set<qint32> m_deleted;
    bool m_changed = false;
};
