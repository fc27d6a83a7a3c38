/*
 * Shows one folder's bookmarks in a QTableView over CBookmarkListModel, with its own header and
 * delegate. A folder arrives through ShowFolder, which LinkPanes connects to the tree. ShowFolder
 * picks one of two column layouts, restores the folder's sort and makes the first row current.
 * Selection changes go through AnnounceSelection, which refreshes the info bar text and emits
 * BookmarkSelectionChanged; while a folder is being shown, or while the model is removing rows,
 * that work is held back and done once at the end. Drag and drop, when a handler is set, is passed
 * entirely to it.
 */
#include "ui/panes/BookmarkList.h"

#include "app/OptionsSheet.h"
#include "app/SettingsStore.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "store/HighlightManager.h"
#include "ui/panes/BookmarkListDelegate.h"
#include "ui/panes/BookmarkListHeader.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/HighlightFonts.h"
#include "ui/panes/InfoBarText.h"
#include "ui/panes/PaneDragDrop.h"
#include "ui/panes/PaneZoom.h"
#include "ui/panes/ShownText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace BookmarkColumn;

// Settings section names indexed by LayoutKind: 0 for ordinary folders, 1 for Search Results.
// SetSettingsStore and SaveLayouts loop over both.
const QString kLayoutSections[2] = {QStringLiteral("ColLayout0"), QStringLiteral("ColLayout1")};

// Message numbers.
constexpr int kAskDeleteBookmarks = 204;

// The text type-ahead compares: the cell text; in the URL column the text after "://www.",
// failing that after "://".
QString TypeAheadText(const CBookmarkListModel& model, const CBookmark* b, int column) {
    // Every column but URL compares the text the cell shows.
    if (column != Url)
        return model.CellText(b, column);
    const QString& url = b->Url();
    qsizetype at = url.indexOf(QLatin1String("://www."));
    if (at >= 0)
        return url.mid(at + 7);
    at = url.indexOf(QLatin1String("://"));
    return at >= 0 ? url.mid(at + 3) : url;
}

} // namespace

// Both layouts start from their defaults until SetSettingsStore loads saved ones. The info bar
// template starts as the settings' default value.
CBookmarkList::CBookmarkList(QWidget* parent)
    : QTableView(parent), m_model(new CBookmarkListModel(this)),
      m_header(new CBookmarkListHeader(this)), m_delegate(new CBookmarkListDelegate(m_model, this)),
      m_layouts{CListColumnLayout::OrdinaryDefaults(), CListColumnLayout::SearchResultsDefaults()},
      m_infoTemplate(COptionsValues().InfoBarTxt) {
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Rows have a fixed height and no row header, so nothing is sized per row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on an already selected row starts a rename. SetClickRenames may switch this to
    // NoEditTriggers.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    // The pane sorts the folder itself on a header click (not Qt's sorting, which would also
    // make the header unclickable here).
    setSortingEnabled(false);
    // Made clickable explicitly because Qt's sorting is off.
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(true);
    setAccessibleName(QStringLiteral("Bookmarks"));
    // At construction the ordinary layout is active and the arrow is on Name, ascending.
    // SetSortArrow also sets m_sortColumn.
    ActiveLayout().ApplyLayout(*m_header);
    SetSortArrow(Name, true);
    UpdateRowHeight();

    connect(m_header, &QHeaderView::sectionClicked, this, &CBookmarkList::SortByHeader);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    // logicalIndexAt gives -1 when no section is under the pointer.
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Q_EMIT HeaderMenuWanted(m_header->mapToGlobal(pos), m_header->logicalIndexAt(pos));
    });
    connect(this, &QAbstractItemView::activated, this, [this] { Q_EMIT BookmarksActivated(); });

    // OnDataChanged refreshes the info bar only when the first selected row lies in the changed
    // range.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &CBookmarkList::OnDataChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        // The selection moved with its bookmarks; the current one stays in sight.
        if (currentIndex().isValid())
            scrollTo(currentIndex());
        RefreshInfoBar();
    });
    // Goes through AnnounceSelection, so a reset inside ShowFolder is held instead of being
    // announced.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { AnnounceSelection(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CBookmarkList::RefreshInfoBar);
}

