/*
 * Registers and runs the commands that add bookmarks from browsers, files and folders. If the page
 * source offers a detached query, the query runs on the global thread pool, one at a time. A
 * progress dialog shows only after a delay, and the answer returns to the interface thread through
 * a future watcher before being handed to the request object. The object serves as the requests'
 * Ui: its choose and add methods run the dialogs through the RunChooser and RunAddDialog
 * callables, which a caller may replace. UpdateServices must run before requests are made, so that
 * they see the current window and page sources.
 */
#include "ui/browsers/AddBookmarkCommands.h"

#include "app/ShellCommand.h"
#include "common/CommandIds.h"
#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "exchange/TransferFormats.h"
#include "platform/X11BrowserWindowSource.h"
#include "siteicons/TabIcons.h"
#include "store/BookmarkDocument.h"
#include "ui/WindowContext.h"
#include "ui/browsers/AddBookmarkDialog.h"
#include "ui/browsers/GrabURLsDialog.h"
#include "ui/browsers/PlainAddBookmarkSheet.h"
#include "ui/commands/ActionCollection.h"
#include "ui/marks/BookmarkLocator.h"
#include "ui/marks/MarksCommands.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/SiteIcons.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

// One question to the browsers under way: the worker's answer arrives through the watcher.
struct CAddBookmarkCommands::SBrowserQuery {
    // Whether all browsers were asked; read back when the answer arrives.
    bool all = false;
    // Shared with the worker, so the flag stays valid after this query is gone; the worker's query
    // receives it to stop early.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    // Held by pointer so EndBrowserQuery can release it to deleteLater.
    std::unique_ptr<QFutureWatcher<SBrowserPageLists>> watcher;
    // A child of the window: gone with it if the window goes first.
    QPointer<QProgressDialog> progress;
    QTimer delay;

    // data() is null if the window already deleted the dialog or EndBrowserQuery cleared it, and
    // deleting null does nothing.
    ~SBrowserQuery() { delete progress.data(); }
};

CAddBookmarkCommands::CAddBookmarkCommands(CWindowContext& frame, CMarksCommands* marks)
    : QObject(frame.Widget()), m_window(frame), m_marks(marks), m_requests({}) {
    setObjectName(QStringLiteral("addBookmarkCommands"));
    m_sheets = CPlainAddBookmarkSheet::Factory(frame.Services().Prompter);
    RunChooser = [](CGrabURLsDialog& dlg) { return dlg.Open() == QDialog::Accepted; };
    RunAddDialog = [](CAddBookmarkDialog& dlg) { dlg.Open(); };
    UpdateServices();
    Register();
}

CAddBookmarkCommands::~CAddBookmarkCommands() {
    // The worker ends soon after; its answer goes to nobody.
    if (m_query)
        m_query->cancel->store(true);
}

void CAddBookmarkCommands::UpdateServices() {
    const CMainWindowServices& services = m_window.Services();
    IBrowserWindowSource* windows = services.BrowserWindows;
    // With no window source among the services, an owned X11 source is made once on the xcb
    // platform; elsewhere the requests get none.
    if (!windows) {
        // The X11 windows of the display the program shows on (none on other platforms).
        if (!m_ownWindows && QGuiApplication::platformName() == QLatin1String("xcb"))
            m_ownWindows = std::make_unique<CX11BrowserWindowSource>();
        windows = m_ownWindows.get();
    }
    CAddBookmarkRequests::Services s;
    s.Index = &m_window.Document().Urls();
    s.Pages = services.BrowserPages;
    s.Windows = windows;
    s.Prompter = services.Prompter;
    s.Ui = this;
    m_requests.SetServices(s);
}

void CAddBookmarkCommands::Register() {
    CActionCollection& actions = m_window.Actions();
    actions.SetHandler(Cmd::AddFromBrowser, [this] { AddFromBrowsers(false); });
    actions.SetHandler(kAddFromAllBrowsers, [this] { AddFromBrowsers(true); });
    const auto canChooseFiles = [this] {
        // Both file commands are enabled only while a file chooser exists.
        return CCommandState{m_window.Services().Files != nullptr, false};
    };
    actions.SetHandler(
        kAddDocumentBookmark, [this] { AddFileBookmark(false); }, canChooseFiles);
    actions.SetHandler(
        kAddFolderBookmark, [this] { AddFileBookmark(true); }, canChooseFiles);
}

