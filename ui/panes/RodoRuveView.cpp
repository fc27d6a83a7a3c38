/*
 * Shows the bookmarks of one folder as a multi-column, row-selecting list backed by the bookmark
 * list model. The tree's FolderSelected reaches ShowFolder through LinkPanes; ShowFolder sorts the
 * folder if needed, arranges the default columns for its kind, sets the sort arrow and hands the
 * folder to the model. Selection, data and removal changes end in RefreshInfoBar, which formats
 * the first selected bookmark with the info-bar template. While the model is removing rows,
 * selection and current-row handling is deferred. Drag-and-drop events go to the handler set by
 * SetDragDrop.
 */
#include "ui/panes/RodoRuveView.h"

#include "app/OptionsSheet.h"
#include "store/RodoRuveDoc.h"
#include "ui/panes/BookmarkListDelegate.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/InfoBarText.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/PaneDragDrop.h"
#include "ui/panes/PaneZoom.h"

#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace BookmarkColumn;

constexpr std::array<int, Count> kDefaultWidths = {200, 180, 150, 45, 115, 90, 115,
                                                   16,  16,  200, 90, 150, 80, 150};

struct DefaultColumn {
    int id;
    bool visible;
};

// The columns in the order shown, for ordinary folders and for the Search Results folder.
constexpr DefaultColumn kOrdinaryColumns[Count] = {
    {Name, true},         {Url, true},         {Tags, true},  {LastVisit, true},
    {Visits, true},       {Description, true}, {Added, true}, {Rating, true},
    {Comment, true},      {Keyword, true},     {Notes, true}, {Highlight, false},
    {CustomOrder, false}, {Folder, false}};
constexpr DefaultColumn kResultsColumns[Count] = {
    {Name, true},       {Folder, true},      {Url, true},         {Tags, true},
    {LastVisit, true},  {Visits, true},      {Description, true}, {Added, true},
    {Rating, true},     {Comment, true},     {Keyword, true},     {Notes, true},
    {Highlight, false}, {CustomOrder, false}};

} // namespace

CRodoRuveView::CRodoRuveView(QWidget* parent)
    : QTreeView(parent), m_model(new CBookmarkListModel(this)),
      m_delegate(new CBookmarkListDelegate(this)), m_infoTemplate(COptionsValues().InfoBarTxt) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAccessibleName(QStringLiteral("Bookmarks"));
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    // Widths are set per section, which is per column id, before the columns are arranged.
    for (int column = 0; column < Count; ++column)
        setColumnWidth(column, kDefaultWidths[std::size_t(column)]);
    ApplyDefaultColumns(false);
    {
        // Nothing to sort yet: only the header's arrow.
        const QSignalBlocker block(header());
        header()->setSortIndicator(Name, Qt::AscendingOrder);
    }
    setSortingEnabled(true);

    connect(m_model, &QAbstractItemModel::dataChanged, this, &CRodoRuveView::OnDataChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        // The selection moved with its bookmarks; the current one stays in sight.
        if (currentIndex().isValid())
            scrollTo(currentIndex());
        RefreshInfoBar();
    });
    // A reset clears the selection without QItemSelectionModel emitting selectionChanged, so the
    // change is announced here.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        RefreshInfoBar();
        Q_EMIT BookmarkSelectionChanged();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CRodoRuveView::RefreshInfoBar);
}

CRodoRuveView::~CRodoRuveView() = default;

void CRodoRuveView::SetDocument(CRodoRuveDoc* doc) {
    m_model->SetDocument(doc);
    if (doc && doc->Services().Options)
        SetInfoBarTemplate(doc->Services().Options->InfoBarTxt);
    // A folder of this document stays shown (the tree may have announced it already).
    const CRodoRuveFolder* shown = Folder();
    // Example: a subfolder of the Trash has the Trash as its top folder and stays shown; a folder
    // of another document, or any folder when doc is null, clears the list.
    const CRodoRuveFolder* top = shown ? shown->TopFolder() : nullptr;
    const bool ofDocument =
        doc && top &&
        (doc->Roots().contains(top) || top == &doc->Trash() || top == &doc->SearchResults());
    if (!ofDocument)
        ShowFolder(nullptr);
}

CRodoRuveFolder* CRodoRuveView::Folder() const {
    return m_model->Folder();
}

void CRodoRuveView::ShowFolder(CRodoRuveFolder* folder) {
    if (folder) {
        // The folder's stored sort, once: a folder already in that order is not sorted again.
        m_model->SortIfNeeded(folder);
        ApplyDefaultColumns(dynamic_cast<CSearchResultsFolder*>(folder) != nullptr);
        // With the header's signals blocked, setting the arrow does not make the view sort again;
        // the folder's order comes from SortIfNeeded.
        const QSignalBlocker block(header());
        header()->setSortIndicator(folder->SortColumn, folder->SortAscending ? Qt::AscendingOrder
                                                                             : Qt::DescendingOrder);
    }
    m_model->SetFolder(folder);
    // An empty folder leaves no current row; otherwise the first row becomes current and the list
    // scrolls to the top.
    if (m_model->rowCount() > 0) {
        setCurrentIndex(m_model->index(0, 0));
        scrollToTop();
    }
}

