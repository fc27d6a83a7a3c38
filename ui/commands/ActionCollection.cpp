/*
 * Builds one QAction per row of CommandTable::All and keeps it together with the handler and
 * update function that a caller sets for its id. Clicking an action, or calling Execute, runs the
 * handler through Trigger, which emits CommandRan afterwards. UpdateAll asks each update function
 * and writes the result into the enabled state and check mark. Every action starts disabled and
 * stays so until UpdateAll finds a handler for it.
 */
#include "ui/commands/ActionCollection.h"

#include "ui/base/UiIcons.h"
#include "ui/commands/CommandTable.h"

#include <QAction>
#include <QDebug>
#include <QKeySequence>
#include <QWidget>

CActionCollection::CActionCollection(QWidget* window) : QObject(window) {
    for (const CCommandInfo& info : CommandTable::All()) {
        auto* action = new QAction(QString::fromUtf8(info.Text), window);
        action->setObjectName(QString::fromLatin1(info.Name));
        action->setData(info.Id);
        action->setCheckable(info.Checkable);
        if (info.Shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(info.Shortcut)));
        if (info.Icon)
            action->setIcon(UiIcons::Icon(QString::fromLatin1(info.Icon)));
        // Without a tooltip in the table, the menu text minus its mnemonic marks is used ("&Save"
        // becomes "Save"); the same text also serves as status tip and icon text.
        const QString tip = info.ToolTip ? QString::fromUtf8(info.ToolTip)
                                         : QString::fromUtf8(info.Text).remove(QLatin1Char('&'));
        action->setToolTip(tip);
        action->setStatusTip(tip);
        action->setIconText(tip);
        action->setEnabled(false);
        window->addAction(action);
        const int id = info.Id;
        connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
        m_entries[id].action = action;
    }
}

CActionCollection::~CActionCollection() = default;

QAction* CActionCollection::Action(int id) const {
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.action;
}

QAction* CActionCollection::ActionNamed(const QString& name) const {
    // Scans in id order; the first action carrying that object name wins.
    for (const auto& [id, entry] : m_entries) {
        if (entry.action->objectName() == name)
            return entry.action;
    }
    return nullptr;
}

bool CActionCollection::SetHandler(int id, Run run, Update update) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    if (it->second.run) {
        // Two parts of the window claim one command: whichever came last would win silently.
        qCritical("Command %d has a handler already; the second one is refused", id);
        // In debug builds the assertion stops here; the refusal below is reached only when
        // assertions are compiled out.
        Q_ASSERT_X(false, "CActionCollection::SetHandler", "a second handler for one command");
        return false;
    }
    it->second.run = std::move(run);
    it->second.update = std::move(update);
    return true;
}

void CActionCollection::RemoveHandler(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    // The action stays in the window and menus; the next UpdateAll disables it.
    it->second.run = {};
    it->second.update = {};
}

bool CActionCollection::HasHandler(int id) const {
    const auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.run;
}

bool CActionCollection::Execute(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.run)
        return false;
    // Unlike a click, Execute asks the update function first, so a command disabled since the last
    // UpdateAll does not run.
    if (it->second.update && !it->second.update().Enabled)
        return false;
    Trigger(id);
    return true;
}

void CActionCollection::UpdateAll() {
    for (auto& [id, entry] : m_entries) {
        CCommandState state;
        // No handler means disabled; a handler without an update function keeps the default state,
        // enabled and unchecked.
        if (!entry.run)
            state.Enabled = false;
        else if (entry.update)
            state = entry.update();
        entry.action->setEnabled(state.Enabled);
        // The check mark is written only for checkable actions; Checked is ignored for any other.
        if (entry.action->isCheckable())
            entry.action->setChecked(state.Checked);
    }
}

void CActionCollection::Trigger(int id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.run)
        return;
    // A checkable action flips its own mark when clicked; the update decides the real state.
    Run run = it->second.run;
    run();
    Q_EMIT CommandRan(id);
}
