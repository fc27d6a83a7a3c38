/*
 * Runs a dead link check over given bookmarks in a dialog and shows the check's rows in a sortable
 * tree widget. There the user picks, row by row, whether to delete, exclude or change the URL,
 * then applies the ticked changes. CLinkCheck owns the rows and jobs and reports through the hooks
 * set in ConnectHooks, which refresh progress, rebuild all rows or update one. Each tree item
 * stores its job's pointer under kJobRole, and rows are found again by comparing those pointers
 * with the check's row list. Callers add bookmarks, Open starts the check, and done stops it and
 * stores the column widths and the pin state.
 */
#include "ui/webcheck/BookmarkCheckDialog.h"

#include "app/SettingsStore.h"
#include "common/Notifier.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/base/UiIcons.h"
#include "ui/panes/SiteIcons.h"
#include "webcheck/LinkCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// String table entry holding the column titles, separated by newlines.
constexpr int kColumnTitlesText = 317;

// Item data role that holds the row's job pointer as an integer.
constexpr int kJobRole = Qt::UserRole + 1;
// Longest part of a URL shown in a context menu entry.
constexpr int kMenuUrlChars = 80;

// Text columns compare without regard to case; Score compares as a number.
class CResultItem final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // In Score, 9 sorts before 10 as numbers, where text order would put 10 first; in the other
    // columns "apple" and "Apple" compare equal.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == LinkCheckColumn::Score)
            return text(column).toInt() < other.text(column).toInt();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// Qt menus show text after a tab in the shortcut column, so the URL, cut to kMenuUrlChars, appears
// at the right of the entry.
QString MenuEntry(const QString& text, const QString& url) {
    return QStringLiteral("%1\t<%2>").arg(text, url.left(kMenuUrlChars));
}

} // namespace

// Created on first use and shared by the checks of every dialog.
INotifier& LinkCheckNotifier() {
    // Never deleted: a job that was under way when its window closed may still send one last
    // notification (which then reaches nobody) while the program ends.
    static INotifier* notifier = new CQtNotifier(QCoreApplication::instance());
    return *notifier;
}

CBookmarkCheckDialog::CBookmarkCheckDialog(CFolder* trash, Services services, QWidget* parent)
    : CDialog(0, parent), m_services(std::move(services)),
      m_check(std::make_unique<CLinkCheck>(&LinkCheckNotifier(), trash, m_services.Prompter)) {
    setObjectName(QStringLiteral("BookmarkCheckDlg"));
    setWindowTitle(QStringLiteral("Dead Link Check"));
    // A count of zero or less keeps the check's own executor count.
    if (m_services.Executors > 0)
        m_check->SetExecutorCount(m_services.Executors);
    // The controls are built before the hooks are set, since the hooks update them.
    BuildControls();
    ConnectHooks();
    // Icons the check brings along (the pages that answered) show as they come.
    if (m_services.SiteIcons)
        connect(m_services.SiteIcons, &CSiteIcons::IconsChanged, this,
                &CBookmarkCheckDialog::RefreshIcons);
    // Labels and buttons start from the state of the check before any bookmarks are added.
    RefreshProgress();
    UpdateButtons();
}

CBookmarkCheckDialog::~CBookmarkCheckDialog() {
    // StopCheck does nothing if done has already stopped the check.
    StopCheck();
}

