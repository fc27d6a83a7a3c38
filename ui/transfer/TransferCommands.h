#pragma once

#include "common/CommandIds.h"
#include "ui/transfer/PaneTransfer.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CAddBookmarkCommands;
class CBookmarkListDrop;
class CFolderTreeDrop;
class CFolderTree;
class CWindowContext;
class CBookmarkList;

// Cut, Copy and Paste of both panes and "Copy as text" of the bookmark list, registered with
// the pane command router; the drag-and-drop handlers of both panes are made here too.
class CTransferCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int Copy = Cmd::Copy;
    static constexpr int Cut = Cmd::Cut;
    static constexpr int Paste = Cmd::Paste;

    explicit CTransferCommands(CWindowContext& frame);
    ~CTransferCommands() override;

    CPaneTransfer& Transfer() { return m_transfer; }
    // Adding bookmarks from dropped or pasted lists and text.
    void SetAdding(CAddBookmarkCommands* adding) { m_transfer.SetAdding(adding); }
    CFolderTreeDrop& TreeDrop() const { return *m_treeDrop; }
    CBookmarkListDrop& ListDrop() const { return *m_listDrop; }

private:
    void RegisterTree();
    void RegisterList();

    CWindowContext& m_window;
    CPaneTransfer m_transfer;
    std::unique_ptr<CFolderTreeDrop> m_treeDrop;
    std::unique_ptr<CBookmarkListDrop> m_listDrop;
    QPointer<CFolderTree> m_tree;
    QPointer<CBookmarkList> m_list;
};