CBookmarkList::~CBookmarkList() = default;

void CBookmarkList::SetDocument(CBookmarkDocument* doc) {
    m_model->SetDocument(doc);
    if (doc && doc->Services().Options)
        SetInfoBarTemplate(doc->Services().Options->InfoBarTxt);
    // A folder of this document stays shown (the tree may have announced it already).
    const CFolder* shown = Folder();
    const CFolder* top = shown ? shown->TopFolder() : nullptr;
    // The shown folder belongs to doc only if its top folder is one of doc's roots, its trash or
    // its search results. Otherwise, and whenever doc is null, the list is emptied.
    const bool ofDocument =
        doc && top &&
        (doc->Roots().contains(top) || top == &doc->Trash() || top == &doc->SearchResults());
    if (!ofDocument)
        ShowFolder(nullptr);
}

QHeaderView* CBookmarkList::header() const {
    return m_header;
}

void CBookmarkList::UpdateRowHeight() {
    // Rows are 4 px taller than the font: a font 16 px high gives 20 px rows. The minimum is
    // lowered to 1 so that only the font decides the height.
    const int height = QFontMetrics(font()).height() + 4;
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
}

CBookmarkDocument* CBookmarkList::Document() const {
    return m_model->Document();
}

void CBookmarkList::SetSettingsStore(ISettingsStore* store) {
    m_store = store;
    // With no store, both layouts keep what they hold and nothing is reapplied.
    if (!store)
        return;
    for (int kind = 0; kind < 2; ++kind)
        m_layouts[std::size_t(kind)].LoadLayout(*store, kLayoutSections[kind]);
    ApplyLayout();
}

void CBookmarkList::SaveLayouts() {
    // Captured before the store check, so the active layout in memory reflects the header even
    // without a store.
    CaptureLayout();
    if (!m_store)
        return;
    // Both sections are written while one CSettingsBatch is alive.
    CSettingsBatch batch(*m_store);
    for (int kind = 0; kind < 2; ++kind)
        m_layouts[std::size_t(kind)].SaveLayout(*m_store, kLayoutSections[kind]);
}

void CBookmarkList::ApplyOptions(const COptionsSheet& options) {
    ApplyZoom(options.BookmarkPaneZoom);
    SetGridLines(options.GridLines);
    SetInfoBarTemplate(options.InfoBarTxt);
    SetInfoTips(options.InfoTip, options.InfoTipDisplayMs());
    // Renaming by a click is turned off whenever one-click activation is on.
    SetClickRenames(options.ClkRenameBM && !options.OneClick);
    SetAskDelete(options.AskDelBM);
}

CFolder* CBookmarkList::Folder() const {
    return m_model->Folder();
}

bool CBookmarkList::ShowsSearchResults() const {
    return m_model->ShowsSearchResults();
}

// --- layouts ---

void CBookmarkList::ApplyLayout() {
    // The previous update state is restored rather than forced on, so a caller that already turned
    // updates off keeps them off.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    {
        // Told column by column, the table would lay itself out and repaint once more after
        // the next paint; here it is laid out once and repainted whole.
        const QSignalBlocker quiet(m_header);
        ActiveLayout().ApplyLayout(*m_header);
    }
    // The header's signals were blocked, so the view's geometry is brought up to date here.
    updateGeometries();
    setUpdatesEnabled(updates);
}

void CBookmarkList::CaptureLayout() {
    ActiveLayout().CaptureLayout(*m_header);
}

void CBookmarkList::ChooseLayout(LayoutKind kind) {
    if (kind == m_active)
        return;
    // The layout being left keeps the widths and order the user gave it, because it is captured
    // before m_active changes.
    CaptureLayout();
    m_active = kind;
    ApplyLayout();
}

