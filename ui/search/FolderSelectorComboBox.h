#pragma once

#include "ui/search/HistoryCombo.h"

#include <QPointer>

class CFolderPickerTree;
class ISettingsStore;
class QTreeWidgetItem;

// The "Find folder:" box beside a folder tree: typing a few letters selects the next folder
// whose name contains them, F3 the one after, and the box remembers the texts that found a
// folder (settings section "FolderSelector", entries "Recent0", "Recent1", ..., at most 20).
// While nothing matches the box shows the not-found colour.
class CFolderSelectorComboBox : public CHistoryCombo {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 20;
    static constexpr int kMaxTextLength = 30;

    // store may be nullptr: nothing is read or remembered. The tree is not owned.
    CFolderSelectorComboBox(CFolderPickerTree* tree, ISettingsStore* store,
                            QWidget* parent = nullptr);

    CFolderPickerTree* Tree() const { return m_tree; }
    // Searches from the selected item with the text; selects what it finds and sets the
    // not-found mark when nothing was found or it could not be selected. Whether a folder was
    // selected.
    bool SearchFromSelection(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnTextEdited(const QString& text);
    void OnEntryChosen(int index);

    QPointer<CFolderPickerTree> m_tree;
    ISettingsStore* m_store;
};

// The history of the folder selector: section "FolderSelector", prefix "Recent".
CHistoryList MakeFolderSelectorHistory();
