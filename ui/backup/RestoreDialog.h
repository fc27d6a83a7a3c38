#pragma once

#include "backup/BackupRestore.h"
#include "ui/base/Dialog.h"

#include <vector>

class IFileChooser;
class ISettingsStore;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Restore": the backups found in the searched folders, one root per folder (expanded, not
// selectable) with a child per backup file; the chosen backup's path below the tree; "&Add
// more" to search another folder; "Restore" decides where the backup goes back to (asking for
// a fixed-folder backup, whose original folder is not known). The newest backup is selected at
// first. Its rectangle is kept with the other persisted dialogs.
class CRestoreDialog final : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int kResourceId = 290;

    CRestoreDialog(std::vector<CBackupFolder> folders, IFileChooser* files, ISettingsStore* store,
                   QWidget* parent = nullptr);

    // After OK: the chosen backup and the file it is restored over.
    QString BackupPath() const { return m_backup; }
    QString OriginalPath() const { return m_original; }

    QTreeWidget* Tree() const { return m_tree; }
    QLabel* PathLine() const { return m_path; }
    QPushButton* RestoreButton() const { return m_restore; }
    // Selects the backup with this full path; false when the tree does not list it.
    bool SelectBackup(const QString& path);
    // "&Add more".
    void AddMore();
    // Lists a folder's backups; a folder listed already is left as it is.
    void AddFolder(const CBackupFolder& folder);

protected:
    bool Validate() override;

private:
    QString SelectedPath() const;
    // The newest backup of every folder listed.
    void SelectNewest();
    void OnSelectionChanged();

    IFileChooser* m_files;
    QTreeWidget* m_tree;
    QLabel* m_path;
    QPushButton* m_restore;
    QString m_backup;
    QString m_original;
};
