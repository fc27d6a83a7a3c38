#include "ui/webcheck/WebCheckCommands.h"

#include "app/OptionsSheet.h"
#include "store/RodoRuveDoc.h"
#include "store/RodoRuveFolder.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/marks/BookmarkLocator.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/RodoRuveView.h"
#include "ui/webcheck/UpdateCheckDlg.h"
#include "webcheck/LinkCheck.h"

CWebCheckCommands::CWebCheckCommands(CWindowContext& frame)
    : QObject(frame.Widget()), m_frame(frame) {
    setObjectName(QStringLiteral("webCheckCommands"));
    Register();
}

CWebCheckCommands::~CWebCheckCommands() = default;

void CWebCheckCommands::Register() {
    CActionCollection& a = m_frame.Actions();
    CRodoRuveDoc& doc = m_frame.Document();
    const auto index = [this, &doc](LinkCheckSelection selection) {
        RunCheck(LinkCheckBookmarks(doc.Urls(), &doc.Trash(), selection));
    };
    a.SetHandler(CheckAll, [index] { index(LinkCheckSelection::All); });
    a.SetHandler(CheckUnchecked, [index] { index(LinkCheckSelection::Unchecked); });
    a.SetHandler(CheckFailures, [index] { index(LinkCheckSelection::Failures); });
    a.SetHandler(
        CheckSelected, [this] { RunCheck(m_frame.ListView()->SelectedBookmarks()); },
        [this] {
            return CCommandState{!m_frame.ListView()->SelectedBookmarks().isEmpty(), false};
        });
    // The folder tree's command: the folder of its context menu while that runs, else the
    // selected one; enabled when the folder has bookmarks.
    a.SetHandler(
        CheckFolder,
        [this] { RunCheck(LinkCheckFolderBookmarks(m_frame.LeftView()->CommandFolder())); },
        [this] {
            const CRodoRuveFolder* folder = m_frame.LeftView()->CommandFolder();
            return CCommandState{folder && !folder->Bookmarks.isEmpty(), false};
        });
    a.SetHandler(CheckForUpdates, [this] { CheckUpdates(); });
}

int CWebCheckCommands::RunCheck(const QList<CRodoRuveItem*>& bookmarks) {
    CRodoRuveDoc& doc = m_frame.Document();
    const CMainFrameServices& services = m_frame.Services();
    CBookmarkCheckDlg::Services s;
    s.Store = services.Store;
    s.Prompter = services.Prompter;
    s.Open = m_open;
    s.Properties = m_properties;
    s.SiteIcons = services.SiteIcons;
    s.Locate = [this](CRodoRuveItem* bookmark) {
        LocateBookmark(*m_frame.LeftView(), *m_frame.ListView(), bookmark);
    };
    if (COptionsSheet* options = services.Options) {
        s.IsPinned = [options] { return options->KeepWindowVisible; };
        s.SetPinned = [options](bool on) {
            if (options->KeepWindowVisible == on)
                return;
            options->KeepWindowVisible = on;
            options->Apply();
        };
    }
    s.FolderChanged = [&doc](CRodoRuveFolder*) {
        doc.UpdateAllViews(CFolderTreeModel::HintFolderChanged);
    };
    s.Executors = m_executors;
    CBookmarkCheckDlg dialog(&doc.Trash(), s, m_frame.Widget());
    dialog.AddBookmarks(bookmarks);
    RunQzDialog(dialog, m_hook);
    const int result = dialog.result();
    // Scores and dates changed even when nothing was applied.
    doc.SetModifiedFlag(true);
    m_frame.UpdateTitle();
    m_frame.UpdateCommands();
    return result;
}

void CWebCheckCommands::CheckUpdates() {
    if (!m_update)
        m_update = std::make_unique<CUpdateCheckDlg>(m_frame.Widget(), m_updateConfig);
    m_update->Command();
}
