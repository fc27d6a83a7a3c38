/*
 * Fills the standard toolbar from a list of command numbers looked up in the action collection.
 * Separators are kept, while numbers with no action or that are not toolbar buttons are dropped.
 * Two buttons get a drop-down menu, built once in the constructor from the collection's own
 * actions, so a menu entry and its command share one QAction. Layout() reports what was actually
 * placed.
 */
#include "ui/bars/StandardToolBar.h"

#include "ui/bars/ToolbarLayout.h"
#include "ui/commands/ActionCollection.h"

#include <QMenu>
#include <QToolButton>

namespace {

// Numbers with no action in the collection are left out of the menu.
QMenu* MakeMenu(CActionCollection& actions, std::initializer_list<int> ids, int defaultId,
                QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (int id : ids) {
        if (QAction* action = actions.Action(id))
            menu->addAction(action);
    }
    if (QAction* action = actions.Action(defaultId))
        menu->setDefaultAction(action);
    return menu;
}

} // namespace

CStandardToolBar::CStandardToolBar(CActionCollection& actions, QWidget* parent)
    : QToolBar(tr("Standard toolbar"), parent), m_actions(actions) {
    setObjectName(QStringLiteral("standardToolBar"));
    setAccessibleName(tr("Standard toolbar"));
    setIconSize(QSize(16, 16));
    setMovable(false);
    // Add bookmark: from the active browser, from all browsers, document, folder, blank.
    m_addMenu = MakeMenu(actions, {33175, 33176, 33416, 33417, 32780}, 33175, this);
    // Dead link check: all, selected, open folder only, unchecked, previous failures.
    m_checkMenu = MakeMenu(actions, {33401, 33413, 33410, 33411, 33408}, 33401, this);
    SetTextLabels(false);
}

QMenu* CStandardToolBar::DropDownMenu(int id) {
    if (id == 33175)
        return m_addMenu;
    if (id == 33401)
        return m_checkMenu;
    return nullptr;
}

// Example: a layout of 33175, a separator and a number with no action places the Add bookmark
// button with its menu and a separator, and Layout() then holds only those two.
void CStandardToolBar::SetLayout(const QList<int>& layout) {
    clear();
    m_layout.clear();
    for (int id : layout) {
        if (id == ToolbarLayout::Separator) {
            addSeparator();
            m_layout << id;
            continue;
        }
        QAction* action = m_actions.Action(id);
        if (!action || !ToolbarLayout::IsButton(id))
            continue;
        addAction(action);
        m_layout << id;
        if (QMenu* menu = DropDownMenu(id)) {
            // The button widget exists only after addAction. MenuButtonPopup keeps the main part
            // running the command and lets the arrow open the menu.
            if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
                button->setMenu(menu);
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
    }
}

void CStandardToolBar::SetTextLabels(bool on) {
    m_textLabels = on;
    setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}