bool CBookmarkList::IsColumnShown(int column) {
    return ActiveLayout().IsVisible(column);
}

void CBookmarkList::SetColumnShown(int column, bool shown) {
    CaptureLayout(); // widths and order as the user left them
    ActiveLayout().SetVisible(column, shown);
    ApplyLayout();
}

// --- showing a folder and sorting ---

void CBookmarkList::ShowFolder(CFolder* folder) {
    // Holds the previous flag, so a nested ShowFolder neither clears the flag nor announces; only
    // the outermost call does.
    const bool outer = std::exchange(m_showingFolder, true);
    if (CFolder* previous = Folder()) {
        // The previous folder takes back the direction its sort column now has in the layout.
        // Out-of-range columns are skipped.
        const int column = previous->SortColumn;
        if (column >= 0 && column < Count)
            previous->SortAscending = ActiveLayout().IsAscending(column);
    }
    if (folder) {
        // The Search Results folder (a CSearchResultsFolder) gets the second layout; every other
        // folder gets the first.
        ChooseLayout(dynamic_cast<CSearchResultsFolder*>(folder) ? SearchResultsLayout
                                                                 : OrdinaryLayout);
        // A stored column out of range is clamped: -1 becomes 0, and a value past the end becomes
        // Count - 1.
        const int column = std::clamp(folder->SortColumn, 0, Count - 1);
        ActiveLayout().SetAscending(column, folder->SortAscending);
        SetSortArrow(column, folder->SortAscending);
        // The folder's stored sort, once: a folder already in that order is not sorted again.
        m_model->ShowSortedFolder(folder);
    } else {
        m_model->SetFolder(nullptr);
    }
    // Making the first row current also selects it under SelectRows, and the view starts at the
    // top.
    if (m_model->rowCount() > 0) {
        setCurrentIndex(m_model->index(0, 0));
        scrollToTop();
    }
    m_showingFolder = outer;
    // Each selection change during the show was held in m_selectionHeld; it is announced once here
    // and the hold is cleared.
    if (!outer && std::exchange(m_selectionHeld, false))
        AnnounceSelection();
}

bool CBookmarkList::SortAscending() const {
    // The direction is read from the header's arrow, which SetSortArrow keeps in step.
    return m_header->sortIndicatorOrder() == Qt::AscendingOrder;
}

void CBookmarkList::SetSortArrow(int column, bool ascending) {
    m_sortColumn = column;
    // Blocked so that moving the arrow emits no header signals.
    const QSignalBlocker block(m_header);
    m_header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CBookmarkList::SetSort(int column, bool ascending) {
    if (column < 0 || column >= Count)
        return;
    // Noted before sorting, because its row changes with the sort.
    CBookmark* noted = FirstSelectedBookmark();
    ActiveLayout().SetAscending(column, ascending);
    SetSortArrow(column, ascending);
    // The folder takes the column and direction and is sorted; the selection stays with its
    // bookmarks.
    m_model->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    const int row = m_model->RowOf(noted);
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, 0);
        // NoUpdate moves only the current index; the selection is left as it is.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    }
    viewport()->update();
}

bool CBookmarkList::ToggleSortDirection(int column) {
    // The layout decides, given the current sort column, whether this column's direction flips.
    // The arrow then moves to this column.
    const bool ascending = ActiveLayout().ToggleSortDirection(column, m_sortColumn);
    SetSortArrow(column, ascending);
    return ascending;
}

void CBookmarkList::SortByHeader(int column) {
    if (column < 0 || column >= Count)
        return;
    SetSort(column, ToggleSortDirection(column));
}

void CBookmarkList::RefreshList() {
    // Only the first selected bookmark is kept: SelectBookmark selects its row alone afterwards.
    CBookmark* noted = FirstSelectedBookmark();
    // With no folder shown there is nothing to sort, but the model is still refreshed.
    if (Folder())
        SetSort(m_sortColumn, SortAscending());
    m_model->Refresh();
    if (noted)
        SelectBookmark(noted);
}

