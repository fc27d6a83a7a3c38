/*
 * Connects the folder pane to the window's command system. It registers each folder command's run
 * and update functions with the pane command router, builds and shows the folder context menu, and
 * performs the new-folder and delete-folder commands as single undoable macro edits. Every command
 * acts on the view's CommandFolder, which is the context menu's folder while the menu is open and
 * the selected folder otherwise. ShowContextMenu sets and clears that folder around the menu. Back
 * and Forward go to the window's action collection rather than the router, so they follow the
 * tree's history whichever pane is active.
 */
#include "ui/panes/FolderTreeCommands.h"

#include "app/OptionsSheet.h"
#include "common/CommandIds.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <functional>

namespace {

// The first id is the prompt message used to confirm a folder deletion. The second is the
// StringTable text used as a new folder's name.
constexpr int kMsgDeleteFolder = 132;
constexpr int kNewFolderName = 136;

// Local aliases let the menu table mix the window's Cmd ids with the pane's FolderTreeCmd ids.
constexpr int kCut = Cmd::Cut;
constexpr int kCopy = Cmd::Copy;
constexpr int kPaste = Cmd::Paste;
constexpr int kOpenAll = Cmd::OpenAll;
constexpr int kFolderProperties = Cmd::FolderProperties;
// Not a command: the folder's Highlight sub-menu (Customize, No highlight, the styles).
constexpr int kHighlightMenu = -1;
constexpr int kCustomizeHighlights = Cmd::CustomizeHighlights;
constexpr int kNoFolderHighlight = Cmd::NoHighlightFolder;
// Not commands: the "Import here" and "Export from here" sub-menus.
constexpr int kImportMenu = -2;
constexpr int kExportMenu = -3;
constexpr int kSynchronizeHere = Cmd::SynchronizeHere;
constexpr int kSyncWithBrowser = Cmd::SyncWithBrowser;
// The actions listed in the Import here and Export from here sub-menus, looked up by id. An id
// with no action is left out.
constexpr int kImportHere[] = {33184, 33183, 33185, 33431, 33421};
constexpr int kExportHere[] = {32921, 33178, 32920, 33420};

using namespace FolderTreeCmd;

// The context menu in its order. A 0 marks a separator spot and a negative value marks a sub-menu.
// BuildContextMenu drops entries according to the folder and merges separators.
constexpr int kContextMenu[] = {
    NewFolder,
    NewSiblingFolder,
    0,
    kCut,
    kCopy,
    kPaste,
    Delete,
    Rename,
    0,
    EmptyTrash,
    0,
    kOpenAll,
    0,
    kImportMenu,
    kExportMenu,
    kSynchronizeHere,
    kSyncWithBrowser,
    0,
    FindInFolder,
    FindInSubfolders,
    0,
    SortSubfoldersByName,
    ExpandSubfolders,
    CollapseSubfolders,
    0,
    kHighlightMenu,
    kFolderProperties,
};

CCommandState Enabled(bool on) {
    // Only the first field comes from on. The second is always false here.
    return CCommandState{on, false};
}

bool HasSubfolders(const CFolder* folder) {
    // A null folder counts as having none, so a command whose folder is missing is disabled.
    return folder && !folder->Folders.isEmpty();
}

} // namespace

CFolderTreeCommands::CFolderTreeCommands(CWindowContext& frame, CFolderTree& view, QObject* parent)
    : QObject(parent), m_window(frame), m_view(view) {
    Register();
    connect(&m_view, &CFolderTree::ContextMenuRequested, this,
            &CFolderTreeCommands::ShowContextMenu);
    connect(&m_view, &CFolderTree::ShiftDeletePressed, this, [this] { DeleteFolder(true); });
    // Tab moves to the find box, or to the list view when FocusFindBox returns false.
    connect(&m_view, &CFolderTree::TabPressed, this, [this] {
        if (!m_window.Window().FocusFindBox())
            m_window.ListView()->setFocus(Qt::TabFocusReason);
    });
}

std::span<const int> CFolderTreeCommands::ContextMenuCommands() {
    return kContextMenu;
}