void CRodoRuveView::ApplyDefaultColumns(bool searchResults) {
    const int kind = searchResults ? 1 : 0;
    // Rearranging only when the folder kind changes keeps columns the user moved or hid while
    // folders of one kind are shown.
    if (m_columnsFor == kind)
        return;
    m_columnsFor = kind;
    const DefaultColumn* columns = searchResults ? kResultsColumns : kOrdinaryColumns;
    QHeaderView* h = header();
    // Each id is moved to its position in turn; earlier positions are already filled, so later
    // moves only shuffle the sections to their right.
    for (int position = 0; position < Count; ++position) {
        const DefaultColumn& c = columns[position];
        h->moveSection(h->visualIndex(c.id), position);
        h->setSectionHidden(c.id, !c.visible);
    }
}

QList<CRodoRuveItem*> CRodoRuveView::SelectedBookmarks() const {
    std::vector<int> rows;
    // Ranges can overlap, so rows are collected, sorted and made unique: the result is in list
    // order, top to bottom, each bookmark once; rows without a bookmark are dropped.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<CRodoRuveItem*> out;
    out.reserve(qsizetype(rows.size()));
    for (int row : rows)
        if (CRodoRuveItem* b = m_model->BookmarkAt(row))
            out.append(b);
    return out;
}

int CRodoRuveView::FirstSelectedRow() const {
    // The topmost selected row, -1 with no selection; it may differ from the current row.
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

CRodoRuveItem* CRodoRuveView::FirstSelectedBookmark() const {
    return m_model->BookmarkAt(FirstSelectedRow());
}

bool CRodoRuveView::SelectBookmark(const CRodoRuveItem* bookmark) {
    const int row = m_model->RowOf(bookmark);
    if (row < 0)
        return false;
    const QModelIndex index = m_model->index(row, 0);
    // Replaces the selection with that one row and makes it current.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

void CRodoRuveView::SetInfoBarTemplate(const QString& pattern) {
    m_infoTemplate = pattern;
    RefreshInfoBar();
}

QString CRodoRuveView::InfoBarText() const {
    return m_infoText;
}

void CRodoRuveView::RefreshInfoBar() {
    const QString text = ::InfoBarText(FirstSelectedBookmark(), m_infoTemplate);
    // Layout changes, removals and edits all call this; the signal goes out only when the text
    // really changes.
    if (text == m_infoText)
        return;
    m_infoText = text;
    Q_EMIT InfoBarTextChanged(m_infoText);
}

void CRodoRuveView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    if (m_model->IsRemoving()) {
        // A removal took selected rows away. The store removes many bookmarks one at a time:
        // no per-row layout of the list and one announcement when the removals are over.
        viewport()->update();
        // The flag keeps a single zero-delay timer pending; it is cleared in the callback, so a
        // later removal schedules a fresh announcement.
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
    QTreeView::selectionChanged(selected, deselected);
    RefreshInfoBar();
    Q_EMIT BookmarkSelectionChanged();
}

void CRodoRuveView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // While a row leaves, the current row steps to a neighbour; following it (scrolling, which
    // lays out every row) once per removed bookmark would make removals quadratic.
    if (m_model->IsRemoving()) {
        viewport()->update();
        return;
    }
    QTreeView::currentChanged(current, previous);
}

void CRodoRuveView::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    const int row = FirstSelectedRow();
    // Example: with the first selected row at 5, a change to rows 3 to 7 refreshes the info bar,
    // and a change to rows 6 to 9 does not.
    if (row >= 0 && row >= topLeft.row() && row <= bottomRight.row())
        RefreshInfoBar();
}

void CRodoRuveView::ApplyZoom(int percent) {
    m_zoom = ApplyPaneZoom(this, percent);
}

void CRodoRuveView::SetGridLines(bool on) {
    m_delegate->SetGridLines(on);
    viewport()->update();
}

bool CRodoRuveView::GridLines() const {
    return m_delegate->GridLines();
}

void LinkPanes(CLeftView& tree, CRodoRuveView& list) {
    // A null folder from the tree clears the list.
    QObject::connect(&tree, &CLeftView::FolderSelected, &list, &CRodoRuveView::ShowFolder);
}

// --- drag and drop: the handler decides ---

void CRodoRuveView::SetDragDrop(IPaneDragDrop* handler) {
    m_dragDrop = handler;
    // Without a handler the list neither starts drags nor accepts drops; Qt's own drop indicator
    // stays off because the handler draws its insertion mark in PaintOver.
    setDragEnabled(handler != nullptr);
    setAcceptDrops(handler != nullptr);
    setDropIndicatorShown(false);
}

void CRodoRuveView::startDrag(Qt::DropActions supportedActions) {
    if (m_dragDrop)
        m_dragDrop->StartDrag(supportedActions);
}

void CRodoRuveView::dragEnterEvent(QDragEnterEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragEnter(event);
    else
        QTreeView::dragEnterEvent(event);
}

void CRodoRuveView::dragMoveEvent(QDragMoveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragMove(event);
    else
        QTreeView::dragMoveEvent(event);
}

void CRodoRuveView::dragLeaveEvent(QDragLeaveEvent* event) {
    if (m_dragDrop)
        m_dragDrop->DragLeave(event);
    else
        QTreeView::dragLeaveEvent(event);
}

void CRodoRuveView::dropEvent(QDropEvent* event) {
    if (m_dragDrop)
        m_dragDrop->Drop(event);
    else
        QTreeView::dropEvent(event);
}

void CRodoRuveView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (m_dragDrop) {
        // Painted on the viewport after the rows, so the handler's mark lies on top of them.
        QPainter painter(viewport());
        m_dragDrop->PaintOver(painter);
    }
}
