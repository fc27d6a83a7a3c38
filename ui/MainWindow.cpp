/*
 * Runs the program's main window. It builds the folder tree and bookmark list in a splitter, then
 * the toolbar, the find, info and status bars, the properties dock, the menus and the tray icon,
 * and gives every command a handler and a state callback. Closing, minimizing, deactivation and
 * the show/hide hot key go through WindowRules, which may minimize, hide into the tray or exit.
 * Automatic saves write bytes the document prepared on a worker thread and hand the result back on
 * the GUI thread, so WaitForAutoSave must end any save before closing or destruction. Pane widths
 * are refitted after resizes and model changes, and the tree width and dock width the user chose
 * are kept. ApplyOptions pushes the option sheet into the hot keys, timers, autostart, browser
 * monitor and panes.
 */
#include "ui/MainWindow.h"
#include "ui/sync/ConflictCopyWatch.h"

#include "app/SettingsStore.h"
#include "common/CommandIds.h"
#include "common/StringTable.h"
#include "platform/DesktopServices.h"
#include "store/BookmarkDocument.h"
#include "ui/TrayHost.h"
#include "ui/TrayIcon.h"
#include "ui/WindowRules.h"
#include "ui/auth/AuthCommands.h"
#include "ui/bars/BookmarkBar.h"
#include "ui/bars/StandardToolBar.h"
#include "ui/bars/ToolbarCustomizeDialog.h"
#include "ui/bars/ToolbarLayout.h"
#include "ui/base/UiIcons.h"
#include "ui/browsers/AddBookmarkCommands.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/MenuTables.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/ShownText.h"
#include "ui/panes/SiteIcons.h"
#include "ui/search/HistoryCombo.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// String-table ids passed to StringTable::Text and StringTable::Format below.
constexpr int kBalloonText = 334;
constexpr int kBalloonTitle = 335;
constexpr int kAppName = 57344;
constexpr int kFolderStatus = 59142;
// How long the start-up balloon stays, in milliseconds.
constexpr int kBalloonTimeoutMs = 10000;

// Hot keys are registered in this order.
constexpr int kHotKeyOrder[] = {Hotkey::AddBookmark, Hotkey::AddBookmarkClipboard,
                                Hotkey::MainWindow,  Hotkey::User,
                                Hotkey::Password,    Hotkey::Custom};

// Maps a hot key id to the key value stored in the options. An unknown id gives 0, which
// RegisterHotKeys treats as no key, so nothing is registered for it.
int HotKeyValue(const COptionsValues& options, int id) {
    switch (id) {
    case Hotkey::AddBookmark:
        return options.HKAddBookmark;
    case Hotkey::AddBookmarkClipboard:
        return options.HKAddBookmarkClipboard;
    case Hotkey::MainWindow:
        return options.HKMainWnd;
    case Hotkey::User:
        return options.HKUser;
    case Hotkey::Password:
        return options.HKPwd;
    case Hotkey::Custom:
        return options.HKCustom;
    default:
        return 0;
    }
}

// The primary screen's available area, used for the default and loaded placement. With no screen
// at all, a fixed 1024 by 768 rectangle is used instead.
QRect ScreenRect() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

} // namespace

// An automatic save under way: the archive bytes and, once written, the result.
struct CPendingAutoSave {
    // The bytes PrepareAutoSave produced. The worker thread sets Written and Error, and
    // FinishAutoSave reads them only after the thread has finished, so the two threads never touch
    // them at once.
    CBookmarkDocument::CPendingSave Save;
    bool Written = false;
    QString Error;
};