CFolder* CFolderTreeCommands::Folder() const {
    return m_view.CommandFolder();
}

bool CFolderTreeCommands::AutoSortByName() const {
    return m_view.FolderModel()->AutoSortByName();
}

void CFolderTreeCommands::Register() {
    CPaneCommandRouter& r = m_window.PaneCommands();
    QWidget* pane = &m_view;
    // Builds an update function that enables a command only while the current command folder has
    // the given capability bits. It is evaluated again at each update because the command folder
    // changes with the menu.
    const auto caps = [this](quint32 bits) {
        return [this, bits] {
            const CFolder* f = Folder();
            return Enabled(f && f->HasCapability(bits));
        };
    };
    r.SetHandler(
        pane, NewFolder, [this] { AddNewFolder(false); }, caps(FolderCaps::AddInto));
    r.SetHandler(
        pane, NewSiblingFolder, [this] { AddNewFolder(true); },
        [this] {
            // A sibling goes into the command folder's parent, so that parent must accept folders.
            // A folder without a parent disables the command.
            const CFolder* f = Folder();
            return Enabled(f && f->Parent && f->Parent->HasCapability(FolderCaps::AddInto));
        });
    r.SetHandler(
        pane, Rename, [this] { m_view.Rename(); }, caps(FolderCaps::Rename));
    r.SetHandler(
        pane, Delete,
        [this] { DeleteFolder(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); },
        caps(FolderCaps::MoveDelete));
    r.SetHandler(
        pane, SortSubfoldersByName,
        [this] {
            CFolder* f = Folder();
            // The document is marked modified only when the sort reports a change.
            if (f && f->SortSubfoldersByName(AutoSortByName(), m_window.Services().Prompter))
                m_window.Document().SetModified();
        },
        [this] { return Enabled(HasSubfolders(Folder())); });
    // Expand All and Collapse All start at the first root and are enabled only when it has
    // subfolders.
    const auto rootUpdate = [this] {
        return Enabled(HasSubfolders(m_window.Document().FirstRoot()));
    };
    r.SetHandler(
        pane, ExpandAll, [this] { m_view.ExpandBranch(m_window.Document().FirstRoot(), true); },
        rootUpdate);
    r.SetHandler(
        pane, CollapseAll, [this] { m_view.ExpandBranch(m_window.Document().FirstRoot(), false); },
        rootUpdate);
    const auto subUpdate = [this] { return Enabled(HasSubfolders(Folder())); };
    r.SetHandler(
        pane, ExpandSubfolders, [this] { m_view.ExpandBranch(Folder(), true); }, subUpdate);
    r.SetHandler(
        pane, CollapseSubfolders, [this] { m_view.ExpandBranch(Folder(), false); }, subUpdate);
    r.SetHandler(
        pane, ToggleSubfolders,
        [this] {
            CFolder* f = Folder();
            // The toggle reads the view's current state of the command folder's own item.
            m_view.ExpandBranch(f, !m_view.isExpanded(m_view.FolderModel()->IndexFor(f)));
        },
        subUpdate);
    const auto always = [this] { return Enabled(Folder() != nullptr); };
    r.SetHandler(
        pane, FindInFolder, [this] { StartFind(false); }, always);
    r.SetHandler(
        pane, FindInSubfolders, [this] { StartFind(true); }, always);
    // Refresh has no update function, so it is registered without an enable rule.
    r.SetHandler(pane, Refresh, [this] { m_view.FolderModel()->Reset(); });

    // Back and Forward apply whichever pane is active.
    CActionCollection& a = m_window.Actions();
    a.SetHandler(
        Back, [this] { m_view.GoBack(); },
        [this] { return Enabled(m_view.History().CanGoBack()); });
    a.SetHandler(
        Forward, [this] { m_view.GoForward(); },
        [this] { return Enabled(m_view.History().CanGoForward()); });
}

