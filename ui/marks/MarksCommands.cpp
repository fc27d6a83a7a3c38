/*
 * Connects the tag, highlight and duplicate-URL commands of one window to its document. The
 * constructor builds the highlight menu helper, whose manager and run functions both reach back
 * into this object. It registers handlers with the action collection or, for pane-specific
 * commands, with the pane router for the bookmark list or the folder tree. Edits reach the
 * document as command objects through Execute. MakeDupWindow creates the duplicate windows; the
 * modeless ones live in three slot members, and each window clears its own slot.
 */
#include "ui/marks/MarksCommands.h"

#include "store/BookmarkDocument.h"
#include "store/DuplicateCheck.h"
#include "store/EditCommands.h"
#include "store/Folder.h"
#include "store/HighlightManager.h"
#include "store/TagManagerChoice.h"
#include "store/TagManagerEdit.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/marks/BookmarkLocator.h"
#include "ui/marks/DuplicateCheckDialog.h"
#include "ui/marks/HighlightManagerDialog.h"
#include "ui/marks/HighlightMenu.h"
#include "ui/marks/TagDialog.h"
#include "ui/marks/TagManagerDialog.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"

#include <QFontDatabase>
#include <QMenuBar>

CMarksCommands::CMarksCommands(CWindowContext& frame)
    : QObject(frame.Widget()), m_window(frame), m_doc(frame.Document()) {
    setObjectName(QStringLiteral("marksCommands"));
    // The menu gets the manager through a function called at each fill, and it sends every style
    // command to RunStyleCommand.
    m_menu = new CHighlightMenu(
        frame.Actions(), [this] { return &m_doc.Highlights(); },
        [this](int command) { RunStyleCommand(command); }, this);
    m_menu->AttachAll(frame.Window().MenuBar());
    Register();
}

CMarksCommands::~CMarksCommands() {
    // The windows refer to this object; they go first (each clears its slot).
    for (CDuplicateCheckDialog* window : {m_dupAll, m_dupSelected, m_dupFolder})
        delete window;
}

std::vector<CBookmark*> CMarksCommands::SelectedBookmarks() const {
    const QList<CBookmark*> selected = m_window.ListView()->SelectedBookmarks();
    return {selected.begin(), selected.end()};
}

CFolder* CMarksCommands::ShownFolder() const {
    return m_window.ListView()->Folder();
}

// Editing needs a shown folder that allows bookmark edits and at least one selected bookmark. This
// check is also the enabled state of Tag and of the list's no-highlight command.
bool CMarksCommands::CanEditSelection() const {
    const CFolder* folder = ShownFolder();
    return folder && folder->HasCapability(FolderCaps::EditBookmarks) &&
           m_window.ListView()->FirstSelectedBookmark() != nullptr;
}

void CMarksCommands::Register() {
    CActionCollection& a = m_window.Actions();
    CPaneCommandRouter& panes = m_window.PaneCommands();
    QWidget* list = m_window.ListView();
    QWidget* tree = m_window.FolderTree();
    // One state function is shared by Tag and the list's no-highlight command; both check
    // CanEditSelection again when they run.
    const auto editSelection = [this] { return CCommandState{CanEditSelection(), false}; };

    // The tag command always goes to the bookmark list, whichever pane has the focus.
    a.SetHandler(
        Tag, [this] { TagSelection(); }, editSelection);
    a.SetHandler(CustomizeTags, [this] { CustomizeTagList(); });
    a.SetHandler(CHighlightManager::CustomizeCommand, [this] { CustomizeHighlights(); });
    panes.SetHandler(
        list, CHighlightManager::NoHighlightListCommand,
        [this] { RunStyleCommand(CHighlightManager::NoHighlightListCommand); }, editSelection);
    // The tree's no-highlight command is enabled for a selected folder that can be renamed, which
    // is the capability RunStyleCommand requires before it edits the folder.
    panes.SetHandler(
        tree, CHighlightManager::NoHighlightTreeCommand,
        [this] { RunStyleCommand(CHighlightManager::NoHighlightTreeCommand); },
        [this] {
            const CFolder* folder = m_window.FolderTree()->SelectedFolder();
            return CCommandState{folder && folder->HasCapability(FolderCaps::Rename), false};
        });

    a.SetHandler(DuplicatesAll, [this] { CheckAll(); });
    panes.SetHandler(
        list, DuplicatesSelected, [this] { CheckSelected(); },
        [this] {
            return CCommandState{m_window.ListView()->FirstSelectedBookmark() != nullptr, false};
        });
    panes.SetHandler(
        tree, DuplicatesFolder, [this] { CheckFolder(false); },
        [this] {
            const CFolder* folder = m_window.FolderTree()->SelectedFolder();
            return CCommandState{folder && !folder->Bookmarks.isEmpty(), false};
        });
    // The plain folder check needs bookmarks directly in the folder; the subfolder variant also
    // accepts a folder that holds only subfolders.
    panes.SetHandler(
        tree, DuplicatesSubfolders, [this] { CheckFolder(true); },
        [this] {
            const CFolder* folder = m_window.FolderTree()->SelectedFolder();
            return CCommandState{
                folder && (!folder->Bookmarks.isEmpty() || !folder->Folders.isEmpty()), false};
        });
}

