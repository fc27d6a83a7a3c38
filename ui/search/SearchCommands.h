#pragma once

#include "common/CommandIds.h"
#include "search/SavedSearchMenu.h"
#include "ui/search/FindSettingsDialog.h"
#include "ui/search/PaneFindHost.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CWindowContext;
class CBookmark;
class QMenu;

// The search commands of the main window besides the find bar's own: "Ad&vanced find..."
// (33537), "A&dd to saved searches..." (33251), "&Customize saved searches..." (33252), the
// saved searches of every "Saved searches" sub-menu (33265 to 33364), and the locating behind
// "&Locate bookmark" (33181) of the bookmark list.
class CSearchCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int AdvancedFind = Cmd::AdvancedFind;
    static constexpr int LocateBookmark = Cmd::LocateBookmark;

    explicit CSearchCommands(CWindowContext& frame);
    ~CSearchCommands() override;

    // 33537: the criteria of "FindAdv" with the shown folder as scope, edited in the Advanced
    // Find dialog; on OK Find All runs and the criteria are remembered. The number found, -1
    // when cancelled.
    int AdvancedFindCommand();
    // 33251: the find bar's criteria, edited; on OK a saved search named by the search text.
    // The new saved search, nullptr when cancelled.
    CSavedSearchItem* AddToSavedSearches();
    // 33252.
    void CustomizeSavedSearches();
    // A saved search of a menu: its Find All, not quiet; -1 when it no longer exists.
    int RunSavedSearch(qint32 id);
    // Locate bookmark (33181, handled by the list's commands): the bookmark shown and selected
    // in its own folder. False for a bookmark without a folder.
    bool Locate(CBookmark* bookmark);

    // Fills a "Saved searches" sub-menu (its first two items are 33251 and 33252).
    void FillSavedSearchMenu(QMenu* menu);
    // The sub-menus of the menu bar that list saved searches.
    QList<QMenu*> SavedSearchMenus() const;

    CFindSettingsServices DialogServices() const;

private:
    void RegisterCommands();
    void FindSavedSearchMenus(QMenu* menu);
    CPaneFindHost& Host();

    CWindowContext& m_window;
    std::unique_ptr<CPaneFindHost> m_host;
    QList<QPointer<QMenu>> m_savedMenus;
    QHash<QMenu*, SavedSearchMenu::CSavedSearchMenuFill> m_fills;
};
