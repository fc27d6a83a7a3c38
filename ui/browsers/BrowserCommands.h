#pragma once

#include "browsers/BookmarkLauncher.h"
#include "common/CommandIds.h"

#include <QList>
#include <QObject>

#include <memory>

class CBookmarkListCommands;
class CWindowContext;
class CFolder;
class CBookmark;
class CSpawnLauncherHost;
class QMenu;

// The commands that open bookmarks: the list's open commands and "Open with" browsers (through
// the list's opener), "Open all bookmarks in folder" (32923) of the folder tree and the main
// menu, and the "Open with" entries shown only for browsers that have a location.
class CBrowserCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int OpenAll = Cmd::OpenAll;

    // The list's commands (may be null) open their bookmarks through this launcher.
    CBrowserCommands(CWindowContext& frame, CBookmarkListCommands* list);
    ~CBrowserCommands() override;

    // Opens the bookmarks as the command says; false when declined or an open failed.
    bool Launch(const QList<CBookmark*>& bookmarks, int command);
    // 32923: the bookmarks directly in the folder, in folder order, in new tabs.
    bool OpenAllInFolder(CFolder* folder);

    // Shows the "Open with" entries of browsers with a location and hides the others.
    void UpdateOpenWithEntries();

    const CBrowserCatalogue& Catalogue() const { return *m_catalogue; }
    CSpawnLauncherHost& Host() const { return *m_host; }
    // Replaces the desktop (tests give a fake so that the machine's browsers do not matter).
    void SetEnvironment(const IBrowserEnvironment& env);

private:
    void RegisterCommands();
    void WatchMenus(QMenu* menu);

    CWindowContext& m_window;
    CBookmarkListCommands* m_list = nullptr;
    std::unique_ptr<CBrowserCatalogue> m_catalogue;
    CSpawnLauncherHost* m_host;
};