// --- tags ---

void CMarksCommands::TagSelection() {
    // Checked again when the command runs; without an editable selection no dialog opens.
    if (!CanEditSelection())
        return;
    const std::vector<CBookmark*> selected = SelectedBookmarks();
    CTagChoice choice(m_doc.Tags(), selected);
    // The dialog's Customize opens Customize Tags with the tag dialog as parent; the dialog
    // refreshes its rows after that call.
    CTagDialog dlg(
        choice,
        [this](QWidget* parent) {
            CustomizeTagList(parent);
            return true;
        },
        m_window.Services().Store, m_window.Widget());
    if (dlg.Open() != QDialog::Accepted)
        return;
    // One edit of the history, the choice applied to each bookmark's scratch copy first.
    auto edit = std::make_unique<CEditBookmarksCommand>(
        QStringLiteral("Tag %1").arg(EditNames::Bookmarks(int(selected.size()))));
    // The choice is applied to each bookmark's scratch copy one bookmark at a time, inside one
    // command.
    for (CBookmark* b : selected)
        edit->RecordEdit(b, [&choice](CBookmark& scratch) { choice.Apply({&scratch}); });
    m_doc.Execute(std::move(edit));
    m_window.UpdateCommands();
}

void CMarksCommands::CustomizeTagList(QWidget* parent) {
    // Customize Tags needs the prompter and does nothing without one; the Tag dialog still
    // refreshes its rows afterwards.
    IPrompter* prompter = m_window.Services().Prompter;
    if (!prompter)
        return;
    CTagManagerEdit edit(m_doc.Tags());
    const auto allTags = [this] {
        // Every bookmark of the document, the deleted ones included, is in the URL index.
        std::vector<CTags*> tags;
        const CBookmarkUrls& urls = m_doc.Urls();
        for (auto it = urls.begin(); it != urls.end(); ++it)
            for (CBookmark* bookmark : it.value())
                tags.push_back(&bookmark->Tags);
        return tags;
    };
    CTagManagerDialog dlg(edit, *prompter, allTags, m_window.Services().Store,
                          parent ? parent : m_window.Widget());
    // The document is not marked modified when the dialog is cancelled or when the edit reports no
    // change.
    if (dlg.Open() != QDialog::Accepted || !edit.Changed())
        return;
    m_doc.SetModified();
    // Tag names are drawn from the manager: the list shows the new ones.
    m_window.ListView()->viewport()->update();
}

// --- highlights ---

void CMarksCommands::CustomizeHighlights() {
    // An empty colour function makes the dialog use QColorDialog; the face list is every family
    // the font database reports.
    CHighlightManagerDialog dlg(m_doc.Highlights(), QFontDatabase::families(), {},
                                m_window.Widget());
    // The document is marked modified before the dialog opens, whether or not a style changes,
    // since the dialog applies each change at once and cannot be cancelled.
    m_doc.SetModified();
    dlg.Open();
    m_window.UpdateTitle();
}

void CMarksCommands::RunStyleCommand(int command) {
    CHighlightManager& mgr = m_doc.Highlights();
    // The command selects the target. The list's no-highlight command, or a command with a
    // non-negative style number in the list range, edits the selected bookmarks. The tree variants
    // edit the selected folder. Any other command only updates the title.
    if (command == CHighlightManager::NoHighlightListCommand ||
        CHighlightManager::StyleNumberFromListCommand(command) >= 0) {
        const qint32 id = mgr.IdForListCommand(command);
        // A negative id stops here, as does a selection that cannot be edited.
        if (id < 0 || !CanEditSelection())
            return;
        const std::vector<CBookmark*> selected = SelectedBookmarks();
        auto edit = std::make_unique<CEditBookmarksCommand>(
            QStringLiteral("Highlight %1").arg(EditNames::Bookmarks(int(selected.size()))));
        for (CBookmark* b : selected)
            edit->Record(b, BookmarkField::Highlight, id);
        m_doc.Execute(std::move(edit));
    } else if (command == CHighlightManager::NoHighlightTreeCommand ||
               CHighlightManager::StyleNumberFromTreeCommand(command) >= 0) {
        const qint32 id = mgr.IdForTreeCommand(command);
        CFolder* folder = m_window.FolderTree()->SelectedFolder();
        if (id < 0 || !folder || !folder->HasCapability(FolderCaps::Rename))
            return;
        // A folder that already carries the id gets no edit, so no empty step enters the history.
        if (folder->Highlight != id) {
            // The folder command records a full set of fields, copied from the folder with only
            // Highlight replaced.
            CFolderFields fields = CFolderFields::Of(*folder);
            fields.Highlight = id;
            auto edit = std::make_unique<CEditFoldersCommand>(
                QStringLiteral("Highlight folder %1").arg(folder->Name));
            edit->Record(folder, fields);
            m_doc.Execute(std::move(edit));
            // Repaints the tree so that the folder's new highlight shows.
            m_window.FolderTree()->viewport()->update();
        }
    }
    m_window.UpdateTitle();
}

