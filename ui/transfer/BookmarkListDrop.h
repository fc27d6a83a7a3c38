#pragma once

#include "common/CommandIds.h"
#include "exchange/TransferFormats.h"
#include "ui/panes/PaneDragDrop.h"
#include "ui/transfer/DropEffects.h"

#include <QObject>
#include <QPersistentModelIndex>

class CWindowContext;
class CPaneTransfer;

// Dragging bookmarks out of the list and dropping data on it. A drag inside the list reorders
// in custom order (it asks message 101 to switch to custom order first); any other drop pastes
// at the row under the cursor, and bookmarks made from other programs' data open their
// properties when EditOnDrop is on.
class CBookmarkListDrop final : public QObject, public IPaneDragDrop {
    Q_OBJECT
public:
    static constexpr int SwitchToCustomOrderQuestion = 101;
    static constexpr int BookmarkPropertiesCommand = Cmd::BookmarkProperties;

    CBookmarkListDrop(CPaneTransfer& transfer, CWindowContext& frame);

    bool IsInternalDrag() const { return m_internal; }
    // The row marked as drop target during an internal drag (-1 none).
    int DropRow() const { return m_dropRow.isValid() ? m_dropRow.row() : -1; }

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
    void Reorder(qsizetype position);
    void SelectRows(int first, int count);

    CPaneTransfer& m_transfer;
    CWindowContext& m_window;
    CTransferData m_data;
    Qt::DropActions m_allowed = Qt::IgnoreAction;
    bool m_rightButton = false;
    bool m_internal = false;
    QPersistentModelIndex m_dropRow;
};
