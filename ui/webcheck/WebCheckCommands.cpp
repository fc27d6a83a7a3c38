/*
 * Registers the dead link checks and the update check with the window's action collection and runs
 * them. The whole-document checks differ only in the selection passed to LinkCheckBookmarks. The
 * list check uses the list view's selection and the folder check uses the folder tree's command
 * folder; each of these two is enabled only when it would have bookmarks to check. RunCheck builds
 * the dialog's services from the window context and the setters, runs the dialog, then marks the
 * document modified and refreshes the title and the command states. The update check object is
 * made on the first request and reused after that.
 */
#include "ui/webcheck/WebCheckCommands.h"

#include "app/OptionsSheet.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/marks/BookmarkLocator.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/webcheck/UpdateCheckDialog.h"
#include "webcheck/LinkCheck.h"

CWebCheckCommands::CWebCheckCommands(CWindowContext& frame)
    : QObject(frame.Widget()), m_window(frame) {
    setObjectName(QStringLiteral("webCheckCommands"));
    Register();
}

CWebCheckCommands::~CWebCheckCommands() = default;

void CWebCheckCommands::Register() {
    CActionCollection& a = m_window.Actions();
    CBookmarkDocument& doc = m_window.Document();
    // The bookmark list is built when a command runs, not at registration, so each run sees the
    // document's current bookmarks.
    const auto index = [this, &doc](LinkCheckSelection selection) {
        RunCheck(LinkCheckBookmarks(doc.Urls(), &doc.Trash(), selection));
    };
    a.SetHandler(CheckAll, [index] { index(LinkCheckSelection::All); });
    a.SetHandler(CheckUnchecked, [index] { index(LinkCheckSelection::Unchecked); });
    a.SetHandler(CheckFailures, [index] { index(LinkCheckSelection::Failures); });
    a.SetHandler(
        CheckSelected, [this] { RunCheck(m_window.ListView()->SelectedBookmarks()); },
        [this] {
            // The enabled state is worked out again from the live selection each time it is
            // queried.
            return CCommandState{!m_window.ListView()->SelectedBookmarks().isEmpty(), false};
        });
    // The folder tree's command: the folder of its context menu while that runs, else the
    // selected one; enabled when the folder has bookmarks.
    a.SetHandler(
        CheckFolder,
        [this] { RunCheck(LinkCheckFolderBookmarks(m_window.FolderTree()->CommandFolder())); },
        [this] {
            const CFolder* folder = m_window.FolderTree()->CommandFolder();
            return CCommandState{folder && !folder->Bookmarks.isEmpty(), false};
        });
    a.SetHandler(CheckForUpdates, [this] { CheckUpdates(); });
}

int CWebCheckCommands::RunCheck(const QList<CBookmark*>& bookmarks) {
    CBookmarkDocument& doc = m_window.Document();
    const CMainWindowServices& services = m_window.Services();
    CBookmarkCheckDialog::Services s;
    s.Store = services.Store;
    s.Prompter = services.Prompter;
    s.Open = m_open;
    s.Properties = m_properties;
    s.SiteIcons = services.SiteIcons;
    s.Locate = [this](CBookmark* bookmark) {
        LocateBookmark(*m_window.FolderTree(), *m_window.ListView(), bookmark);
    };
    // Without an options sheet the pin callbacks stay empty.
    if (COptionsSheet* options = services.Options) {
        s.IsPinned = [options] { return options->KeepWindowVisible; };
        s.SetPinned = [options](bool on) {
            // Returns early when nothing changed, so Apply runs only on a real toggle.
            if (options->KeepWindowVisible == on)
                return;
            options->KeepWindowVisible = on;
            options->Apply();
        };
    }
    // The folder argument is ignored; the whole document is told that contents changed, with the
    // folder-changed hint.
    s.FolderChanged = [&doc](CFolder*) {
        doc.ContentsChanged(CFolderTreeModel::HintFolderChanged);
    };
    s.Executors = m_executors;
    // A local on the stack, so the dialog and its check are destroyed when RunCheck returns.
    CBookmarkCheckDialog dialog(&doc.Trash(), s, m_window.Widget());
    dialog.AddBookmarks(bookmarks);
    RunDialog(dialog, m_hook);
    const int result = dialog.result();
    // Scores and dates changed even when nothing was applied.
    doc.SetModified(true);
    m_window.UpdateTitle();
    m_window.UpdateCommands();
    return result;
}

void CWebCheckCommands::CheckUpdates() {
    if (!m_update)
        m_update = std::make_unique<CUpdateCheckDialog>(m_window.Widget(), m_updateConfig);
    m_update->Command();
}
