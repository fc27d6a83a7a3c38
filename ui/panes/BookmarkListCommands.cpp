/*
 * Binds the bookmark list pane's commands to handlers and to enabled and checked states, and
 * builds the pane's and the header's context menus. The constructor registers everything once and
 * connects the list's menu and activation signals. Open, rename, delete, restore, refresh, locate
 * and add-blank are set per pane on the pane command router. Properties, selection, rating,
 * sorting, apply-sort and column commands are set on the window's action collection. Opening,
 * properties and locating run through callbacks set from outside, and their commands report
 * disabled until those callbacks are set. m_menuSection carries the header section from
 * MakeHeaderMenu to the Hide column handler and is reset after that menu closes.
 */
#include "ui/panes/BookmarkListCommands.h"

#include "app/OptionsSheet.h"
#include "common/CommandIds.h"
#include "common/StringTable.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/MenuTables.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListHeader.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>

namespace {

using namespace BookmarkColumn;

namespace Id {
using Cmd::Rename;
constexpr int Properties = Cmd::BookmarkProperties;
using Cmd::InvertSelection;
constexpr int AddBlank = Cmd::AddBlankBookmark;
using Cmd::Delete;
constexpr int Open = Cmd::OpenBookmark;
using Cmd::FirstOpenWith;
using Cmd::LastOpenWith;
using Cmd::OpenNewWindow;
using Cmd::Refresh;
using Cmd::SaveCustomOrder;
constexpr int Locate = Cmd::LocateBookmark;
constexpr int FirstRating = Cmd::Rating0;
constexpr int LastRating = Cmd::Rating10;
using Cmd::ApplySortAll;
using Cmd::ApplySortCurrent;
using Cmd::HideColumn;
using Cmd::OpenNewTab;
using Cmd::SelectAll;
constexpr int Restore = Cmd::RestoreFromTrash;
} // namespace Id

// "Sort bookmarks by": command, column.
constexpr int kSortCommands[][2] = {
    {32815, Name},   {32816, Url},       {32817, Comment},     {32818, Visits},     {32819, Rating},
    {32820, Added},  {32821, LastVisit}, {32822, CustomOrder}, {32824, Highlight},  {32825, Tags},
    {32826, Folder}, {32827, Notes},     {32828, Keyword},     {32829, Description}};

// "Show columns" 33216 to 33227, in command order.
constexpr int kShowColumns[] = {Name,  Url,       Tags,   Comment, Visits,  Rating,
                                Added, LastVisit, Folder, Notes,   Keyword, Description};
// The Show columns commands are taken as consecutive ids from this one, and
// ShowColumnCommandColumn and Register index kShowColumns by the offset from it.
constexpr int kFirstShowColumn = Cmd::ShowColumnName;

// Resource number of the name of a new blank bookmark.
constexpr int kNewBookmarkName = 137;

using MenuTables::Separator;
using MenuTables::Submenu;

// The pane's context menu.
constexpr CMenuRow kPaneMenu[] = {
    {0, Id::Open, nullptr},       {0, Id::OpenNewWindow, nullptr},
    {0, Id::OpenNewTab, nullptr}, {0, Submenu, "Open &with"},
    {1, 32845, nullptr},          {1, 32877, nullptr},
    {1, 32879, nullptr},          {1, 32841, nullptr},
    {1, 32843, nullptr},          {1, 32839, nullptr},
    {1, 32840, nullptr},          {1, 32842, nullptr},
    {1, 32844, nullptr},          {1, 32880, nullptr},
    {1, 32886, nullptr},          {1, 32881, nullptr},
    {1, Separator, nullptr},      {1, 32887, nullptr},
    {1, 32888, nullptr},          {1, 32889, nullptr},
    {1, 32890, nullptr},          {1, 32891, nullptr},
    {0, Separator, nullptr},      {0, 57635, nullptr},
    {0, 57634, nullptr},          {0, 57637, nullptr},
    {0, Id::Restore, nullptr},    {0, Id::Delete, nullptr},
    {0, Id::Rename, nullptr},     {0, Separator, nullptr},
    {0, Submenu, "R&ating"},      {1, 33201, nullptr},
    {1, 33202, nullptr},          {1, 33203, nullptr},
    {1, 33204, nullptr},          {1, 33205, nullptr},
    {1, 33206, nullptr},          {1, 33207, nullptr},
    {1, 33208, nullptr},          {1, 33209, nullptr},
    {1, 33210, nullptr},          {1, 33211, nullptr},
    {0, Submenu, "&Highlight"},   {1, 32912, nullptr},
    {1, 32913, nullptr},          {1, Separator, nullptr},
    {0, 33213, nullptr},          {0, Separator, nullptr},
    {0, Id::Locate, nullptr},     {0, Separator, nullptr},
    {0, Id::Properties, nullptr},
};

// The header's context menu.
constexpr CMenuRow kHeaderMenu[] = {
    {0, Submenu, "Sort &bookmarks by"},
    {1, 32815, nullptr},
    {1, 32816, nullptr},
    {1, 32817, nullptr},
    {1, 32818, nullptr},
    {1, 32819, nullptr},
    {1, 32820, nullptr},
    {1, 32821, nullptr},
    {1, 32822, nullptr},
    {1, 32824, nullptr},
    {1, 32825, nullptr},
    {1, 32826, nullptr},
    {1, 32827, nullptr},
    {1, 32828, nullptr},
    {1, 32829, nullptr},
    {0, Submenu, "Apply current &sort to"},
    {1, Id::ApplySortAll, nullptr},
    {1, Id::ApplySortCurrent, nullptr},
    {0, Submenu, "Show &columns"},
    {1, 33216, nullptr},
    {1, 33217, nullptr},
    {1, 33218, nullptr},
    {1, 33219, nullptr},
    {1, 33220, nullptr},
    {1, 33221, nullptr},
    {1, 33222, nullptr},
    {1, 33223, nullptr},
    {1, 33224, nullptr},
    {1, 33225, nullptr},
    {1, 33226, nullptr},
    {1, 33227, nullptr},
    {0, Id::HideColumn, nullptr},
};

} // namespace

