/*
 * Shows the tag choice as a checkable list and routes every check change back into it. Each user
 * action (a check, None, a double click, Customize) goes to the CTagChoice first. ShowChecks then
 * copies the choice's checks to the rows, so a change can reach rows other than the one clicked.
 * Reload rebuilds the rows after the tag set changes. m_showing marks programmatic check changes
 * so that itemChanged does not feed them back into the choice.
 */
#include "ui/marks/TagDialog.h"

#include "store/TagManagerChoice.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CTagDialog::CTagDialog(CTagChoice& choice, Customize customize, ISettingsStore* store,
                       QWidget* parent)
    : CPersistDialog(ResourceId, QStringLiteral("Settings"), store, parent), m_choice(choice),
      m_customize(std::move(customize)) {
    setObjectName(QStringLiteral("tagDlg"));
    setWindowTitle(tr("Tag"));
    SetRestorePosition(false);

    auto* label = new QLabel(tr("Check the &tags of the selected bookmarks:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("tagList"));
    m_list->setAccessibleName(tr("Tags"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names cannot be edited here; only the check state changes.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Room around each row, so that the check boxes are not drawn against the frame.
    m_list->setSpacing(2);
    label->setBuddy(m_list);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* none = new QPushButton(tr("&None"), this);
    none->setObjectName(QStringLiteral("noneButton"));
    auto* custom = new QPushButton(tr("&Customize..."), this);
    custom->setObjectName(QStringLiteral("customizeButton"));
    // Customize stays disabled when no function was given.
    custom->setEnabled(static_cast<bool>(m_customize));
    for (QPushButton* b : {none, custom})
        b->setAutoDefault(false);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->setObjectName(QStringLiteral("buttons"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(none);
    bottom->addWidget(custom);
    bottom->addStretch(1);
    bottom->addWidget(box);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addWidget(line);
    layout->addLayout(bottom);

    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(none, &QPushButton::clicked, this, &CTagDialog::ClearChecks);
    connect(custom, &QPushButton::clicked, this, &CTagDialog::CustomizeTags);
    connect(m_list, &QListWidget::itemChanged, this, &CTagDialog::OnItemChanged);
    // A double click on a row toggles it, as Space does; Enter presses OK, as in any dialog.
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ToggleRow(m_list->row(item)); });
    Reload();
    // With a current row, Space toggles a check at once.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    resize(360, 420);
}

void CTagDialog::Reload() {
    m_showing = true;
    m_list->clear();
    for (const CTagChoice::Row& row : m_choice.Rows()) {
        auto* item = new QListWidgetItem(row.Name, m_list);
        // Checkable but never editable, whatever the default flags allow.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(row.Checked ? Qt::Checked : Qt::Unchecked);
    }
    m_showing = false;
}

void CTagDialog::ShowChecks() {
    m_showing = true;
    const auto& rows = m_choice.Rows();
    // Bounded by both counts, so a list and a choice of different lengths are never indexed past
    // either.
    for (int i = 0; i < m_list->count() && i < int(rows.size()); ++i)
        m_list->item(i)->setCheckState(rows[std::size_t(i)].Checked ? Qt::Checked : Qt::Unchecked);
    m_showing = false;
}

void CTagDialog::OnItemChanged(QListWidgetItem* item) {
    if (m_showing || !item)
        return;
    const int row = m_list->row(item);
    // The choice gets the selected rows along with the changed row, and ShowChecks afterwards
    // shows every row the choice changed.
    std::vector<int> selected;
    for (QListWidgetItem* s : m_list->selectedItems())
        selected.push_back(m_list->row(s));
    m_choice.SetChecked(row, item->checkState() == Qt::Checked, selected);
    ShowChecks();
}

void CTagDialog::ClearChecks() {
    m_choice.ClearChecks();
    ShowChecks();
}

void CTagDialog::ToggleRow(int row) {
    m_choice.Toggle(row);
    ShowChecks();
}

void CTagDialog::CustomizeTags() {
    if (!m_customize)
        return;
    // The current row is kept across the rebuild and clamped into the new count: row 7 with 5 tags
    // left becomes row 4.
    const int current = m_list->currentRow();
    m_customize(this);
    // Refresh brings the choice in line with the tags after Customize Tags, before Reload rebuilds
    // the rows from it.
    m_choice.Refresh();
    Reload();
    if (m_list->count() > 0)
        m_list->setCurrentRow(qBound(0, current, m_list->count() - 1));
}
