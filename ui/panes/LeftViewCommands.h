#pragma once

#include <QObject>

#include <span>

class CLeftView;
class CMainFrame;
class CRodoRuveFolder;
class QMenu;
class QPoint;

// Command numbers of the folder tree pane.
namespace LeftViewCmd {
constexpr int NewFolder = 32771;
constexpr int NewSiblingFolder = 33561;
constexpr int Rename = 32775;
constexpr int Delete = 32781;
constexpr int SortSubfoldersByName = 33248;
constexpr int ExpandAll = 33571;
constexpr int CollapseAll = 33572;
constexpr int ExpandSubfolders = 32906;
constexpr int CollapseSubfolders = 32907;
constexpr int ToggleSubfolders = 33562;
constexpr int FindInFolder = 33245;
constexpr int FindInSubfolders = 33246;
constexpr int Refresh = 32971;
constexpr int Back = 33365;
constexpr int Forward = 33366;
constexpr int EmptyTrash = 33180;
constexpr int ShowFindBar = 57636;
} // namespace LeftViewCmd

// The commands of the folder tree pane, each enabled by the capabilities of the folder it
// applies to (the selected folder, or the context menu's folder while its command runs): new
// folder and new sibling folder, rename, delete (message 132 with AskDelFolder; Shift destroys
// everything instead of filling Deleted Bookmarks), sort subfolders by name, expanding and
// collapsing, find in the folder, refresh; Back and Forward through the folder history; the
// context menu. They go through the pane command router, so they apply while the tree is the
// active pane. Clipboard and drag-and-drop commands are registered by their own class.
class CLeftViewCommands final : public QObject {
    Q_OBJECT
public:
    CLeftViewCommands(CMainFrame& frame, CLeftView& view, QObject* parent = nullptr);

    // The commands of the context menu in their order, 0 for a separator.
    static std::span<const int> ContextMenuCommands();
    // The menu for a folder: the commands that apply to that kind of folder, without leading,
    // trailing or doubled separators.
    QMenu* BuildContextMenu(CRodoRuveFolder* folder, QWidget* parent);

    // The commands, callable directly (tests, the menu).
    void AddNewFolder(bool sibling);
    // Deletes the command folder; without target (everything destroyed) when shift is set.
    void DeleteFolder(bool shift);

private:
    void AddHighlightMenu(QMenu* menu);
    void Register();
    void ShowContextMenu(CRodoRuveFolder* folder, const QPoint& globalPos);
    void StartFind(bool subfolders);
    bool AutoSortByName() const;
    CRodoRuveFolder* Folder() const;

    CMainFrame& m_frame;
    CLeftView& m_view;
};