// m_list binds to the list by dereferencing frame.ListView(), so the window must already have its
// list view when this object is built.
CBookmarkListCommands::CBookmarkListCommands(CWindowContext& frame, QObject* parent)
    : QObject(parent), m_window(frame), m_list(*frame.ListView()) {
    Register();
    connect(&m_list, &CBookmarkList::ContextMenuWanted, this, &CBookmarkListCommands::ShowPaneMenu);
    connect(&m_list, &CBookmarkList::HeaderMenuWanted, this,
            &CBookmarkListCommands::ShowHeaderMenu);
    connect(&m_list, &CBookmarkList::BookmarksActivated, this,
            &CBookmarkListCommands::ActivateSelection);
}

CBookmarkListCommands::~CBookmarkListCommands() = default;

// Linear search of kSortCommands: 32816 gives Url, and an id that is not in the table gives -1.
int CBookmarkListCommands::SortCommandColumn(int command) {
    for (const auto& entry : kSortCommands)
        if (entry[0] == command)
            return entry[1];
    return -1;
}

// The offset from kFirstShowColumn indexes kShowColumns: offset 2 gives Tags, and an offset below
// 0 or at or past the 12 entries gives -1.
int CBookmarkListCommands::ShowColumnCommandColumn(int command) {
    const int at = command - kFirstShowColumn;
    return at >= 0 && at < int(std::size(kShowColumns)) ? kShowColumns[at] : -1;
}

// A list without a selection model counts as having no selection.
bool CBookmarkListCommands::HasSelection() const {
    return m_list.selectionModel() && m_list.selectionModel()->hasSelection();
}

// With no folder shown this is false, so every command that needs a folder capability stays
// disabled.
bool CBookmarkListCommands::FolderAllows(unsigned bits) const {
    const CFolder* folder = m_list.Folder();
    return folder && folder->HasCapability(bits);
}

