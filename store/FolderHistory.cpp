/*
 * Keeps a current folder and back and forward lists, moving folders between them on Visit, Back
 * and Forward. A map of scoped connections subscribes each held folder to FolderDestroyed once, so
 * a destroyed folder drops out everywhere; Release unsubscribes a folder only when neither list
 * nor the current slot still holds it.
 */
#include "store/FolderHistory.h"

#include "store/Folder.h"

#include <utility>

// Clearing the map ends every scoped connection, so no FolderDestroyed handler reaches this object
// afterwards.
CFolderHistory::~CFolderHistory() {
    m_watched.clear();
}

void CFolderHistory::Visit(CFolder* folder) {
    if (!folder || (m_hasCurrent && m_current == folder))
        return;
    if (m_hasCurrent)
        m_back.prepend(m_current);
    m_current = folder;
    m_hasCurrent = true;
    // Watching before the forward list is released keeps a folder that was forward and is now
    // current subscribed, because Holds finds it as current.
    Watch(folder);
    const QList<CFolder*> forward = std::exchange(m_forward, {});
    for (CFolder* f : forward)
        Release(f);
    // The oldest entry is removed wherever it repeats, so one pass can leave fewer than BackLimit
    // entries.
    while (m_back.size() > BackLimit) {
        CFolder* oldest = m_back.constLast();
        m_back.removeAll(oldest);
        Release(oldest);
    }
}

CFolder* CFolderHistory::Back() {
    if (m_back.isEmpty())
        return nullptr;
    if (m_hasCurrent)
        m_forward.prepend(m_current);
    // No Watch is needed here: a folder in either list is already watched.
    m_current = m_back.takeFirst();
    m_hasCurrent = true;
    return m_current;
}

CFolder* CFolderHistory::Forward() {
    if (m_forward.isEmpty())
        return nullptr;
    if (m_hasCurrent)
        m_back.prepend(m_current);
    m_current = m_forward.takeFirst();
    m_hasCurrent = true;
    return m_current;
}

void CFolderHistory::Clear() {
    m_back.clear();
    m_forward.clear();
    m_current = nullptr;
    m_hasCurrent = false;
    m_watched.clear();
}

void CFolderHistory::Watch(CFolder* folder) {
    if (!folder || m_watched.count(folder))
        return;
    m_watched.emplace(folder, folder->FolderDestroyed.connect(
                                  [this](CFolder* f, CEventArgs&) { OnFolderDestroyed(f); }));
}

void CFolderHistory::Unwatch(CFolder* folder) {
    m_watched.erase(folder);
}

void CFolderHistory::OnFolderDestroyed(CFolder* folder) {
    m_back.removeAll(folder);
    m_forward.removeAll(folder);
    if (m_hasCurrent && m_current == folder) {
        m_current = nullptr;
        m_hasCurrent = false;
    }
    Unwatch(folder); // signals2 allows dropping the connection that is calling
}

void CFolderHistory::Release(CFolder* folder) {
    if (!Holds(folder))
        Unwatch(folder);
}

bool CFolderHistory::Holds(const CFolder* folder) const {
    return (m_hasCurrent && m_current == folder) || m_back.contains(folder) ||
           m_forward.contains(folder);
}