// --- selection ---

QList<CBookmark*> CBookmarkList::SelectedBookmarks() const {
    std::vector<int> rows;
    // Selection ranges may overlap or come in any order. Sorting and removing duplicates gives
    // each row once, in list order.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<CBookmark*> out;
    out.reserve(qsizetype(rows.size()));
    // Rows with no bookmark are skipped.
    for (int row : rows)
        if (CBookmark* b = m_model->BookmarkAt(row))
            out.append(b);
    return out;
}

int CBookmarkList::SelectedCount() const {
    // Whole rows are selected: one range per block of rows.
    int n = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.left() == 0)
            n += range.height();
    return std::min(n, m_model->rowCount());
}

int CBookmarkList::FirstSelectedRow() const {
    int first = -1;
    // Ranges are in no particular order, so the smallest top is searched for. The result is -1
    // when nothing is selected.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

CBookmark* CBookmarkList::FirstSelectedBookmark() const {
    return m_model->BookmarkAt(FirstSelectedRow());
}

bool CBookmarkList::SelectBookmark(const CBookmark* bookmark) {
    const int row = m_model->RowOf(bookmark);
    if (row < 0)
        return false;
    SelectRow(row);
    return true;
}

void CBookmarkList::SelectRow(int row) {
    // A row out of range is ignored, and the selection is left as it was.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void CBookmarkList::InvertSelection() {
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    // Toggling the whole grid flips each row: selected rows become unselected and the rest become
    // selected.
    QItemSelection all(m_model->index(0, 0), m_model->index(rows - 1, Count - 1));
    selectionModel()->select(all, QItemSelectionModel::Toggle);
}

// --- deleting and renaming ---

void CBookmarkList::DeleteSelection(bool ask, CFolder* target) {
    CBookmarkDocument* doc = Document();
    CFolder* folder = Folder();
    if (!doc || !folder)
        return;
    m_model->Refresh(); // rows and the folder's positions agree
    std::vector<int> rows;
    // A bookmark the model no longer holds gives -1, and those entries are dropped next.
    for (const CBookmark* b : SelectedBookmarks())
        rows.push_back(m_model->RowOf(b));
    std::erase(rows, -1);
    if (rows.empty())
        return;
    // Sorted so that rows.front() is the topmost selected row, which the prompt names and which is
    // selected again after the delete.
    std::sort(rows.begin(), rows.end());
    if (ask) {
        // The question names the bookmark, or says how many.
        IPrompter* prompter = doc->Services().Prompter;
        const CBookmark* first = m_model->BookmarkAt(rows.front());
        // Inserts for message 204: the first bookmark's name, cut by ShownText to 200, and the
        // count. Without a prompter, or on any answer but Yes, nothing is deleted.
        const QStringList inserts{first ? ShownText(first->Name, 200) : QString(),
                                  QString::number(rows.size())};
        if (!prompter || prompter->Ask(kAskDeleteBookmarks, inserts, PromptButtons::YesNo,
                                       PromptIcon::Question) != PromptAnswer::Yes)
            return;
    }
    // A rename under way ends without storing: its row may be gone or another's.
    if (state() == QAbstractItemView::EditingState)
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    // Kept so that the row taking this position can be selected after the removal.
    const int first = rows.front();
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    // One edit that Undo reverts: to Deleted Bookmarks, or (from there, or with Shift) destroyed.
    // The bookmarks leave their real folders (a search result's too).
    QList<CBookmark*> toTrash;
    QList<CBookmark*> destroyed;
    for (int row : rows)
        if (CBookmark* b = m_model->BookmarkAt(row)) {
            // Bookmarks already inside Deleted Bookmarks are destroyed even when a target is
            // given. With no target, every bookmark is destroyed.
            const bool inTrash = b->Parent && b->Parent->IsWithin(&doc->Trash());
            (target && !inTrash ? toTrash : destroyed).append(b);
        }
    const int chosen = int(toTrash.size() + destroyed.size());
    // Named Delete when nothing is destroyed and Destroy otherwise, with the total count. Both
    // moves are added even when one of the lists is empty.
    auto edit = std::make_unique<CMacroCommand>(destroyed.isEmpty() ? EditNames::Delete(chosen)
                                                                    : EditNames::Destroy(chosen));
    edit->AddApplied(CPlaceBookmarksCommand::Move(QString(), toTrash, target), *doc);
    edit->AddApplied(CPlaceBookmarksCommand::Move(QString(), destroyed, nullptr), *doc);
    doc->KeepApplied(std::move(edit));
    m_model->Refresh();
    setUpdatesEnabled(updates);
    // The tree is told when the bookmarks went to a folder other than the shown one.
    if (target && target != folder)
        doc->ContentsChanged(CFolderTreeModel::HintFolderChanged);
    // Example: deleting rows 8 and 9 of 10 leaves 8 rows, and min(8, 7) selects row 7. Deleting
    // rows 3 to 5 selects the new row 3.
    const int count = m_model->rowCount();
    if (count > 0)
        SelectRow(std::min(first, count - 1));
}

bool CBookmarkList::StartRename() {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    // Renaming always edits the Name column of the current row, whatever column is current.
    const QModelIndex name = m_model->index(current.row(), Name);
    if (!(m_model->flags(name) & Qt::ItemIsEditable) || isColumnHidden(Name))
        return false;
    setCurrentIndex(name);
    edit(name);
    // Returns true only if an editor actually opened.
    return state() == QAbstractItemView::EditingState;
}

bool CBookmarkList::IsRenaming() const {
    return state() == QAbstractItemView::EditingState;
}

void CBookmarkList::SetClickRenames(bool on) {
    m_clickRenames = on;
    // The edit trigger follows the flag: SelectedClicked when on, NoEditTriggers when off.
    setEditTriggers(on ? QAbstractItemView::SelectedClicked : QAbstractItemView::NoEditTriggers);
}

QModelIndex CBookmarkList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // With Ctrl, the table's Home and End go to the first and last row instead of the first and
    // last column.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void CBookmarkList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Renaming by a click stays on only while ClkRenameBM is.
    SetClickRenames(m_clickRenames);
}

