#pragma once

#include <Qt>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QPainter;

// What a pane does with drags: the views forward their drag-and-drop events here (the
// transfer handlers of ui/transfer/) and keep the default behaviour without a handler.
class IPaneDragDrop {
public:
    virtual ~IPaneDragDrop() = default;
    virtual void StartDrag(Qt::DropActions supported) = 0;
    virtual void DragEnter(QDragEnterEvent* event) = 0;
    virtual void DragMove(QDragMoveEvent* event) = 0;
    virtual void DragLeave(QDragLeaveEvent* event) = 0;
    virtual void Drop(QDropEvent* event) = 0;
    // Drawn over the view's contents (the insertion mark).
    virtual void PaintOver(QPainter& painter) = 0;
};
