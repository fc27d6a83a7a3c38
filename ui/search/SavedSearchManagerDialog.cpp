/*
 * Lists the document's saved searches in a three-column tree and edits them in place. Each row
 * stores its search's Id under Qt::UserRole in column 0, and SearchOf looks the search up again by
 * that Id, so rows hold no pointers into the collection. m_filling is raised around every change
 * the dialog makes to rows itself, so that OnItemChanged reacts only to the user's renames. Add,
 * Edit, a real rename and a Delete that removed a search mark the document modified.
 */
#include "ui/search/SavedSearchManagerDialog.h"

#include "common/Prompter.h"
#include "common/StringTable.h"
#include "search/SavedSearchMenu.h"
#include "store/BookmarkDocument.h"
#include "store/SavedSearch.h"
#include "ui/base/UiIcons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// String-table ids; the column titles come as one text with a newline between them.
constexpr int kColumnTitles = 298;
constexpr int kTooManySearches = 296;

enum Column { NameColumn = 0, FindColumn = 1, FolderColumn = 2 };

} // namespace

CSavedSearchManagerDialog::CSavedSearchManagerDialog(CBookmarkDocument& doc,
                                                     const CFindSettingsServices& services,
                                                     QWidget* parent)
    : CPersistDialog(kDialogId, QStringLiteral("Settings"), services.Store, parent), m_doc(doc),
      m_services(services), m_list(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("savedSearchMgrDlg"));
    setWindowTitle(tr("Customize Saved Searches"));
    setWindowIcon(UiIcons::Icon(QStringLiteral("tessel")));
    SetRestorePosition(false);

    m_list->setObjectName(QStringLiteral("savedSearchList"));
    m_list->setAccessibleName(tr("Saved searches"));
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the platform's edit key opens the name editor; a double click runs Edit instead.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->setHeaderLabels(StringTable::Text(kColumnTitles).split(u'\n'));
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionsMovable(false);
    // Rows are ordered by explicit sortItems calls after filling and after Add, so a renamed row
    // keeps its place until the next Add.
    m_list->setSortingEnabled(false);

    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_add = button(tr("&Add..."), "addButton");
    m_edit = button(tr("&Edit..."), "editButton");
    m_rename = button(tr("Rena&me"), "renameButton");
    m_delete = button(tr("&Delete"), "deleteButton");
    QPushButton* close = button(tr("Close"), "closeButton");
    // Enter runs Edit; the other buttons lose autoDefault so that a focused one does not take
    // Enter from it.
    m_edit->setDefault(true);
    for (QPushButton* b : {m_add, m_rename, m_delete, close})
        b->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_edit, m_rename, m_delete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(560, 300);

    connect(m_add, &QPushButton::clicked, this, &CSavedSearchManagerDialog::Add);
    connect(m_edit, &QPushButton::clicked, this, &CSavedSearchManagerDialog::Edit);
    connect(m_rename, &QPushButton::clicked, this, &CSavedSearchManagerDialog::Rename);
    connect(m_delete, &QPushButton::clicked, this, &CSavedSearchManagerDialog::Delete);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemChanged, this, &CSavedSearchManagerDialog::OnItemChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });

    {
        // Raised across filling and sorting so nothing done here is taken for a rename; AddRow and
        // ShowRow raise it again, each rollback restoring the previous count.
        const QScopedValueRollback<int> filling(m_filling, m_filling + 1);
        for (const CSavedSearchItem* search : m_doc.SavedSearches().SavedSearches())
            AddRow(*search);
        m_list->sortItems(NameColumn, Qt::AscendingOrder);
    }
    // On an empty list topLevelItem(0) is nullptr, and SelectRow then only clears the selection.
    SelectRow(m_list->topLevelItem(0));
}

CSavedSearchItem* CSavedSearchManagerDialog::SearchOf(const QTreeWidgetItem* row) const {
    return row ? m_doc.SavedSearches().FindSavedSearch(row->data(0, Qt::UserRole).toInt())
               : nullptr;
}

QTreeWidgetItem* CSavedSearchManagerDialog::AddRow(const CSavedSearchItem& search) {
    const QScopedValueRollback<int> filling(m_filling, m_filling + 1);
    auto* row = new QTreeWidgetItem;
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    row->setData(0, Qt::UserRole, search.Id);
    ShowRow(row, search);
    m_list->addTopLevelItem(row);
    return row;
}

void CSavedSearchManagerDialog::ShowRow(QTreeWidgetItem* row, const CSavedSearchItem& search) {
    const QScopedValueRollback<int> filling(m_filling, m_filling + 1);
    const CBookmarkFinder finder(search.Finder);
    row->setText(NameColumn, search.Name);
    row->setText(FindColumn, finder.Text);
    row->setText(FolderColumn, finder.ScopeText());
    // Info tips: the whole text of each cell.
    for (int column = 0; column < 3; ++column)
        row->setToolTip(column, row->text(column));
}

