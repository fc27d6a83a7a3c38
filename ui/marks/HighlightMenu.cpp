/*
 * Finds the highlight menus of a menu bar or context menu and rebuilds their style entries from
 * the highlight manager each time one is about to show. Attach hooks a menu's aboutToShow once,
 * marking the menu with a dynamic property. Fill recognises a highlight menu through
 * FirstCommandOf and removes the actions it added last time, which it tags with a property. It
 * then appends one action per menu entry, drawn in the style's font with a swatch, and each action
 * passes its command to the run function.
 */
#include "ui/marks/HighlightMenu.h"

#include "store/HighlightManager.h"
#include "ui/commands/ActionCollection.h"
#include "ui/marks/HighlightLook.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Set on every action that Fill creates, so the next fill can tell its own entries from the menu's
// fixed items.
const char* const kStyleCommand = "highlightStyleCommand";

// Maps an action back to its command by comparing it with the collection's actions for the three
// fixed highlight commands; null or any other action gives 0.
int CommandOf(const QAction* action, const CActionCollection& actions) {
    if (!action)
        return 0;
    for (int id : {CHighlightManager::CustomizeCommand, CHighlightManager::NoHighlightListCommand,
                   CHighlightManager::NoHighlightTreeCommand})
        if (actions.Action(id) == action)
            return id;
    return 0;
}

} // namespace

CHighlightMenu::CHighlightMenu(CActionCollection& actions,
                               std::function<CHighlightManager*()> manager, StyleCommand run,
                               QObject* parent)
    : QObject(parent), m_actions(actions), m_manager(std::move(manager)), m_run(std::move(run)) {
    setObjectName(QStringLiteral("highlightMenu"));
}

void CHighlightMenu::Attach(QMenu* menu) {
    // The property makes a repeated Attach harmless; without it a second connection would run Fill
    // twice on each opening.
    if (!menu || menu->property("highlightMenuAttached").toBool())
        return;
    menu->setProperty("highlightMenuAttached", true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { Fill(menu); });
}

void CHighlightMenu::AttachAll(QMenuBar* bar) {
    if (!bar)
        return;
    for (QAction* top : bar->actions())
        AttachTree(top->menu());
}

void CHighlightMenu::AttachTree(QMenu* menu) {
    if (!menu)
        return;
    // Only highlight menus are hooked, but the recursion still visits every sub-menu, since a
    // highlight menu can sit under an ordinary one.
    if (FirstCommandOf(menu) > 0)
        Attach(menu);
    for (QAction* action : menu->actions())
        AttachTree(action->menu());
}

int CHighlightMenu::FirstCommandOf(const QMenu* menu) const {
    const QList<QAction*> items = menu->actions();
    // Shape check: at least three items, the third a separator and the first the Customize
    // command. The second item's command then selects the first style command through the manager.
    if (items.size() < 3 || !items[2]->isSeparator() ||
        CommandOf(items[0], m_actions) != CHighlightManager::CustomizeCommand)
        return -1;
    return CHighlightManager::FirstCommandForMenu(CommandOf(items[1], m_actions));
}

bool CHighlightMenu::Fill(QMenu* menu) {
    const int first = FirstCommandOf(menu);
    if (first < 0)
        return false;
    // The old entries go before the manager is asked, so a menu without a manager shows only its
    // fixed items.
    for (QAction* action : menu->actions()) {
        if (action->property(kStyleCommand).isValid()) {
            menu->removeAction(action);
            delete action;
        }
    }
    CHighlightManager* mgr = m_manager ? m_manager() : nullptr;
    if (!mgr)
        return true;
    // Commands are updated first so that the state of item 1, the no-highlight command read next,
    // is current; every style entry copies it.
    m_actions.UpdateAll();
    const bool enabled = menu->actions()[1]->isEnabled();
    const QFont base = menu->font();
    for (const CHighlightManager::MenuEntry& entry : mgr->MenuEntries(first)) {
        const CHighlightItem* style = mgr->FindHighlight(entry.StyleId);
        if (!style)
            continue;
        QString text = style->Name;
        // Doubling '&' keeps a style name such as "R&D" from turning a letter into a mnemonic.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* action = new QAction(text, menu);
        action->setObjectName(QStringLiteral("actionHighlightStyle%1").arg(entry.Command));
        action->setProperty(kStyleCommand, entry.Command);
        action->setData(entry.StyleId);
        action->setFont(HighlightLook::Font(*style, base));
        action->setIcon(HighlightLook::Swatch(*style, base));
        action->setEnabled(enabled);
        const int command = entry.Command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_run)
                m_run(command);
        });
        menu->addAction(action);
    }
    return true;
}
