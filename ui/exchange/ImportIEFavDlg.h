#pragma once

#include "exchange/FavoritesDialog.h"
#include "ui/base/QzDialog.h"

class CPortablePathResolver;
class IFileChooser;
class IPrompter;
class QCheckBox;
class QLabel;
class QLineEdit;

// "Import/Export Internet Explorer Favorites": the favorites folder with "&Browse...",
// "&Include subfolders", in export mode "&Delete all existing Favorites in the target folder",
// in import mode the tip. Draws and reads a CImportIEFavDlgValues.
class CImportIEFavDlg final : public CQzDialog {
    Q_OBJECT
public:
    CImportIEFavDlg(CImportIEFavDlgValues& values, IFileChooser* files, IPrompter& prompter,
                    ISettingsStore& store, const CPortablePathResolver* resolver = nullptr,
                    QWidget* parent = nullptr);

    QLineEdit* FolderEdit() const { return m_folder; }

protected:
    bool Validate() override;

private:
    void TakeControls();
    void Browse();

    CImportIEFavDlgValues& m_values;
    IFileChooser* m_files;
    IPrompter& m_prompter;
    ISettingsStore& m_store;
    const CPortablePathResolver* m_resolver;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QCheckBox* m_delete = nullptr;
};
