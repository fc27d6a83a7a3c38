#pragma once

#include "ui/base/Dialog.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDuplicateCheck;
class CBookmark;
class IPrompter;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Duplicate URL Check": the groups of bookmarks that share a URL, one top-level row per URL
// and under it one row per bookmark ("folder path/name"). The window owns its check and follows
// its changes; it lets the user open a bookmark's properties, locate it in the main window or
// move it to the Deleted Bookmarks folder.
class CSiteIcons;

class CDuplicateCheckDialog final : public CPersistDialog {
    Q_OBJECT
public:
    static constexpr int ResourceId = 171;
    static constexpr int SelectBookmarkMessage = 180; // "Please select a bookmark."

    // What the buttons do with a bookmark; Properties may be empty (the button is then
    // disabled).
    struct CActions {
        std::function<bool(QWidget* parent, CBookmark*)> Properties;
        std::function<void(CBookmark*)> Locate;
        std::function<void(CBookmark*)> Delete;
    };

    CDuplicateCheckDialog(std::unique_ptr<CDuplicateCheck> check, IPrompter& prompter,
                          CActions actions, ISettingsStore* store, QWidget* parent = nullptr);
    ~CDuplicateCheckDialog() override;

    QTreeWidget* Tree() const { return m_tree; }
    CDuplicateCheck* Check() const { return m_check.get(); }
    // The bookmark of the selected row; none for a group row or no selection.
    CBookmark* SelectedBookmark() const;
    QTreeWidgetItem* RowOf(const CBookmark* bookmark) const;

    // "&Properties", "&Locate bookmark", "&Delete": on a group row or without a selection
    // they show message 180.
    void ShowProperties();
    void LocateSelected();
    void DeleteSelected();

    // The duplicated addresses show their site icons (none: the globe).
    void SetSiteIcons(CSiteIcons* icons);

private:
    void Fill();
    void OnRowsRemoved(const std::vector<CBookmark*>& bookmarks, bool groupGone);
    CBookmark* BookmarkOrAsk();
    void Release();

    std::unique_ptr<CDuplicateCheck> m_check;
    IPrompter& m_prompter;
    CSiteIcons* m_siteIcons = nullptr;
    CActions m_actions;
    QTreeWidget* m_tree;
    QPushButton* m_properties;
    std::map<const CBookmark*, QTreeWidgetItem*> m_rows;
};
