/*
 * Lets the user find a folder in a picker tree by typing: each edit, chosen history entry or F3
 * searches the tree from the selected item and sets or clears the history box's not-found mark.
 * The tree is held through a QPointer, so once it is destroyed each search does nothing and
 * reports false. Here texts reach the settings store only when the box loses the focus after a
 * successful search.
 */
#include "ui/search/FolderSelectorComboBox.h"

#include "ui/search/FolderPickerTree.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

CHistoryList MakeFolderSelectorHistory() {
    return CHistoryList(QStringLiteral("FolderSelector"), QStringLiteral("Recent"));
}

CFolderSelectorComboBox::CFolderSelectorComboBox(CFolderPickerTree* tree, ISettingsStore* store,
                                                 QWidget* parent)
    : CHistoryCombo(MakeFolderSelectorHistory(), parent), m_tree(tree), m_store(store) {
    setObjectName(QStringLiteral("findFolderBox"));
    setAccessibleName(tr("Find folder"));
    SetMaxEntries(kMaxEntries);
    // Runs after the base constructor, so the 30-character limit replaces the base's 200.
    lineEdit()->setMaxLength(kMaxTextLength);
    if (m_store)
        LoadHistory(*m_store, false);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CFolderSelectorComboBox::OnTextEdited);
    connect(this, qOverload<int>(&QComboBox::activated), this,
            &CFolderSelectorComboBox::OnEntryChosen);
}

bool CFolderSelectorComboBox::SearchFromSelection(const QString& text) {
    if (!m_tree)
        return false;
    QTreeWidgetItem* from = m_tree->currentItem();
    // A current item that is not selected does not count: from becomes nullptr and SearchFrom
    // starts at the top of the tree.
    if (from && !from->isSelected())
        from = nullptr;
    // Empty text finds nothing, so F3 on an empty box sets the not-found mark.
    QTreeWidgetItem* found = text.isEmpty() ? nullptr : m_tree->SearchFrom(from, text);
    const bool selected = found && m_tree->SelectItem(found);
    SetNotFound(!selected);
    update();
    return selected;
}

void CFolderSelectorComboBox::OnTextEdited(const QString& text) {
    if (!m_tree)
        return;
    if (text.isEmpty()) {
        SetNotFound(false);
        return;
    }
    // The selected folder stays while its name still contains the text.
    const QTreeWidgetItem* selected = m_tree->currentItem();
    if (selected && selected->isSelected() && !text.isEmpty() &&
        selected->text(0).contains(text, Qt::CaseInsensitive)) {
        SetNotFound(false);
        return;
    }
    // Otherwise the search starts after the selected item: with "News" selected, typing "n", "ne"
    // and "new" keeps it, while "newt" moves on to the next folder containing "newt", wrapping to
    // the top.
    SearchFromSelection(text);
}

void CFolderSelectorComboBox::OnEntryChosen(int index) {
    SearchFromSelection(itemText(index));
}

void CFolderSelectorComboBox::keyPressEvent(QKeyEvent* event) {
    // The selected item already matches, so F3 moves to the next match; the search wraps and
    // returns the same item when it is the only one.
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        SearchFromSelection(currentText());
        event->accept();
        return;
    }
    CHistoryCombo::keyPressEvent(event);
}

void CFolderSelectorComboBox::focusOutEvent(QFocusEvent* event) {
    // Not the history box's own rule: a text is remembered only when it found a folder.
    QComboBox::focusOutEvent(event);
    // CHistoryCombo::focusOutEvent is bypassed; leaving for the drop-down list, after a failed
    // search or without a store keeps nothing.
    if (event->reason() == Qt::PopupFocusReason || NotFound() || !m_store)
        return;
    if (!currentText().trimmed().isEmpty())
        SaveHistory(*m_store);
}
