/*
 * Wires the File menu's and the folder tree's import, export and synchronize commands to the
 * bookmark document. Register installs one handler per command on the window's action collection
 * and, when a folder tree exists, on the pane router together with an enable check. Each handler
 * takes its collaborators from the window's services, asks for files or settings through a dialog,
 * reads or writes under a wait cursor, and reports failures through the prompter afterwards.
 * Imports open a CImportEdit before anything else, so that the additions become one undoable edit,
 * and call TreeChanged to mark the document modified and rebuild the tree's model.
 */
#include "ui/exchange/ImportExportCommands.h"

#include "app/SettingsStore.h"
#include "common/CommandIds.h"
#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "exchange/BrowserStores.h"
#include "exchange/Favorites.h"
#include "exchange/FavoritesDialog.h"
#include "exchange/ImportExportBookmarks.h"
#include "exchange/OperaFile.h"
#include "exchange/StockSet.h"
#include "exchange/Sync.h"
#include "exchange/SyncDialog.h"
#include "exchange/Tpf.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "store/Folder.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/exchange/ImportExportSettingsDialog.h"
#include "ui/exchange/ImportShortcutFolderDialog.h"
#include "ui/exchange/ImportTextFileDialog.h"
#include "ui/exchange/NetscapeBookmarkFilesDialog.h"
#include "ui/exchange/StoreReadProgress.h"
#include "ui/exchange/SyncDialog.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/SiteIcons.h"
#include "ui/siteicons/SiteIconImport.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStatusBar>

namespace {

// An import as one edit of the history: what it added (new folders, new bookmarks in folders
// that were there before) is recorded when it ends, so Undo takes it out again.
class CImportEdit {
public:
    // m_before records the document's objects as they are now. It must be built before the import
    // touches the document, which is why each import constructs this object first, ahead of its
    // early returns.
    CImportEdit(CBookmarkDocument& doc, QString name)
        : m_doc(doc), m_name(std::move(name)), m_before(doc) {}
    // Runs on every exit of the importing function, early returns included. It walks every root,
    // gathers what m_before does not know into one macro named after the command, and hands that
    // macro to the document with KeepApplied.
    ~CImportEdit() {
        auto edit = std::make_unique<CMacroCommand>(m_name);
        for (CFolder* root : m_doc.Roots())
            Collect(root, *edit);
        m_doc.KeepApplied(std::move(edit));
    }
    CImportEdit(const CImportEdit&) = delete;
    CImportEdit& operator=(const CImportEdit&) = delete;

private:
    // A bookmark absent from m_before is new, and the new bookmarks of one folder become one
    // command. A subfolder that existed is searched further, while a new one is recorded whole by
    // a single command and not descended into. std::as_const keeps the range-for from detaching
    // Qt's shared list.
    void Collect(CFolder* folder, CMacroCommand& edit) {
        QList<CBookmark*> added;
        for (CBookmark* b : std::as_const(folder->Bookmarks))
            if (!m_before.Has(CBookmarkHandle(b)))
                added.append(b);
        if (!added.isEmpty())
            edit.AddApplied(CPlaceBookmarksCommand::Added(m_name, added), m_doc);
        const QList<CFolder*> subfolders = folder->Folders;
        for (CFolder* sub : subfolders) {
            if (m_before.Has(CFolderHandle(sub)))
                Collect(sub, edit);
            else
                edit.AddApplied(CPlaceFoldersCommand::Added(m_name, sub), m_doc);
        }
    }