// The order matters. The panes come before the router that takes them. The bars need the panes,
// because the find bar searches them. The menus need every action. RegisterCommands needs the
// bars, panes and find bar for the window context. Without a TrayAvailable service, TrayHost is
// asked instead.
CMainWindow::CMainWindow(CBookmarkDocument& doc, CMainWindowServices services, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_services(std::move(services)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(UiIcons::Icon(QStringLiteral("tessel")));
    if (!m_services.TrayAvailable)
        m_services.TrayAvailable = [] { return TrayHost::Present(); };

    // Creation, in order: the saved placement, the bars, their visibility, the tray icon.
    if (m_services.Store)
        m_placement = CFramePlacement::Load(*m_services.Store, ScreenRect());
    else
        m_placement.Normal = CFramePlacement::DefaultRect(ScreenRect());
    m_actions = new CActionCollection(this);
    CreatePanes();
    m_paneCommands = new CPaneCommandRouter(*m_actions, this);
    m_paneCommands->AddPane(m_listView);
    m_paneCommands->AddPane(m_folderTree);
    CreateBars();
    CreateMenus();
    ApplyBars(m_placement.VisBars);
    CreateTray();
    RegisterCommands();

    // Both timers are created stopped; ApplyOptions starts them with the intervals the options
    // give.
    m_autoSaveTimer = new QTimer(this);
    m_autoSaveTimer->setObjectName(QStringLiteral("autoSaveTimer"));
    connect(m_autoSaveTimer, &QTimer::timeout, this, &CMainWindow::OnAutoSaveTimer);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setObjectName(QStringLiteral("idleTimer"));
    connect(m_idleTimer, &QTimer::timeout, this, &CMainWindow::OnIdleTimer);
    // The command states follow the program's state as an idle update would.
    m_updateTimer = new QTimer(this);
    // Every 500 ms each action's enabled and checked state is recomputed. The same happens at once
    // after any command runs.
    m_updateTimer->setInterval(500);
    connect(m_updateTimer, &QTimer::timeout, this, &CMainWindow::UpdateCommands);
    m_updateTimer->start();
    connect(m_actions, &CActionCollection::CommandRan, this, [this] {
        UpdateTitle();
        UpdateCommands();
    });
    // The destructor clears this handler so that no hot key reaches a destroyed window.
    if (m_services.HotKeys)
        m_services.HotKeys->SetHandler([this](int id) { OnHotKey(id); });

    // Only the normal rectangle is applied here; the maximized or minimized state is applied in
    // FirstShow.
    setGeometry(m_placement.Normal);
    UpdateTitle();
    UpdateCommands();
}

// A save thread still running holds the document's bytes. Waiting for it and finishing the save
// keeps the thread from outliving the window.
CMainWindow::~CMainWindow() {
    WaitForAutoSave();
    if (m_services.HotKeys)
        m_services.HotKeys->SetHandler({});
}

// The tree is on the left and the list on the right. Only the list grows with the window (stretch
// factor 1 on index 1), and neither pane can collapse to zero.
void CMainWindow::CreatePanes() {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_folderTree = new CFolderTree(m_splitter);
    m_listView = new CBookmarkList(m_splitter);
    m_folderTree->setMinimumWidth(CFramePlacement::kMinPaneWidth);
    m_listView->setMinimumWidth(CFramePlacement::kMinPaneWidth);
    m_splitter->addWidget(m_folderTree);
    m_splitter->addWidget(m_listView);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({m_placement.Split[0], m_placement.Split[1]});
    // A split read from the settings counts as chosen by the user, so FitTreeWidth leaves it
    // alone. Dragging the divider sets the same flag and records the tree's width.
    m_treeWidthChosen = m_placement.SplitStored;
    m_treeWidth = m_placement.Split[0];
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        m_treeWidthChosen = true;
        // value(0, …) keeps the previous width if the splitter reports no sizes.
        m_treeWidth = m_splitter->sizes().value(0, m_treeWidth);
    });
    setCentralWidget(m_splitter);
    LinkPanes(*m_folderTree, *m_listView);
    m_folderTree->SetDocument(&m_doc);
    m_listView->SetDocument(&m_doc);
    // New folders (an import, another file) may need a wider tree while the user has not set it.
    const auto fitLater = [this] {
        // The refit is deferred with a zero timer so the tree lays out its new rows before its
        // column is measured. Once the user has set a width, nothing is refitted.
        if (!m_treeWidthChosen)
            QTimer::singleShot(0, this, &CMainWindow::FitTreeWidth);
    };
    if (QAbstractItemModel* tree = m_folderTree->model()) {
        connect(tree, &QAbstractItemModel::modelReset, this, fitLater);
        connect(tree, &QAbstractItemModel::rowsInserted, this, fitLater);
    }
    connect(m_folderTree, &QTreeView::expanded, this, fitLater);
    m_listView->SetSettingsStore(m_services.Store);
    m_listView->ListModel()->SetSiteIcons(m_services.SiteIcons);
    connect(m_folderTree, &CFolderTree::FolderSelected, this, [this] {
        UpdateStatus();
        UpdateInfoBar();
    });
    // The status bar counts what the list shows, whenever its rows change.
    QAbstractItemModel* rows = m_listView->model();
    connect(rows, &QAbstractItemModel::modelReset, this, &CMainWindow::UpdateStatus);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &CMainWindow::UpdateStatus);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &CMainWindow::UpdateStatus);
    connect(m_listView, &CBookmarkList::BookmarkSelectionChanged, this, [this] {
        UpdateInfoBar();
        UpdateCommands();
    });
}

