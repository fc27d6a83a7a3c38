/*
 * Connects the main window's bookmark-opening commands to CBookmarkLauncher. The constructor
 * builds the browser catalogue from the options and portable paths, creates a CSpawnLauncherHost,
 * registers the list's opener and the Open all handler, and then sets the Open with entries. Each
 * Launch makes a new launcher over the catalogue and host, so a catalogue replaced by
 * SetEnvironment takes effect from the next launch. The Open with entries are refreshed after each
 * command run and before each watched menu shows.
 */
#include "ui/browsers/BrowserCommands.h"

#include "app/OptionsSheet.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "ui/WindowContext.h"
#include "ui/browsers/SpawnLauncherHost.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkListCommands.h"
#include "ui/panes/FolderTree.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

CBrowserCommands::CBrowserCommands(CWindowContext& frame, CBookmarkListCommands* list)
    : QObject(frame.Widget()), m_window(frame), m_list(list),
      m_catalogue(std::make_unique<CBrowserCatalogue>(frame.Services().Options,
                                                      frame.Services().PortablePaths)) {
    setObjectName(QStringLiteral("browserCommands"));
    COptionsSheet* options = frame.Services().Options;
    // The callback reads the options at each call, so a later change of KeepWindowVisible applies;
    // without an options sheet it is false.
    m_host = new CSpawnLauncherHost(
        frame.Widget(), [options] { return options && options->KeepWindowVisible; }, this);
    RegisterCommands();
    UpdateOpenWithEntries();
}

CBrowserCommands::~CBrowserCommands() = default;

void CBrowserCommands::SetEnvironment(const IBrowserEnvironment& env) {
    // Options and portable paths stay the same; only the desktop environment changes.
    m_catalogue = std::make_unique<CBrowserCatalogue>(m_window.Services().Options,
                                                      m_window.Services().PortablePaths, env);
}

void CBrowserCommands::RegisterCommands() {
    if (CBookmarkListCommands* list = m_list)
        list->SetOpener([this](const QList<CBookmark*>& bookmarks, int command) {
            Launch(bookmarks, command);
        });
    CActionCollection& a = m_window.Actions();
    a.SetHandler(
        OpenAll,
        [this] {
            CFolderTree* tree = m_window.FolderTree();
            // Opens the folder tree's command folder, or the viewed folder when there is no tree.
            OpenAllInFolder(tree ? tree->CommandFolder() : m_window.Document().CurrentFolder());
        },
        [this] {
            CFolderTree* tree = m_window.FolderTree();
            const CFolder* folder =
                tree ? tree->CommandFolder() : m_window.Document().CurrentFolder();
            // Enabled only when the folder holds bookmarks directly; bookmarks in subfolders do
            // not count.
            return CCommandState{folder && !folder->Bookmarks.isEmpty(), false};
        });
    // The locations change in Options (a command) and in the first-run wizard.
    connect(&a, &CActionCollection::CommandRan, this, [this] { UpdateOpenWithEntries(); });
    // Only the menus on the menu bar at this moment are watched, submenus included through
    // WatchMenus' recursion.
    if (QMenuBar* bar = m_window.Window().MenuBar())
        for (QAction* action : bar->actions())
            if (QMenu* menu = action->menu())
                WatchMenus(menu);
}

void CBrowserCommands::WatchMenus(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateOpenWithEntries(); });
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            WatchMenus(sub);
}

bool CBrowserCommands::Launch(const QList<CBookmark*>& bookmarks, int command) {
    const SLaunchCommand* c = CBookmarkLauncher::Command(command);
    // An unknown command opens nothing.
    if (!c)
        return false;
    const COptionsSheet* options = m_window.Services().Options;
    m_catalogue->Refresh(); // the desktop's default browser may have changed
    CBookmarkLauncher launcher(*m_catalogue, *m_host, m_window.Services().Prompter,
                               &m_window.Document());
    launcher.Bookmarks = bookmarks;
    if (c->Browser >= 0) {
        launcher.UseOverride = true;
        launcher.Browser = c->Browser;
    }
    // A mode of -1 defers to the options: new tab when OpenNewWnd is set, otherwise the same
    // window, which is also the case when there are no options.
    launcher.Mode = c->Mode >= 0 ? c->Mode
                                 : (options && options->OpenNewWnd ? CBookmarkLauncher::NewTab
                                                                   : CBookmarkLauncher::SameWindow);
    const bool opened = launcher.Launch();
    // Command states are refreshed whether or not the launch succeeded.
    m_window.UpdateCommands();
    return opened;
}

bool CBrowserCommands::OpenAllInFolder(CFolder* folder) {
    if (!folder)
        return false;
    return Launch(folder->Bookmarks, OpenAll);
}

void CBrowserCommands::UpdateOpenWithEntries() {
    CActionCollection& a = m_window.Actions();
    for (const SLaunchCommand& c : CBookmarkLauncher::Commands()) {
        const int browser = CBookmarkLauncher::CommandBrowser(c.Command);
        QAction* action = a.Action(c.Command);
        // Only commands tied to a browser that have an action are touched. An entry is shown when
        // its browser is the system default or has a non-empty location.
        if (browser < 0 || !action)
            continue;
        // The default browser is always reachable through xdg-open.
        const bool reachable = browser == BrowserCatalogue::kSystemDefault ||
                               !m_catalogue->GetBrowserLocation(browser).isEmpty();
        action->setVisible(reachable);
    }
}