// --- type-ahead and info tips ---

int CBookmarkList::TypeAheadRow(QChar c) const {
    const int column = m_sortColumn;
    const int rows = m_model->rowCount();
    // Type-ahead works only on a sort column that is shown and in range, in a list that has rows.
    if (rows == 0 || column < 0 || column >= Count || isColumnHidden(column))
        return -1;
    const QString wanted = QString(c).toCaseFolded();
    const int start = FirstSelectedRow(); // -1: from the top
    // The search starts after the first selected row and wraps around. With 5 rows and start 3 it
    // tries rows 4, 0, 1, 2 and 3. With start -1 it tries row 0 first.
    for (int i = 1; i <= rows; ++i) {
        const int row = (start + i) % rows;
        const QString text = TypeAheadText(*m_model, m_model->BookmarkAt(row), column);
        // Only the first character is compared, with case folded on both sides.
        if (!text.isEmpty() && QString(text.at(0)).toCaseFolded() == wanted)
            return row;
    }
    return -1;
}

void CBookmarkList::keyboardSearch(const QString& search) {
    if (search.isEmpty())
        return;
    // Only the first character of the search text is used; each key press jumps afresh.
    const int row = TypeAheadRow(search.at(0));
    if (row < 0)
        return;
    SelectRow(row);
    setFocus(Qt::OtherFocusReason);
}

