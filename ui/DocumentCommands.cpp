/*
 * Binds the file commands to the window's action collection and keeps the recent-file entries of
 * the File menu in step with CRecentFileList. Each command hands the work to CBookmarkDocument and
 * then refreshes what that work affects. A replaced document gets both view hints plus a title and
 * command update. An opened or saved path goes into the recent list, which is written at once and
 * rebuilt into the menu. The menu entries are kept in m_recentActions, deleted and recreated on
 * each rebuild, and inserted before the action named recentFilesAnchor.
 */
#include "ui/DocumentCommands.h"

#include "app/RecentFileList.h"
#include "common/CommandIds.h"
#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/StringTable.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/BookmarkDocument.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/dialogs/StatisticsDialog.h"
#include "ui/marks/MarksCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr int kFileNew = Cmd::FileNew;
constexpr int kFileOpen = Cmd::FileOpen;
constexpr int kFileSave = Cmd::FileSave;
constexpr int kFileSaveAs = Cmd::FileSaveAs;
constexpr int kFileSaveCopy = Cmd::FileSaveCopy;
constexpr int kMailFile = Cmd::MailBookmarkFile;
constexpr int kMailHtml = Cmd::MailHtml;
constexpr int kEmptyTrash = Cmd::EmptyTrash;
constexpr int kStatistics = Cmd::Statistics;
// Views: rebuild the tree, then show the current folder.
constexpr int kHintRebuildTree = 2;
constexpr int kHintShowCurrent = 1;

// Only direct children of the menu bar are searched; the result is null when there is no menu
// named menuFile.
QMenu* FileMenu(CWindowContext& frame) {
    return frame.Window().MenuBar()->findChild<QMenu*>(QStringLiteral("menuFile"),
                                                       Qt::FindDirectChildrenOnly);
}

} // namespace

CDocumentCommands::CDocumentCommands(CWindowContext& frame, CRecentFileList& recent,
                                     CMarksCommands* marks, ISignInControl* signIn, QObject* parent)
    : QObject(parent), m_window(frame), m_marks(marks), m_signIn(signIn), m_doc(frame.Document()),
      m_recent(recent) {
    setObjectName(QStringLiteral("documentCommands"));
    Register();
    // The menu is built here so that the stored recent list shows before any file is opened.
    RebuildRecentMenu();
}

void CDocumentCommands::Register() {
    CActionCollection& a = m_window.Actions();
    a.SetHandler(kFileNew, [this] { NewFile(); });
    a.SetHandler(kFileOpen, [this] { OpenWithDialog(); });
    a.SetHandler(kFileSave, [this] { Save(); });
    a.SetHandler(kFileSaveAs, [this] { SaveAs(); });
    a.SetHandler(kFileSaveCopy, [this] { SaveCopyAs(); });
    // The second function gives the command state: mailing the file is enabled only when a mail
    // service is present.
    a.SetHandler(
        kMailFile, [this] { m_doc.EmailBookmarkFile(); },
        [this] {
            return CCommandState{m_doc.Services().Mail != nullptr, false};
        });
    a.SetHandler(
        kMailHtml,
        [this] {
            m_doc.EmailHtml([](const CFolder& folder) {
                // A new exporter is made for each call, and the Netscape-format text of the given
                // folder is sent as UTF-8 bytes.
                return CImportExportBookmarks().NetscapeFileText(&folder).toUtf8();
            });
        },
        [this] {
            // Mailing as HTML also needs a first root folder to export.
            return CCommandState{m_doc.Services().Mail != nullptr && m_doc.FirstRoot(), false};
        });
    a.SetHandler(
        kEmptyTrash, [this] { EmptyTrash(); },
        [this] {
            const CTrashFolder& trash = m_doc.Trash();
            // Emptying the trash is enabled only while the trash holds at least one bookmark or
            // folder.
            return CCommandState{!trash.Bookmarks.isEmpty() || !trash.Folders.isEmpty(), false};
        });
    a.SetHandler(kStatistics, [this] { ShowStatistics(); });
}

void CDocumentCommands::AfterDocumentReplaced() {
    m_doc.ContentsChanged(kHintRebuildTree);
    m_doc.ContentsChanged(kHintShowCurrent);
    m_window.UpdateTitle();
    m_window.UpdateCommands();
}

void CDocumentCommands::RememberPath() {
    // An unnamed document, such as one made by New, never enters the list.
    if (m_doc.PathName().isEmpty())
        return;
    m_recent.Add(m_doc.PathName());
    // Written at once, so that another start sees the file first.
    m_recent.WriteList();
    RebuildRecentMenu();
}

bool CDocumentCommands::NewFile(bool ask) {
    if (ask && !m_doc.SaveModified())
        return false;
    // Watching stops before the contents are replaced, and the path is cleared afterwards, so the
    // new document has no file name and RememberPath would skip it.
    m_doc.StopWatching();
    m_doc.NewFile();
    m_doc.SetPathName(QString());
    AfterDocumentReplaced();
    return true;
}

