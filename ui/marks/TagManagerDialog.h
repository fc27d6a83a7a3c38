#pragma once

#include "ui/base/Dialog.h"

#include <functional>
#include <vector>

class CTagManagerEdit;
class CTags;
class IPrompter;
class QListWidget;
class QPushButton;

// "Customize Tags": the predefined tags with label editing. The changes are collected in the
// CTagManagerEdit and applied on OK only (after message 291 when tags are to be deleted).
class CTagManagerDialog final : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int ResourceId = 294;
    using AllTags = std::function<std::vector<CTags*>()>;

    // allTags gives the tag sets of every bookmark of the document (the deleted ones too).
    CTagManagerDialog(CTagManagerEdit& edit, IPrompter& prompter, AllTags allTags,
                      ISettingsStore* store, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }

    // "&New tag", "Rena&me", "&Delete".
    void NewTag();
    void RenameCurrent();
    void DeleteSelected();
    // The end of a label edit (the list's editor calls it; tests call it directly).
    void EndLabelEdit(int row, const QString& text);

protected:
    bool Validate() override;

private:
    void Reload(int current);

    CTagManagerEdit& m_edit;
    IPrompter& m_prompter;
    AllTags m_allTags;
    QListWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_delete;
};