void CSavedSearchManagerDialog::SelectRow(QTreeWidgetItem* row) {
    // Cleared first because the list allows extended selection, and rows selected earlier would
    // otherwise stay selected.
    m_list->clearSelection();
    if (!row)
        return;
    m_list->setCurrentItem(row);
    row->setSelected(true);
    m_list->scrollToItem(row);
}

bool CSavedSearchManagerDialog::EditCriteria(CBookmarkFinder& finder) {
    CFindSettingsDialog dialog(finder, m_services, this);
    return dialog.Open() == QDialog::Accepted;
}

void CSavedSearchManagerDialog::Add() {
    // At the limit nothing is added; the warning needs a prompter, and without one Add just
    // returns.
    if (m_doc.SavedSearches().GetCount() >= SavedSearchMenu::MaxInDialog) {
        if (m_services.Prompter)
            m_services.Prompter->Ask(kTooManySearches, PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    CBookmarkFinder finder;
    finder.Folder = m_doc.FirstRoot();
    if (!EditCriteria(finder))
        return;
    CSavedSearchItem* search = m_doc.SavedSearches().AddSavedSearch(
        std::make_unique<CSavedSearchItem>(finder.Text, finder));
    QTreeWidgetItem* row = AddRow(*search);
    {
        const QScopedValueRollback<int> filling(m_filling, m_filling + 1);
        m_list->sortItems(NameColumn, Qt::AscendingOrder);
    }
    // The row pointer survives sorting, so the new row is selected wherever it landed.
    SelectRow(row);
    m_doc.SetModified();
}

void CSavedSearchManagerDialog::Edit() {
    QTreeWidgetItem* row = nullptr;
    // Edit works on the first selected row in list order, not on the current item; with none
    // selected SearchOf gets nullptr and nothing happens.
    for (int i = 0; i < m_list->topLevelItemCount() && !row; ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            row = m_list->topLevelItem(i);
    }
    CSavedSearchItem* search = SearchOf(row);
    if (!search)
        return;
    CBookmarkFinder finder(search->Finder);
    if (!EditCriteria(finder))
        return;
    // The name stays.
    search->Finder = finder;
    // Refreshes the find and scope columns; no re-sort is needed because the name is unchanged.
    ShowRow(row, *search);
    m_doc.SetModified();
}

void CSavedSearchManagerDialog::Rename() {
    // The new name arrives through itemChanged when the editor closes.
    if (QTreeWidgetItem* row = m_list->currentItem())
        m_list->editItem(row, NameColumn);
}

void CSavedSearchManagerDialog::OnItemChanged(QTreeWidgetItem* row, int column) {
    if (m_filling > 0 || column != NameColumn)
        return;
    CSavedSearchItem* search = SearchOf(row);
    if (!search || search->Name == row->text(NameColumn))
        return;
    // As typed: no trimming, no check for duplicates.
    search->Name = row->text(NameColumn);
    ShowRow(row, *search);
    m_doc.SetModified();
}

void CSavedSearchManagerDialog::Delete() {
    int firstDeleted = -1;
    bool removed = false;
    // Walked backwards so that takeTopLevelItem(i) does not shift rows still to be visited;
    // firstDeleted ends as the lowest deleted index.
    for (int i = m_list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (!row->isSelected())
            continue;
        if (CSavedSearchItem* search = SearchOf(row))
            removed = m_doc.SavedSearches().RemoveSavedSearch(search) || removed;
        delete m_list->takeTopLevelItem(i);
        firstDeleted = i;
    }
    if (firstDeleted < 0)
        return;
    if (removed)
        m_doc.SetModified();
    const int count = m_list->topLevelItemCount();
    // Selects the row now at the first deleted position, or the last row: deleting rows 1 and 3 of
    // five selects the new row 1 (old row 2); deleting rows 3 and 4 gives min(3, 2) = 2, the new
    // last row.
    SelectRow(count == 0 ? nullptr : m_list->topLevelItem(std::min(firstDeleted, count - 1)));
}

void CSavedSearchManagerDialog::FitColumns() {
    const int width = m_list->viewport()->width();
    // A quarter each: with a 600-pixel viewport the name and find columns get 150 pixels.
    m_list->setColumnWidth(NameColumn, width / 4);
    m_list->setColumnWidth(FindColumn, width / 4);
    // The folder column takes the rest (the last section stretches).
}

void CSavedSearchManagerDialog::OnFirstShow() {
    CPersistDialog::OnFirstShow();
    // Done on first show, when the viewport has its real width.
    FitColumns();
}
