#pragma once

#include "exchange/FavoritesDialog.h"
#include "ui/base/Dialog.h"

class CPortablePathResolver;
class IFileChooser;
class IPrompter;
class QCheckBox;
class QLabel;
class QLineEdit;

// "Import/Export Internet Explorer Favorites": the favorites folder with "&Browse...",
// "&Include subfolders", in export mode "&Delete all existing Favorites in the target folder",
// in import mode the tip. Draws and reads a CImportShortcutFolderDialogValues.
class CImportShortcutFolderDialog final : public CDialog {
    Q_OBJECT
public:
    CImportShortcutFolderDialog(CImportShortcutFolderDialogValues& values, IFileChooser* files,
                                IPrompter& prompter, ISettingsStore& store,
                                const CPortablePathResolver* resolver = nullptr,
                                QWidget* parent = nullptr);

    QLineEdit* FolderEdit() const { return m_folder; }

protected:
    bool Validate() override;

private:
    void TakeControls();
    void Browse();

    CImportShortcutFolderDialogValues& m_values;
    IFileChooser* m_files;
    IPrompter& m_prompter;
    ISettingsStore& m_store;
    const CPortablePathResolver* m_resolver;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QCheckBox* m_delete = nullptr;
};