void CBookmarkListCommands::Register() {
    CActionCollection& a = m_window.Actions();
    CPaneCommandRouter& panes = m_window.PaneCommands();
    QWidget* pane = &m_list;
    // Shared state for Rename, Properties and the rating commands: enabled only with a selection
    // in a folder that allows editing, and never checked.
    const auto editable = [this] {
        return CCommandState{HasSelection() && FolderAllows(FolderCaps::EditBookmarks), false};
    };

    // Opening: the selected bookmarks in list order go to the launcher.
    for (const CCommandInfo& info : CommandTable::All()) {
        const int id = info.Id;
        // Every CommandTable id in the FirstOpenWith to LastOpenWith range gets the same handler,
        // which passes the id on so the launcher knows which kind of opening was chosen.
        const bool open = id == Id::Open || id == Id::OpenNewWindow || id == Id::OpenNewTab ||
                          (id >= Id::FirstOpenWith && id <= Id::LastOpenWith);
        if (!open)
            continue;
        panes.SetHandler(
            pane, id,
            [this, id] {
                if (m_open)
                    m_open(m_list.SelectedBookmarks(), id);
            },
            [this] {
                return CCommandState{m_open && HasSelection(), false};
            });
    }

    panes.SetHandler(
        pane, Id::Rename, [this] { m_list.StartRename(); }, editable);
    panes.SetHandler(
        pane, Id::Delete,
        [this] {
            const COptionsSheet* options = m_window.Services().Options;
            // With no options sheet the delete asks for confirmation.
            const bool ask = options ? options->AskDelBM : true;
            // Shift destroys instead of moving to Deleted Bookmarks.
            const bool destroy = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
            // Passing no trash folder destroys the bookmarks, and passing the document's trash
            // moves them there.
            m_list.DeleteSelection(ask, destroy ? nullptr : &m_window.Document().Trash());
        },
        [this] {
            return CCommandState{HasSelection() && FolderAllows(FolderCaps::DeleteBookmarks),
                                 false};
        });
    // Both keys trigger the one Delete command, and its handler reads the Shift state when it runs
    // to choose between moving and destroying.
    if (QAction* del = a.Action(Id::Delete))
        del->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    panes.SetHandler(
        pane, Id::Restore,
        [this] { m_window.Document().RestoreFromTrash(m_list.SelectedBookmarks()); },
        [this] {
            const CFolder* shown = m_list.Folder();
            // Restore is enabled only while the shown folder is the document's trash itself and
            // something is selected.
            return CCommandState{HasSelection() && shown && shown == &m_window.Document().Trash(),
                                 false};
        });
    panes.SetHandler(pane, Id::Refresh, [this] { m_list.RefreshList(); });
    panes.SetHandler(
        pane, Id::Locate,
        [this] {
            if (m_locate)
                if (CBookmark* b = m_list.FirstSelectedBookmark())
                    m_locate(b);
        },
        [this] {
            return CCommandState{m_locate && HasSelection(), false};
        });
    panes.SetHandler(
        pane, Id::AddBlank, [this] { AddBlankBookmark(); },
        [this] {
            // Needs the properties editor because a new blank bookmark is kept only when its sheet
            // closes with OK.
            return CCommandState{m_edit && FolderAllows(FolderCaps::AddInto), false};
        });

    // Always the list's, whichever pane has the focus.
    a.SetHandler(
        Id::Properties,
        [this] {
            // Properties acts on the first selected bookmark only.
            if (m_edit)
                if (CBookmark* b = m_list.FirstSelectedBookmark())
                    m_edit(b);
        },
        [this, editable] {
            CCommandState state = editable();
            state.Enabled = state.Enabled && m_edit;
            return state;
        });
    a.SetHandler(Id::SelectAll, [this] { m_list.selectAll(); });
    a.SetHandler(Id::InvertSelection, [this] { m_list.InvertSelection(); });
    for (int id = Id::FirstRating; id <= Id::LastRating; ++id) {
        // The rating is the offset from FirstRating, so FirstRating + 7 sets a rating of 7.
        const int rating = id - Id::FirstRating;
        a.SetHandler(
            id, [this, rating] { SetRating(rating); },
            [this, editable, rating] {
                CCommandState state = editable();
                // Checked when 1 to 50 bookmarks are selected and all have this rating.
                const int count = state.Enabled ? m_list.SelectedCount() : 0;
                // Outside 1 to 50 selected bookmarks, or when disabled, Checked keeps the false it
                // got from editable.
                if (count >= 1 && count <= 50) {
                    const QList<CBookmark*> selected = m_list.SelectedBookmarks();
                    state.Checked =
                        std::all_of(selected.begin(), selected.end(),
                                    [rating](const CBookmark* b) { return b->Rating == rating; });
                }
                return state;
            });
    }

    // Sorting, custom order, applying the sort, columns.
    for (const auto& entry : kSortCommands) {
        const int column = entry[1];
        a.SetHandler(
            entry[0], [this, column] { m_list.SortByHeader(column); },
            [this, column] {
                // Sort commands are always enabled, and checked for the column the list currently
                // sorts by.
                return CCommandState{true, m_list.SortColumn() == column};
            });
    }
    a.SetHandler(Id::SaveCustomOrder, [this] { SaveCustomOrder(); });
    for (int id : {Id::ApplySortAll, Id::ApplySortCurrent}) {
        a.SetHandler(
            id,
            [this, id] {
                CBookmarkDocument& doc = m_window.Document();
                CFolder* current = doc.CurrentFolder();
                // ApplySortAll starts at the document's first root and ApplySortCurrent at the
                // current folder; either way the sort column and direction come from the current
                // folder.
                CFolder* top = id == Id::ApplySortAll ? doc.FirstRoot() : current;
                // Without a current folder nothing is sorted and the document is not marked
                // modified.
                if (!current || !top)
                    return;
                top->ApplySort(current->SortColumn, current->SortAscending);
                // The document is marked modified directly, without going through Execute.
                doc.SetModified();
            },
            [this] {
                return CCommandState{m_window.Document().CurrentFolder() != nullptr, false};
            });
    }
    for (int at = 0; at < int(std::size(kShowColumns)); ++at) {
        const int column = kShowColumns[at];
        a.SetHandler(
            kFirstShowColumn + at,
            [this, column] {
                const bool shown = m_list.IsColumnShown(column);
                // The last shown column stays.
                if (shown && m_list.ActiveLayout().VisibleOrder().size() <= 1)
                    return;
                m_list.SetColumnShown(column, !shown);
            },
            [this, column] {
                return CCommandState{true, m_list.IsColumnShown(column)};
            });
    }
    a.SetHandler(
        Id::HideColumn,
        [this] {
            // Like the Show columns toggle, this never hides the last shown column. m_menuSection
            // is only 0 or above while the header menu is being built or is open.
            if (m_menuSection >= 0 && m_list.ActiveLayout().VisibleOrder().size() > 1)
                m_list.SetColumnShown(m_menuSection, false);
        },
        [this] {
            return CCommandState{m_menuSection >= 0, false};
        });
}

