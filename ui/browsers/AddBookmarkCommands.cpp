#include "ui/browsers/AddBookmarkCommands.h"

#include "common/CommandIds.h"
#include "common/FileChooser.h"
#include "exchange/TransferFormats.h"
#include "platform/X11BrowserWindowSource.h"
#include "store/RodoRuveDoc.h"
#include "ui/MainFrame.h"
#include "ui/browsers/AddRodoRuveDlg.h"
#include "ui/browsers/GrabURLsDlg.h"
#include "ui/browsers/PlainAddBookmarkSheet.h"
#include "ui/commands/ActionCollection.h"
#include "ui/marks/BookmarkLocator.h"
#include "ui/marks/MarksCommands.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/RodoRuveView.h"

#include <QGuiApplication>
#include <QTimer>

CAddBookmarkCommands::CAddBookmarkCommands(CMainFrame& frame)
    : QObject(&frame), m_frame(frame), m_requests({}) {
    setObjectName(QStringLiteral("addBookmarkCommands"));
    m_sheets = CPlainAddBookmarkSheet::Factory(frame.Services().Prompter);
    RunChooser = [](CGrabURLsDlg& dlg) { return dlg.Open() == QDialog::Accepted; };
    RunAddDialog = [](CAddRodoRuveDlg& dlg) { dlg.Open(); };
    UpdateServices();
    Register();
    frame.SetAddUrlsHandler(
        [this](const std::vector<UrlListText::Pair>& pairs) { AddUrlsLater(pairs); });
}

CAddBookmarkCommands::~CAddBookmarkCommands() = default;

CAddBookmarkCommands* CAddBookmarkCommands::Of(const CMainFrame& frame) {
    return frame.findChild<CAddBookmarkCommands*>(QStringLiteral("addBookmarkCommands"),
                                                  Qt::FindDirectChildrenOnly);
}

void CAddBookmarkCommands::UpdateServices() {
    const CMainFrameServices& services = m_frame.Services();
    IBrowserWindowSource* windows = services.BrowserWindows;
    if (!windows) {
        // The X11 windows of the display the program shows on (none on other platforms).
        if (!m_ownWindows && QGuiApplication::platformName() == QLatin1String("xcb"))
            m_ownWindows = std::make_unique<CX11BrowserWindowSource>();
        windows = m_ownWindows.get();
    }
    CAddBookmarkRequests::Services s;
    s.Index = &m_frame.Document().Urls();
    s.Pages = services.BrowserPages;
    s.Windows = windows;
    s.Prompter = services.Prompter;
    s.Ui = this;
    m_requests.SetServices(s);
}

void CAddBookmarkCommands::Register() {
    CActionCollection& actions = m_frame.Actions();
    actions.SetHandler(Cmd::AddFromBrowser, [this] { m_requests.AddFromBrowsers(false); });
    actions.SetHandler(kAddFromAllBrowsers, [this] { m_requests.AddFromBrowsers(true); });
    const auto canChooseFiles = [this] {
        return CCommandState{m_frame.Services().Files != nullptr, false};
    };
    actions.SetHandler(
        kAddDocumentBookmark, [this] { AddFileBookmark(false); }, canChooseFiles);
    actions.SetHandler(
        kAddFolderBookmark, [this] { AddFileBookmark(true); }, canChooseFiles);
}

void CAddBookmarkCommands::AddFileBookmark(bool folder) {
    IFileChooser* files = m_frame.Services().Files;
    if (!files)
        return;
    const std::optional<QString> path =
        folder ? files->ChooseFolder(tr("Add folder bookmark"), QString())
               : files->ChooseOpenFile(tr("Add document bookmark"), tr("All Files (*)"), QString());
    if (!path || path->isEmpty())
        return;
    m_requests.AddOne(CBookmarkTransfer::UrlFromPath(*path),
                      CBookmarkTransfer::NameFromPath(*path));
}

void CAddBookmarkCommands::AddUrlsLater(const std::vector<UrlListText::Pair>& pairs) {
    QTimer::singleShot(0, this, [this, pairs] {
        if (!m_frame.IsExiting())
            m_requests.AddUrlPairs(pairs);
    });
}

bool CAddBookmarkCommands::AddUrlsFromText(const QString& text) {
    return m_requests.AddUrlsFromText(text);
}

void CAddBookmarkCommands::BringToFront() {
    m_frame.BringToFront();
}

bool CAddBookmarkCommands::ChooserTakesOver(std::unique_ptr<CGrabURLs>& urls) {
    if (!m_chooser)
        return false;
    m_chooser->TakeOver(std::move(urls));
    return true;
}

bool CAddBookmarkCommands::ChooseUrls(std::unique_ptr<CGrabURLs>& urls) {
    CGrabURLsDlg dlg(*urls, m_frame.Services().Store, &m_frame);
    m_chooser = &dlg;
    const bool ok = RunChooser(dlg);
    m_chooser = nullptr;
    if (std::unique_ptr<CGrabURLs> newer = dlg.TakeNewer())
        urls = std::move(newer);
    return ok && !m_frame.IsExiting();
}

void CAddBookmarkCommands::AddChosen(CGrabURLs& urls) {
    if (urls.ChosenCount() == 0 || m_frame.IsExiting() || !m_frame.Document().FirstRoot())
        return;
    CAddRodoRuveDlg::CActions actions;
    actions.ShowDuplicates = [this](QWidget* parent, const QString& url) {
        if (CMarksCommands* marks = CMarksCommands::Of(m_frame))
            marks->CheckUrlModal(parent, url);
    };
    actions.ShowBookmark = [this](CRodoRuveItem* bookmark) {
        LocateBookmark(*m_frame.LeftView(), *m_frame.ListView(), bookmark);
    };
    actions.SortByName = m_frame.LeftView()->FolderModel()->AutoSortByName();
    CAddRodoRuveDlg dlg(m_frame.Document(), urls, m_sheets, std::move(actions),
                        m_frame.Services().Store, &m_frame);
    RunAddDialog(dlg);
}