void CBookmarkCheckDialog::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    m_progressLine = new QLabel(this);
    m_progressLine->setObjectName(QStringLiteral("progressLine"));
    layout->addWidget(m_progressLine);
    auto* barRow = new QHBoxLayout;
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // The bar shows a percentage from 0 to 100.
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setAccessibleName(QStringLiteral("Progress"));
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("percent"));
    m_pause = new QCheckBox(QStringLiteral("Pa&use checking"), this);
    m_pause->setObjectName(QStringLiteral("pause"));
    barRow->addWidget(m_progressBar, 1);
    barRow->addWidget(m_percent);
    barRow->addWidget(m_pause);
    layout->addLayout(barRow);

    m_failedLine = new QLabel(this);
    m_failedLine->setObjectName(QStringLiteral("failedLine"));
    layout->addWidget(m_failedLine);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("resultList"));
    m_list->setAccessibleName(QStringLiteral("Failed bookmarks"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setHeaderLabels(StringTable::Text(kColumnTitlesText).split(QLatin1Char('\n')));
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    m_list->header()->setStretchLastSection(false);
    // These are the stored widths, or the defaults when no valid set is stored.
    const std::vector<int> widths = ReadColumnWidths(m_services.Store);
    for (int c = 0; c < LinkCheckColumn::Count; ++c)
        m_list->setColumnWidth(c, widths[c]);
    layout->addWidget(m_list, 1);

    auto* grid = new QGridLayout;
    m_change = new QCheckBox(QStringLiteral("&Change the bookmark:"), this);
    m_change->setObjectName(QStringLiteral("changeBookmark"));
    m_delete = new QRadioButton(QStringLiteral("&Delete bookmark"), this);
    m_delete->setObjectName(QStringLiteral("actionDelete"));
    m_exclude = new QRadioButton(QStringLiteral("E&xclude from dead link check"), this);
    m_exclude->setObjectName(QStringLiteral("actionExclude"));
    m_newUrl = new QRadioButton(QStringLiteral("C&hange to new URL:"), this);
    m_newUrl->setObjectName(QStringLiteral("actionChangeUrl"));
    m_urlEdit = new QLineEdit(this);
    m_urlEdit->setObjectName(QStringLiteral("newUrl"));
    m_urlEdit->setAccessibleName(QStringLiteral("New URL"));
    // The filter chooses "Change to new URL" when the box gets focus.
    m_urlEdit->installEventFilter(this);
    grid->addWidget(m_change, 0, 0, 1, 2);
    grid->addWidget(m_delete, 1, 0);
    grid->addWidget(m_exclude, 2, 0);
    grid->addWidget(m_newUrl, 3, 0);
    grid->addWidget(m_urlEdit, 3, 1);

    auto* adviceLabel = new QLabel(QStringLiteral("Advice:"), this);
    m_advice = new QPlainTextEdit(this);
    m_advice->setObjectName(QStringLiteral("advice"));
    m_advice->setAccessibleName(QStringLiteral("Advice"));
    m_advice->setReadOnly(true);
    adviceLabel->setBuddy(m_advice);
    grid->addWidget(adviceLabel, 0, 2);
    grid->addWidget(m_advice, 1, 2, 3, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_openOld = button("Open &old URL", "openOld");
    m_openNew = button("Open &new URL", "openNew");
    m_apply = button("A&pply changes...", "apply");
    m_select = button("&Select...", "select");
    // The Select button opens a menu with the same three selection commands as the row menu.
    auto* selectMenu = new QMenu(m_select);
    selectMenu->addAction(QStringLiteral("Select &recommended"), this,
                          [this] { SelectRecommended(); });
    selectMenu->addAction(QStringLiteral("Select &all"), this, [this] { SelectAll(true); });
    selectMenu->addAction(QStringLiteral("D&eselect all"), this, [this] { SelectAll(false); });
    m_select->setMenu(selectMenu);
    m_properties = button("P&roperties", "properties");
    buttons->addStretch(1);
    m_pin = new QCheckBox(QStringLiteral("Pin &window"), this);
    m_pin->setObjectName(QStringLiteral("pin"));
    buttons->addWidget(m_pin);
    QPushButton* close = button("Close", "close");
    QPushButton* help = button("Help", "help");
    help->setEnabled(false); // the program has no help file
    layout->addLayout(buttons);

    // The pin state: the stored "Pin", else the main window's state now.
    m_pinnedAtOpen = m_services.IsPinned ? m_services.IsPinned() : false;
    bool pin = m_pinnedAtOpen;
    if (m_services.Store)
        pin = m_services.Store->ReadInt(QString::fromLatin1(kSection), QStringLiteral("Pin"))
                  .value_or(pin ? 1 : 0) != 0;
    m_pin->setChecked(pin);
    // When the stored choice differs from the main window's state, the window follows the stored
    // choice now, and done puts back m_pinnedAtOpen. E.g. with the window unpinned and Pin stored
    // as 1, the box is on and the window stays pinned until the dialog closes.
    if (m_services.SetPinned && pin != m_pinnedAtOpen)
        m_services.SetPinned(pin);

    connect(m_pause, &QCheckBox::toggled, this, &CBookmarkCheckDialog::SetPaused);
    connect(m_pin, &QCheckBox::toggled, this, [this](bool on) {
        if (m_services.SetPinned)
            m_services.SetPinned(on);
    });
    // Both signals lead to OnCurrentChanged because CurrentJob needs the current item to be
    // selected too, and either of the two can change alone.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            &CBookmarkCheckDialog::OnCurrentChanged);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            &CBookmarkCheckDialog::OnCurrentChanged);
    connect(m_list, &QTreeWidget::itemChanged, this, &CBookmarkCheckDialog::OnItemChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditProperties(); });
    connect(m_list, &QTreeWidget::customContextMenuRequested, this,
            &CBookmarkCheckDialog::ShowRowMenu);
    // Header clicks sort through SortBy, which keeps a direction for each column; the header's own
    // indicator stays hidden.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CBookmarkCheckDialog::SortBy);
    connect(m_delete, &QRadioButton::clicked, this,
            [this] { ChooseAction(LinkCheckAction::Delete); });
    connect(m_exclude, &QRadioButton::clicked, this,
            [this] { ChooseAction(LinkCheckAction::Exclude); });
    connect(m_newUrl, &QRadioButton::clicked, this,
            [this] { ChooseAction(LinkCheckAction::ChangeUrl); });
    // Ticking the box marks every selected row for change, and unticking unmarks them.
    connect(m_change, &QCheckBox::clicked, this, [this](bool on) {
        for (int row : SelectedRows())
            m_check->SetTicked(row, on);
    });
    connect(m_urlEdit, &QLineEdit::textEdited, this, &CBookmarkCheckDialog::EditNewUrl);
    connect(m_openOld, &QPushButton::clicked, this, &CBookmarkCheckDialog::OpenOldUrl);
    connect(m_openNew, &QPushButton::clicked, this, &CBookmarkCheckDialog::OpenNewUrl);
    connect(m_apply, &QPushButton::clicked, this, &CBookmarkCheckDialog::ApplyChanges);
    connect(m_properties, &QPushButton::clicked, this, &CBookmarkCheckDialog::EditProperties);
    // Close rejects, which goes through done.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 560);
}

void CBookmarkCheckDialog::ConnectHooks() {
    CLinkCheck::Hooks& hooks = m_check->GetHooks();
    // A negative row from the check means all rows changed, and the list is rebuilt; otherwise
    // only that row's item is updated.
    hooks.progressChanged = [this] { RefreshProgress(); };
    hooks.rowsChanged = [this](int row) {
        if (row < 0)
            RebuildRows();
        else
            UpdateRow(row);
    };
    // Folder changes are forwarded to the window when it supplied a handler.
    hooks.folderChanged = [this](CFolder* folder) {
        if (m_services.FolderChanged)
            m_services.FolderChanged(folder);
    };
    hooks.completed = [this] { OnCompleted(); };
}

std::vector<int> CBookmarkCheckDialog::ReadColumnWidths(const ISettingsStore* store) {
    // Any problem with the stored text gives back the defaults whole, never a mix of stored and
    // default widths.
    std::vector<int> widths(std::begin(kDefaultWidths), std::end(kDefaultWidths));
    if (!store)
        return widths;
    const std::optional<QString> text =
        store->ReadText(QString::fromLatin1(kSection), QStringLiteral("ResColCX"));
    if (!text)
        return widths;
    // simplified collapses runs of spaces, so "120  300 80" splits into three parts. The number of
    // parts must match the column count, and each part must be a whole number from 0 to 10000, so
    // "x" or "20000" makes the defaults win.
    const QStringList parts = text->simplified().split(QLatin1Char(' '));
    if (parts.size() != LinkCheckColumn::Count)
        return widths;
    std::vector<int> read;
    for (const QString& part : parts) {
        bool ok = false;
        const int w = part.toInt(&ok);
        if (!ok || w < 0 || w > 10000)
            return widths;
        read.push_back(w);
    }
    return read;
}

void CBookmarkCheckDialog::AddBookmarks(const QList<CBookmark*>& bookmarks) {
    // The bookmarks are handed to the check, and progress is shown against the new total.
    m_check->AddBookmarks(bookmarks);
    RefreshProgress();
}

int CBookmarkCheckDialog::Open() {
    m_check->Start();
    RefreshProgress();
    // A check without bookmarks is complete at once.
    if (m_check->Total() == 0)
        OnCompleted();
    return CDialog::Open();
}

void CBookmarkCheckDialog::StopCheck() {
    // m_stopped lets done and the destructor both call this while the check is stopped only once.
    if (m_stopped)
        return;
    m_stopped = true;
    // Running jobs are cancelled and report nothing more; queued ones never run. The check
    // deletes the jobs it kept once no executor can reach them.
    m_check->Stop();
}

void CBookmarkCheckDialog::done(int result) {
    StopCheck();
    // Widths are saved space-separated, the form ReadColumnWidths reads back, and the pin box is
    // saved as 0 or 1.
    if (m_services.Store) {
        QStringList widths;
        for (int c = 0; c < LinkCheckColumn::Count; ++c)
            widths << QString::number(m_list->columnWidth(c));
        m_services.Store->WriteText(QString::fromLatin1(kSection), QStringLiteral("ResColCX"),
                                    widths.join(QLatin1Char(' ')));
        m_services.Store->WriteInt(QString::fromLatin1(kSection), QStringLiteral("Pin"),
                                   m_pin->isChecked() ? 1 : 0);
    }
    // If the box changed the main window's pin state, that state is put back to what it was when
    // the dialog opened.
    if (m_services.SetPinned && m_pin->isChecked() != m_pinnedAtOpen)
        m_services.SetPinned(m_pinnedAtOpen);
    CDialog::done(result);
}

bool CBookmarkCheckDialog::eventFilter(QObject* watched, QEvent* event) {
    // Going into the URL box chooses "Change to new URL" for the selected rows.
    if (watched == m_urlEdit && event->type() == QEvent::FocusIn && !SelectedRows().empty()) {
        m_newUrl->setChecked(true);
        ChooseAction(LinkCheckAction::ChangeUrl);
    }
    // The event goes on to the base filter, so the box still takes focus.
    return CDialog::eventFilter(watched, event);
}

void CBookmarkCheckDialog::RefreshProgress() {
    const int done = m_check->Done();
    const int total = m_check->Total();
    // The percentage comes from LinkCheckText, so the bar and the label show the same number.
    const int percent = LinkCheckText::ProgressPercent(done, total);
    m_progressLine->setText(LinkCheckText::Progress(done, total));
    m_progressBar->setValue(percent);
    m_percent->setText(QStringLiteral("%1%").arg(percent));
    m_failedLine->setText(LinkCheckText::FailedLine(m_check->Failed(), total));
    // Pausing is offered only while jobs remain; when done equals total, 0 of 0 included, the box
    // is disabled.
    m_pause->setEnabled(done != total);
}

// --- rows ---

CBookmarkCheckJob* CBookmarkCheckDialog::JobOf(const QTreeWidgetItem* item) const {
    if (!item)
        return nullptr;
    // The inverse of FillItem, which stores the pointer as a quintptr; an item without that data
    // yields null.
    return reinterpret_cast<CBookmarkCheckJob*>(item->data(0, kJobRole).value<quintptr>());
}

QTreeWidgetItem* CBookmarkCheckDialog::ItemOf(const CBookmarkCheckJob* job) const {
    // Linear search over the top-level items by job pointer; null when no item holds the job.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (JobOf(m_list->topLevelItem(i)) == job)
            return m_list->topLevelItem(i);
    return nullptr;
}

int CBookmarkCheckDialog::RowIndex(const CBookmarkCheckJob* job) const {
    // Position of the job in the check's rows, or -1 when it is not among them.
    const auto& rows = m_check->Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == job)
            return static_cast<int>(i);
    return -1;
}