bool CDocumentCommands::OpenFile(const QString& path, bool quiet) {
    // Quiet mode checks for a file first, so a missing path (or a folder) fails before the
    // document can show its message.
    if (quiet && !QFileInfo(path).isFile())
        return false;
    // A file that fails to open leaves the open document as it was (the document has said
    // why); only a file that opened joins the recent file list.
    if (!m_doc.Open(path)) {
        m_window.UpdateTitle();
        m_window.UpdateCommands();
        return false;
    }
    RememberPath();
    AfterDocumentReplaced();
    // The journal notice is shown in the status bar only when it is not empty, after the views
    // have been rebuilt.
    if (!m_doc.JournalNotice().isEmpty())
        m_window.Window().ShowStatus(m_doc.JournalNotice());
    return true;
}

bool CDocumentCommands::OpenWithDialog() {
    IFileChooser* files = m_doc.Services().Files;
    // Without a file chooser, or when the save question is cancelled, nothing is opened and the
    // result is false.
    if (!files || !m_doc.SaveModified())
        return false;
    const std::optional<QString> path =
        files->ChooseOpenFile(tr("Open"), FileFilters::Filter(FileFilters::Id::Document),
                              QFileInfo(m_doc.PathName()).absolutePath());
    if (!path)
        return false;
    // OpenFile runs without quiet, so a failure here shows the document's message.
    return OpenFile(*path);
}

bool CDocumentCommands::OpenRecent(int index) {
    // value gives an empty string for an index outside the list, and that ends the call with
    // false.
    const QString path = m_recent.Files().value(index);
    if (path.isEmpty() || !m_doc.SaveModified())
        return false;
    if (OpenFile(path))
        return true;
    // A path that failed to open is dropped from the list, the list is written, and the menu is
    // rebuilt so the entry disappears.
    m_recent.Remove(int(m_recent.Files().indexOf(path)));
    m_recent.WriteList();
    RebuildRecentMenu();
    return false;
}

bool CDocumentCommands::Save() {
    // Only a successful save records the path, but the title is updated either way.
    const bool saved = m_doc.Save();
    if (saved)
        RememberPath();
    m_window.UpdateTitle();
    return saved;
}

bool CDocumentCommands::SaveAs() {
    const bool saved = m_doc.SaveAs();
    if (saved)
        RememberPath();
    m_window.UpdateTitle();
    return saved;
}

bool CDocumentCommands::SaveCopyAs() {
    // A copy leaves the document's own path unchanged, so neither the recent list nor the title is
    // touched.
    return m_doc.SaveCopyAs();
}

void CDocumentCommands::EmptyTrash() {
    m_doc.EmptyTrash();
    m_window.UpdateCommands();
}

void CDocumentCommands::ShowStatistics() {
    std::function<void(QWidget*)> duplicates;
    // Without marks commands, duplicates stays an empty function when it is passed to the dialog.
    if (CMarksCommands* marks = m_marks)
        duplicates = [marks](QWidget* parent) { marks->CheckAllModal(parent); };
    CStatisticsDialog dlg(m_doc, m_signIn, duplicates, m_window.Widget());
    dlg.exec();
}

void CDocumentCommands::RebuildRecentMenu() {
    QMenu* menu = FileMenu(m_window);
    // The old entries are deleted before the menu check, so no stale action survives even when
    // there is no File menu.
    qDeleteAll(m_recentActions);
    m_recentActions.clear();
    if (!menu)
        return;
    // If no anchor is found, it stays null, and insertAction with null appends the entries at the
    // end of the menu.
    QAction* anchor = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("recentFilesAnchor"))
            anchor = action;
    }
    const QStringList& files = m_recent.Files();
    for (int i = 0; i < files.size(); ++i) {
        const int n = i + 1;
        // Entries 1 to 9 use their digit as the mnemonic, entry 10 gets "1&0", and entries from 11
        // on have none. For example, i = 9 gives n = 10 and the text "1&0 name".
        const QString number = n < 10    ? QStringLiteral("&%1").arg(n)
                               : n == 10 ? QStringLiteral("1&0")
                                         : QString::number(n);
        QString name = CRecentFileList::DisplayName(files[i]);
        // replace doubles each ampersand in name itself, so it shows as a character instead of
        // marking a mnemonic.
        const QString text = number + QLatin1Char(' ') + name.replace(u'&', QStringLiteral("&&"));
        auto* action = new QAction(text, menu);
        action->setObjectName(QStringLiteral("actionRecentFile%1").arg(i + 1));
        action->setToolTip(files[i]);
        // The lambda captures the position, not the path; every change to the list rebuilds the
        // menu, which keeps the two in step.
        connect(action, &QAction::triggered, this, [this, i] { OpenRecent(i); });
        menu->insertAction(anchor, action);
        m_recentActions << action;
    }
}
