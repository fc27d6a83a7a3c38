#pragma once

#include "app/OptionsSheet.h"
#include "app/ShellCommand.h"
#include "ui/FramePlacement.h"
#include "ui/WindowAssembly.h"
#include "ui/WindowContext.h"
#include "ui/WindowServices.h"
#include "ui/search/FindBar.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CActionCollection;
class CPaneCommandRouter;
class CBookmarkBar;
class CFolderTree;
class CTrayIcon;
class CBookmarkDocument;
class CBookmarkList;
class CStandardToolBar;
class QDockWidget;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QUrl;
class QThread;
class QToolBar;
struct CPendingAutoSave;
class CSiteIcons;

// The program's one top-level window: the folder tree and the bookmark list side by side, the
// toolbar and find bar above, the info bar and status bar below, the bookmark bar on the right,
// the notification-area icon, the window behaviour settings and the system-wide hot keys.
class CMainWindow final : public QMainWindow,
                          public IOptionsApplier,
                          public IAddUrlsTarget,
                          public IWindowFrame {
    Q_OBJECT
public:
    // The folder tree's start width while the user has not chosen one.
    static constexpr int kStartTreeWidth = 220;
    // The width the list keeps while the bookmark bar can still give way.
    static constexpr int kListRoom = 320;
    // The folder tree gives way down to this width (or its own, when narrower).
    static constexpr int kTreeRoom = 120;

    // Timer ids as the settings name them.
    static constexpr int kAutoSaveTimer = 1;
    static constexpr int kIdleTimer = 3;
    static constexpr int kIdleCheckMs = 300000;

    CMainWindow(CBookmarkDocument& doc, CMainWindowServices services, QWidget* parent = nullptr);
    ~CMainWindow() override;

    CBookmarkDocument& Document() const { return m_doc; }
    class CConflictCopyWatch* ConflictCopies() const {
        return m_conflictCopies;
    }
    CActionCollection& Actions() const { return *m_actions; }
    // Commands both panes handle go to the active pane through this router.
    CPaneCommandRouter& PaneCommands() const { return *m_paneCommands; }
    const CMainWindowServices& Services() const { return m_services; }
    CFolderTree* FolderTree() const { return m_folderTree; }
    CBookmarkList* ListView() const { return m_listView; }
    QSplitter* Splitter() const { return m_splitter; }
    CStandardToolBar* StandardToolBar() const { return m_toolBar; }
    CFindBar* FindBar() const { return m_findBar; }
    // What the features of the window work with, and the command sets they are.
    CWindowContext& Context() const { return *m_context; }
    const CWindowFeatures& Features() const { return m_features; }
    QToolBar* InfoBar() const { return m_infoBar; }
    QLabel* InfoBarLabel() const { return m_infoLabel; }
    QDockWidget* BookmarkBar() const { return m_bookmarkDock; }
    CTrayIcon* TrayIcon() const { return m_tray.get(); }
    QMenu* TrayMenu() const { return m_trayMenu; }
    QTimer* Timer(int id) const;

    // IWindowFrame
    QWidget* Widget() override { return this; }
    QMenuBar* MenuBar() override { return menuBar(); }
    // The bars shown now, as the bits of "VisBars".
    int VisibleBars() const override;
    void SetBarVisible(int bar, bool visible) override;
    bool FocusFindBox() override;
    void SetFindScope(bool includeSubfolders) override;
    void ShowStatus(const QString& text) override;

    // Shows the window the first time, with the saved placement and StartMin (which needs a
    // notification area that shows the icon).
    void FirstShow();
    // Whether the tray icon shows in a notification area now.
    bool TrayShown() const override;
    // The window title from the document's title.
    void UpdateTitle() override;
    // Decides enabling and check marks of every command now.
    void UpdateCommands() override;

    // 32773: show, restore if minimized, bring forward.
    void OpenFromOutside();
    void RestoreIfMinimized();
    // 32774: closes for good with the document's close sequence; false when cancelled.
    bool Exit();
    bool IsExiting() const override { return m_exiting; }

    // The hot keys 1 to 6.
    void OnHotKey(int id);
    // Timer 3: posts Exit when the user has been idle long enough.
    void OnIdleTimer();
    // Timer 1: the automatic save; the file is written on a worker thread.
    void OnAutoSaveTimer();
    bool IsAutoSaveRunning() const { return m_saveThread != nullptr; }
    // Waits for a running automatic save and takes its result.
    void WaitForAutoSave();

    // IOptionsApplier: hot keys, tray icon, timers, autostart entries, browser monitor,
    // topmost, hide when minimized, pane options, file watching.
    void ApplyOptions(const COptionsSheet& options) override;
    // The hot keys of the settings, in the order of ids 1, 6, 2, 3, 4, 5; failures ignored.
    void RegisterHotKeys();
    void UnregisterHotKeys();

    // IAddUrlsTarget
    void BringToFront() override;
    void AddUrls(const std::vector<UrlListText::Pair>& pairs) override;
    const std::vector<UrlListText::Pair>& ReceivedPairs() const { return m_received; }
    // Who offers the pages of AddUrls for adding.
    void SetAddUrlsHandler(std::function<void(const std::vector<UrlListText::Pair>&)> handler) {
        m_addUrls = std::move(handler);
    }

    // Writes the placement, split, bars and toolbar layout (done when the window goes).
    void SaveState();
    // The placement that would be saved now.
    CFramePlacement CurrentPlacement() const;

    // The sign-in state's window side, for the windows that show stored secrets.
    ISignInControl* SignInControl() const;

    // Set while the add-bookmark hot key's action runs.
    bool IsAddRunning() const { return m_addRunning; }

    // Whether the deactivation came from another program; tests set what the platform tells.
    void OnDeactivated();
    void OnActivatedFromOutside();

Q_SIGNALS:
    // The window closed for good (after the document's close sequence).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateBars();
    void CreatePanes();
    void CreateMenus();
    void CreateTray();
    void RegisterCommands();
    void ApplyBars(int visBars);
    void ApplyTopMost();
    void UpdateInfoBar();
    void UpdateStatus();
    void ShowFindBar();
    void ToggleKeepVisible();
    void ToggleAlwaysOnTop();
    void CustomizeToolbar();
    void ApplyAutostart(const COptionsSheet& options);
    void ApplyBrowserMonitor(const COptionsSheet& options);
    void FinishAutoSave();
    // Shows a window hidden to the notification area when there is none to bring it back.
    void KeepReachable();
    // Until the user sets the folder tree's width, it starts wide enough for the names it
    // shows (at least kStartTreeWidth, at most a third of the window).
    void FitTreeWidth();
    // The list has the stretch: while the window is wide enough, the folder tree and the
    // bookmark bar have the widths they are meant to have and the list the rest; when it
    // narrows, the list keeps kListRoom while the two give way in proportion (down to their
    // minimums), and they take their widths back when it grows again.
    void FitPanes();

    CBookmarkDocument& m_doc;
    CMainWindowServices m_services;
    CFramePlacement m_placement;
    CActionCollection* m_actions = nullptr;
    CPaneCommandRouter* m_paneCommands = nullptr;
    std::unique_ptr<CWindowContext> m_context;
    CWindowFeatures m_features;
    CStandardToolBar* m_toolBar = nullptr;
    CFindBar* m_findBar = nullptr;
    QToolBar* m_infoBar = nullptr;
    QLabel* m_infoLabel = nullptr;
    QLabel* m_folderStatus = nullptr;
    QLabel* m_saveStatus = nullptr; // shown while the automatic saves fail
    class CConflictCopyWatch* m_conflictCopies = nullptr;
    QDockWidget* m_bookmarkDock = nullptr;
    CBookmarkBar* m_bookmarkBarView = nullptr;
    QSplitter* m_splitter = nullptr;
    CFolderTree* m_folderTree = nullptr;
    CBookmarkList* m_listView = nullptr;
    QMenu* m_trayMenu = nullptr;
    std::unique_ptr<CTrayIcon> m_tray;
    QTimer* m_autoSaveTimer = nullptr;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_updateTimer = nullptr;
    QThread* m_saveThread = nullptr;
    std::shared_ptr<CPendingAutoSave> m_pendingSave;
    bool m_exiting = false;
    bool m_closed = false;
    bool m_addRunning = false;
    bool m_shownOnce = false;
    bool m_startedMonitor = false;  // this run started tesselwatch
    bool m_treeWidthChosen = false; // stored, or the user moved the divider
    int m_treeWidth = 0;            // the tree's width when there is room for it
    int m_barWidth = 0;             // the bookmark bar's width when there is room for it
    int m_frameWidth = 0;           // the window's width at the last resize
    bool m_fitting = false;         // the panes' next resizes are the window's own
    std::vector<UrlListText::Pair> m_received;
    std::function<void(const std::vector<UrlListText::Pair>&)> m_addUrls;
};