QIcon CBookmarkCheckDialog::RowIcon(int row) const {
    // File rows get the file icon; other rows show the site icon known for their URL, or else the
    // plain bookmark icon.
    if (m_check->IsFileRow(row))
        return UiIcons::Icon(QStringLiteral("bookmark-file"));
    if (m_services.SiteIcons) {
        const QString url = m_check->RowText(row, LinkCheckColumn::Url);
        if (m_services.SiteIcons->HasSiteIcon(url))
            return m_services.SiteIcons->IconFor(url);
    }
    return UiIcons::Icon(QStringLiteral("bookmark"));
}

void CBookmarkCheckDialog::RefreshIcons() {
    // Runs when the site icons change; every row that has an item gets its icon again.
    const int rows = static_cast<int>(m_check->Rows().size());
    for (int row = 0; row < rows; ++row)
        if (QTreeWidgetItem* item = ItemOf(m_check->Row(row)))
            item->setIcon(0, RowIcon(row));
}

void CBookmarkCheckDialog::FillItem(QTreeWidgetItem* item, int row) {
    // m_filling keeps the itemChanged signals raised while filling away from OnItemChanged, so
    // setting the check state does not feed back into SetTicked. The flag is cleared at the end,
    // so callers that go on changing items must set it again.
    m_filling = true;
    item->setData(0, kJobRole, QVariant::fromValue(reinterpret_cast<quintptr>(m_check->Row(row))));
    for (int c = 0; c < LinkCheckColumn::Count; ++c)
        item->setText(c, m_check->RowText(row, c));
    item->setIcon(0, RowIcon(row));
    // The item is made checkable so that column 0 shows the row's tick.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, m_check->IsTicked(row) ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void CBookmarkCheckDialog::UpdateRow(int row) {
    CBookmarkCheckJob* job = m_check->Row(row);
    if (!job)
        return;
    QTreeWidgetItem* item = ItemOf(job);
    // A job without an item gets a new one, filled before it joins the list; adding the item
    // raises itemChanged too, hence the flag around it.
    if (!item) {
        item = new CResultItem();
        FillItem(item, row);
        m_filling = true;
        m_list->addTopLevelItem(item);
        m_filling = false;
    } else {
        FillItem(item, row);
    }
    // The details below the list follow the current row when that row's data changed.
    if (item == m_list->currentItem())
        OnCurrentChanged();
}

