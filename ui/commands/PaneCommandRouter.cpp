/*
 * Lets several panes share one command. Each pane's handler and update function are stored under
 * the pair (pane, id), and the action collection gets a single dispatching handler per id that
 * forwards to the active pane's entry at call time. Focus changes anywhere in the application make
 * the focused registered pane active, and a destroyed pane is dropped together with its handlers.
 */
#include "ui/commands/PaneCommandRouter.h"

#include <QApplication>
#include <QWidget>

CPaneCommandRouter::CPaneCommandRouter(CActionCollection& actions, QObject* parent)
    : QObject(parent), m_actions(actions) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

CPaneCommandRouter::~CPaneCommandRouter() = default;

void CPaneCommandRouter::AddPane(QWidget* pane) {
    if (!pane || m_panes.contains(pane))
        return;
    m_panes.append(pane);
    if (!m_active)
        m_active = pane;
    // removeAll(nullptr) drops the entries whose QPointer has been cleared. The captured address
    // is only compared, never dereferenced, so handlers cannot pass to a later widget created at
    // the same address.
    connect(pane, &QObject::destroyed, this, [this, pane] {
        m_panes.removeAll(nullptr);
        for (auto it = m_handlers.begin(); it != m_handlers.end();) {
            if (it->first.first == pane)
                it = m_handlers.erase(it);
            else
                ++it;
        }
    });
}

void CPaneCommandRouter::SetHandler(QWidget* pane, int id, CActionCollection::Run run,
                                    CActionCollection::Update update) {
    AddPane(pane);
    // A second handler for the same pane and id replaces the first, unlike in the collection,
    // which refuses.
    m_handlers[{pane, id}] = CHandler{std::move(run), std::move(update)};
    // One dispatching handler per command, however many panes take it.
    if (m_dispatched.count(id))
        return;
    const bool dispatched = m_actions.SetHandler(
        id,
        [this, id] {
            if (const CHandler* handler = ActiveHandler(id))
                handler->run();
        },
        [this, id] {
            const CHandler* handler = ActiveHandler(id);
            if (!handler)
                return CCommandState{false, false};
            return handler->update ? handler->update() : CCommandState{};
        });
    // If the collection refused because another owner holds the id, the id is not marked, so the
    // next SetHandler for it tries again.
    if (dispatched)
        m_dispatched.insert(id);
}

void CPaneCommandRouter::RemoveHandler(QWidget* pane, int id) {
    // The dispatcher stays in the collection; the command reads as disabled while the active pane
    // has no handler for it.
    m_handlers.erase({pane, id});
}

void CPaneCommandRouter::SetActivePane(QWidget* pane) {
    if (!pane || !m_panes.contains(pane) || m_active == pane)
        return;
    m_active = pane;
    Q_EMIT ActivePaneChanged(pane);
}

void CPaneCommandRouter::OnFocusChanged(QWidget* now) {
    // The focus in a pane's child (an in-place editor) counts for the pane; the focus anywhere
    // else (the find bar, a dialog) leaves the last pane active.
    for (QWidget* w = now; w; w = w->parentWidget()) {
        if (m_panes.contains(w)) {
            SetActivePane(w);
            return;
        }
    }
}

const CPaneCommandRouter::CHandler* CPaneCommandRouter::ActiveHandler(int id) const {
    // m_active turns null once the active pane is destroyed; every routed command is then disabled
    // until another pane becomes active.
    if (!m_active)
        return nullptr;
    const auto it = m_handlers.find({m_active.data(), id});
    return it == m_handlers.end() || !it->second.run ? nullptr : &it->second;
}
