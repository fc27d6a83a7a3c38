/*
 * Lets the user edit a toolbar layout in two lists, the available buttons and the current ones,
 * each item carrying its command number under kIdRole. Every edit reads the current list into a
 * layout, changes that layout and rebuilds both lists through SetLayout. As a result, the
 * available list always holds one separator plus each table button that is not in the layout.
 * Layout() gives the result after OK. Reset asks whether to go back to the default layout or to
 * the one the dialog was opened with.
 */
#include "ui/bars/ToolbarCustomizeDialog.h"

#include "common/Prompter.h"
#include "ui/bars/ToolbarLayout.h"
#include "ui/commands/ActionCollection.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kResetQuestion = 131;
} // namespace

CToolbarCustomizeDialog::CToolbarCustomizeDialog(const QList<int>& layout,
                                                 CActionCollection& actions, IPrompter& prompter,
                                                 QWidget* parent)
    : QDialog(parent), m_actions(actions), m_prompter(prompter), m_initial(layout),
      m_available(new QListWidget(this)), m_current(new QListWidget(this)) {
    setWindowTitle(tr("Customize Toolbar"));
    m_available->setAccessibleName(tr("Available toolbar buttons"));
    m_current->setAccessibleName(tr("Current toolbar buttons"));
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_current->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* add = new QPushButton(tr("&Add ->"), this);
    auto* remove = new QPushButton(tr("<- &Remove"), this);
    auto* up = new QPushButton(tr("Move &Up"), this);
    auto* down = new QPushButton(tr("Move &Down"), this);
    auto* reset = new QPushButton(tr("R&eset"), this);
    add->setObjectName(QStringLiteral("addButton"));
    remove->setObjectName(QStringLiteral("removeButton"));
    up->setObjectName(QStringLiteral("upButton"));
    down->setObjectName(QStringLiteral("downButton"));
    reset->setObjectName(QStringLiteral("resetButton"));
    connect(add, &QPushButton::clicked, this, &CToolbarCustomizeDialog::AddSelected);
    connect(remove, &QPushButton::clicked, this, &CToolbarCustomizeDialog::RemoveSelected);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(reset, &QPushButton::clicked, this, &CToolbarCustomizeDialog::Reset);
    connect(m_available, &QListWidget::itemDoubleClicked, this,
            &CToolbarCustomizeDialog::AddSelected);
    connect(m_current, &QListWidget::itemDoubleClicked, this,
            &CToolbarCustomizeDialog::RemoveSelected);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addSpacing(12);
    middle->addWidget(up);
    middle->addWidget(down);
    middle->addSpacing(12);
    middle->addWidget(reset);
    middle->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("A&vailable buttons:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("&Toolbar buttons:"), this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_current, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(buttons);
    SetLayout(layout);
    resize(560, 420);
}

// A number with no action still gets an item, only without text or icon, so Layout() keeps it.
QListWidgetItem* CToolbarCustomizeDialog::MakeItem(int id) const {
    auto* item = new QListWidgetItem;
    item->setData(kIdRole, id);
    if (id == ToolbarLayout::Separator) {
        item->setText(tr("Separator"));
        return item;
    }
    if (QAction* action = m_actions.Action(id)) {
        item->setText(action->toolTip());
        item->setIcon(action->icon());
    }
    return item;
}

void CToolbarCustomizeDialog::SetLayout(const QList<int>& layout) {
    m_current->clear();
    m_available->clear();
    // A separator can always be added again.
    m_available->addItem(MakeItem(ToolbarLayout::Separator));
    for (int id : layout)
        m_current->addItem(MakeItem(id));
    // Example: a table of A, B, C and a layout of B and a separator leave Separator, A and C
    // available.
    for (int id : ToolbarLayout::ButtonTable()) {
        if (!layout.contains(id))
            m_available->addItem(MakeItem(id));
    }
}

QList<int> CToolbarCustomizeDialog::Layout() const {
    QList<int> layout;
    for (int row = 0; row < m_current->count(); ++row)
        layout << m_current->item(row)->data(kIdRole).toInt();
    return layout;
}

void CToolbarCustomizeDialog::AddSelected() {
    QList<int> layout = Layout();
    // Inserts after the current row, or at the end when none is current. Example: current rows A,
    // B, C with B current and X then Y selected gives A, B, X, Y, C, with Y current.
    int at = m_current->currentRow() >= 0 ? m_current->currentRow() + 1 : int(layout.size());
    for (QListWidgetItem* item : m_available->selectedItems()) {
        const int id = item->data(kIdRole).toInt();
        layout.insert(at++, id);
    }
    SetLayout(layout);
    // at - 1 is the last inserted row; with nothing selected it stays the row that was current.
    m_current->setCurrentRow(at - 1);
}

void CToolbarCustomizeDialog::RemoveSelected() {
    QList<int> layout;
    // Keeps the unselected rows; removed buttons reappear among the available ones through
    // SetLayout.
    for (int row = 0; row < m_current->count(); ++row) {
        if (!m_current->item(row)->isSelected())
            layout << m_current->item(row)->data(kIdRole).toInt();
    }
    SetLayout(layout);
}

void CToolbarCustomizeDialog::MoveSelected(int delta) {
    const int row = m_current->currentRow();
    const int to = row + delta;
    // Only the current row moves, one step at a time; the first row cannot go up nor the last one
    // down.
    if (row < 0 || to < 0 || to >= m_current->count())
        return;
    QList<int> layout = Layout();
    layout.move(row, to);
    SetLayout(layout);
    m_current->setCurrentRow(to);
}

void CToolbarCustomizeDialog::Reset() {
    // Yes restores the default layout and No the layout the dialog opened with; Cancel or any
    // other answer changes nothing.
    switch (m_prompter.Ask(kResetQuestion, PromptButtons::YesNoCancel, PromptIcon::Question)) {
    case PromptAnswer::Yes:
        SetLayout(ToolbarLayout::Default());
        break;
    case PromptAnswer::No:
        SetLayout(m_initial);
        break;
    default:
        break;
    }
}