void CBookmarkCheckDialog::RebuildRows() {
    // The items are about to be deleted, so the selection and the current row are remembered by
    // job pointer and matched again once the rows are refilled.
    std::vector<const CBookmarkCheckJob*> selected;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        selected.push_back(JobOf(item));
    const CBookmarkCheckJob* current = JobOf(m_list->currentItem());
    m_filling = true;
    m_list->clear();
    for (int row = 0; row < m_check->RowCount(); ++row) {
        auto* item = new CResultItem();
        FillItem(item, row);
        // FillItem has cleared the flag, so it is set again before the item is added.
        m_filling = true;
        m_list->addTopLevelItem(item);
    }
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const CBookmarkCheckJob* job = JobOf(item);
        // NoUpdate makes the row current without disturbing the selection that is restored next to
        // it.
        if (job == current)
            m_list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        if (std::find(selected.begin(), selected.end(), job) != selected.end())
            item->setSelected(true);
    }
    m_filling = false;
    // After the rebuild the view starts at the top, and progress and details are read again.
    m_list->scrollToTop();
    RefreshProgress();
    OnCurrentChanged();
}

std::vector<int> CBookmarkCheckDialog::SelectedRows() const {
    std::vector<int> rows;
    // Maps the selected items to row indices in ascending order; items whose job is not among the
    // check's rows are left out.
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        const int row = RowIndex(JobOf(item));
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

CBookmarkCheckJob* CBookmarkCheckDialog::CurrentJob() const {
    QTreeWidgetItem* item = m_list->currentItem();
    // A current item that is not selected counts as none, so clearing the selection also clears
    // the details and the per-row buttons.
    if (!item || !item->isSelected())
        return nullptr;
    return JobOf(item);
}

void CBookmarkCheckDialog::OnItemChanged(QTreeWidgetItem* item, int column) {
    // Only user changes to the check box in column 0 matter; changes made while filling are
    // ignored through m_filling.
    if (m_filling || column != 0)
        return;
    const int row = RowIndex(JobOf(item));
    // SetTicked runs only when the box and the check disagree.
    if (row >= 0 && m_check->IsTicked(row) != (item->checkState(0) == Qt::Checked))
        m_check->SetTicked(row, item->checkState(0) == Qt::Checked);
}

void CBookmarkCheckDialog::OnCurrentChanged() {
    CBookmarkCheckJob* job = CurrentJob();
    // Without a current selected job, the advice is cleared and the buttons are updated.
    if (!job) {
        m_advice->clear();
        UpdateButtons();
        return;
    }
    m_advice->setPlainText(LinkCheckText::Information(*job, true));
    const QString newUrl = job->NewUrl();
    if (!m_urlEdit->hasFocus())
        m_urlEdit->setText(newUrl.isEmpty() ? QStringLiteral("http://") : newUrl);
    const int row = RowIndex(job);
    m_change->setChecked(row >= 0 && m_check->IsTicked(row));
    // The radio button of the job's action is checked; for any other action the radio buttons are
    // left as they are.
    QRadioButton* choice = job->Action() == LinkCheckAction::Delete      ? m_delete
                           : job->Action() == LinkCheckAction::Exclude   ? m_exclude
                           : job->Action() == LinkCheckAction::ChangeUrl ? m_newUrl
                                                                         : nullptr;
    if (choice)
        choice->setChecked(true);
    UpdateButtons();
}

void CBookmarkCheckDialog::UpdateButtons() {
    CBookmarkCheckJob* job = CurrentJob();
    // Open and Properties need a current selected job with a bookmark plus the window's handler;
    // the action controls need any selection; Apply and Select need rows.
    const bool hasBookmark = job && job->Bookmark() != nullptr;
    const bool hasNewUrl = job && !job->NewUrl().isEmpty();
    const bool any = !m_list->selectedItems().isEmpty();
    m_openOld->setEnabled(hasBookmark && bool(m_services.Open));
    m_openNew->setEnabled(hasNewUrl && bool(m_services.Open));
    m_properties->setEnabled(hasBookmark && bool(m_services.Properties));
    for (QWidget* w : {static_cast<QWidget*>(m_change), static_cast<QWidget*>(m_delete),
                       static_cast<QWidget*>(m_exclude), static_cast<QWidget*>(m_newUrl),
                       static_cast<QWidget*>(m_urlEdit)})
        w->setEnabled(any);
    m_apply->setEnabled(m_check->RowCount() > 0);
    m_select->setEnabled(m_check->RowCount() > 0);
}

void CBookmarkCheckDialog::OnCompleted() {
    RefreshProgress();
    // When the check ends with rows but no selection, the first row is made current, selected and
    // focused, which fills in the details.
    if (m_list->topLevelItemCount() > 0 && m_list->selectedItems().isEmpty()) {
        QTreeWidgetItem* first = m_list->topLevelItem(0);
        m_list->setCurrentItem(first);
        first->setSelected(true);
        m_list->setFocus();
    }
    UpdateButtons();
}

void CBookmarkCheckDialog::SortBy(int column) {
    if (column < 0 || column >= LinkCheckColumn::Count)
        return;
    // Clicking the sorted column again flips its direction, while a newly chosen column sorts in
    // the direction it had last. E.g. Score sorts ascending, Score again sorts descending, then
    // Name, then Score stays descending.
    if (m_sortColumn == column)
        m_ascending[column] = !m_ascending[column];
    m_sortColumn = column;
    m_list->sortItems(column, m_ascending[column] ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// --- commands ---

void CBookmarkCheckDialog::SetPaused(bool paused) {
    // The check is paused only when it can be. Afterwards the box is set to the check's real state
    // with its signals blocked, so a refused pause unticks it without calling back here.
    if (paused && m_check->CanPause())
        m_check->Pause();
    else if (!paused && m_check->IsPaused())
        m_check->Resume();
    if (m_pause->isChecked() != m_check->IsPaused()) {
        const QSignalBlocker block(m_pause);
        m_pause->setChecked(m_check->IsPaused());
    }
}

void CBookmarkCheckDialog::ApplyChanges() {
    // After the check applies the ticked changes, progress and buttons are read again.
    m_check->ApplyChanges();
    RefreshProgress();
    UpdateButtons();
}

void CBookmarkCheckDialog::SelectRecommended() {
    m_check->SelectRecommended();
    UpdateButtons();
}

void CBookmarkCheckDialog::SelectAll(bool ticked) {
    // The list is rebuilt so that every item's tick shows the check's new state.
    m_check->TickAll(ticked);
    RebuildRows();
}

void CBookmarkCheckDialog::ChooseAction(int action) {
    // Nothing happens without a selection; otherwise the action goes to every selected row, and
    // the Change box is ticked to show it.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    m_check->ChooseAction(rows, action);
    m_change->setChecked(true);
}

void CBookmarkCheckDialog::EditNewUrl(const QString& text) {
    // Typing changes the current row's new URL only while "Change to new URL" is chosen, and Open
    // new URL is enabled only when the text is not empty.
    if (!m_newUrl->isChecked())
        return;
    CBookmarkCheckJob* job = CurrentJob();
    const int row = RowIndex(job);
    if (row < 0)
        return;
    m_check->SetRowNewUrl(row, text);
    m_openNew->setEnabled(!text.isEmpty() && bool(m_services.Open));
}

void CBookmarkCheckDialog::OpenOldUrl() {
    CBookmarkCheckJob* job = CurrentJob();
    if (job && job->Bookmark() && m_services.Open)
        m_services.Open(job->Bookmark());
}

void CBookmarkCheckDialog::OpenNewUrl() {
    if (!m_services.Open || m_urlEdit->text().isEmpty())
        return;
    // A temporary bookmark holding the box's text, in no folder.
    CBookmarkCheckJob* job = CurrentJob();
    // It takes the current bookmark's name when there is one and lives only for the Open call.
    CBookmark temporary(m_urlEdit->text(),
                        job && job->Bookmark() ? job->Bookmark()->Name : QString());
    m_services.Open(&temporary);
}

void CBookmarkCheckDialog::EditProperties() {
    CBookmarkCheckJob* job = CurrentJob();
    if (!job || !job->Bookmark() || !m_services.Properties)
        return;
    // A false answer from the properties handler leaves the row as it was; otherwise the Name and
    // URL columns are read back from the check.
    if (!m_services.Properties(this, job->Bookmark()))
        return;
    const int row = RowIndex(job);
    if (QTreeWidgetItem* item = ItemOf(job); item && row >= 0) {
        item->setText(LinkCheckColumn::Name, m_check->RowText(row, LinkCheckColumn::Name));
        item->setText(LinkCheckColumn::Url, m_check->RowText(row, LinkCheckColumn::Url));
    }
}

void CBookmarkCheckDialog::DeleteRowNow() {
    CBookmarkCheckJob* job = CurrentJob();
    const int row = RowIndex(job);
    if (row < 0)
        return;
    // Delete is chosen and applied for this one row at once, without Apply changes.
    job->SetAction(LinkCheckAction::Delete);
    m_check->ApplyRow(row);
    RefreshProgress();
}

void CBookmarkCheckDialog::LocateRow() {
    CBookmarkCheckJob* job = CurrentJob();
    if (job && job->Bookmark() && m_services.Locate)
        m_services.Locate(job->Bookmark());
}

std::unique_ptr<QMenu> CBookmarkCheckDialog::MakeRowMenu() {
    // Built for the current selected job; each entry is enabled according to the bookmark and the
    // window's handlers.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("resultMenu"));
    CBookmarkCheckJob* job = CurrentJob();
    CBookmark* bookmark = job ? job->Bookmark() : nullptr;
    QAction* properties =
        menu->addAction(QStringLiteral("P&roperties"), this, [this] { EditProperties(); });
    properties->setEnabled(bookmark && m_services.Properties);
    // Properties is the default entry, matching what a double-click on a row does.
    menu->setDefaultAction(properties);
    QAction* open =
        menu->addAction(MenuEntry(QStringLiteral("&Open"), job ? job->Url() : QString()), this,
                        [this] { OpenOldUrl(); });
    open->setEnabled(bookmark && m_services.Open);
    if (job && !job->NewUrl().isEmpty()) {
        // Offered only when the job has a new URL; the entry opens a temporary bookmark that holds
        // only that URL.
        QAction* openNew = menu->addAction(
            MenuEntry(QStringLiteral("O&pen new URL"), job->NewUrl()), this, [this, job] {
                if (!m_services.Open)
                    return;
                CBookmark temporary(job->NewUrl());
                m_services.Open(&temporary);
            });
        openNew->setEnabled(bool(m_services.Open));
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Delete bookmark"), this, [this] { DeleteRowNow(); })
        ->setEnabled(bookmark != nullptr);
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Select recommended"), this, [this] { SelectRecommended(); });
    menu->addAction(QStringLiteral("Select &all"), this, [this] { SelectAll(true); });
    menu->addAction(QStringLiteral("D&eselect all"), this, [this] { SelectAll(false); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Locate"), this, [this] { LocateRow(); })
        ->setEnabled(bookmark && m_services.Locate);
    return menu;
}

void CBookmarkCheckDialog::ShowRowMenu(const QPoint& pos) {
    // The menu is shown only for a click on a row, and it is deleted when exec returns.
    if (!m_list->itemAt(pos))
        return;
    std::unique_ptr<QMenu> menu = MakeRowMenu();
    menu->exec(m_list->viewport()->mapToGlobal(pos));
}