void CAddBookmarkCommands::AddFromBrowsers(bool all) {
    IBrowserPageSource* pages = m_requests.GetServices().Pages;
    IBrowserPageSource::DetachedQuery ask = pages ? pages->Detached() : nullptr;
    // Without a detached query the request runs synchronously.
    if (!ask) {
        m_requests.AddFromBrowsers(all);
        return;
    }
    // A second request while one runs only brings the progress dialog forward, if shown.
    if (m_query) {
        if (m_query->progress) {
            m_query->progress->raise();
            m_query->progress->activateWindow();
        }
        return;
    }
    m_query = std::make_unique<SBrowserQuery>();
    m_query->all = all;
    m_query->watcher = std::make_unique<QFutureWatcher<SBrowserPageLists>>();
    connect(m_query->watcher.get(), &QFutureWatcherBase::finished, this,
            &CAddBookmarkCommands::BrowserQueryDone);
    m_query->delay.setSingleShot(true);
    connect(&m_query->delay, &QTimer::timeout, this, &CAddBookmarkCommands::ShowQueryProgress);
    // The progress appears only when the answer takes longer than kProgressDelayMs; a faster
    // answer stops the timer first.
    m_query->delay.start(kProgressDelayMs);

    // The watcher gets the future before the worker starts, so finished cannot be missed. The
    // worker holds only the promise, the flag and the query, so it may outlive this object.
    auto promise = std::make_shared<QPromise<SBrowserPageLists>>();
    m_query->watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, cancel = m_query->cancel, ask = std::move(ask)] {
        // A cancelled query still finishes its promise; the watcher was disconnected by then, so
        // nobody receives it.
        promise->addResult(ask(*cancel));
        promise->finish();
    });
}

QProgressDialog* CAddBookmarkCommands::BrowserQueryProgress() const {
    return m_query ? m_query->progress.data() : nullptr;
}

void CAddBookmarkCommands::ShowQueryProgress() {
    // The timer may fire after the query ended or after the dialog was already shown.
    if (!m_query || m_query->progress)
        return;
    auto* progress = new QProgressDialog(m_window.Widget());
    progress->setObjectName(QStringLiteral("browserQueryProgress"));
    progress->setWindowTitle(tr("Tessel - Asking the Browsers"));
    progress->setLabelText(tr("Asking the browsers for their pages..."));
    progress->setCancelButtonText(tr("Cancel"));
    // A 0-0 range shows a busy indicator with no step count.
    progress->setRange(0, 0);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setWindowModality(Qt::WindowModal);
    connect(progress, &QProgressDialog::canceled, this, &CAddBookmarkCommands::CancelBrowserQuery);
    m_query->progress = progress;
    progress->show();
}

void CAddBookmarkCommands::EndBrowserQuery() {
    if (!m_query)
        return;
    // Order matters: cancel lets the worker stop, stopping the timer prevents a late progress
    // dialog, and disconnecting stops a late finished from reaching BrowserQueryDone.
    m_query->cancel->store(true);
    m_query->delay.stop();
    m_query->watcher->disconnect(this);
    // Deleted later: either may be sending the signal that ends the query.
    m_query->watcher.release()->deleteLater();
    if (m_query->progress) {
        // Disconnected first, so the canceled signal cannot re-enter this method while the dialog
        // goes away.
        m_query->progress->disconnect(this);
        m_query->progress->hide();
        m_query->progress->deleteLater();
        m_query->progress = nullptr;
    }
    m_query.reset();
}

void CAddBookmarkCommands::CancelBrowserQuery() {
    EndBrowserQuery();
}

void CAddBookmarkCommands::BrowserQueryDone() {
    if (!m_query)
        return;
    const QFuture<SBrowserPageLists> future = m_query->watcher->future();
    // Without a result the answer is treated as empty lists.
    SBrowserPageLists lists = future.resultCount() > 0 ? future.result() : SBrowserPageLists();
    // Copied because EndBrowserQuery destroys m_query.
    const bool all = m_query->all;
    EndBrowserQuery();
    // An answer arriving while the window closes is dropped.
    if (m_window.IsExiting())
        return;
    KeepTabIcons(lists);
    // Kept until the next answers: the collection made from them may outlive the request.
    m_answers = std::make_unique<CBrowserPageSnapshot>(std::move(lists));
    m_requests.AddFromBrowsers(all, m_answers.get());
}