// All selected bookmarks are recorded in one edit named after their count, so a single Execute
// applies them and they undo together.
void CBookmarkListCommands::SetRating(int rating) {
    // One edit; each bookmark's folder announces it (a search result's real folder too).
    auto edit = std::make_unique<CEditBookmarksCommand>(
        QStringLiteral("Rate %1").arg(EditNames::Bookmarks(m_list.SelectedCount())));
    for (CBookmark* b : m_list.SelectedBookmarks())
        edit->Record(b, BookmarkField::Rating, qint32(rating));
    m_window.Document().Execute(std::move(edit));
}

void CBookmarkListCommands::AddBlankBookmark() {
    CFolder* folder = m_list.Folder();
    // Repeats the enabling check, so a direct call with no editor, no folder or no AddInto
    // capability does nothing.
    if (!m_edit || !folder || !folder->HasCapability(FolderCaps::AddInto))
        return;
    QString name = StringTable::Text(kNewBookmarkName);
    // Fallback for when the string table has no text for this resource.
    if (name.isEmpty())
        name = QStringLiteral("New Bookmark");
    // The blank bookmark has an empty URL and is owned here until it is placed; a cancelled sheet
    // deletes it and adds nothing.
    auto* bookmark = new CBookmark(QString(), name);
    if (!m_edit(bookmark)) {
        delete bookmark;
        return;
    }
    CBookmarkDocument& doc = m_window.Document();
    doc.Execute(CPlaceBookmarksCommand::Add(EditNames::Add(1), {bookmark}, folder));
    // After the edit, the folder tree is told the folder changed and the list model is refreshed
    // before the model's last row is selected for the new bookmark.
    doc.ContentsChanged(CFolderTreeModel::HintFolderChanged);
    m_list.ListModel()->Refresh();
    m_list.SelectRow(m_list.ListModel()->rowCount() - 1);
}

