#pragma once

#include "ui/base/Dialog.h"

class CFolderPickerTree;
class CFolder;
class ISettingsStore;

// "Browse Tessel Folders": a resizable dialog with the folder tree of a folder's subtree (by
// default the document's root folder), sorted by name, nothing selected at first. On OK the
// chosen folder is the selected one (none when nothing is selected). It keeps its size under
// "FindSettings"/"QzPersistDlg326".
class CFolderPickerDialog : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 326;

    // root: the folder whose subtree is shown. store may be nullptr.
    CFolderPickerDialog(CFolder* root, ISettingsStore* store, QWidget* parent = nullptr);

    CFolderPickerTree* Tree() const { return m_tree; }
    // The result of OK; nullptr before, after Cancel or when nothing was selected.
    CFolder* ChosenFolder() const { return m_chosen; }

protected:
    bool Validate() override;

private:
    CFolderPickerTree* m_tree;
    CFolder* m_chosen = nullptr;
};
