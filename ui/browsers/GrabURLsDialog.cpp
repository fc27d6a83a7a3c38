/*
 * Shows a CGrabURLs collection as a checkable two-column list and writes the ticks back in
 * Validate. Fill copies each item's URL, title and Chosen flag into a row, in item order, and
 * Validate copies the check states back by the same index, so row i stands for item i. The Choose
 * menu, double clicks and Enter change ticks, and each change leads to UpdateOk, which enables OK
 * only while some row is ticked. m_urls points either at the caller's collection or, after
 * TakeOver, at one owned through m_newer.
 */
#include "ui/browsers/GrabURLsDialog.h"

#include "browsers/GrabURLs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CGrabURLsDialog::CGrabURLsDialog(CGrabURLs& urls, ISettingsStore* store, QWidget* parent)
    : CPersistDialog(kDialogId, QStringLiteral("Settings"), store, parent), m_urls(&urls) {
    setObjectName(QStringLiteral("grabUrlsDlg"));
    setWindowTitle(tr("Tessel - Add Bookmarks"));
    // Only the size is remembered; the dialog opens centred.
    SetRestorePosition(false);

    auto* intro = new QLabel(tr("Place a check mark next to each URL to bookmark. URLs that are "
                                "already bookmarked appear initially unchecked."),
                             this);
    intro->setObjectName(QStringLiteral("text1214"));
    intro->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("urlList"));
    m_list->setAccessibleName(tr("URLs to bookmark"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({tr("URL"), tr("Page Title")});
    m_list->setUniformRowHeights(true);
    m_list->setExpandsOnDoubleClick(false);
    auto* listLabel = new QLabel(tr("&URLs to bookmark:"), this);
    listLabel->setBuddy(m_list);

    m_choose = new QPushButton(tr("&Choose..."), this);
    m_choose->setObjectName(QStringLiteral("chooseButton"));
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("chooseMenu"));
    // Each menu action carries its command id both as data and in its object name, for example
    // choose33534 for Check all. Its trigger calls RunChooseCommand with the same id.
    const struct {
        int id;
        QString text;
    } items[] = {{kCheckSelected, tr("Check &selected")},
                 {kCheckAll, tr("Check &all")},
                 {kCheckNone, tr("Check &none")}};
    for (const auto& item : items) {
        QAction* action = m_menu->addAction(item.text);
        action->setData(item.id);
        action->setObjectName(QStringLiteral("choose%1").arg(item.id));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { RunChooseCommand(id); });
    }
    // The menu pops up just below the button's left edge, mapped to global coordinates.
    connect(m_choose, &QPushButton::clicked, this,
            [this] { m_menu->popup(m_choose->mapToGlobal(QPoint(0, m_choose->height()))); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_choose);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(listLabel);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    resize(560, 320);

    // itemChanged fires for each check change, whether by the user or by code, so OK follows every
    // tick.
    connect(m_list, &QTreeWidget::itemChanged, this, [this] { UpdateOk(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { ToggleSelected(); });
    Fill();
}

CGrabURLsDialog::~CGrabURLsDialog() = default;

void CGrabURLsDialog::Fill() {
    // Signals are blocked while rows are made, so the per-row setCheckState does not run UpdateOk
    // each time; it runs once at the end.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const CGrabURLs::Item& item : m_urls->Items()) {
        auto* row = new QTreeWidgetItem(m_list, {item.Url, item.Title});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, item.Chosen ? Qt::Checked : Qt::Unchecked);
    }
    // The first row starts current and selected, so Enter or Check selected act on it without a
    // click.
    if (m_list->topLevelItemCount() > 0) {
        m_list->setCurrentItem(m_list->topLevelItem(0));
        m_list->topLevelItem(0)->setSelected(true);
    }
    m_list->header()->resizeSection(0, 300);
    UpdateOk();
}

void CGrabURLsDialog::UpdateOk() {
    bool any = false;
    // Stops at the first ticked row; an empty list leaves OK disabled.
    for (int i = 0; i < m_list->topLevelItemCount() && !any; ++i)
        any = m_list->topLevelItem(i)->checkState(0) == Qt::Checked;
    m_ok->setEnabled(any);
}

void CGrabURLsDialog::RunChooseCommand(int id) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        bool tick = false;
        // Check selected ticks exactly the selected rows and unticks the rest; Check all and Check
        // none set every row.
        if (id == kCheckSelected)
            tick = row->isSelected();
        else if (id == kCheckAll)
            tick = true;
        else if (id != kCheckNone)
            return;
        row->setCheckState(0, tick ? Qt::Checked : Qt::Unchecked);
    }
    UpdateOk();
}

void CGrabURLsDialog::ToggleSelected() {
    // Each selected row flips on its own, so a selection of one ticked and one unticked row swaps
    // both.
    for (QTreeWidgetItem* row : m_list->selectedItems())
        row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    UpdateOk();
}

void CGrabURLsDialog::keyPressEvent(QKeyEvent* event) {
    // Enter in the list toggles the selected rows rather than pressing OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_list->hasFocus()) {
        ToggleSelected();
        return;
    }
    CPersistDialog::keyPressEvent(event);
}

// A null collection is ignored and the current one stays shown.
void CGrabURLsDialog::TakeOver(std::unique_ptr<CGrabURLs> urls) {
    if (!urls)
        return;
    m_newer = std::move(urls);
    // The dialog now shows the owned collection; any earlier m_newer is destroyed by the move
    // assignment.
    m_urls = m_newer.get();
    Fill();
    raise();
    activateWindow();
}

std::unique_ptr<CGrabURLs> CGrabURLsDialog::TakeNewer() {
    // m_urls points into m_newer, so it is cleared once ownership leaves. When nothing newer is
    // held, the caller's collection stays shown and an empty pointer is returned.
    if (m_newer)
        m_urls = nullptr;
    return std::move(m_newer);
}

bool CGrabURLsDialog::Validate() {
    std::vector<CGrabURLs::Item>& items = m_urls->Items();
    // Copies ticks by index up to the shorter of the row count and the item count. It always
    // accepts, because OK is already disabled when nothing is ticked.
    for (int i = 0; i < m_list->topLevelItemCount() && i < int(items.size()); ++i)
        items[std::size_t(i)].Chosen = m_list->topLevelItem(i)->checkState(0) == Qt::Checked;
    return true;
}
