/*
 * Builds the folder picker: a tree filled once from the root's subtree, sorted by name with
 * nothing selected, above OK and Cancel. OK stores the selected folder for ChosenFolder.
 */
#include "ui/search/FolderPickerDialog.h"

#include "ui/panes/PaneIcons.h"
#include "ui/search/FolderPickerTree.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

CFolderPickerDialog::CFolderPickerDialog(CFolder* root, ISettingsStore* store, QWidget* parent)
    : CPersistDialog(kDialogId, QStringLiteral("FindSettings"), store, parent),
      m_tree(new CFolderPickerTree(this)) {
    setObjectName(QStringLiteral("folderPickerDlg"));
    setWindowTitle(tr("Browse Tessel Folders"));
    setWindowIcon(PaneIcons::Folder());
    // Only the size is restored from the store, not the position.
    SetRestorePosition(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(280, 360);

    m_tree->SetSortByName(true);
    m_tree->Clear();
    // A null root leaves the tree empty, since InsertFolder ignores it.
    m_tree->InsertFolder(root, nullptr);
    m_tree->setCurrentItem(nullptr);
    m_tree->clearSelection();
    // Double-clicking a folder with no subfolders accepts at once; on one with subfolders it only
    // expands or collapses.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0)
            accept();
    });
}

bool CFolderPickerDialog::Validate() {
    // OK is never refused; with no selection the result is nullptr.
    m_chosen = m_tree->SelectedFolder();
    return true;
}
