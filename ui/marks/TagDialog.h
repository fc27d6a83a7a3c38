#pragma once

#include "ui/base/Dialog.h"

#include <functional>

class CTagChoice;
class QListWidget;
class QListWidgetItem;

// "Tag": every predefined tag with a check box, alphabetically. The choice (CTagChoice) keeps
// the checks; on OK the caller applies it to the selected bookmarks.
class CTagDialog final : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int ResourceId = 293;
    // Runs "Customize Tags" over the dialog; true when the tags may have changed.
    using Customize = std::function<bool(QWidget* parent)>;

    CTagDialog(CTagChoice& choice, Customize customize, ISettingsStore* store,
               QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }

    // "&None".
    void ClearChecks();
    // "&Customize...": afterwards the rows follow the tags.
    void CustomizeTags();
    // A row double-clicked toggles its check (Space does so through the list itself).
    void ToggleRow(int row);

private:
    void Reload();
    void ShowChecks();
    void OnItemChanged(QListWidgetItem* item);

    CTagChoice& m_choice;
    Customize m_customize;
    QListWidget* m_list;
    bool m_showing = false;
};