void CFolderTreeCommands::AddNewFolder(bool sibling) {
    CFolder* selected = Folder();
    // A sibling is added to the command folder's parent. The target must accept folders and be
    // shown in the tree, otherwise nothing happens.
    CFolder* parent = sibling && selected ? selected->Parent : selected;
    if (!parent || !parent->HasCapability(FolderCaps::AddInto) ||
        !m_view.FolderModel()->IndexFor(parent).isValid())
        return;
    auto* folder = new CFolder(StringTable::Text(kNewFolderName));
    // Last among its siblings until the positions are numbered again.
    qint32 last = -1;
    for (const CFolder* sub : std::as_const(parent->Folders))
        last = std::max(last, sub->CustomPosition);
    // For example, siblings at positions 0, 3 and 1 give last = 3, so the new folder takes 4.
    folder->CustomPosition = last + 1;
    // One edit of the history: the folder, and the siblings' positions numbered again in the
    // shown order, so that the shown order is the custom order. Undo takes back both.
    CBookmarkDocument& doc = m_window.Document();
    const QString name = QStringLiteral("New folder");
    auto edit = std::make_unique<CMacroCommand>(name);
    edit->AddApplied(CPlaceFoldersCommand::Add(name, folder, parent), doc);
    auto numbering = std::make_unique<CEditFoldersCommand>(name);
    // Positions become 0 to n-1 in the shown order, which is by name when auto-sort is on. Only
    // the folders whose position changes are recorded.
    const QList<CFolder*> shown = parent->SubfoldersInDisplayOrder(AutoSortByName());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        CFolderFields fields = CFolderFields::Of(*shown.at(i));
        fields.CustomPosition = qint32(i);
        numbering->Record(shown.at(i), fields);
    }
    // The numbering joins the macro only when it changes something.
    if (numbering->Changes())
        edit->AddApplied(std::move(numbering), doc);
    doc.KeepApplied(std::move(edit));
    // The menu folder is cleared so that Rename acts on the new folder, which SelectFolder has
    // just made the selection.
    m_view.SetMenuFolder(nullptr);
    m_view.SelectFolder(folder);
    m_view.Rename();
}

void CFolderTreeCommands::DeleteFolder(bool shift) {
    CFolder* folder = Folder();
    if (!folder || !folder->HasCapability(FolderCaps::MoveDelete))
        return;
    const COptionsSheet* options = m_window.Services().Options;
    IPrompter* prompter = m_window.Services().Prompter;
    // The user is asked when AskDelFolder is on or there are no options. Any answer but Yes
    // cancels. Without a prompter the folder is deleted without asking.
    if ((!options || options->AskDelFolder) && prompter &&
        prompter->Ask(kMsgDeleteFolder, {folder->Name}, PromptButtons::YesNo,
                      PromptIcon::Question) != PromptAnswer::Yes)
        return;
    CBookmarkDocument& doc = m_window.Document();
    CFolder* target = shift ? nullptr : &doc.Trash();
    // One edit of the history: the bookmarks below go to Deleted Bookmarks (or are destroyed),
    // then the folder leaves the tree; Undo puts both back.
    QList<CBookmark*> below;
    // Gathers the bookmarks of the folder and of every subfolder, depth first.
    const std::function<void(CFolder*)> collect = [&](CFolder* f) {
        below += f->Bookmarks;
        for (CFolder* sub : std::as_const(f->Folders))
            collect(sub);
    };
    collect(folder);
    const QString name = QStringLiteral("Delete folder %1").arg(folder->Name);
    auto edit = std::make_unique<CMacroCommand>(name);
    // The bookmarks move first, then the folder is placed under nothing, which takes it out of the
    // tree.
    edit->AddApplied(CPlaceBookmarksCommand::Move(name, below, target), doc);
    edit->AddApplied(CPlaceFoldersCommand::Move(name, folder, nullptr), doc);
    doc.KeepApplied(std::move(edit));
    // The change is reported with HintFolderChanged only when the bookmarks went to Deleted
    // Bookmarks.
    if (target)
        doc.ContentsChanged(CFolderTreeModel::HintFolderChanged);
}

