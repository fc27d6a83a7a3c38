#pragma once

#include <QList>
#include <boost/signals2/connection.hpp>

#include <unordered_map>

class CFolder;

// The back and forward history of the folders the folder tree showed. Both lists hold the most
// recent folder first. Every folder in the history is watched: when it is destroyed it leaves
// both lists, and when it was the current folder there is no current folder any more.
class CFolderHistory {
public:
    static constexpr qsizetype BackLimit = 100;

    CFolderHistory() = default;
    virtual ~CFolderHistory();
    CFolderHistory(const CFolderHistory&) = delete;
    CFolderHistory& operator=(const CFolderHistory&) = delete;

    // Nothing if the folder is the current one; otherwise the current folder goes to the head
    // of the back list, the folder becomes current and the forward list is emptied. While the
    // back list holds more than BackLimit entries, the entries equal to its oldest are dropped.
    void Visit(CFolder* folder);
    // The current folder goes to the head of the forward list and the head of the back list
    // becomes current; returns it (none when the back list is empty).
    CFolder* Back();
    // The mirror of Back.
    CFolder* Forward();
    bool CanGoBack() const { return !m_back.isEmpty(); }
    bool CanGoForward() const { return !m_forward.isEmpty(); }
    // Forgets everything (the document was emptied).
    void Clear();

    CFolder* Current() const { return m_hasCurrent ? m_current : nullptr; }
    bool HasCurrent() const { return m_hasCurrent; }
    const QList<CFolder*>& BackList() const { return m_back; }
    const QList<CFolder*>& ForwardList() const { return m_forward; }

protected:
    // Connects to the folder's FolderDestroyed, once per folder; disconnects.
    virtual void Watch(CFolder* folder);
    virtual void Unwatch(CFolder* folder);

private:
    void OnFolderDestroyed(CFolder* folder);
    // Unwatches a folder that is no longer anywhere in the history. (A folder may stand in both
    // lists and be current at once: it stays watched while any of them holds it.)
    void Release(CFolder* folder);
    bool Holds(const CFolder* folder) const;

    QList<CFolder*> m_back;
    QList<CFolder*> m_forward;
    CFolder* m_current = nullptr;
    bool m_hasCurrent = false;
    std::unordered_map<CFolder*, boost::signals2::scoped_connection> m_watched;
};
