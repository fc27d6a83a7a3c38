/*
 * Builds a saved-search menu from the layout that a CSavedSearchMenuFill computes. The two fixed
 * commands go in as the collection's shared actions. Each saved-search entry becomes a new action
 * owned by the menu, which calls run with its saved-search id and command.
 */
#include "ui/search/SavedSearchMenuActions.h"

#include "search/SavedSearchMenu.h"
#include "ui/commands/ActionCollection.h"

#include <QAction>
#include <QMenu>

namespace SavedSearchMenuActions {

void Fill(QMenu* menu, SavedSearchMenu::CSavedSearchMenuFill& fill,
          const CSavedSearchManager& manager, CActionCollection& actions, const RunSaved& run) {
    using SavedSearchMenu::MenuItem;
    QList<MenuItem> items;
    for (int command : {SavedSearchMenu::AddCommand, SavedSearchMenu::CustomizeCommand}) {
        MenuItem item;
        item.Command = command;
        if (const QAction* action = actions.Action(command))
            item.Text = action->text();
        items.append(item);
    }
    fill.FillMenu(items, manager);
    menu->clear();
    for (const MenuItem& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.SavedSearchId == 0) {
            if (QAction* action = actions.Action(item.Command))
                menu->addAction(action);
        } else {
            auto* action = new QAction(item.Text, menu);
            action->setData(item.Command);
            action->setObjectName(QStringLiteral("savedSearch%1").arg(item.Command));
            const qint32 id = item.SavedSearchId;
            const int command = item.Command;
            // The menu is the context object, so the connection ends when the menu is destroyed.
            QObject::connect(action, &QAction::triggered, menu,
                             [run, id, command] { run(id, command); });
            menu->addAction(action);
        }
    }
}

} // namespace SavedSearchMenuActions
