#pragma once

#include "common/Prompter.h"
#include "exchange/TransferFormats.h"
#include "ui/panes/PaneDragDrop.h"
#include "ui/transfer/DropEffects.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>

class CWindowContext;
class CPaneTransfer;
class CFolder;

// Dragging folders out of the folder tree and dropping data on it. With automatic sorting by
// name off, a dragged folder goes before an item when dropped on its upper third and after a
// collapsed item when dropped on its lower third (an insertion mark shows the place);
// everything else goes into the folder under the cursor as its last child. A folder never goes
// into its own subtree. A folder held under a drag for 1000 ms opens.
class CFolderTreeDrop final : public QObject, public IPaneDragDrop {
    Q_OBJECT
public:
    static constexpr int HoverExpandMs = 1000;
    static constexpr int MoveFolderQuestion = 212;
    static constexpr int MoveBookmarksQuestion = 213;

    enum class Mark { None, Into, Before, After };
    struct CPlace {
        CFolder* Target = nullptr;
        int Position = -1; // among the target's subfolders in tree order; -1 last
        Mark Where = Mark::None;
        QPersistentModelIndex Item;
    };

    CFolderTreeDrop(CPaneTransfer& transfer, CWindowContext& frame);

    // Where data dropped at a point of the tree's viewport goes.
    CPlace PlaceAt(QPoint pos, bool folderData) const;
    const CPlace& CurrentPlace() const { return m_place; }
    CFolder* DraggedFolder() const { return m_dragged; }
    QTimer& HoverTimer() { return m_hover; }
    void OnHoverTimeout();

    // Seams: the drag itself and menu 327.
    DropEffects::DragRunner RunDrag = DropEffects::RunDrag;
    DropEffects::MenuChooser AskEffect = DropEffects::AskWithMenu;

    void StartDrag(Qt::DropActions supported) override;
    void DragEnter(QDragEnterEvent* event) override;
    void DragMove(QDragMoveEvent* event) override;
    void DragLeave(QDragLeaveEvent* event) override;
    void Drop(QDropEvent* event) override;
    void PaintOver(QPainter& painter) override;

private:
    Qt::DropActions Allowed(const CPlace& place) const;
    // Question 212 or 213 naming the moved folder or bookmarks and the target.
    PromptAnswer AskMove(IPrompter& prompter, TransferKind kind, const CFolder* target) const;
    void ClearPlace();

    CPaneTransfer& m_transfer;
    CWindowContext& m_window;
    CTransferData m_data;
    bool m_rightButton = false;
    CFolder* m_dragged = nullptr;
    CPlace m_place;
    QPersistentModelIndex m_hoverItem;
    QTimer m_hover;
};