// The toolbar's layout and text-label choice come from the settings when there is a store;
// otherwise it gets the default layout and keeps its own label setting.
void CMainWindow::CreateBars() {
    m_toolBar = new CStandardToolBar(*m_actions, this);
    if (m_services.Store) {
        const ToolbarLayout::CStored stored = ToolbarLayout::Load(*m_services.Store);
        m_toolBar->SetLayout(stored.Layout);
        m_toolBar->SetTextLabels(stored.TextLabels);
    } else {
        m_toolBar->SetLayout(ToolbarLayout::Default());
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // The find bar: the quick search over the panes, on a row of its own so that the search
    // box never goes into the toolbar's overflow menu.
    CFindBarServices find;
    find.Doc = &m_doc;
    find.Actions = m_actions;
    find.Store = m_services.Store;
    find.Options = m_services.Options;
    find.Prompter = m_services.Prompter;
    find.Tree = m_folderTree;
    find.List = m_listView;
    find.SearchOptionsPage = COptionsDialog::SearchPage;
    m_findBar = new CFindBar(find, this);
    m_listView->SetPaneNeighbours(m_folderTree, m_findBar);
    // The break puts the find bar on a row of its own below the toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_findBar);

    // The info bar: a line of text about the selected bookmark, below the panes.
    m_infoBar = new QToolBar(tr("Info bar"), this);
    m_infoBar->setObjectName(QStringLiteral("infoBar"));
    m_infoBar->setMovable(false);
    m_infoLabel = new QLabel(m_infoBar);
    m_infoLabel->setObjectName(QStringLiteral("infoBarText"));
    m_infoLabel->setTextFormat(Qt::PlainText);
    m_infoLabel->setAccessibleName(tr("Info bar"));
    m_infoLabel->setContentsMargins(4, 0, 4, 0);
    m_infoBar->addWidget(m_infoLabel);
    addToolBar(Qt::BottomToolBarArea, m_infoBar);

    // The status bar: the command help on the left, the folder's figures in its second pane.
    m_folderStatus = new QLabel(this);
    m_folderStatus->setObjectName(QStringLiteral("folderStatus"));
    m_folderStatus->setTextFormat(Qt::PlainText);
    m_folderStatus->setMinimumWidth(200);
    // Permanent widgets sit on the right and are not covered by showMessage texts.
    statusBar()->addPermanentWidget(m_folderStatus);
    // While the automatic saves fail (reported once), this says so until a save succeeds.
    m_saveStatus = new QLabel(this);
    m_saveStatus->setObjectName(QStringLiteral("saveStatus"));
    m_saveStatus->setTextFormat(Qt::PlainText);
    m_saveStatus->setAccessibleName(tr("Save state"));
    m_saveStatus->hide();
    statusBar()->addPermanentWidget(m_saveStatus);
    statusBar()->setAccessibleName(tr("Status bar"));
    // Conflict copies a sync service leaves beside the file, and merges of outside changes.
    m_conflictCopies = new CConflictCopyWatch(m_doc, statusBar(), this);

    // Titled by what it shows; the View menu names it "Bookmark bar".
    m_bookmarkDock = new QDockWidget(tr("Bookmark Properties"), this);
    m_bookmarkDock->setObjectName(QStringLiteral("bookmarkBar"));
    // The dock can only be closed, not moved or floated by the user, though FitPanes and the event
    // filter still check isFloating.
    m_bookmarkDock->setFeatures(QDockWidget::DockWidgetClosable);
    m_bookmarkBarView = new CBookmarkBar(m_bookmarkDock);
    m_bookmarkDock->setWidget(m_bookmarkBarView);
    addDockWidget(Qt::RightDockWidgetArea, m_bookmarkDock);
    // The filter records the width the user drags the dock to and refits the panes when the dock
    // appears.
    m_bookmarkDock->installEventFilter(this);
}

// Both menus are built from tables over one action collection, so an action's enabled and checked
// state looks the same in each. The tray menu's default item is the command that opens the window.
void CMainWindow::CreateMenus() {
    MenuTables::Build(menuBar(), MenuTables::MainMenu(), *m_actions);
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    MenuTables::Build(m_trayMenu, MenuTables::TrayMenu(), *m_actions);
    m_trayMenu->setDefaultAction(m_actions->Action(Cmd::OpenTessel));
}

// The icon has no Qt parent; the unique_ptr owns it. Show() is called whenever the icon option is
// on, and the balloon appears only if that succeeds, the window starts minimized and balloons are
// turned on.
void CMainWindow::CreateTray() {
    m_tray = std::make_unique<CTrayIcon>(m_trayMenu, m_services.TrayAvailable, nullptr);
    connect(m_tray.get(), &CTrayIcon::OpenRequested, this, &CMainWindow::OpenFromOutside);
    connect(m_tray.get(), &CTrayIcon::ShownChanged, this, [this] { KeepReachable(); });
    const COptionsSheet* options = m_services.Options;
    if (options && options->TrayIcon && m_tray->Show() && options->StartMin && options->TrayBalloon)
        m_tray->ShowBalloon(StringTable::Text(kBalloonTitle), StringTable::Text(kBalloonText),
                            kBalloonTimeoutMs);
}

// Maps the two timer ids to the timers ApplyOptions drives; any other id gives nullptr.
QTimer* CMainWindow::Timer(int id) const {
    if (id == kAutoSaveTimer)
        return m_autoSaveTimer;
    if (id == kIdleTimer)
        return m_idleTimer;
    return nullptr;
}

// --- commands ---

void CMainWindow::RegisterCommands() {
    // Each SetHandler pairs a command with what it runs and, optionally, a state callback that the
    // update timer polls. options may be null, in which case the checked states read false.
    CActionCollection& a = *m_actions;
    COptionsSheet* options = m_services.Options;
    a.SetHandler(Cmd::OpenTessel, [this] { OpenFromOutside(); });
    a.SetHandler(Cmd::Exit, [this] { Exit(); });
    a.SetHandler(
        Cmd::AlwaysOnTop, [this] { ToggleAlwaysOnTop(); },
        [options] {
            return CCommandState{true, options && options->AlwaysOnTop};
        });
    a.SetHandler(
        Cmd::KeepVisible, [this] { ToggleKeepVisible(); },
        [options] {
            return CCommandState{true, options && options->KeepWindowVisible};
        });
    a.SetHandler(
        Cmd::TextLabels, [this] { m_toolBar->SetTextLabels(!m_toolBar->TextLabels()); },
        [this] {
            return CCommandState{true, m_toolBar->TextLabels()};
        });
    a.SetHandler(Cmd::CustomizeToolbar, [this] { CustomizeToolbar(); });
    // Each bar command toggles its bar against the current visible set, and showing the find bar
    // also focuses its box. The helper captures a by reference, so it is only used within this
    // function.
    const auto barCommand = [this, &a](int id, int bar) {
        a.SetHandler(
            id,
            [this, bar] {
                const bool show = !(VisibleBars() & bar);
                SetBarVisible(bar, show);
                if (show && bar == Bars::FindBar)
                    ShowFindBar();
            },
            [this, bar] {
                return CCommandState{true, (VisibleBars() & bar) != 0};
            });
    };
    barCommand(Cmd::Toolbar, Bars::Toolbar);
    barCommand(Cmd::StatusBar, Bars::StatusBar);
    barCommand(Cmd::InfoBar, Bars::InfoBar);
    barCommand(Cmd::FindBar, Bars::FindBar);
    // "Bookmark bar" (Cmd::BookmarkBar) is the bookmark bar's own: CPropertiesCommands.
    a.SetHandler(Cmd::Find, [this] { ShowFindBar(); });
    a.SetHandler(Cmd::SwitchBookmarkBar, [this] {
        // When the focus is already inside the dock, this returns it to the list; otherwise the
        // dock is shown and focused, so the command switches between the two.
        if (m_bookmarkDock->isAncestorOf(QApplication::focusWidget())) {
            m_listView->setFocus();
            return;
        }
        SetBarVisible(Bars::BookmarkBar, true);
        m_bookmarkBarView->setFocus(Qt::TabFocusReason);
    });

    // The features' command sets, made and wired in one place.
    m_context = std::make_unique<CWindowContext>(m_doc, m_services, *m_actions, *m_paneCommands,
                                                 *m_folderTree, *m_listView, *m_findBar, *this);
    m_features = WindowAssembly::Assemble(*m_context, m_bookmarkBarView, m_services.RecentFiles);
    // The add-URLs hand-over offers its pages for adding.
    CAddBookmarkCommands* adding = m_features.Adding;
    // Pages handed over by another instance go to the adding commands, which add them later rather
    // than during the hand-over.
    SetAddUrlsHandler(
        [adding](const std::vector<UrlListText::Pair>& pairs) { adding->AddUrlsLater(pairs); });
}

void CMainWindow::UpdateCommands() {
    m_actions->UpdateAll();
}

// Returns false without touching the box when the find bar is off; ShowFindBar, by contrast, shows
// the bar first.
bool CMainWindow::FocusFindBox() {
    if (!(VisibleBars() & Bars::FindBar) || !m_findBar)
        return false;
    m_findBar->FocusBox();
    return true;
}

void CMainWindow::SetFindScope(bool includeSubfolders) {
    // Searching all folders is turned off, so the scope becomes the current folder, with or
    // without its subfolders.
    CBookmarkFinder& finder = m_findBar->Finder();
    finder.SetFlag(FindFlag::AllFolders, false);
    finder.SetFlag(FindFlag::IncludeSubfolders, includeSubfolders);
}

void CMainWindow::ShowStatus(const QString& text) {
    statusBar()->showMessage(text);
}

void CMainWindow::ShowFindBar() {
    SetBarVisible(Bars::FindBar, true);
    m_findBar->FocusBox();
}

// Apply pushes the changed option out, including to ApplyTopMost's rule. UpdateCommands refreshes
// the check mark at once rather than waiting for the next tick.
void CMainWindow::ToggleKeepVisible() {
    if (!m_services.Options)
        return;
    m_services.Options->KeepWindowVisible = !m_services.Options->KeepWindowVisible;
    m_services.Options->Apply();
    UpdateCommands();
}

void CMainWindow::ToggleAlwaysOnTop() {
    if (!m_services.Options)
        return;
    m_services.Options->AlwaysOnTop = !m_services.Options->AlwaysOnTop;
    m_services.Options->Apply();
    UpdateCommands();
}

// Without a prompter no dialog is shown. A cancelled dialog leaves the layout unchanged; SaveState
// writes the current layout at close.
void CMainWindow::CustomizeToolbar() {
    if (!m_services.Prompter)
        return;
    CToolbarCustomizeDialog dlg(m_toolBar->Layout(), *m_actions, *m_services.Prompter, this);
    if (dlg.exec() == QDialog::Accepted)
        m_toolBar->SetLayout(dlg.Layout());
}

// --- bars ---

int CMainWindow::VisibleBars() const {
    // Builds a Bars bit set. isHidden reflects each bar's own show/hide setting, so the result
    // stays right while the whole window is hidden or minimized.
    int bars = 0;
    // isVisibleTo tells the intended state also while the window itself is hidden.
    if (!m_toolBar->isHidden())
        bars |= Bars::Toolbar;
    if (!statusBar()->isHidden())
        bars |= Bars::StatusBar;
    if (!m_infoBar->isHidden())
        bars |= Bars::InfoBar;
    if (!m_findBar->isHidden())
        bars |= Bars::FindBar;
    if (!m_bookmarkDock->isHidden())
        bars |= Bars::BookmarkBar;
    return bars;
}

void CMainWindow::SetBarVisible(int bar, bool visible) {
    switch (bar) {
    case Bars::Toolbar:
        m_toolBar->setVisible(visible);
        break;
    case Bars::StatusBar:
        statusBar()->setVisible(visible);
        break;
    case Bars::InfoBar:
        m_infoBar->setVisible(visible);
        break;
    case Bars::FindBar:
        m_findBar->setVisible(visible);
        break;
    case Bars::BookmarkBar:
        m_bookmarkDock->setVisible(visible);
        break;
    default:
        break;
    }
}

// Every bar is set, not only those in the mask. For example, Toolbar|StatusBar shows those two and
// hides the info, find and bookmark bars.
void CMainWindow::ApplyBars(int visBars) {
    for (int bar :
         {Bars::Toolbar, Bars::StatusBar, Bars::InfoBar, Bars::FindBar, Bars::BookmarkBar})
        SetBarVisible(bar, (visBars & bar) != 0);
}

// The info text and the bookmark bar both follow the list's first selected bookmark.
void CMainWindow::UpdateInfoBar() {
    m_infoLabel->setText(m_listView->InfoBarText());
    m_bookmarkBarView->ShowBookmark(m_listView->FirstSelectedBookmark());
}

void CMainWindow::UpdateStatus() {
    if (!m_folderStatus)
        return; // the panes are made before the status bar
    // The folder the list shows (Search Results too), so the count is that of the rows seen.
    const CFolder* folder = m_listView ? m_listView->Folder() : m_doc.CurrentFolder();
    m_folderStatus->setText(
        folder ? StringTable::Format(kFolderStatus, {ShownText(folder->Name, 200),
                                                     QString::number(folder->Bookmarks.size())})
               : QString());
    // A non-empty failure text keeps the save label shown with the reason. An empty one hides it,
    // so a successful save clears the label at the next update.
    const QString& failure = m_doc.AutoSaveFailure();
    if (failure.isEmpty()) {
        m_saveStatus->hide();
    } else {
        m_saveStatus->setText(tr("Not saved, retrying: %1").arg(failure));
        m_saveStatus->setToolTip(failure);
        m_saveStatus->show();
    }
}

// An empty document title is replaced by the string table's untitled text, followed by " - " and
// the program name. UpdateStatus runs too, so every retitle, after a command or a finished
// automatic save, also refreshes the counts and the save label.
void CMainWindow::UpdateTitle() {
    QString title = m_doc.Title();
    if (title.isEmpty())
        title = StringTable::Text(StringTable::Untitled);
    setWindowTitle(title + QStringLiteral(" - ") + StringTable::Text(kAppName));
    UpdateStatus();
}

// --- showing, minimizing, closing ---

bool CMainWindow::TrayShown() const {
    // False until CreateTray has made the icon.
    return m_tray && m_tray->IsShown();
}

void CMainWindow::KeepReachable() {
    // Hidden in a notification area that is gone (or an icon turned off): the window comes back,
    // as it was before it was minimized, without taking the focus.
    if (!m_shownOnce || m_closed || !isHidden() || TrayShown())
        return;
    // The attribute is set only around this show() so that later shows activate the window as
    // usual.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void CMainWindow::FirstShow() {
    // Set first so that KeepReachable and CurrentPlacement treat the window as shown. The tree
    // width is fitted before the first layout.
    m_shownOnce = true;
    FitTreeWidth();
    const COptionsSheet* options = m_services.Options;
    // "Start minimized to the notification area" only where one shows the icon: without it the
    // window starts as usual, so that a start always gives the user something to reach.
    const bool startMin = options && options->StartMin && TrayShown();
    const bool hideOnMin = options && options->HideOnMin && TrayShown();
    if (startMin) {
        // Minimized without activation; restored as maximized when it was so.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        // Without show() the window stays hidden with the minimized state set; RestoreIfMinimized
        // later clears the state and shows it.
        if (hideOnMin) {
            // Only the tray icon: no window, no taskbar button.
            setWindowState(m_placement.Max ? Qt::WindowMaximized | Qt::WindowMinimized
                                           : Qt::WindowMinimized);
        } else {
            // With HideOnMin off, the window appears minimized with its taskbar button.
            setWindowState(m_placement.Max ? Qt::WindowMaximized | Qt::WindowMinimized
                                           : Qt::WindowMinimized);
            show();
        }
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    }
    if (m_placement.Max)
        showMaximized();
    else
        showNormal();
    // The options decide whether the find box takes the focus at start.
    if (options && options->FindBarFocus)
        ShowFindBar();
}

void CMainWindow::RestoreIfMinimized() {
    // Only the minimized flag is cleared, so a maximized window comes back maximized. A window
    // hidden into the tray is shown again as well.
    if (isMinimized() || (windowState() & Qt::WindowMinimized)) {
        Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
        setWindowState(state);
        if (isHidden())
            show();
    }
}

// Used by the tray, the Open command and the show/hide hot key.
void CMainWindow::OpenFromOutside() {
    BringToFront();
    RestoreIfMinimized();
}

void CMainWindow::BringToFront() {
    if (isHidden())
        show();
    raise();
    activateWindow();
}

void CMainWindow::AddUrls(const std::vector<UrlListText::Pair>& pairs) {
    // The start that handed the pages over kept their tabs' icons in the cache file first.
    if (m_services.SiteIcons)
        m_services.SiteIcons->Refresh();
    // Every pair is kept for ReceivedPairs; the handler set in RegisterCommands then gets the
    // whole batch.
    for (const UrlListText::Pair& pair : pairs)
        m_received.push_back(pair);
    if (m_addUrls)
        m_addUrls(pairs);
}

// m_exiting makes closeEvent skip the close-button rules and run the close sequence directly. If
// the document refuses, m_closed stays false and the flag is cleared, so a later click on the
// close button follows the rules again. Returns whether the window is now closed.
bool CMainWindow::Exit() {
    if (m_closed)
        return true;
    m_exiting = true;
    close();
    if (!m_closed)
        m_exiting = false;
    return m_closed;
}

// Without m_exiting, this is the close button, and WindowRules chooses between exiting, minimizing
// and ignoring it.
void CMainWindow::closeEvent(QCloseEvent* event) {
    if (!m_exiting) {
        // Minimizing on close needs a notification area to come back from: without one the
        // close button closes, as it does for every other program on such a desktop.
        const bool minOnClose = m_services.Options && m_services.Options->MinOnClose && TrayShown();
        const bool keepVisible = m_services.Options && m_services.Options->KeepWindowVisible;
        switch (WindowRules::OnCloseButton(minOnClose, isMinimized(), keepVisible, isVisible())) {
        case WindowRules::CloseAction::Exit:
            m_exiting = true;
            break;
        case WindowRules::CloseAction::Minimize:
            event->ignore();
            showMinimized();
            return;
        case WindowRules::CloseAction::Nothing:
            event->ignore();
            return;
        }
    }
    // The document's close sequence: empty Deleted Bookmarks if asked, the save question,
    // the backup on exit; after an automatic save under way has ended.
    WaitForAutoSave();
    // A refusal, such as a cancelled save question, leaves the window open and clears m_exiting.
    if (!m_doc.CanCloseWindow()) {
        m_exiting = false;
        event->ignore();
        return;
    }
    m_doc.CloseFile();
    // The placement, toolbar layout and list layouts are written here; with no store, nothing is
    // written.
    SaveState();
    UnregisterHotKeys();
    // A monitor this program started, while starting with the browser is off, ends with it.
    if (m_startedMonitor && m_services.Monitor && m_services.Options &&
        !m_services.Options->StartWithBrowser)
        m_services.Monitor->Close();
    if (m_tray)
        m_tray->Remove();
    m_autoSaveTimer->stop();
    m_idleTimer->stop();
    // Set before Closed is emitted, so Exit, KeepReachable and ApplyOptions see the window as
    // closed from then on.
    m_closed = true;
    event->accept();
    Q_EMIT Closed();
}

void CMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const COptionsSheet* options = m_services.Options;
        // The hide is posted so that the minimize finishes first. The lambda checks again because
        // the window may have been restored in between.
        if (isMinimized() && options && options->HideOnMin && TrayShown())
            QTimer::singleShot(0, this, [this] {
                if (isMinimized())
                    hide();
            });
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            OnActivatedFromOutside();
        } else if (!QApplication::activeWindow()) {
            // None of the program's own windows took over: another program became active.
            OnDeactivated();
        }
    }
}

