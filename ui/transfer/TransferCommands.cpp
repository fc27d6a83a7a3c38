/*
 * Wires CPaneTransfer's operations into the pane command router for the folder tree and the
 * bookmark list, and attaches each pane's drop handler. Each handler pairs an action with a state
 * function that runs when the router asks, so whether a command is enabled follows the current
 * selection, the folder's capabilities and the clipboard. The object is parented to the window
 * widget. Both drop handlers share its single CPaneTransfer, and QPointer fields let the
 * destructor detach them only from panes that still exist.
 */
#include "ui/transfer/TransferCommands.h"

#include "store/Folder.h"
#include "ui/WindowContext.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/transfer/BookmarkListDrop.h"
#include "ui/transfer/FolderTreeDrop.h"
#include "ui/transfer/MimeTransfer.h"

#include <QApplication>
#include <QClipboard>

// The drop handlers get a reference to m_transfer, which the member list builds just before them.
CTransferCommands::CTransferCommands(CWindowContext& frame)
    : QObject(frame.Widget()), m_window(frame), m_transfer(frame),
      m_treeDrop(std::make_unique<CFolderTreeDrop>(m_transfer, frame)),
      m_listDrop(std::make_unique<CBookmarkListDrop>(m_transfer, frame)) {
    setObjectName(QStringLiteral("transferCommands"));
    RegisterTree();
    RegisterList();
    // The panes are kept as QPointer so the destructor can tell whether they are still alive.
    m_tree = frame.FolderTree();
    m_list = frame.ListView();
    m_tree->SetDragDrop(m_treeDrop.get());
    m_list->SetDragDrop(m_listDrop.get());
}

CTransferCommands::~CTransferCommands() {
    // The panes may be gone already (the window deletes its children in turn).
    if (m_tree)
        m_tree->SetDragDrop(nullptr);
    if (m_list)
        m_list->SetDragDrop(nullptr);
}

void CTransferCommands::RegisterTree() {
    CPaneCommandRouter& router = m_window.PaneCommands();
    CFolderTree* tree = m_window.FolderTree();
    // Builds one state function per capability: enabled when the tree has a selected folder with
    // that capability.
    const auto enabledBy = [tree](quint32 capability) {
        return [tree, capability] {
            const CFolder* folder = tree->SelectedFolder();
            return CCommandState{folder && folder->HasCapability(capability), false};
        };
    };
    router.SetHandler(
        tree, Copy, [this, tree] { m_transfer.CopyFolder(tree->SelectedFolder()); },
        enabledBy(FolderCaps::CopyOut));
    router.SetHandler(
        tree, Cut, [this, tree] { m_transfer.CutFolder(tree->SelectedFolder()); },
        enabledBy(FolderCaps::MoveDelete));
    // Paste reads the whole clipboard when used and appends to the selected folder (-1).
    router.SetHandler(
        tree, Paste,
        [this, tree] {
            m_transfer.PasteIntoFolder(tree->SelectedFolder(), CPaneTransfer::Clipboard(), -1);
        },
        enabledBy(FolderCaps::AddInto));
}

void CTransferCommands::RegisterList() {
    CPaneCommandRouter& router = m_window.PaneCommands();
    CBookmarkList* list = m_window.ListView();
    // Enabled when the shown folder has any of the given capability bits and a bookmark is
    // selected; with CopyOut | DeleteBookmarks, either bit is enough.
    const auto selectionAnd = [list](quint32 anyOf) {
        return [list, anyOf] {
            const CFolder* folder = list->Folder();
            const bool enabled = folder && (folder->Capabilities & anyOf) != 0 &&
                                 list->FirstSelectedBookmark() != nullptr;
            return CCommandState{enabled, false};
        };
    };
    router.SetHandler(
        list, Copy, [this] { m_transfer.Copy(); }, selectionAnd(FolderCaps::CopyOut));
    router.SetHandler(
        list, Cut, [this] { m_transfer.Cut(); },
        selectionAnd(FolderCaps::CopyOut | FolderCaps::DeleteBookmarks));
    router.SetHandler(
        list, Paste, [this] { m_transfer.PasteInto(CPaneTransfer::Clipboard(), -1); },
        [list] {
            // The formats alone tell (their bytes are read on paste only).
            const CFolder* folder = list->Folder();
            return CCommandState{
                folder && folder->HasCapability(FolderCaps::AddInto) &&
                    MimeTransfer::HasKnownFormat(QApplication::clipboard()->mimeData()),
                false};
        });
    // One handler per text mode: the command ids run on from FirstCopyAsTextCommand, offset by
    // mode - 1, and each lambda holds its own copy of mode.
    for (int mode = CBookmarkTransfer::UrlText; mode <= CBookmarkTransfer::HtmlLink; ++mode)
        router.SetHandler(
            list, CBookmarkTransfer::FirstCopyAsTextCommand + mode - 1,
            [this, mode] { m_transfer.CopyAsText(mode); }, selectionAnd(FolderCaps::CopyOut));
}