QString CBookmarkList::InfoTipText(int row) const {
    const CBookmark* b = m_model->BookmarkAt(row);
    if (!b)
        return {};
    // Message 258 takes, in order: URL, description, comment, tags, visit count, last visit,
    // rating, date added and folder path.
    const QString text = StringTable::Format(
        258, {b->Url(), b->Description, b->Comment, b->TagsText(), QString::number(b->Visits),
              m_model->CellText(b, LastVisit), QString::number(b->Rating),
              m_model->CellText(b, Added), b->FolderPath()});
    // The label is cut off when the Name cell is narrower than it wants to be.
    const QModelIndex name = m_model->index(row, Name);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The label counts as cut when the Name column is hidden, or when the delegate wants more
    // width than the column has.
    const bool cut = isColumnHidden(Name) ||
                     itemDelegateForIndex(name)->sizeHint(option, name).width() > columnWidth(Name);
    return cut ? b->Name + u'\n' + text : text;
}

bool CBookmarkList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // With info tips off, or no row under the pointer, any tip is hidden. The event is
        // consumed so the base view shows no tip of its own.
        if (!m_infoTips || !index.isValid()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The tip's area spans the row's full width, so it stays up while the pointer moves within
        // the row, for m_infoTipMs.
        QRect rowRect = visualRect(index);
        rowRect.setLeft(0);
        rowRect.setRight(viewport()->width());
        QToolTip::showText(help->globalPos(), InfoTipText(index.row()), viewport(), rowRect,
                           m_infoTipMs);
        return true;
    }
    return QTableView::viewportEvent(event);
}

// --- context menu ---

void CBookmarkList::contextMenuEvent(QContextMenuEvent* event) {
    QPoint at = event->globalPos();
    // A menu opened from the keyboard has no pointer position, so one is chosen here.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // At the first selected row, or below the header when nothing is selected.
        const int row = FirstSelectedRow();
        QPoint local(4, 4);
        if (row >= 0) {
            // Scrolled into view first, so that visualRect gives a position inside the viewport.
            scrollTo(m_model->index(row, 0));
            local = visualRect(m_model->index(row, 0)).bottomLeft();
        }
        at = viewport()->mapToGlobal(local);
    }
    Q_EMIT ContextMenuWanted(at);
    event->accept();
}

// --- keyboard between panes ---

void CBookmarkList::SetPaneNeighbours(QWidget* tree, QWidget* findBar) {
    m_tree = tree;
    m_findBar = findBar;
}

bool CBookmarkList::focusNextPrevChild(bool next) {
    // While a rename is under way, Tab keeps its default handling. It does the same when no tree
    // neighbour is set or the tree widget is gone (the QPointer becomes null).
    if (state() == QAbstractItemView::EditingState || !m_tree)
        return QTableView::focusNextPrevChild(next);
    QWidget* target = m_tree;
    if (!next && m_findBar && m_findBar->isVisible())
        target = m_findBar;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// --- info bar ---

void CBookmarkList::SetInfoBarTemplate(const QString& pattern) {
    m_infoTemplate = pattern;
    RefreshInfoBar();
}

QString CBookmarkList::InfoBarText() const {
    return m_infoText;
}

void CBookmarkList::RefreshInfoBar() {
    // Uses the free function InfoBarText, not this class's accessor of the same name.
    const QString text = ::InfoBarText(FirstSelectedBookmark(), m_infoTemplate);
    // The signal is emitted only when the text actually changes.
    if (text == m_infoText)
        return;
    m_infoText = text;
    Q_EMIT InfoBarTextChanged(m_infoText);
}

void CBookmarkList::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    // The base handler is skipped during a removal. The pending flag merges all removals into one
    // zero-delay timer, which runs after control returns to the event loop.
    if (m_model->IsRemoving()) {
        // A removal took selected rows away. The store removes many bookmarks one at a time:
        // no per-row layout of the list and one announcement when the removals are over.
        viewport()->update();
        if (!m_selectionNoticePending) {
            m_selectionNoticePending = true;
            QTimer::singleShot(0, this, [this] {
                m_selectionNoticePending = false;
                RefreshInfoBar();
                Q_EMIT BookmarkSelectionChanged();
            });
        }
        return;
    }
    QTableView::selectionChanged(selected, deselected);
    AnnounceSelection();
}