    CBookmarkDocument& m_doc;
    QString m_name;
    CLiveObjects m_before;
};

// File menu.
constexpr int kImportFavorites = Cmd::ImportFavorites;
constexpr int kExportFavorites = Cmd::ExportFavorites;
constexpr int kImportNetscape = Cmd::ImportNetscape;
constexpr int kImportStock = Cmd::ImportStock;
constexpr int kImportOpera = Cmd::ImportOpera;
constexpr int kExportNetscape = Cmd::ExportNetscape;
constexpr int kExportHtml = Cmd::ExportHtml;
constexpr int kSynchronize = Cmd::Synchronize;
constexpr int kExportTpf = Cmd::ExportTpf;
constexpr int kImportTpf = Cmd::ImportTpf;
constexpr int kImportText = Cmd::ImportText;
// The folder tree.
constexpr int kExportFavoritesHere = Cmd::ExportFavoritesHere;
constexpr int kExportNetscapeHere = Cmd::ExportNetscapeHere;
constexpr int kExportHtmlHere = Cmd::ExportHtmlHere;
constexpr int kImportFavoritesHere = Cmd::ImportFavoritesHere;
constexpr int kImportNetscapeHere = Cmd::ImportNetscapeHere;
constexpr int kImportOperaHere = Cmd::ImportOperaHere;
constexpr int kSynchronizeHere = Cmd::SynchronizeHere;
constexpr int kExportTpfHere = Cmd::ExportTpfHere;
constexpr int kImportTpfHere = Cmd::ImportTpfHere;
constexpr int kImportTextHere = Cmd::ImportTextHere;

// Object name set in the constructor, by which the instance can be found among the window widget's
// children with Qt's findChild.
const char* const kObjectName = "importExportCommands";

// The wait cursor while a command reads or writes.
struct WaitCursor {
    // Override and restore are paired by scope, so the cursor comes back on every return. The
    // functions below close this scope before showing prompts, so their messages appear with the
    // normal cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Prompt id passed to Ask with the full path as its only argument.
constexpr int kReplaceQuestion = 145;

// The chosen name with the default extension when it has none. The save dialog asked before
// replacing the name as typed; a file that only the added extension names is asked about here
// (empty when the user does not want it replaced).
QString WithSuffix(const QString& path, const char* suffix, IPrompter* prompter) {
    // Example: "list" becomes "list.html" when suffix is html, while "list.htm" is returned as it
    // stands. When "list.html" already exists, a missing prompter or any answer but Yes yields an
    // empty string, which callers treat as a cancel.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    const QString full = path + QLatin1Char('.') + QLatin1String(suffix);
    if (QFileInfo::exists(full) &&
        (!prompter || prompter->Ask(kReplaceQuestion, {full}, PromptButtons::YesNo,
                                    PromptIcon::Question) != PromptAnswer::Yes))
        return QString();
    return full;
}

// Whether the folder is still in the document's tree.
bool Contains(const CFolder* tree, const CFolder* folder) {
    // Depth-first search that compares addresses only. folder itself is never dereferenced, so a
    // pointer to a folder no longer in the tree just yields false.
    if (tree == folder)
        return true;
    for (const CFolder* sub : tree->Folders)
        if (Contains(sub, folder))
            return true;
    return false;
}

bool Contains(CBookmarkDocument& doc, const CFolder* folder) {
    // Only the first root is searched, and a document without one contains nothing.
    const CFolder* root = doc.FirstRoot();
    return root && Contains(root, folder);
}

// The second member of CCommandState is always false for these commands.
CCommandState Enabled(bool on) {
    return CCommandState{on, false};
}

} // namespace

// Parented to the window's widget, so Qt deletes it with the window. m_findFiles defaults to the
// browser-file search and is called each time the Netscape files dialog opens. Register runs last,
// after every member its handlers use has been set.
CImportExportCommands::CImportExportCommands(CWindowContext& frame)
    : QObject(frame.Widget()), m_window(frame),
      m_programFolder(QCoreApplication::applicationDirPath()) {
    setObjectName(QLatin1String(kObjectName));
    m_findFiles = [] { return BrowserStores::FindBrowserBookmarkFiles(); };
    Register();
}

// May be null when the document has no root; the folder-taking commands then return false.
CFolder* CImportExportCommands::Root() const {
    return m_window.Document().FirstRoot();
}

// The folder the tree's commands act on. It is null when the window has no folder tree or the tree
// names no folder.
CFolder* CImportExportCommands::TreeFolder() const {
    return m_window.FolderTree() ? m_window.FolderTree()->CommandFolder() : nullptr;
}

void CImportExportCommands::TreeChanged() {
    // Every import calling this is one edit of the history (CImportEdit). An import may also
    // update bookmarks that were there (the importers' merge rule), which the history does not
    // record: the document counts as modified whatever the files held.
    CBookmarkDocument& doc = m_window.Document();
    doc.SetModified();
    doc.ContentsChanged(CFolderTreeModel::HintRebuild);
}

void CImportExportCommands::Register() {
    CActionCollection& a = m_window.Actions();
    // Menu commands act on the document's first root, whatever the tree shows. Synchronize gets
    // null here, so its dialog opens without a preset folder.
    a.SetHandler(kImportNetscape, [this] { ImportNetscapeFiles(Root()); });
    a.SetHandler(kExportNetscape, [this] { ExportNetscape(Root(), false); });
    a.SetHandler(kExportHtml, [this] { ExportNetscape(Root(), true); });
    a.SetHandler(kImportFavorites, [this] { ImportFavorites(Root()); });
    a.SetHandler(kExportFavorites, [this] { ExportFavorites(Root(), false); });
    a.SetHandler(kSynchronize, [this] { Synchronize(nullptr); });
    a.SetHandler(kImportOpera, [this] { ImportOpera(Root()); });
    a.SetHandler(kImportText, [this] { ImportTextFile(Root()); });
    a.SetHandler(kImportStock, [this] { ImportStockSet(); });
    a.SetHandler(kExportTpf, [this] { ExportProprietary(Root()); });
    a.SetHandler(kImportTpf, [this] { ImportProprietary(Root()); });

    // Without a folder tree only the menu commands exist; the tree's commands and their enable
    // checks are not registered.
    if (!m_window.FolderTree())
        return;
    CPaneCommandRouter& r = m_window.PaneCommands();
    QWidget* pane = m_window.FolderTree();
    // Imports need a folder that accepts additions (FolderCaps::AddInto), exports take any folder,
    // and synchronizing is refused for the trash and the search results.
    const auto canImport = [this] {
        const CFolder* f = TreeFolder();
        return Enabled(f && f->HasCapability(FolderCaps::AddInto));
    };
    const auto canExport = [this] { return Enabled(TreeFolder() != nullptr); };
    const auto canSync = [this] {
        const CFolder* f = TreeFolder();
        CBookmarkDocument& doc = m_window.Document();
        return Enabled(f && f != &doc.Trash() && f != &doc.SearchResults());
    };
    // One row per tree command: the action, and whether it is enabled by the import check or the
    // export check. Export Favorites here passes true, which writes into a directory built from
    // the folder's name; the menu command passes false.
    const struct {
        int id;
        std::function<void(CFolder*)> run;
        bool import;
    } tree[] = {
        {kImportNetscapeHere, [this](CFolder* f) { ImportNetscapeFiles(f); }, true},
        {kImportFavoritesHere, [this](CFolder* f) { ImportFavorites(f); }, true},
        {kImportOperaHere, [this](CFolder* f) { ImportOpera(f); }, true},
        {kImportTextHere, [this](CFolder* f) { ImportTextFile(f); }, true},
        {kImportTpfHere, [this](CFolder* f) { ImportProprietary(f); }, true},
        {kExportNetscapeHere, [this](CFolder* f) { ExportNetscape(f, false); }, false},
        {kExportHtmlHere, [this](CFolder* f) { ExportNetscape(f, true); }, false},
        {kExportFavoritesHere, [this](CFolder* f) { ExportFavorites(f, true); }, false},
        {kExportTpfHere, [this](CFolder* f) { ExportProprietary(f); }, false},
    };
    for (const auto& c : tree) {
        // run is copied into the handler because tree is a local array that ends with Register, so
        // capturing c by reference would leave the handler pointing at it. The folder is looked up
        // again when the command runs, and nothing happens if there is none.
        const auto run = c.run;
        r.SetHandler(
            pane, c.id,
            [this, run] {
                if (CFolder* f = TreeFolder())
                    run(f);
            },
            c.import ? CActionCollection::Update(canImport) : CActionCollection::Update(canExport));
    }
    r.SetHandler(
        pane, kSynchronizeHere,
        [this] {
            if (CFolder* f = TreeFolder())
                Synchronize(f);
        },
        canSync);
}

// --- Netscape files and the browsers' stores ---

int CImportExportCommands::ImportFiles(CFolder* folder, const QStringList& files,
                                       bool includeComments) {
    // The report is reset before anything else, so a null folder or an import of nothing leaves
    // ShowLastImport with an empty report.
    m_lastImport = SImportReport();
    if (!folder)
        return 0;
    CBookmarkDocument& doc = m_window.Document();
    IPrompter* prompter = m_window.Services().Prompter;
    CImportExportBookmarks io(&doc.Urls(), includeComments);
    // m_today, when set, replaces the current date handed to the importer.
    const QDate today = m_today ? m_today() : QDate::currentDate();
    QStringList failures;
    {
        WaitCursor wait;
        // A browser's store is read off the window's thread, with progress and Cancel; the
        // icons its browser keeps beside it come along on the same worker.
        CSiteIcons* icons = m_window.Services().SiteIcons;
        // The progress object lives only inside this block, and the reader and the added callback
        // capture it by reference, so neither outlives the loop. The icon cache passed in is null
        // when there are no site icons.
        CStoreReadProgress progress(m_window.Widget(), SiteIconImport::StoreReaderWithIcons(
                                                           icons ? icons->SharedCache() : nullptr));
        const BrowserStores::StoreReader reader = [&progress](const QString& path,
                                                              BrowserStores::Kind kind) {
            return progress.Read(path, kind);
        };
        const auto added = [&progress](int count) { progress.Added(count); };
        for (const QString& path : files) {
            QString error;
            // Each file lands in a new folder of its own under folder. Example: two files landing
            // 10 bookmarks in 2 folders and 5 bookmarks in 1 folder give Files 2, Bookmarks 15,
            // Folders 3, two names, and Last pointing at the second folder. A null result with an
            // empty error is passed over without a message.
            if (CFolder* landed = BrowserStores::ImportIntoNewFolder(
                    io, folder, path, &doc.Tags(), today, &error, reader, added)) {
                ++m_lastImport.Files;
                m_lastImport.Bookmarks += landed->CountBookmarks();
                m_lastImport.Folders += landed->CountFolders();
                m_lastImport.FolderNames << landed->Name;
                m_lastImport.Last = landed;
            } else if (!error.isEmpty()) {
                failures << QStringLiteral("%1 could not be read: %2.").arg(path, error);
            }
        }
    }
    // The icons are told of new entries only when at least one file was read.
    if (CSiteIcons* icons = m_window.Services().SiteIcons; icons && m_lastImport.Files > 0)
        icons->NoteStored();
    // Failures are shown one prompt each, after the wait cursor and the progress have gone.
    // Without a prompter they are dropped.
    if (prompter)
        for (const QString& failure : failures)
            prompter->AskText(failure + QStringLiteral("\n\nNothing was imported from it."),
                              PromptButtons::Ok, PromptIcon::Warning);
    return m_lastImport.Files;
}

// Example: Files 1, Bookmarks 1, Folders 3 and FolderNames {"Work"} give "Imported 1 bookmark and
// 3 folders into “Work”.", and two names give "into 2 new folders". Files 0 gives the
// nothing-imported text whatever the other counts are.
QString CImportExportCommands::ImportReportText(const SImportReport& report) {
    if (report.Files == 0)
        return QStringLiteral("Nothing was imported.");
    const QString bookmarks = report.Bookmarks == 1
                                  ? QStringLiteral("1 bookmark")
                                  : QStringLiteral("%1 bookmarks").arg(report.Bookmarks);
    const QString folders = report.Folders == 1 ? QStringLiteral("1 folder")
                                                : QStringLiteral("%1 folders").arg(report.Folders);
    const QString into = report.FolderNames.size() == 1
                             ? QStringLiteral("\u201C%1\u201D").arg(report.FolderNames.first())
                             : QStringLiteral("%1 new folders").arg(report.FolderNames.size());
    return QStringLiteral("Imported %1 and %2 into %3.").arg(bookmarks, folders, into);
}

void CImportExportCommands::ShowLastImport() {
    CBookmarkDocument& doc = m_window.Document();
    // The folder is found again by its name: the document may have been saved and opened
    // again since the import.
    CFolder* landed = nullptr;
    // The name lookup comes first, and the stored pointer overrides it when Contains still finds
    // that folder in the tree. If neither finds a folder, nothing is selected, but the report is
    // still shown.
    if (CFolder* root = doc.FirstRoot(); root && !m_lastImport.FolderNames.isEmpty())
        landed = root->FindSubfolder(m_lastImport.FolderNames.last());
    if (m_lastImport.Last && Contains(doc, m_lastImport.Last))
        landed = m_lastImport.Last;
    if (landed && m_window.FolderTree())
        m_window.FolderTree()->SelectFolder(landed);
    m_window.Window().ShowStatus(ImportReportText(m_lastImport));
}

std::optional<std::pair<QStringList, bool>> CImportExportCommands::ChooseBookmarkFiles() {
    // The list of browser files is computed afresh on every opening, and a null m_findFiles gives
    // an empty list. Cancel gives nullopt; otherwise the result is the checked files and the
    // include-comments choice.
    CNetscapeBookmarkFilesDialog dialog(m_findFiles ? m_findFiles() : QStringList(),
                                        m_window.Services().Files, m_window.Services().Store,
                                        m_window.Widget());
    if (dialog.Open() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dialog.CheckedFiles(), dialog.IncludeComments());
}

bool CImportExportCommands::ImportNetscapeFiles(CFolder* folder) {
    const CImportEdit importEdit(m_window.Document(), QStringLiteral("Import bookmarks"));
    if (!folder)
        return false;
    const auto chosen = ChooseBookmarkFiles();
    if (!chosen || chosen->first.isEmpty())
        return false;
    // TreeChanged and ShowLastImport run even when no file was read, so the status bar always
    // reports the outcome. The result is true only if at least one file was imported.
    const int read = ImportFiles(folder, chosen->first, chosen->second);
    TreeChanged();
    ShowLastImport();
    return read > 0;
}

bool CImportExportCommands::ExportNetscape(CFolder* folder, bool htmlPage) {
    IFileChooser* files = m_window.Services().Files;
    if (!folder || !files)
        return false;
    // The settings dialog comes before the save dialog, and its include-comments choice decides
    // what the exporter writes. A cancel in either dialog, an empty name or a declined replacement
    // returns false without writing.
    CImportExportSettingsDialog settings(m_window.Services().Store, m_window.Widget());
    if (settings.Open() != QDialog::Accepted)
        return false;
    const std::optional<QString> chosen =
        files->ChooseSaveFile(QString(), FileFilters::Filter(FileFilters::Id::Html), QString());
    if (!chosen || chosen->isEmpty())
        return false;
    const QString path = WithSuffix(*chosen, "html", m_window.Services().Prompter);
    if (path.isEmpty())
        return false;
    CImportExportBookmarks io(&m_window.Document().Urls(), settings.IncludeComments());
    // The wait cursor lasts until the export returns.
    WaitCursor wait;
    return htmlPage ? io.ExportHtmlPage(folder, path) : io.ExportNetscapeFile(folder, path);
}

// --- favorites ---

bool CImportExportCommands::ImportFavorites(CFolder* folder) {
    const CImportEdit importEdit(m_window.Document(), QStringLiteral("Import Internet Shortcuts"));
    const CMainWindowServices& s = m_window.Services();
    if (!folder || !s.Store || !s.Prompter)
        return false;
    // Import and export use the same dialog class; its values are built with false here and with
    // true in ExportFavorites, and are loaded from the settings store before the dialog opens.
    CImportShortcutFolderDialogValues values(false);
    values.Open(*s.Store);
    CImportShortcutFolderDialog dialog(values, s.Files, *s.Prompter, *s.Store, s.PortablePaths,
                                       m_window.Widget());
    if (dialog.Open() != QDialog::Accepted)
        return false;
    bool listed = false;
    {
        WaitCursor wait;
        CFavoritesExchange exchange;
        // TreeChanged runs whatever the result, and the result is returned.
        listed = exchange.ImportFavorites(folder, values.Folder, values.IncludeSubfolders);
    }
    TreeChanged();
    return listed;
}

bool CImportExportCommands::ExportFavorites(CFolder* folder, bool intoOwnDirectory) {
    const CMainWindowServices& s = m_window.Services();
    if (!folder || !s.Store || !s.Prompter)
        return false;
    CImportShortcutFolderDialogValues values(true);
    values.Open(*s.Store);
    CImportShortcutFolderDialog dialog(values, s.Files, *s.Prompter, *s.Store, s.PortablePaths,
                                       m_window.Widget());
    if (dialog.Open() != QDialog::Accepted)
        return false;
    QString path = values.Folder;
    // With intoOwnDirectory, the target is built from the chosen directory and the folder's name
    // and is created, parents included, by mkpath; otherwise the chosen directory is written
    // directly.
    if (intoOwnDirectory) {
        path = CImportShortcutFolderDialogValues::ExportHereDirectory(values.Folder, folder->Name);
        QDir().mkpath(path);
    }
    CImportExportErrors errors;
    {
        WaitCursor wait;
        CFavoritesExchange exchange;
        exchange.ExportFavorites(folder, path, values.IncludeSubfolders, values.DeleteExisting,
                                 &errors);
    }
    // Errors are gathered during the export and shown together once the wait cursor has gone. The
    // result is true only when there were none.
    errors.ShowErrors(*s.Prompter);
    return errors.IsEmpty();
}

bool CImportExportCommands::Synchronize(CFolder* selected) {
    const CMainWindowServices& s = m_window.Services();
    if (!s.Store || !s.Prompter)
        return false;
    CBookmarkDocument& doc = m_window.Document();
    CSyncDialogValues values;
    // From the menu (selected null) the dialog opens without a preset; from the tree, the preset
    // is derived from the favorites folder and the selected folder.
    const QString preset = selected ? CSyncDialogValues::PresetFavoritesFolder(
                                          CFavoritesExchange::FavoritesFolder(), selected)
                                    : QString();
    values.Open(*s.Store, Root(), selected, preset);
    CSyncDialog dialog(values, s.Files, *s.Prompter, *s.Store, m_window.Widget());
    if (dialog.Open() != QDialog::Accepted)
        return false;
    bool modified = false;
    {
        WaitCursor wait;
        // The callback sets modified and marks the document each time the synchronizer reports a
        // change. Unlike the imports, no CImportEdit wraps this command.
        CFavoritesSynchronizer sync(Root(), [&doc, &modified] {
            modified = true;
            doc.SetModified();
        });
        sync.TakeDialog(values);
    }
    // The tree is rebuilt even when nothing changed; the return value tells whether anything did.
    doc.ContentsChanged(CFolderTreeModel::HintRebuild);
    return modified;
}

// --- Opera, text files, the stock set ---

bool CImportExportCommands::ImportOpera(CFolder* folder) {
    const CImportEdit importEdit(m_window.Document(), QStringLiteral("Import Opera bookmarks"));
    IFileChooser* files = m_window.Services().Files;
    if (!folder || !files)
        return false;
    CImportExportBookmarks io(&m_window.Document().Urls());
    // The Opera importer gets the user's home directory, and the tree is refreshed only after it
    // succeeds.
    if (!OperaFiles::ImportOperaBookmarks(io, folder, *files, QDir::homePath()))
        return false;
    TreeChanged();
    return true;
}

bool CImportExportCommands::ImportTextFile(CFolder* folder) {
    const CImportEdit importEdit(m_window.Document(), QStringLiteral("Import a text file"));
    const CMainWindowServices& s = m_window.Services();
    if (!folder || !s.Prompter)
        return false;
    // The dialog is given the target folder. After Accept, the logic's OnImport does the reading,
    // and a false result skips TreeChanged.
    CImportTextFileDialog dialog(folder, s.Files, *s.Prompter, s.Store, {}, m_window.Widget());
    if (dialog.Open() != QDialog::Accepted)
        return false;
    CImportExportBookmarks io(&m_window.Document().Urls());
    if (!dialog.Logic().OnImport(io))
        return false;
    TreeChanged();
    return true;
}

bool CImportExportCommands::ImportStockSet() {
    // Always imports into the first root rather than a tree selection, using the program's own
    // directory. TreeChanged follows only when the set was found.
    const CImportEdit importEdit(m_window.Document(), QStringLiteral("Import the standard set"));
    CImportExportBookmarks io(&m_window.Document().Urls());
    bool found = false;
    {
        WaitCursor wait;
        found = StockSet::ImportStandardSet(io, Root(), m_programFolder);
    }
    if (found)
        TreeChanged();
    return found;
}

// --- the proprietary format ---

bool CImportExportCommands::ExportProprietary(CFolder* folder) {
    const CMainWindowServices& s = m_window.Services();
    if (!folder || !s.Files)
        return false;
    const std::optional<QString> chosen =
        s.Files->ChooseSaveFile(QString(), FileFilters::Filter(FileFilters::Id::Tpf), QString());
    if (!chosen || chosen->isEmpty())
        return false;
    // Same naming rule as the HTML export, with the tpf extension. A write that is not Ok is
    // reported after the wait cursor ends, when a prompter exists.
    const QString path = WithSuffix(*chosen, "tpf", s.Prompter);
    if (path.isEmpty())
        return false;
    CBookmarkDocument& doc = m_window.Document();
    CTpfExchange tpf(doc.Tags(), doc.Highlights());
    CTpfExchange::Result result;
    {
        WaitCursor wait;
        result = tpf.ExportProprietaryFile(folder, path);
    }
    if (result != CTpfExchange::Result::Ok && s.Prompter)
        s.Prompter->AskText(QStringLiteral("%1 could not be written.").arg(path), PromptButtons::Ok,
                            PromptIcon::Warning);
    return result == CTpfExchange::Result::Ok;
}

bool CImportExportCommands::ImportProprietary(CFolder* folder) {
    const CImportEdit importEdit(m_window.Document(), QStringLiteral("Import bookmarks"));
    const CMainWindowServices& s = m_window.Services();
    if (!folder || !s.Files || !s.Prompter)
        return false;
    const std::optional<QString> chosen =
        s.Files->ChooseOpenFile(QString(), FileFilters::Filter(FileFilters::Id::Tpf), QString());
    if (!chosen || chosen->isEmpty())
        return false;
    // A path that is not a regular file, such as a directory or one that has vanished, gets the
    // open message before any reading starts.
    if (!QFileInfo(*chosen).isFile()) {
        s.Prompter->AskText(QStringLiteral("%1 could not be opened.").arg(*chosen),
                            PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    CBookmarkDocument& doc = m_window.Document();
    CTpfExchange tpf(doc.Tags(), doc.Highlights());
    CTpfExchange::Result result;
    {
        WaitCursor wait;
        result = tpf.ImportProprietaryFile(folder, *chosen, *s.Prompter);
    }
    // CannotOpen gets the same message as the check above and no TreeChanged. Any other result
    // that is not Ok still refreshes the tree but returns false.
    if (result == CTpfExchange::Result::CannotOpen) {
        s.Prompter->AskText(QStringLiteral("%1 could not be opened.").arg(*chosen),
                            PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // What was read before a fault stays, and the views show it.
    TreeChanged();
    return result == CTpfExchange::Result::Ok;
}