void CAddBookmarkCommands::KeepTabIcons(const SBrowserPageLists& lists) {
    CSiteIcons* icons = m_window.Services().SiteIcons;
    if (!icons || !icons->Cache())
        return;
    std::vector<TabIcons::STabIcon> tabIcons;
    // Icons from both the active and the full page lists are stored; NoteStored is called only
    // when at least one was stored.
    for (const std::vector<SBrowserPage>* pages : {&lists.Active, &lists.All})
        for (const SBrowserPage& page : *pages)
            if (!page.Icon.isEmpty())
                tabIcons.push_back({page.Url, page.Icon});
    if (!tabIcons.empty() && TabIcons::Store(*icons->Cache(), icons->Decoder(), tabIcons) > 0)
        icons->NoteStored();
}

void CAddBookmarkCommands::AddFileBookmark(bool folder) {
    IFileChooser* files = m_window.Services().Files;
    if (!files)
        return;
    const std::optional<QString> path =
        folder ? files->ChooseFolder(tr("Add folder bookmark"), QString())
               : files->ChooseOpenFile(tr("Add document bookmark"),
                                       FileFilters::Filter(FileFilters::Id::AllFiles), QString());
    // A cancelled chooser gives nullopt or an empty path; both add nothing.
    if (!path || path->isEmpty())
        return;
    m_requests.AddOne(CBookmarkTransfer::UrlFromPath(*path),
                      CBookmarkTransfer::NameFromPath(*path));
}

void CAddBookmarkCommands::AddUrlsLater(const std::vector<UrlListText::Pair>& pairs) {
    // Runs later from the event loop with its own copy of the pairs; with this as context the call
    // is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, pairs] {
        if (!m_window.IsExiting())
            m_requests.AddUrlPairs(pairs);
    });
}

bool CAddBookmarkCommands::AddUrlsFromText(const QString& text) {
    return m_requests.AddUrlsFromText(text);
}

void CAddBookmarkCommands::BringToFront() {
    m_window.Window().BringToFront();
}

bool CAddBookmarkCommands::ChooserTakesOver(std::unique_ptr<CGrabURLs>& urls) {
    // m_chooser is set only while ChooseUrls runs its dialog; a grab arriving then passes its URLs
    // to that dialog instead of opening another.
    if (!m_chooser)
        return false;
    m_chooser->TakeOver(std::move(urls));
    return true;
}

bool CAddBookmarkCommands::ChooseUrls(std::unique_ptr<CGrabURLs>& urls) {
    CGrabURLsDialog dlg(*urls, m_window.Services().Store, m_window.Widget());
    // Points to a stack dialog, so it is cleared before the dialog is destroyed.
    m_chooser = &dlg;
    const bool ok = RunChooser(dlg);
    m_chooser = nullptr;
    // A newer set handed over during the run replaces the caller's.
    if (std::unique_ptr<CGrabURLs> newer = dlg.TakeNewer())
        urls = std::move(newer);
    // A window that began exiting counts as a refusal.
    return ok && !m_window.IsExiting();
}

bool CAddBookmarkCommands::ChooseOwn(CGrabURLs& urls) {
    // m_chooser is not set here, so other grabs are not passed to this dialog.
    CGrabURLsDialog dlg(urls, m_window.Services().Store, m_window.Widget());
    const bool ok = RunChooser(dlg);
    return ok && !m_window.IsExiting();
}

void CAddBookmarkCommands::AddChosen(CGrabURLs& urls) {
    // Nothing chosen, an exiting window or a document without a root folder adds nothing.
    if (urls.ChosenCount() == 0 || m_window.IsExiting() || !m_window.Document().FirstRoot())
        return;
    CAddBookmarkDialog::CActions actions;
    actions.ShowDuplicates = [this](QWidget* parent, const QString& url) {
        // With no marks commands the duplicate check is skipped.
        if (CMarksCommands* marks = m_marks)
            marks->CheckUrlModal(parent, url);
    };
    actions.ShowBookmark = [this](CBookmark* bookmark) {
        LocateBookmark(*m_window.FolderTree(), *m_window.ListView(), bookmark);
    };
    actions.SortByName = m_window.FolderTree()->FolderModel()->AutoSortByName();
    actions.SiteIcons = m_window.Services().SiteIcons;
    CAddBookmarkDialog dlg(m_window.Document(), urls, m_sheets, std::move(actions),
                           m_window.Services().Store, m_window.Widget());
    RunAddDialog(dlg);
}
