#pragma once

#include "ui/transfer/PaneTransfer.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CBookmarkListDrop;
class CFolderTreeDrop;
class CLeftView;
class CMainFrame;
class CRodoRuveView;

// Cut, Copy and Paste of both panes and "Copy as text" of the bookmark list, registered with
// the pane command router; the drag-and-drop handlers of both panes are made here too.
class CTransferCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int Copy = 57634;
    static constexpr int Cut = 57635;
    static constexpr int Paste = 57637;

    explicit CTransferCommands(CMainFrame& frame);
    ~CTransferCommands() override;

    CPaneTransfer& Transfer() { return m_transfer; }
    CFolderTreeDrop& TreeDrop() const { return *m_treeDrop; }
    CBookmarkListDrop& ListDrop() const { return *m_listDrop; }

private:
    void RegisterTree();
    void RegisterList();

    CMainFrame& m_frame;
    CPaneTransfer m_transfer;
    std::unique_ptr<CFolderTreeDrop> m_treeDrop;
    std::unique_ptr<CBookmarkListDrop> m_listDrop;
    QPointer<CLeftView> m_tree;
    QPointer<CRodoRuveView> m_list;
};