void CMainWindow::OnDeactivated() {
    const COptionsSheet* options = m_services.Options;
    if (!options)
        return;
    // WindowRules decides from the switch option, the current minimized and visible states and the
    // keep-visible option.
    if (WindowRules::MinimizeOnDeactivate(options->MinOnSwitch, isMinimized(),
                                          options->KeepWindowVisible, isVisible()))
        showMinimized();
}

void CMainWindow::OnActivatedFromOutside() {
    // isVisibleTo reports the bar's own setting, so the box takes the focus on activation only
    // while the find bar is turned on.
    if (m_services.Options && m_services.Options->FindBarFocus && m_findBar->isVisibleTo(this))
        ShowFindBar();
}

void CMainWindow::mousePressEvent(QMouseEvent* event) {
    // The mouse's back and forward buttons walk the folder history.
    if (event->button() == Qt::BackButton) {
        m_actions->Execute(Cmd::Back);
        return;
    }
    if (event->button() == Qt::ForwardButton) {
        m_actions->Execute(Cmd::Forward);
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void CMainWindow::keyPressEvent(QKeyEvent* event) {
    // The keyboard's dedicated back and forward keys do the same as the mouse buttons.
    if (event->key() == Qt::Key_Back) {
        m_actions->Execute(Cmd::Back);
        return;
    }
    if (event->key() == Qt::Key_Forward) {
        m_actions->Execute(Cmd::Forward);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// --- layout ---

void CMainWindow::FitTreeWidth() {
    // For example, a column needing 230 px with a 1 px frame and a 15 px scroll bar gives 247.
    // That is clamped between kStartTreeWidth and a third of the window, and the upper bound is
    // never below kStartTreeWidth.
    if (m_treeWidthChosen)
        return;
    const QAbstractItemView* tree = m_folderTree; // public there
    const int needed = tree->sizeHintForColumn(0) + 2 * m_folderTree->frameWidth() +
                       m_folderTree->verticalScrollBar()->sizeHint().width();
    const int most = std::max(kStartTreeWidth, width() / 3);
    m_treeWidth = std::clamp(needed, kStartTreeWidth, most);
    FitPanes();
}

void CMainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Recorded so that the dock's event filter can tell a divider drag (window width unchanged)
    // from a window resize.
    m_frameWidth = width();
    // After the layout has given the panes their new widths.
    QTimer::singleShot(0, this, &CMainWindow::FitPanes);
}

bool CMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bookmarkDock && event->type() == QEvent::Resize) {
        // A resize while the window kept its width is the user's (the divider was dragged),
        // unless this window asked for it.
        if (!m_fitting && width() == m_frameWidth && m_bookmarkDock->isVisible() &&
            !m_bookmarkDock->isFloating())
            m_barWidth = m_bookmarkDock->width();
    } else if (watched == m_bookmarkDock && event->type() == QEvent::Show) {
        // A dock that appears is refitted after it has been laid out.
        QTimer::singleShot(0, this, &CMainWindow::FitPanes);
    }
    return QMainWindow::eventFilter(watched, event);
}

// Shares the room among the tree, the list and the docked bar. The list keeps kListRoom, and when
// the tree and bar want more than is left, both shrink by the same share, down to their minimums.
void CMainWindow::FitPanes() {
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2)
        return;
    QDockWidget* dock = m_bookmarkDock;
    const bool withBar = isVisible() && !dock->isHidden() && !dock->isFloating();
    const int bar = withBar ? dock->width() : 0;
    // The first time the bar is docked and shown, its current width becomes the width to keep.
    if (withBar && m_barWidth <= 0)
        m_barWidth = bar;
    const int wantedBar = withBar ? m_barWidth : 0;
    const int wantedTree = std::max(CFramePlacement::kMinPaneWidth, m_treeWidth);
    const int barMin =
        withBar ? std::max(dock->minimumSizeHint().width(), dock->minimumWidth()) : 0;
    const int treeMin = std::min(wantedTree, kTreeRoom);

    // What the three share, and what is left for the tree and the bar once the list has room.
    const int shared = sizes[0] + sizes[1] + bar;
    const int spare = shared - kListRoom;
    int tree = wantedTree;
    int newBar = wantedBar;
    // For example, with 900 shared and a spare of 500, a wanted tree of 300 and bar of 300 exceed
    // it. The share is 500/600, which gives a tree of 250 and a bar of 250, each raised to its
    // minimum if below.
    if (wantedTree + wantedBar > spare) {
        const double share = std::max(0, spare) / double(wantedTree + wantedBar);
        tree = std::max(treeMin, int(wantedTree * share));
        newBar = withBar ? std::max(barMin, int(wantedBar * share)) : 0;
    }
    // While hidden the sizes are not real, so the tree gets its wanted width and is refitted when
    // shown.
    if (!isVisible())
        tree = wantedTree; // laid out when shown
    // m_fitting stops the event filter from taking the dock resizes below as the user's.
    m_fitting = true;
    if (tree != sizes[0])
        m_splitter->setSizes(
            {tree, std::max(CFramePlacement::kMinPaneWidth, sizes[0] + sizes[1] - tree)});
    if (withBar && newBar != bar)
        resizeDocks({dock}, {newBar}, Qt::Horizontal);
    // The layout runs on a posted request; this comes after it.
    QMetaObject::invokeMethod(
        this, [this] { m_fitting = false; }, Qt::QueuedConnection);
}

