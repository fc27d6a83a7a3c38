#pragma once

#include "store/TagManager.h"

#include <vector>

class CBookmark;

// The check list of the "Tag" dialog: every tag with a check box, alphabetically. The dialog
// shows Rows() and forwards the user's actions; OK replaces the tags of the selected bookmarks
// by the checked ones.
class CTagChoice {
public:
    struct Row {
        qint32 TagId = 0;
        QString Name;
        bool Checked = false;
    };

    // With exactly one bookmark selected its tags start checked; with several none does.
    CTagChoice(const CTagManager& mgr, const std::vector<CBookmark*>& selected);

    const std::vector<Row>& Rows() const { return m_rows; }
    int RowOf(qint32 tagId) const;

    // "&None".
    void ClearChecks();
    // A row activated (double-click or Enter).
    void Toggle(int row);
    // The check box of a row changed: when the row is among the selected rows, every selected
    // row takes the same state.
    void SetChecked(int row, bool checked, const std::vector<int>& selectedRows);
    // After "Customize Tags": rows of deleted tags go, renamed tags show their new name, new
    // tags get unchecked rows; the list is sorted again.
    void Refresh();

    // The checked tags in list order.
    QList<qint32> CheckedIds() const;
    // OK: every selected bookmark whose tags differ from the checked set receives a copy of it
    // and raises BookmarkChanged on its folder. True when any changed.
    bool Apply(const std::vector<CBookmark*>& selected) const;

private:
    void Sort();

    const CTagManager& m_mgr;
    std::vector<Row> m_rows;
};
