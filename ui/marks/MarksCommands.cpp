#include "ui/marks/MarksCommands.h"

#include "store/DuplicateCheck.h"
#include "store/EditCommands.h"
#include "store/HighlightMgr.h"
#include "store/RodoRuveDoc.h"
#include "store/RodoRuveFolder.h"
#include "store/TagMgrChoice.h"
#include "store/TagMgrEdit.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/marks/BookmarkLocator.h"
#include "ui/marks/DupChkDlg.h"
#include "ui/marks/HighlightMenu.h"
#include "ui/marks/HighlightMgrDlg.h"
#include "ui/marks/TagDlg.h"
#include "ui/marks/TagMgrDlg.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/RodoRuveView.h"

#include <QFontDatabase>
#include <QMenuBar>

CMarksCommands::CMarksCommands(CWindowContext& frame)
    : QObject(frame.Widget()), m_frame(frame), m_doc(frame.Document()) {
    setObjectName(QStringLiteral("marksCommands"));
    m_menu = new CHighlightMenu(
        frame.Actions(), [this] { return &m_doc.Highlights(); },
        [this](int command) { RunStyleCommand(command); }, this);
    m_menu->AttachAll(frame.Window().MenuBar());
    Register();
}

CMarksCommands::~CMarksCommands() {
    // The windows refer to this object; they go first (each clears its slot).
    for (CDupChkDlg* window : {m_dupAll, m_dupSelected, m_dupFolder})
        delete window;
}

std::vector<CRodoRuveItem*> CMarksCommands::SelectedBookmarks() const {
    const QList<CRodoRuveItem*> selected = m_frame.ListView()->SelectedBookmarks();
    return {selected.begin(), selected.end()};
}

CRodoRuveFolder* CMarksCommands::ShownFolder() const {
    return m_frame.ListView()->Folder();
}

bool CMarksCommands::CanEditSelection() const {
    const CRodoRuveFolder* folder = ShownFolder();
    return folder && folder->HasCapability(FolderCaps::EditBookmarks) &&
           m_frame.ListView()->FirstSelectedBookmark() != nullptr;
}

void CMarksCommands::Register() {
    CActionCollection& a = m_frame.Actions();
    CPaneCommandRouter& panes = m_frame.PaneCommands();
    QWidget* list = m_frame.ListView();
    QWidget* tree = m_frame.LeftView();
    const auto editSelection = [this] { return CCommandState{CanEditSelection(), false}; };

    // The tag command always goes to the bookmark list, whichever pane has the focus.
    a.SetHandler(
        Tag, [this] { TagSelection(); }, editSelection);
    a.SetHandler(CustomizeTags, [this] { CustomizeTagList(); });
    a.SetHandler(CHighlightMgr::CustomizeCommand, [this] { CustomizeHighlights(); });
    panes.SetHandler(
        list, CHighlightMgr::NoHighlightListCommand,
        [this] { RunStyleCommand(CHighlightMgr::NoHighlightListCommand); }, editSelection);
    panes.SetHandler(
        tree, CHighlightMgr::NoHighlightTreeCommand,
        [this] { RunStyleCommand(CHighlightMgr::NoHighlightTreeCommand); },
        [this] {
            const CRodoRuveFolder* folder = m_frame.LeftView()->SelectedFolder();
            return CCommandState{folder && folder->HasCapability(FolderCaps::Rename), false};
        });

    a.SetHandler(DuplicatesAll, [this] { CheckAll(); });
    panes.SetHandler(
        list, DuplicatesSelected, [this] { CheckSelected(); },
        [this] {
            return CCommandState{m_frame.ListView()->FirstSelectedBookmark() != nullptr, false};
        });
    panes.SetHandler(
        tree, DuplicatesFolder, [this] { CheckFolder(false); },
        [this] {
            const CRodoRuveFolder* folder = m_frame.LeftView()->SelectedFolder();
            return CCommandState{folder && !folder->Bookmarks.isEmpty(), false};
        });
    panes.SetHandler(
        tree, DuplicatesSubfolders, [this] { CheckFolder(true); },
        [this] {
            const CRodoRuveFolder* folder = m_frame.LeftView()->SelectedFolder();
            return CCommandState{
                folder && (!folder->Bookmarks.isEmpty() || !folder->Folders.isEmpty()), false};
        });
}