CFramePlacement CMainWindow::CurrentPlacement() const {
    CFramePlacement p = m_placement;
    // Before the first show, normalGeometry carries nothing of the user's, so the loaded rectangle
    // is kept.
    p.Normal = m_shownOnce ? normalGeometry() : m_placement.Normal;
    if (!p.Normal.isValid())
        p.Normal = geometry();
    p.Iconic = isMinimized();
    p.Max = isMaximized() || (windowState() & Qt::WindowMaximized);
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() == 2 && (sizes[0] > 0 || sizes[1] > 0)) {
        // The tree's own width is kept, not what a narrow window squeezed it to: the next
        // start in a wider window shows it whole again.
        const int tree = std::max(sizes[0], m_treeWidth);
        // For example, sizes of 150 and 600 with a remembered tree width of 220 store 220 and 530:
        // the list gives back what the tree was squeezed by.
        p.Split[0] = tree;
        p.Split[1] = std::max(0, sizes[1] - (tree - sizes[0]));
    }
    p.VisBars = VisibleBars();
    return p;
}

void CMainWindow::SaveState() {
    if (!m_services.Store)
        return;
    // With no store nothing is saved, including the list's layouts.
    CSettingsBatch batch(*m_services.Store);
    CurrentPlacement().Save(*m_services.Store);
    ToolbarLayout::Save(*m_services.Store, m_toolBar->Layout(), m_toolBar->TextLabels());
    m_listView->SaveLayouts();
}

