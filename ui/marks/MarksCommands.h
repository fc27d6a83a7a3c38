#pragma once

#include "common/CommandIds.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CDuplicateCheckDialog;
class CDuplicateCheck;
class CHighlightMenu;
class CWindowContext;
class CBookmarkDocument;
class CFolder;
class CBookmark;

// The commands of tags, highlights and the duplicate URL check: the "Tag" dialog (33213) and
// "Customize Tags" (33214), "Customize Highlights" (32912) and the highlight menus with their
// style commands (bookmark list 32972.., 32913; folder tree 33072.., 33172), and the duplicate
// URL checks (32914 all bookmarks, 33563 the selection, 33564/33565 the selected folder) with
// their modeless windows.
class CMarksCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int Tag = Cmd::Tag;
    static constexpr int CustomizeTags = Cmd::CustomizeTags;
    static constexpr int DuplicatesAll = Cmd::DuplicateUrls;
    static constexpr int DuplicatesSelected = Cmd::DuplicatesSelected;
    static constexpr int DuplicatesFolder = Cmd::DuplicatesFolder;
    static constexpr int DuplicatesSubfolders = Cmd::DuplicatesSubfolders;

    explicit CMarksCommands(CWindowContext& frame);
    ~CMarksCommands() override;

    CHighlightMenu& HighlightMenu() const { return *m_menu; }

    // The dialogs, modal over the window.
    void TagSelection();
    void CustomizeTagList(QWidget* parent = nullptr);
    void CustomizeHighlights();
    // A style command of a highlight menu.
    void RunStyleCommand(int command);

    // The duplicate URL checks. The modeless windows exist one at a time per kind (the two
    // folder checks share one); a command whose window is open only brings it forward.
    void CheckAll();
    void CheckSelected();
    void CheckFolder(bool subfolders);
    // Modal checks: the whole tree (the statistics window's "&Duplicates"), and one URL (the
    // add-bookmark dialog's link).
    void CheckAllModal(QWidget* parent);
    void CheckUrlModal(QWidget* parent, const QString& url);
    CDuplicateCheckDialog* AllWindow() const { return m_dupAll; }
    CDuplicateCheckDialog* SelectedWindow() const { return m_dupSelected; }
    CDuplicateCheckDialog* FolderWindow() const { return m_dupFolder; }

    // The bookmark properties sheet, once there is one: runs it for the bookmark and returns
    // true on OK (the sheet applies the changes, raises BookmarkChanged and marks the document
    // modified). Without it the duplicate windows' "&Properties" is disabled.
    void SetPropertiesEditor(std::function<bool(QWidget*, CBookmark*)> editor) {
        m_properties = std::move(editor);
    }

private:
    void Register();
    std::vector<CBookmark*> SelectedBookmarks() const;
    CFolder* ShownFolder() const;
    bool CanEditSelection() const;
    CDuplicateCheckDialog* MakeDupWindow(std::unique_ptr<CDuplicateCheck> check, QWidget* parent);
    void OpenModeless(CDuplicateCheckDialog*& slot, std::unique_ptr<CDuplicateCheck> check);

    CWindowContext& m_window;
    CBookmarkDocument& m_doc;
    CHighlightMenu* m_menu = nullptr;
    CDuplicateCheckDialog* m_dupAll = nullptr;
    CDuplicateCheckDialog* m_dupSelected = nullptr;
    CDuplicateCheckDialog* m_dupFolder = nullptr;
    std::function<bool(QWidget*, CBookmark*)> m_properties;
};