// --- tags ---

void CMarksCommands::TagSelection() {
    if (!CanEditSelection())
        return;
    const std::vector<CRodoRuveItem*> selected = SelectedBookmarks();
    CTagChoice choice(m_doc.Tags(), selected);
    CTagDlg dlg(
        choice,
        [this](QWidget* parent) {
            CustomizeTagList(parent);
            return true;
        },
        m_frame.Services().Store, m_frame.Widget());
    if (dlg.Open() != QDialog::Accepted)
        return;
    // One edit of the history, the choice applied to each bookmark's scratch copy first.
    auto edit = std::make_unique<CEditBookmarksCommand>(
        QStringLiteral("Tag %1").arg(EditNames::Bookmarks(int(selected.size()))));
    for (CRodoRuveItem* b : selected)
        edit->RecordEdit(b, [&choice](CRodoRuveItem& scratch) { choice.Apply({&scratch}); });
    m_doc.Execute(std::move(edit));
    m_frame.UpdateCommands();
}

void CMarksCommands::CustomizeTagList(QWidget* parent) {
    IPrompter* prompter = m_frame.Services().Prompter;
    if (!prompter)
        return;
    CTagMgrEdit edit(m_doc.Tags());
    const auto allTags = [this] {
        // Every bookmark of the document, the deleted ones included, is in the URL index.
        std::vector<CTags*> tags;
        const CBookmarkUrls& urls = m_doc.Urls();
        for (auto it = urls.begin(); it != urls.end(); ++it)
            for (CRodoRuveItem* bookmark : it.value())
                tags.push_back(&bookmark->Tags);
        return tags;
    };
    CTagMgrDlg dlg(edit, *prompter, allTags, m_frame.Services().Store,
                   parent ? parent : m_frame.Widget());
    if (dlg.Open() != QDialog::Accepted || !edit.Changed())
        return;
    m_doc.SetModifiedFlag();
    // Tag names are drawn from the manager: the list shows the new ones.
    m_frame.ListView()->viewport()->update();
}

// --- highlights ---

void CMarksCommands::CustomizeHighlights() {
    CHighlightMgrDlg dlg(m_doc.Highlights(), QFontDatabase::families(), {}, m_frame.Widget());
    m_doc.SetModifiedFlag();
    dlg.Open();
    m_frame.UpdateTitle();
}

void CMarksCommands::RunStyleCommand(int command) {
    CHighlightMgr& mgr = m_doc.Highlights();
    if (command == CHighlightMgr::NoHighlightListCommand ||
        CHighlightMgr::StyleNumberFromListCommand(command) >= 0) {
        const qint32 id = mgr.IdForListCommand(command);
        if (id < 0 || !CanEditSelection())
            return;
        const std::vector<CRodoRuveItem*> selected = SelectedBookmarks();
        auto edit = std::make_unique<CEditBookmarksCommand>(
            QStringLiteral("Highlight %1").arg(EditNames::Bookmarks(int(selected.size()))));
        for (CRodoRuveItem* b : selected)
            edit->Record(b, BookmarkField::Highlight, id);
        m_doc.Execute(std::move(edit));
    } else if (command == CHighlightMgr::NoHighlightTreeCommand ||
               CHighlightMgr::StyleNumberFromTreeCommand(command) >= 0) {
        const qint32 id = mgr.IdForTreeCommand(command);
        CRodoRuveFolder* folder = m_frame.LeftView()->SelectedFolder();
        if (id < 0 || !folder || !folder->HasCapability(FolderCaps::Rename))
            return;
        if (folder->Highlight != id) {
            CFolderFields fields = CFolderFields::Of(*folder);
            fields.Highlight = id;
            auto edit = std::make_unique<CEditFoldersCommand>(
                QStringLiteral("Highlight folder %1").arg(folder->Name));
            edit->Record(folder, fields);
            m_doc.Execute(std::move(edit));
            m_frame.LeftView()->viewport()->update();
        }
    }
    m_frame.UpdateTitle();
}