// --- hot keys and timers ---

void CMainWindow::OnHotKey(int id) {
    switch (id) {
    case Hotkey::AddBookmark:
        // The flag stops a second add from starting while Execute is still running, for example
        // while a nested dialog delivers the same hot key. A repeat press only raises the window.
        if (m_addRunning) {
            BringToFront();
            return;
        }
        m_addRunning = true;
        BringToFront();
        m_actions->Execute(Cmd::AddFromBrowser);
        m_addRunning = false;
        return;
    case Hotkey::MainWindow: {
        const bool keepVisible = m_services.Options && m_services.Options->KeepWindowVisible;
        const bool foreground = isActiveWindow();
        switch (
            WindowRules::OnShowHideHotKey(isVisible(), foreground, isMinimized(), keepVisible)) {
        case WindowRules::ShowHideAction::Minimize:
            showMinimized();
            break;
        case WindowRules::ShowHideAction::Restore:
            OpenFromOutside();
            break;
        }
        return;
    }
    case Hotkey::User:
    case Hotkey::Password:
    case Hotkey::Custom:
        // An injected TypePasswordField service takes precedence over the sign-in feature's own
        // typing; with neither, the key does nothing.
        if (m_services.TypePasswordField)
            m_services.TypePasswordField(id);
        else if (CAuthCommands* auth = m_features.Auth)
            auth->TypeField(id);
        return;
    case Hotkey::AddBookmarkClipboard:
        // A clipboard add is the Paste command run on the raised window.
        BringToFront();
        m_actions->Execute(Cmd::Paste);
        return;
    default:
        return;
    }
}

