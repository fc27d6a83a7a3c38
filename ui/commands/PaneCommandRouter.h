#pragma once

#include "ui/commands/ActionCollection.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <set>
#include <utility>

class QWidget;

// Commands that more than one pane handles (Cut, Copy, Paste, Delete, Rename, Properties, ...)
// go to the active pane: the pane that has the keyboard focus or had it last, the bookmark list
// until another pane took the focus. A pane registers its handler and update function here
// instead of in the action collection; the router registers one dispatching handler per
// command there. A command the active pane does not handle is disabled.
class CPaneCommandRouter final : public QObject {
    Q_OBJECT
public:
    CPaneCommandRouter(CActionCollection& actions, QObject* parent = nullptr);
    ~CPaneCommandRouter() override;

    // Adds a pane; the first pane added is active until another gets the focus.
    void AddPane(QWidget* pane);
    void SetHandler(QWidget* pane, int id, CActionCollection::Run run,
                    CActionCollection::Update update = {});
    void RemoveHandler(QWidget* pane, int id);

    QWidget* ActivePane() const { return m_active; }
    // Makes a pane active without giving it the focus (a context menu of the other pane).
    void SetActivePane(QWidget* pane);

Q_SIGNALS:
    void ActivePaneChanged(QWidget* pane);

private:
    struct CHandler {
        CActionCollection::Run run;
        CActionCollection::Update update;
    };
    void OnFocusChanged(QWidget* now);
    const CHandler* ActiveHandler(int id) const;

    CActionCollection& m_actions;
    QList<QPointer<QWidget>> m_panes;
    QPointer<QWidget> m_active;
    std::map<std::pair<QWidget*, int>, CHandler> m_handlers;
    std::set<int> m_dispatched; // the commands whose collection handler is this router's
};
