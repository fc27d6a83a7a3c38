/*
 * Wires the window's search commands: Advanced Find, adding and customizing saved searches,
 * running a saved search from a menu and locating a bookmark. All finder work goes through one
 * CPaneFindHost, which Host prepares again with the current prompter and auto-find option before
 * each use. At construction the menu bar is scanned once for saved-search menus, which are then
 * refilled from the document each time they are about to show.
 */
#include "ui/search/SearchCommands.h"

#include "app/OptionsSheet.h"
#include "store/BookmarkDocument.h"
#include "store/SavedSearch.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/search/FindBar.h"
#include "ui/search/HistoryCombo.h"
#include "ui/search/SavedSearchManagerDialog.h"
#include "ui/search/SavedSearchMenuActions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <memory>

CSearchCommands::CSearchCommands(CWindowContext& frame) : QObject(frame.Widget()), m_window(frame) {
    setObjectName(QStringLiteral("searchCommands"));
    const CMainWindowServices& s = m_window.Services();
    m_host = std::make_unique<CPaneFindHost>(m_window.Document(), m_window.FolderTree(),
                                             m_window.ListView(), s.Options);
    RegisterCommands();
    for (QAction* action : m_window.Window().MenuBar()->actions()) {
        if (QMenu* menu = action->menu())
            FindSavedSearchMenus(menu);
    }
}

CSearchCommands::~CSearchCommands() = default;

CFindSettingsServices CSearchCommands::DialogServices() const {
    CFindSettingsServices services;
    // Root is read at each call, so each dialog sees the document's current first root.
    services.Root = m_window.Document().FirstRoot();
    services.Store = m_window.Services().Store;
    services.Prompter = m_window.Services().Prompter;
    return services;
}

CPaneFindHost& CSearchCommands::Host() {
    const COptionsSheet* options = m_window.Services().Options;
    // Without options the auto-find setting is 0.
    m_host->Prepare(m_window.Services().Prompter, options ? options->FindBarAutoFind : 0);
    return *m_host;
}

void CSearchCommands::RegisterCommands() {
    CActionCollection& actions = m_window.Actions();
    actions.SetHandler(AdvancedFind, [this] { AdvancedFindCommand(); });
    actions.SetHandler(SavedSearchMenu::AddCommand, [this] { AddToSavedSearches(); });
    actions.SetHandler(SavedSearchMenu::CustomizeCommand, [this] { CustomizeSavedSearches(); });
}

// --- Advanced Find ---

int CSearchCommands::AdvancedFindCommand() {
    const CMainWindowServices& s = m_window.Services();
    CBookmarkDocument& doc = m_window.Document();
    const CFindSettingsServices services = DialogServices();
    QString words;
    // words is set only when the dialog is accepted, so it holds the text of the search that ran.
    const auto edit = [this, &services, &words](CBookmarkFinder& finder) {
        CAdvancedFindDialog dialog(finder, services, m_window.Widget());
        if (dialog.Open() != QDialog::Accepted)
            return false;
        words = finder.Text;
        return true;
    };
    // In the branch without a store, a cancelled dialog leaves this at -1 and the find bar keeps
    // its text.
    int found = -1;
    if (s.Store) {
        // History is on unless the options turn it off; with no options it is on.
        const bool history = !s.Options || s.Options->FindBarHistory;
        found = RunAdvancedFind(*s.Store, Host(), doc.CurrentFolder(), history, edit);
    } else {
        // Without a settings store nothing is read or remembered.
        CBookmarkFinder finder;
        finder.Folder = doc.CurrentFolder();
        if (edit(finder))
            found = finder.FindAll(Host(), false);
    }
    // The find bar shows the words of the search whose results are shown, not older ones.
    if (found >= 0)
        if (CFindBar* bar = m_window.FindBar())
            bar->Box()->SetText(words);
    return found;
}

// --- saved searches ---

CSavedSearchItem* CSearchCommands::AddToSavedSearches() {
    CFindBar* bar = m_window.FindBar();
    // Starts from the find bar's criteria with the box's current text, which may differ from the
    // text the bar's finder holds; without a bar, default criteria are used.
    CBookmarkFinder finder = bar ? bar->Finder() : CBookmarkFinder();
    if (bar)
        finder.Text = bar->Box()->Text();
    CFindSettingsDialog dialog(finder, DialogServices(), m_window.Widget());
    if (dialog.Open() != QDialog::Accepted)
        return nullptr;
    CBookmarkDocument& doc = m_window.Document();
    CSavedSearchItem* search =
        doc.SavedSearches().AddSavedSearch(std::make_unique<CSavedSearchItem>(finder.Text, finder));
    // The bookmark file keeps saved searches: the new one must reach it.
    doc.SetModified();
    return search;
}

void CSearchCommands::CustomizeSavedSearches() {
    CSavedSearchManagerDialog dialog(m_window.Document(), DialogServices(), m_window.Widget());
    dialog.Open();
}

int CSearchCommands::RunSavedSearch(qint32 id) {
    return SavedSearchMenu::RunSavedSearch(m_window.Document().SavedSearches(), id, Host());
}

void CSearchCommands::FindSavedSearchMenus(QMenu* menu) {
    const QList<QAction*> items = menu->actions();
    CActionCollection& actions = m_window.Actions();
    // A menu counts as a saved-search menu when its first two actions are the collection's Add and
    // Customize actions.
    if (items.size() >= 2 && items[0] == actions.Action(SavedSearchMenu::AddCommand) &&
        items[1] == actions.Action(SavedSearchMenu::CustomizeCommand)) {
        m_savedMenus.append(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillSavedSearchMenu(menu); });
        // Filled now as well, so the menu holds its entries before it is first shown.
        FillSavedSearchMenu(menu);
    }
    for (QAction* action : items) {
        if (QMenu* sub = action->menu()) {
            // Every pop-up of the window fills its saved-search sub-menus when it opens.
            FindSavedSearchMenus(sub);
            connect(menu, &QMenu::aboutToShow, this, [this, sub] {
                if (m_savedMenus.contains(sub))
                    FillSavedSearchMenu(sub);
            });
        }
    }
}

QList<QMenu*> CSearchCommands::SavedSearchMenus() const {
    QList<QMenu*> menus;
    // QPointer entries turn null when a menu is destroyed, and those are skipped.
    for (const QPointer<QMenu>& menu : m_savedMenus) {
        if (menu)
            menus.append(menu);
    }
    return menus;
}

void CSearchCommands::FillSavedSearchMenu(QMenu* menu) {
    // Each menu keeps its own fill in m_fills, so a chosen entry is resolved against the layout
    // that this menu last showed.
    SavedSearchMenuActions::Fill(menu, m_fills[menu], m_window.Document().SavedSearches(),
                                 m_window.Actions(), [this, menu](qint32, int command) {
                                     // The command's saved search as the last fill of this
                                     // menu named it.
                                     RunSavedSearch(m_fills[menu].SavedSearchIdOf(command));
                                 });
}

// --- Locate bookmark ---

bool CSearchCommands::Locate(CBookmark* bookmark) {
    if (!bookmark || !bookmark->Parent)
        return false;
    CFolder* folder = bookmark->Parent;
    // A bookmark whose parent no longer lists it gives a negative index and is not shown.
    const qsizetype index = folder->FindBookmark(bookmark);
    if (index < 0)
        return false;
    // Selects the folder in the tree and the bookmark in the list, then focuses the list.
    Host().ShowBookmark(folder, index, true);
    return true;
}