ISignInControl* CMainWindow::SignInControl() const {
    CAuthCommands* auth = m_features.Auth;
    // Null when the assembly made no sign-in feature.
    return auth ? &auth->SignInControl() : nullptr;
}

// Runs every kIdleCheckMs while exit-on-idle is on. Once the time since the last input exceeds
// that same interval, the exit is posted, and Exit still runs the document's close checks.
void CMainWindow::OnIdleTimer() {
    if (!m_services.Idle)
        return;
    // A modal dialog or a long operation (an import adding its bookmarks) is under way: the
    // exit waits for its end, at a later tick.
    if (QApplication::activeModalWidget())
        return;
    const std::optional<quint32> idle = m_services.Idle->MillisecondsSinceInput();
    // When no idle time is available, the optional is empty and the window never exits.
    if (idle && *idle > quint32(kIdleCheckMs))
        QTimer::singleShot(0, this, [this] { Exit(); });
}

void CMainWindow::OnAutoSaveTimer() {
    // Only one save runs at a time, so a tick while a thread runs is skipped. An empty result from
    // PrepareAutoSave means nothing is written.
    if (m_saveThread)
        return;
    std::optional<CBookmarkDocument::CPendingSave> pending = m_doc.PrepareAutoSave();
    if (!pending)
        return;
    m_pendingSave = std::make_shared<CPendingAutoSave>();
    m_pendingSave->Save = std::move(*pending);
    std::shared_ptr<CPendingAutoSave> job = m_pendingSave;
    // The lambda holds its own shared_ptr, so the job outlives m_pendingSave being moved out in
    // FinishAutoSave.
    m_saveThread = QThread::create(
        [job] { job->Written = CBookmarkDocument::WritePending(job->Save, job->Error); });
    // The connection is queued so that FinishAutoSave runs on the window's thread, where the
    // document is used.
    connect(m_saveThread, &QThread::finished, this, &CMainWindow::FinishAutoSave,
            Qt::QueuedConnection);
    m_saveThread->start(QThread::LowPriority);
}