void CBookmarkListCommands::SaveCustomOrder() {
    CFolder* folder = m_list.Folder();
    if (!folder)
        return;
    // One edit of the history (which marks the document modified).
    const QList<CBookmark*>& bookmarks = folder->Bookmarks;
    // The edit is named after the folder, and each bookmark's position in folder->Bookmarks
    // becomes its CustomOrder, so the third one gets 2. An empty folder still executes an edit
    // with no records.
    auto edit = std::make_unique<CEditBookmarksCommand>(EditNames::Sort(folder->Name));
    for (qsizetype i = 0; i < bookmarks.size(); ++i)
        edit->Record(bookmarks.at(i), BookmarkField::CustomOrder, qint32(i));
    m_window.Document().Execute(std::move(edit));
}

void CBookmarkListCommands::ActivateSelection() {
    const COptionsSheet* options = m_window.Services().Options;
    // Locate is used only for search results with FindBarClickLocate set; with no options sheet
    // the row is opened.
    const bool locate = m_list.ShowsSearchResults() && options && options->FindBarClickLocate;
    // Makes the list the active pane first, so the router sends the routed Open or Locate command
    // to this list's handlers.
    m_window.PaneCommands().SetActivePane(&m_list);
    m_window.Actions().Execute(locate ? Id::Locate : Id::Open);
}

std::unique_ptr<QMenu> CBookmarkListCommands::MakePaneMenu() {
    auto menu = std::make_unique<QMenu>(&m_list);
    menu->setObjectName(QStringLiteral("bookmarkListMenu"));
    // The menu is built from the full table, and entries that do not apply now are removed
    // afterwards.
    MenuTables::Build(menu.get(), kPaneMenu, m_window.Actions());
    CActionCollection& a = m_window.Actions();
    const COptionsSheet* options = m_window.Services().Options;
    const bool results = m_list.ShowsSearchResults();
    QAction* locate = a.Action(Id::Locate);
    // Locate bookmark appears only while the list shows search results.
    if (!results && locate)
        menu->removeAction(locate);
    // Restore is for Deleted Bookmarks only.
    const CFolder* shown = m_list.Folder();
    if (QAction* restore = a.Action(Id::Restore);
        restore && !(shown && shown == &m_window.Document().Trash()))
        menu->removeAction(restore);
    // The default action is Locate for search results with FindBarClickLocate; otherwise it is
    // Open in new tab when OpenNewWnd is set, and Open when it is not.
    if (results && options && options->FindBarClickLocate)
        menu->setDefaultAction(locate);
    else
        menu->setDefaultAction(
            a.Action(options && options->OpenNewWnd ? Id::OpenNewTab : Id::Open));
    // Two separators in a row after the removal become one.
    QAction* previous = nullptr;
    // actions() returns a copy, so removing from the menu inside the loop is allowed; after a
    // removal, previous stays on the earlier separator, so a run of separators collapses to one.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && previous && previous->isSeparator())
            menu->removeAction(action);
        else
            previous = action;
    }
    // The Highlight sub-menu lists the document's styles when it opens.
    if (m_highlightMenu)
        m_highlightMenu(menu.get());
    // Refreshes enabled and checked states so the menu shows the current ones when it opens.
    a.UpdateAll();
    return menu;
}

std::unique_ptr<QMenu> CBookmarkListCommands::MakeHeaderMenu(int section) {
    // Set before UpdateAll runs, so Hide column is enabled while this menu shows.
    m_menuSection = section;
    auto menu = std::make_unique<QMenu>(&m_list);
    menu->setObjectName(QStringLiteral("bookmarkHeaderMenu"));
    MenuTables::Build(menu.get(), kHeaderMenu, m_window.Actions());
    m_window.Actions().UpdateAll();
    return menu;
}

void CBookmarkListCommands::ShowPaneMenu(const QPoint& at) {
    // Routed commands chosen from the menu go to this list even if another pane had the focus.
    m_window.PaneCommands().SetActivePane(&m_list);
    std::unique_ptr<QMenu> menu = MakePaneMenu();
    // exec blocks until the menu closes, and the menu is deleted when the pointer goes out of
    // scope.
    menu->exec(at);
}

void CBookmarkListCommands::ShowHeaderMenu(const QPoint& at, int section) {
    std::unique_ptr<QMenu> menu = MakeHeaderMenu(section);
    menu->exec(at);
    // Clears the section and updates the states again, so Hide column is disabled outside the
    // header menu.
    m_menuSection = -1;
    m_window.Actions().UpdateAll();
}