// --- duplicate URL checks ---

CDupChkDlg* CMarksCommands::MakeDupWindow(std::unique_ptr<CDuplicateCheck> check, QWidget* parent) {
    IPrompter* prompter = m_frame.Services().Prompter;
    if (!prompter || !check)
        return nullptr;
    CDupChkDlg::CActions actions;
    actions.Properties = m_properties;
    actions.Locate = [this](CRodoRuveItem* bookmark) {
        if (LocateBookmark(*m_frame.LeftView(), *m_frame.ListView(), bookmark))
            m_frame.Widget()->activateWindow();
    };
    actions.Delete = [this](CRodoRuveItem* bookmark) {
        // One edit of the history. A duplicate that is in Deleted Bookmarks already stays
        // there: moving it "to the trash" from the trash would destroy it.
        if (!bookmark || !bookmark->Parent || bookmark->Parent->IsWithin(&m_doc.Trash()))
            return;
        m_doc.Execute(
            CPlaceBookmarksCommand::Move(EditNames::Delete(1), {bookmark}, &m_doc.Trash()));
        m_frame.UpdateTitle();
    };
    auto* dialog = new CDupChkDlg(std::move(check), *prompter, std::move(actions),
                                  m_frame.Services().Store, parent);
    dialog->SetSiteIcons(m_frame.Services().SiteIcons);
    return dialog;
}

void CMarksCommands::OpenModeless(CDupChkDlg*& slot, std::unique_ptr<CDuplicateCheck> check) {
    if (slot) {
        slot->show();
        slot->raise();
        slot->activateWindow();
        return;
    }
    CDupChkDlg* window = MakeDupWindow(std::move(check), m_frame.Widget());
    if (!window)
        return;
    window->SetModeless(true);
    window->SetAutoDelete(true);
    window->SetOwnerReference(slot);
    slot = window;
    window->Open();
}

void CMarksCommands::CheckAll() {
    if (m_dupAll)
        return OpenModeless(m_dupAll, nullptr);
    OpenModeless(m_dupAll, std::make_unique<CDuplicateCheck>(m_doc.FirstRoot()));
}

void CMarksCommands::CheckSelected() {
    if (m_dupSelected)
        return OpenModeless(m_dupSelected, nullptr);
    const std::vector<CRodoRuveItem*> selected = SelectedBookmarks();
    if (selected.empty())
        return;
    OpenModeless(m_dupSelected, CDuplicateCheck::ForBookmarks(m_doc.FirstRoot(), selected));
}

void CMarksCommands::CheckFolder(bool subfolders) {
    if (m_dupFolder)
        return OpenModeless(m_dupFolder, nullptr);
    CRodoRuveFolder* folder = m_frame.LeftView()->SelectedFolder();
    if (!folder)
        return;
    OpenModeless(m_dupFolder, CDuplicateCheck::ForFolder(m_doc.FirstRoot(), folder, subfolders));
}

void CMarksCommands::CheckAllModal(QWidget* parent) {
    std::unique_ptr<CDupChkDlg> window(MakeDupWindow(
        std::make_unique<CDuplicateCheck>(m_doc.FirstRoot()), parent ? parent : m_frame.Widget()));
    if (window)
        window->Open();
}

void CMarksCommands::CheckUrlModal(QWidget* parent, const QString& url) {
    std::unique_ptr<CDupChkDlg> window(MakeDupWindow(
        CDuplicateCheck::ForUrl(m_doc.FirstRoot(), url), parent ? parent : m_frame.Widget()));
    if (window)
        window->Open();
}