void CMainWindow::FinishAutoSave() {
    // This is also reached from WaitForAutoSave after wait(). The queued finished signal that
    // arrives afterwards finds m_saveThread null and does nothing.
    if (!m_saveThread || !m_saveThread->isFinished())
        return;
    // deleteLater is used because this may run from the thread's own finished signal.
    m_saveThread->deleteLater();
    m_saveThread = nullptr;
    const std::shared_ptr<CPendingAutoSave> job = std::move(m_pendingSave);
    m_doc.FinishAutoSave(job->Save, job->Written, job->Error);
    UpdateTitle();
}

void CMainWindow::WaitForAutoSave() {
    if (!m_saveThread)
        return;
    // Blocks the GUI thread until the write ends; the close sequence and the destructor rely on
    // this.
    m_saveThread->wait();
    FinishAutoSave();
}

void CMainWindow::RegisterHotKeys() {
    if (!m_services.HotKeys || !m_services.Options)
        return;
    // Each id is unregistered before its new value is registered, so a changed key replaces the
    // old one and a value of 0 leaves the key free.
    for (int id : kHotKeyOrder) {
        m_services.HotKeys->Unregister(id);
        const int value = HotKeyValue(*m_services.Options, id);
        if (value != 0)
            m_services.HotKeys->Register(id, value);
    }
}

void CMainWindow::UnregisterHotKeys() {
    if (!m_services.HotKeys)
        return;
    for (int id : kHotKeyOrder)
        m_services.HotKeys->Unregister(id);
}

// --- applying the settings ---

void CMainWindow::ApplyOptions(const COptionsSheet& options) {
    // The hot keys are registered again on every apply.
    RegisterHotKeys();
    if (options.TrayIcon) {
        // The icon is shown only when it is not already wanted, so applying again does not add it
        // twice.
        if (m_tray && !m_tray->IsWanted())
            m_tray->Show();
    } else if (m_tray) {
        m_tray->Remove();
    }
    // Turning the icon off while the window hides in the tray brings the window back.
    KeepReachable();
    if (options.AutoSave)
        m_autoSaveTimer->start(options.AutoSaveMins * 60000);
    else
        m_autoSaveTimer->stop();
    if (options.ExitOnIdle)
        m_idleTimer->start(kIdleCheckMs);
    else
        m_idleTimer->stop();
    ApplyAutostart(options);
    ApplyBrowserMonitor(options);
    ApplyTopMost();
    // With HideOnMin turned off, a window hidden while minimized is shown minimized again, so that
    // it has a taskbar button.
    if (!options.HideOnMin && isHidden() && m_shownOnce && !m_closed &&
        (windowState() & Qt::WindowMinimized))
        showMinimized();
    m_listView->ApplyOptions(options);
    m_folderTree->ApplyZoom(options.FolderPaneZoom);
    m_folderTree->SetAutoSortByName(options.FolderAutoSortByName);
    m_folderTree->SetSingleExpand(options.FolderSingleExpand);
    if (options.WatchDoc)
        m_doc.StartWatching();
    else
        m_doc.StopWatching();
    UpdateInfoBar();
    UpdateCommands();
}

void CMainWindow::ApplyAutostart(const COptionsSheet& options) {
    // Portable runs never touch the autostart entry. Turning it on needs a known program path;
    // with an empty path, the entry is neither set nor removed.
    if (!m_services.Autostart || options.IsPortable())
        return;
    const QString name = StringTable::Text(kAppName);
    if (options.StartWithWindows && !m_services.ProgramPath.isEmpty())
        m_services.Autostart->Set(name, m_services.ProgramPath);
    else if (!options.StartWithWindows)
        m_services.Autostart->Remove(name);
}

void CMainWindow::ApplyBrowserMonitor(const COptionsSheet& options) {
    if (!m_services.Monitor)
        return;
    const QString entry = QStringLiteral("TesselMonitor");
    if (options.StartWithBrowser) {
        // When no monitor program is found, nothing is started or set. m_startedMonitor records a
        // start by this program so that closeEvent can end it.
        const QString program = m_services.Monitor->FindProgram();
        if (program.isEmpty())
            return;
        if (m_services.Monitor->Start(program))
            m_startedMonitor = true;
        if (m_services.Autostart)
            m_services.Autostart->Set(entry, program);
    } else {
        m_services.Monitor->Close();
        if (m_services.Autostart)
            m_services.Autostart->Remove(entry);
    }
}

void CMainWindow::ApplyTopMost() {
    const COptionsSheet* options = m_services.Options;
    const bool top =
        options && WindowRules::TopMost(options->AlwaysOnTop, options->KeepWindowVisible);
    // No change means an early return, since setting the flag hides the window.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == top)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    // Changing the flag hides the window; show it again without activating it.
    if (wasVisible) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}
