#pragma once

#include "exchange/SyncDialog.h"
#include "ui/base/Dialog.h"

class IFileChooser;
class IPrompter;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// "Synchronize Bookmarks": the task (update the favorites, update the bookmarks, advanced),
// the five operations, the favorites folder with "&Browse..." and the bookmark folder. Draws
// and reads a CSyncDialogValues; "Synchronize" is OK, "Close" is Cancel.
class CSyncDialog final : public CDialog {
    Q_OBJECT
public:
    CSyncDialog(CSyncDialogValues& values, IFileChooser* files, IPrompter& prompter,
                ISettingsStore& store, QWidget* parent = nullptr);

    QRadioButton* TaskButton(int task) const { return m_tasks[task]; }
    QLineEdit* FavoritesEdit() const { return m_favorites; }

protected:
    bool Validate() override;

private:
    void Show();
    void TakeControls();

    CSyncDialogValues& m_values;
    IFileChooser* m_files;
    IPrompter& m_prompter;
    ISettingsStore& m_store;
    QRadioButton* m_tasks[3] = {};
    QCheckBox* m_copyToFavorites = nullptr;
    QCheckBox* m_copyToBookmarks = nullptr;
    QCheckBox* m_deleteFavorites = nullptr;
    QCheckBox* m_deleteBookmarks = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QLineEdit* m_favorites = nullptr;
    QLineEdit* m_bookmarks = nullptr;
};