void CBookmarkList::AnnounceSelection() {
    // Whatever triggered this, the held flag causes ShowFolder to announce the selection once at
    // its end.
    if (m_showingFolder) {
        // Announced once the folder is shown with its first row chosen: the bars are not
        // emptied for the reset in between.
        m_selectionHeld = true;
        return;
    }
    RefreshInfoBar();
    Q_EMIT BookmarkSelectionChanged();
}

void CBookmarkList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // While a row leaves, the current row steps to a neighbour; following it (scrolling, which
    // lays out every row) once per removed bookmark would make removals quadratic.
    if (m_model->IsRemoving()) {
        viewport()->update();
        return;
    }
    QTableView::currentChanged(current, previous);
}

void CBookmarkList::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // The info bar shows only the first selected bookmark, so other rows' changes are ignored.
    const int row = FirstSelectedRow();
    if (row >= 0 && row >= topLeft.row() && row <= bottomRight.row())
        RefreshInfoBar();
}

// --- text scale and grid lines ---

void CBookmarkList::ApplyZoom(int percent) {
    // Clamped to the range the setting allows: 50 gives 100, and 400 gives 300.
    m_zoom = std::clamp(percent, 100, 300);
    // The list font at the scale is the highlight base font (the font of a new list) at it.
    const QFont base = QApplication::font(this);
    setFont(CQtHighlightFontFactory::ScaledFont(base, m_zoom));
    UpdateRowHeight();
    m_delegate->SetTextScale(base, m_zoom);
    // Highlights are refreshed after the font change, because their fonts derive from the new
    // scale.
    if (CBookmarkDocument* doc = Document())
        doc->Highlights().RefreshAll();
    viewport()->update();
}

void CBookmarkList::SetGridLines(bool on) {
    m_delegate->SetGridLines(on);
    viewport()->update();
}

bool CBookmarkList::GridLines() const {
    return m_delegate->GridLines();
}

void LinkPanes(CFolderTree& tree, CBookmarkList& list) {
    // Each folder the tree selects is shown through ShowFolder, which also accepts null for an
    // empty list.
    QObject::connect(&tree, &CFolderTree::FolderSelected, &list, &CBookmarkList::ShowFolder);
}

// --- drag and drop: the handler decides ---

void CBookmarkList::SetDragDrop(IPaneDragDrop* handler) {
    m_dragDrop = handler;
    // Dragging and dropping are on only while a handler is set. Qt's drop indicator is off, and
    // the handler paints its own marks in paintEvent.
    setDragEnabled(handler != nullptr);
    setAcceptDrops(handler != nullptr);
    setDropIndicatorShown(false);
}

void CBookmarkList::startDrag(Qt::DropActions supportedActions) {
    if (m_dragDrop)
        m_dragDrop->StartDrag(supportedActions);
}

void CBookmarkList::dragEnterEvent(QDragEnterEvent* event) {
    // With a handler, it alone decides on the event; without one, the table's default handling
    // applies.
    if (m_dragDrop)
        m_dragDrop->DragEnter(event);
    else
        QTableView::dragEnterEvent(event);
}

void CBookmarkList::dragMoveEvent(QDragMoveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragMove(event);
    else
        QTableView::dragMoveEvent(event);
}

void CBookmarkList::dragLeaveEvent(QDragLeaveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragLeave(event);
    else
        QTableView::dragLeaveEvent(event);
}

void CBookmarkList::dropEvent(QDropEvent* event) {
    if (m_dragDrop)
        m_dragDrop->Drop(event);
    else
        QTableView::dropEvent(event);
}

void CBookmarkList::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The handler paints after the table, so its marks appear above the rows.
    if (m_dragDrop) {
        QPainter painter(viewport());
        m_dragDrop->PaintOver(painter);
    }
}
