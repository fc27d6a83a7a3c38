/*
 * Helpers both panes use for drag and drop. Choose derives the effect from the allowed actions and
 * the held modifiers. AskWithMenu lets the user pick an effect from a popup menu. RunDrag starts
 * the actual drag.
 */
#include "ui/transfer/DropEffects.h"

#include <QAction>
#include <QDrag>
#include <QMenu>
#include <QMimeData>

namespace DropEffects {

Qt::DropAction Choose(Qt::DropActions allowed, Qt::KeyboardModifiers modifiers) {
    // Ctrl prefers copy, so Ctrl+Shift with both copy and link allowed also gives copy. Shift
    // alone with link allowed gives link.
    if ((allowed & Qt::CopyAction) && (modifiers & Qt::ControlModifier))
        return Qt::CopyAction;
    if ((allowed & Qt::LinkAction) && (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
        return Qt::LinkAction;
    // Without a matching modifier, the first allowed action in the order move, copy, link wins.
    for (const Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        if (allowed & action)
            return action;
    return Qt::IgnoreAction;
}

Qt::DropAction AskWithMenu(QWidget* parent, QPoint globalPos, Qt::DropActions allowed,
                           Qt::DropAction proposed) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("dropMenu"));
    struct Entry {
        const char* text;
        Qt::DropAction action;
    };
    const Entry entries[] = {{"&Copy here", Qt::CopyAction},
                             {"&Move here", Qt::MoveAction},
                             {"Create &shortcuts here", Qt::LinkAction}};
    for (const Entry& e : entries) {
        QAction* action = menu.addAction(QMenu::tr(e.text));
        // The effect is stored in the action, so the chosen entry maps straight back to it.
        action->setData(int(e.action));
        action->setEnabled(allowed & e.action);
        if (e.action == proposed)
            menu.setDefaultAction(action);
    }
    menu.addSeparator();
    menu.addAction(QMenu::tr("Cancel"))->setData(int(Qt::IgnoreAction));
    const QAction* chosen = menu.exec(globalPos);
    // A menu closed without a choice returns null, which counts as Cancel.
    return chosen ? Qt::DropAction(chosen->data().toInt()) : Qt::IgnoreAction;
}

Qt::DropAction RunDrag(QWidget* source, QMimeData* data, Qt::DropActions allowed) {
    // The drag is parented to the source widget, and setMimeData hands the data to the drag.
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    // Move is the default the drag proposes when no modifier selects another action.
    return drag->exec(allowed, Qt::MoveAction);
}

} // namespace DropEffects
