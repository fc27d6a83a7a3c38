#pragma once

#include "ui/base/QzDialog.h"

class CFolderTreeCtrl;
class CRodoRuveFolder;
class ISettingsStore;

// "Browse Tessel Folders": a resizable dialog with the folder tree of a folder's subtree (by
// default the document's root folder), sorted by name, nothing selected at first. On OK the
// chosen folder is the selected one (none when nothing is selected). It keeps its size under
// "FindSettings"/"QzPersistDlg326".
class CFolderPickerDlg : public CQzPersistDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 326;

    // root: the folder whose subtree is shown. store may be nullptr.
    CFolderPickerDlg(CRodoRuveFolder* root, ISettingsStore* store, QWidget* parent = nullptr);

    CFolderTreeCtrl* Tree() const { return m_tree; }
    // The result of OK; nullptr before, after Cancel or when nothing was selected.
    CRodoRuveFolder* ChosenFolder() const { return m_chosen; }

protected:
    bool Validate() override;

private:
    CFolderTreeCtrl* m_tree;
    CRodoRuveFolder* m_chosen = nullptr;
};
