/*
 * Builds the Restore window: a tree with one heading per backup folder and a child per backup
 * file. Each child carries its full path and last write time in item data roles. The selection
 * drives the path line below the tree and the Restore button, which is enabled only while a backup
 * file is selected. "Add more" searches the folder of a file the user picks, then selects that
 * file. Validate refuses an empty selection and settles which original the backup is restored
 * over. It stores both paths for BackupPath and OriginalPath only when that succeeds.
 */
#include "ui/backup/RestoreDialog.h"

#include "common/FileChooser.h"
#include "common/FileFilters.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Data roles of a backup child, above Qt::UserRole so they cannot clash with Qt's own roles;
// headings carry neither.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kLastWriteRole = Qt::UserRole + 2;
} // namespace

CRestoreDialog::CRestoreDialog(std::vector<CBackupFolder> folders, IFileChooser* files,
                               ISettingsStore* store, QWidget* parent)
    : CPersistDialog(kResourceId, QStringLiteral("Settings"), store, parent), m_files(files) {
    setObjectName(QStringLiteral("RestoreDlg"));
    setWindowTitle(QStringLiteral("Restore"));
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("backupTree"));
    m_tree->setAccessibleName(QStringLiteral("Backups"));
    m_tree->setHeaderHidden(true);
    m_tree->setItemsExpandable(false);
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_tree, 1);
    m_path = new QLabel(QStringLiteral("No file selected"), this);
    m_path->setObjectName(QStringLiteral("backupPath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_path);
    auto* buttons = new QHBoxLayout;
    auto* addMore = new QPushButton(QStringLiteral("&Add more"), this);
    addMore->setObjectName(QStringLiteral("addMore"));
    // Only Restore is a default button, so Enter restores rather than opening the file chooser or
    // cancelling.
    addMore->setAutoDefault(false);
    m_restore = new QPushButton(QStringLiteral("Restore"), this);
    m_restore->setObjectName(QStringLiteral("restore"));
    m_restore->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(addMore);
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(addMore, &QPushButton::clicked, this, &CRestoreDialog::AddMore);
    connect(m_restore, &QPushButton::clicked, this, &CRestoreDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CRestoreDialog::reject);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CRestoreDialog::OnSelectionChanged);
    resize(520, 360);

    // SelectNewest fires itemSelectionChanged only when something gets selected. The explicit call
    // then sets the label and disables Restore when no folder has any backup.
    for (const CBackupFolder& folder : folders)
        AddFolder(folder);
    SelectNewest();
    OnSelectionChanged();
}

// Empty folders are skipped. So is a folder already listed, compared with SameFolder rather than
// plain string equality, so a folder searched twice shows once.
void CRestoreDialog::AddFolder(const CBackupFolder& folder) {
    if (folder.files.empty())
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (CBackupRestore::SameFolder(m_tree->topLevelItem(i)->text(0), folder.folder))
            return; // listed already
    auto* root = new QTreeWidgetItem(m_tree, {folder.folder});
    // A folder is a heading: neither selectable nor collapsible.
    root->setFlags(Qt::ItemIsEnabled);
    for (const CBackupFile& file : folder.files) {
        auto* child = new QTreeWidgetItem(root, {file.label});
        child->setData(0, kPathRole, file.path);
        child->setData(0, kLastWriteRole, file.lastWrite);
        child->setToolTip(0, file.path);
    }
    root->setExpanded(true);
}

// Compares the exact string stored in the path role, so the path must be in the same form the
// search stored it in.
bool CRestoreDialog::SelectBackup(const QString& path) {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_tree->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j) {
            if (root->child(j)->data(0, kPathRole).toString() == path) {
                m_tree->setCurrentItem(root->child(j));
                return true;
            }
        }
    }
    return false;
}

// Only a strictly later time replaces the candidate, so a tie keeps the first one found. Example:
// one backup written at 10:00 in the first folder and one at 11:00 in the second; the 11:00 one is
// selected. With no children at all nothing is selected.
void CRestoreDialog::SelectNewest() {
    QTreeWidgetItem* newest = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_tree->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j) {
            QTreeWidgetItem* item = root->child(j);
            if (!newest || item->data(0, kLastWriteRole).toDateTime() >
                               newest->data(0, kLastWriteRole).toDateTime())
                newest = item;
        }
    }
    if (newest)
        m_tree->setCurrentItem(newest);
}

// Single selection allows at most one item, and headings cannot be selected, so any selected item
// is a backup child.
QString CRestoreDialog::SelectedPath() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(0, kPathRole).toString();
}

void CRestoreDialog::OnSelectionChanged() {
    const QString path = SelectedPath();
    m_path->setText(path.isEmpty() ? QStringLiteral("No file selected") : path);
    m_restore->setEnabled(!path.isEmpty());
}

// Without a file chooser the button does nothing; a cancelled choice leaves the tree and the
// selection as they were.
void CRestoreDialog::AddMore() {
    if (!m_files)
        return;
    const std::optional<QString> chosen = m_files->ChooseOpenFile(
        QStringLiteral("Add more"), FileFilters::Filter(FileFilters::Id::Backups), QString());
    if (!chosen)
        return;
    // When the search finds nothing the tree is unchanged, and SelectBackup below fails quietly if
    // the file is not listed.
    if (const std::optional<CBackupFolder> folder =
            CBackupRestore::SearchFolder(QFileInfo(*chosen).absolutePath()))
        AddFolder(*folder);
    // The file chosen is the one to restore, whether its folder was listed already or not.
    SelectBackup(QFileInfo(*chosen).absoluteFilePath());
}

// Returning false keeps the window open; m_backup and m_original change only when the original is
// known.
bool CRestoreDialog::Validate() {
    const QString backup = SelectedPath();
    if (backup.isEmpty())
        return false;
    std::optional<QString> original;
    // A backup outside the fixed folder yields its original directly. A fixed-folder backup asks
    // the user through the chooser; without a chooser, original stays empty and the window stays
    // open.
    if (!CBackupRestore::IsFixedFolderBackup(backup))
        original = CBackupRestore::OriginalOf(backup);
    else if (m_files)
        original = CBackupRestore::ChooseOriginal(backup, *m_files);
    // Cancel in the save dialog keeps this window open.
    if (!original || original->isEmpty())
        return false;
    m_backup = backup;
    m_original = *original;
    return true;
}
