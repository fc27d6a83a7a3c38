/*
 * Edits the predefined tags through a CTagManagerEdit, and the list shows its rows. New tag,
 * Rename and Delete change the edit's rows, and Reload rebuilds the list from them while keeping a
 * current row. In-place label edits go through CLabelEditDelegate, so each typed text reaches
 * EndLabelEdit after the editor has closed, and the edit decides whether to take it. Validate
 * applies the edit with every bookmark's tags from the allTags function.
 */
#include "ui/marks/TagManagerDialog.h"

#include "store/TagManagerEdit.h"
#include "ui/marks/LabelEditDelegate.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CTagManagerDialog::CTagManagerDialog(CTagManagerEdit& edit, IPrompter& prompter, AllTags allTags,
                                     ISettingsStore* store, QWidget* parent)
    : CPersistDialog(ResourceId, QStringLiteral("Settings"), store, parent), m_edit(edit),
      m_prompter(prompter), m_allTags(std::move(allTags)) {
    setObjectName(QStringLiteral("tagMgrDlg"));
    setWindowTitle(tr("Customize Tags"));
    SetRestorePosition(false);

    auto* label = new QLabel(tr("&Predefined tags:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("tagList"));
    m_list->setAccessibleName(tr("Predefined tags"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A label opens for editing only by the platform's edit key or by editItem from the New tag
    // and Rename buttons.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // Rows stay in the edit's order so that list rows match the indexes of Rows().
    m_list->setSortingEnabled(false);
    label->setBuddy(m_list);
    // Label edits never write into the item. A committed text goes to EndLabelEdit. A cancel on a
    // new row (TagId 0) goes the same way with empty text; any other cancel reloads.
    m_list->setItemDelegate(new CLabelEditDelegate(
        [this](int row, const QString& text) { EndLabelEdit(row, text); },
        [this](int row) {
            // A new row whose edit was cancelled goes, as one left at "<New-Tag>" would.
            if (row >= 0 && row < int(m_edit.Rows().size()) &&
                m_edit.Rows()[std::size_t(row)].TagId == 0)
                EndLabelEdit(row, QString());
            else
                Reload(row); // drops a refused text that was shown for editing again
        },
        m_list));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // OK is the default button and the others are not auto-default, so Enter accepts wherever the
    // focus is outside an open editor.
    ok->setDefault(true);
    auto* newTag = new QPushButton(tr("&New tag"), this);
    newTag->setObjectName(QStringLiteral("newTagButton"));
    m_rename = new QPushButton(tr("Rena&me"), this);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    m_delete = new QPushButton(tr("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton* b : {newTag, m_rename, m_delete, cancel})
        b->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addSpacing(8);
    buttons->addWidget(newTag);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_list, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(newTag, &QPushButton::clicked, this, &CTagManagerDialog::NewTag);
    connect(m_rename, &QPushButton::clicked, this, &CTagManagerDialog::RenameCurrent);
    connect(m_delete, &QPushButton::clicked, this, &CTagManagerDialog::DeleteSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const bool any = !m_list->selectedItems().isEmpty();
        m_rename->setEnabled(m_list->currentItem() != nullptr);
        m_delete->setEnabled(any);
    });
    // Reload also sets the Rename and Delete states, which the selection handler keeps up to date
    // after that.
    Reload(0);
    resize(340, 380);
}

void CTagManagerDialog::Reload(int current) {
    m_list->clear();
    for (const CTagManagerEdit::Row& row : m_edit.Rows()) {
        auto* item = new QListWidgetItem(row.Text, m_list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (m_list->count() > 0) {
        // Clamped: -1 after row 0 was removed becomes row 0, and a row past the end becomes the
        // last row.
        current = qBound(0, current, m_list->count() - 1);
        m_list->setCurrentRow(current);
    }
    m_rename->setEnabled(m_list->currentItem() != nullptr);
    m_delete->setEnabled(!m_list->selectedItems().isEmpty());
}

void CTagManagerDialog::NewTag() {
    const int row = m_edit.AddNewRow();
    Reload(row);
    m_list->setFocus();
    // The new row opens for editing at once, showing its placeholder text.
    m_list->editItem(m_list->item(row));
}

void CTagManagerDialog::RenameCurrent() {
    if (QListWidgetItem* item = m_list->currentItem()) {
        m_list->setFocus();
        m_list->editItem(item);
    }
}

void CTagManagerDialog::DeleteSelected() {
    std::vector<int> rows;
    for (QListWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    if (rows.empty())
        return;
    // The lowest deleted row becomes the current row after the reload, clamped when it was the
    // last one.
    const int first = *std::min_element(rows.begin(), rows.end());
    m_edit.DeleteRows(rows);
    Reload(first);
}

void CTagManagerDialog::EndLabelEdit(int row, const QString& text) {
    switch (m_edit.EndLabelEdit(row, text, m_prompter)) {
    case CTagManagerEdit::EditResult::Accepted:
    case CTagManagerEdit::EditResult::Unchanged:
        Reload(row);
        break;
    case CTagManagerEdit::EditResult::RowRemoved:
        // A removed row moves the current row to the one above; when row 0 was removed, -1 is
        // clamped to 0 by Reload.
        Reload(row - 1);
        break;
    case CTagManagerEdit::EditResult::Duplicate:
        // Message 292 was shown: the label is edited again, with the text typed.
        Reload(row);
        if (QListWidgetItem* item = m_list->item(row)) {
            // The typed text is shown again with its spaces removed, and the editor reopens on it.
            item->setText(QString(text).remove(QLatin1Char(' ')));
            m_list->editItem(item);
        }
        break;
    }
}

bool CTagManagerDialog::Validate() {
    // Without an allTags function, Apply gets an empty list.
    return m_edit.Apply(m_prompter, m_allTags ? m_allTags() : std::vector<CTags*>{});
}
