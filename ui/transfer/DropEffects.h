#pragma once

#include <QPoint>
#include <Qt>

#include <functional>

class QMimeData;
class QWidget;

// What the two panes share when data is dragged over them.
namespace DropEffects {

// The effect of a drag over a pane: copy when copy is allowed and Ctrl is held; link when link
// is allowed and Ctrl or Shift is held; otherwise move, copy or link, the first allowed.
Qt::DropAction Choose(Qt::DropActions allowed, Qt::KeyboardModifiers modifiers);

// Menu 327 after a drop with the right button: "&Copy here", "&Move here", "Create &shortcuts
// here", "Cancel", the effects not allowed disabled and the proposed one the default.
// IgnoreAction for Cancel.
Qt::DropAction AskWithMenu(QWidget* parent, QPoint globalPos, Qt::DropActions allowed,
                           Qt::DropAction proposed);

// Runs a drag with the data (taking it over) and returns its effect; QDrag::exec by default.
using DragRunner =
    std::function<Qt::DropAction(QWidget* source, QMimeData* data, Qt::DropActions allowed)>;
Qt::DropAction RunDrag(QWidget* source, QMimeData* data, Qt::DropActions allowed);

// Chooses from menu 327; AskWithMenu by default.
using MenuChooser = std::function<Qt::DropAction(QWidget* parent, QPoint globalPos,
                                                 Qt::DropActions allowed, Qt::DropAction proposed)>;

} // namespace DropEffects