// --- duplicate URL checks ---

CDuplicateCheckDialog* CMarksCommands::MakeDupWindow(std::unique_ptr<CDuplicateCheck> check,
                                                     QWidget* parent) {
    IPrompter* prompter = m_window.Services().Prompter;
    // No window is made without a prompter or a check; the callers treat null as nothing to open.
    if (!prompter || !check)
        return nullptr;
    CDuplicateCheckDialog::CActions actions;
    actions.Properties = m_properties;
    // Locate selects the bookmark in the tree and the list, and it brings the main window forward
    // only when the bookmark was found.
    actions.Locate = [this](CBookmark* bookmark) {
        if (LocateBookmark(*m_window.FolderTree(), *m_window.ListView(), bookmark))
            m_window.Widget()->activateWindow();
    };
    actions.Delete = [this](CBookmark* bookmark) {
        // One edit of the history. A duplicate that is in Deleted Bookmarks already stays
        // there: moving it "to the trash" from the trash would destroy it.
        if (!bookmark || !bookmark->Parent || bookmark->Parent->IsWithin(&m_doc.Trash()))
            return;
        m_doc.Execute(
            CPlaceBookmarksCommand::Move(EditNames::Delete(1), {bookmark}, &m_doc.Trash()));
        m_window.UpdateTitle();
    };
    auto* dialog = new CDuplicateCheckDialog(std::move(check), *prompter, std::move(actions),
                                             m_window.Services().Store, parent);
    dialog->SetSiteIcons(m_window.Services().SiteIcons);
    return dialog;
}

void CMarksCommands::OpenModeless(CDuplicateCheckDialog*& slot,
                                  std::unique_ptr<CDuplicateCheck> check) {
    // A window that is already open is raised, and the check passed in is dropped; the Check
    // methods pass null in this case.
    if (slot) {
        slot->show();
        slot->raise();
        slot->activateWindow();
        return;
    }
    CDuplicateCheckDialog* window = MakeDupWindow(std::move(check), m_window.Widget());
    if (!window)
        return;
    // The window is modeless, deletes itself and is bound to the slot, so the slot is cleared when
    // the window goes and the next command builds a fresh check.
    window->SetModeless(true);
    window->SetAutoDelete(true);
    window->SetOwnerReference(slot);
    slot = window;
    window->Open();
}

void CMarksCommands::CheckAll() {
    // While the window is open no new check is built; OpenModeless only raises the window.
    if (m_dupAll)
        return OpenModeless(m_dupAll, nullptr);
    OpenModeless(m_dupAll, std::make_unique<CDuplicateCheck>(m_doc.FirstRoot()));
}

void CMarksCommands::CheckSelected() {
    if (m_dupSelected)
        return OpenModeless(m_dupSelected, nullptr);
    const std::vector<CBookmark*> selected = SelectedBookmarks();
    if (selected.empty())
        return;
    OpenModeless(m_dupSelected, CDuplicateCheck::ForBookmarks(m_doc.FirstRoot(), selected));
}

void CMarksCommands::CheckFolder(bool subfolders) {
    if (m_dupFolder)
        return OpenModeless(m_dupFolder, nullptr);
    // Both folder variants share m_dupFolder, so while one is open the other command raises it
    // instead of starting a check with a different scope.
    CFolder* folder = m_window.FolderTree()->SelectedFolder();
    if (!folder)
        return;
    OpenModeless(m_dupFolder, CDuplicateCheck::ForFolder(m_doc.FirstRoot(), folder, subfolders));
}

void CMarksCommands::CheckAllModal(QWidget* parent) {
    // A modal window is owned by the unique_ptr and destroyed when Open returns, so it never
    // touches the slots.
    std::unique_ptr<CDuplicateCheckDialog> window(MakeDupWindow(
        std::make_unique<CDuplicateCheck>(m_doc.FirstRoot()), parent ? parent : m_window.Widget()));
    if (window)
        window->Open();
}

void CMarksCommands::CheckUrlModal(QWidget* parent, const QString& url) {
    std::unique_ptr<CDuplicateCheckDialog> window(MakeDupWindow(
        CDuplicateCheck::ForUrl(m_doc.FirstRoot(), url), parent ? parent : m_window.Widget()));
    if (window)
        window->Open();
}
