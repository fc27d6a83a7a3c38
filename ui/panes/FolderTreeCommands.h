#pragma once

#include "common/CommandIds.h"

#include <QObject>

#include <functional>
#include <span>

class CFolderTree;
class CWindowContext;
class CFolder;
class QMenu;
class QPoint;

// Command numbers of the folder tree pane.
namespace FolderTreeCmd {
using Cmd::Delete;
using Cmd::NewFolder;
using Cmd::NewSiblingFolder;
using Cmd::Rename;
constexpr int SortSubfoldersByName = Cmd::SortSubfolders;
using Cmd::Back;
using Cmd::CollapseAll;
using Cmd::CollapseSubfolders;
using Cmd::EmptyTrash;
using Cmd::ExpandAll;
using Cmd::ExpandSubfolders;
using Cmd::FindInFolder;
using Cmd::FindInSubfolders;
using Cmd::Forward;
using Cmd::Refresh;
using Cmd::ToggleSubfolders;
constexpr int ShowFindBar = Cmd::Find;
} // namespace FolderTreeCmd

// The commands of the folder tree pane, each enabled by the capabilities of the folder it
// applies to (the selected folder, or the context menu's folder while its command runs): new
// folder and new sibling folder, rename, delete (message 132 with AskDelFolder; Shift destroys
// everything instead of filling Deleted Bookmarks), sort subfolders by name, expanding and
// collapsing, find in the folder, refresh; Back and Forward through the folder history; the
// context menu. They go through the pane command router, so they apply while the tree is the
// active pane. Clipboard and drag-and-drop commands are registered by their own class.
class CFolderTreeCommands final : public QObject {
    Q_OBJECT
public:
    CFolderTreeCommands(CWindowContext& frame, CFolderTree& view, QObject* parent = nullptr);

    // The commands of the context menu in their order, 0 for a separator.
    static std::span<const int> ContextMenuCommands();
    // The menu for a folder: the commands that apply to that kind of folder, without leading,
    // trailing or doubled separators.
    QMenu* BuildContextMenu(CFolder* folder, QWidget* parent);

    // Lists the highlight styles in the context menu's Highlight sub-menu when it opens (the
    // highlight commands' menu filler).
    void SetHighlightMenu(std::function<void(QMenu*)> attach) {
        m_highlightMenu = std::move(attach);
    }

    // The commands, callable directly (tests, the menu).
    void AddNewFolder(bool sibling);
    // Deletes the command folder; without target (everything destroyed) when shift is set.
    void DeleteFolder(bool shift);

private:
    void AddHighlightMenu(QMenu* menu);
    void Register();
    void ShowContextMenu(CFolder* folder, const QPoint& globalPos);
    void StartFind(bool subfolders);
    bool AutoSortByName() const;
    CFolder* Folder() const;

    CWindowContext& m_window;
    CFolderTree& m_view;
    std::function<void(QMenu*)> m_highlightMenu;
};