void CFolderTreeCommands::StartFind(bool subfolders) {
    CFolder* folder = Folder();
    if (!folder)
        return;
    // The folder is selected first so that the find scope applies to it, then the find bar is
    // shown through its action.
    m_view.SelectFolder(folder);
    m_window.Window().SetFindScope(subfolders);
    m_window.Actions().Execute(ShowFindBar);
}

void CFolderTreeCommands::AddHighlightMenu(QMenu* menu) {
    QMenu* sub = menu->addMenu(QStringLiteral("&Highlight"));
    sub->menuAction()->setObjectName(QStringLiteral("menuFolderHighlight"));
    // Two fixed actions come before a separator. The styles are added by m_highlightMenu when it
    // is set.
    sub->addAction(m_window.Actions().Action(kCustomizeHighlights));
    sub->addAction(m_window.Actions().Action(kNoFolderHighlight));
    sub->addSeparator();
    // The styles are listed when the sub-menu opens.
    if (m_highlightMenu)
        m_highlightMenu(sub);
}

QMenu* CFolderTreeCommands::BuildContextMenu(CFolder* folder, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("folderPaneMenu"));
    CBookmarkDocument& doc = m_window.Document();
    const bool trash = folder == &doc.Trash();
    const bool results = folder == &doc.SearchResults();
    // A 0 sets the pending flag only when the menu already has items, and a separator is added
    // only before the next shown item. So the menu never starts or ends with a separator, and
    // separators never double. For example, for an ordinary folder, after Rename, the 0, the
    // dropped EmptyTrash and the next 0 still give a single separator before Open All.
    bool separatorPending = false;
    for (const int id : kContextMenu) {
        if (id == 0) {
            separatorPending = !menu->isEmpty();
            continue;
        }
        // The trash cannot be deleted or renamed, and Empty Trash shows only on the trash. The
        // Search Results folder has no find commands, and neither the trash nor Search Results can
        // synchronize or take a highlight.
        if (trash && (id == Delete || id == Rename))
            continue;
        if (!trash && id == EmptyTrash)
            continue;
        if (results && (id == FindInFolder || id == FindInSubfolders))
            continue;
        if ((trash || results) && (id == kSynchronizeHere || id == kSyncWithBrowser))
            continue;
        // The import and export sub-menus are always added, even when none of their actions exist.
        if (id == kImportMenu || id == kExportMenu) {
            if (separatorPending)
                menu->addSeparator();
            separatorPending = false;
            const bool import = id == kImportMenu;
            QMenu* sub = menu->addMenu(import ? QStringLiteral("&Import here")
                                              : QStringLiteral("E&xport from here"));
            sub->menuAction()->setObjectName(import ? QStringLiteral("menuFolderImport")
                                                    : QStringLiteral("menuFolderExport"));
            for (const int subId :
                 import ? std::span<const int>(kImportHere) : std::span<const int>(kExportHere))
                if (QAction* action = m_window.Actions().Action(subId))
                    sub->addAction(action);
            continue;
        }
        if (id == kHighlightMenu) {
            if (trash || results)
                continue;
            if (separatorPending)
                menu->addSeparator();
            separatorPending = false;
            AddHighlightMenu(menu);
            continue;
        }
        QAction* action = m_window.Actions().Action(id);
        // An id with no registered action is skipped and leaves any pending separator in place.
        if (!action)
            continue;
        if (separatorPending)
            menu->addSeparator();
        separatorPending = false;
        menu->addAction(action);
    }
    // The caller owns the returned menu.
    return menu;
}

void CFolderTreeCommands::ShowContextMenu(CFolder* folder, const QPoint& globalPos) {
    // The menu's commands apply to its folder, the tree being the active pane; afterwards the
    // real selection counts again.
    m_window.PaneCommands().SetActivePane(&m_view);
    m_view.SetMenuFolder(folder);
    // The action states are refreshed before the menu so they reflect the menu's folder, and after
    // it so they reflect the selection again.
    m_window.Actions().UpdateAll();
    QMenu* menu = BuildContextMenu(folder, &m_view);
    menu->exec(globalPos);
    delete menu;
    m_view.SetMenuFolder(nullptr);
    m_window.Actions().UpdateAll();
}
