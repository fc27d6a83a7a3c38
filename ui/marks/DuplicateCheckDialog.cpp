/*
 * Shows the groups of a duplicate URL check as a two-level tree and keeps the tree in step with
 * the check. The constructor builds the widgets and hooks the check's Refilled and RowsRemoved
 * callbacks. It then asks the check to fill and draws its groups. Fill rebuilds every row, while
 * OnRowsRemoved deletes only the rows the check names, finding them through m_rows. Each bookmark
 * row stores its CBookmark pointer, which the three buttons read back through SelectedBookmark
 * before calling the caller's CActions. When the window finishes or is destroyed, Release empties
 * the tree and the map and drops the check together with the callbacks it holds.
 */
#include "ui/marks/DuplicateCheckDialog.h"

#include "common/Prompter.h"
#include "store/Bookmark.h"
#include "store/DuplicateCheck.h"
#include "ui/base/UiIcons.h"
#include "ui/panes/SiteIcons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role that holds the bookmark pointer on each bookmark row; group rows carry none,
// which is how SelectedBookmark tells the two kinds apart.
constexpr int kBookmarkRole = Qt::UserRole + 1;

} // namespace

CDuplicateCheckDialog::CDuplicateCheckDialog(std::unique_ptr<CDuplicateCheck> check,
                                             IPrompter& prompter, CActions actions,
                                             ISettingsStore* store, QWidget* parent)
    : CPersistDialog(ResourceId, QStringLiteral("Settings"), store, parent),
      m_check(std::move(check)), m_prompter(prompter), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("dupChkDlg"));
    setWindowTitle(tr("Duplicate URL Check"));
    setWindowIcon(UiIcons::Icon(QStringLiteral("bookmark-web")));

    auto* label = new QLabel(tr("&Bookmarks with identical URLs:"), this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("duplicateTree"));
    m_tree->setAccessibleName(tr("Bookmarks with identical URLs"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setStretchLastSection(true);
    label->setBuddy(m_tree);

    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    m_properties = new QPushButton(tr("&Properties"), this);
    m_properties->setObjectName(QStringLiteral("propertiesButton"));
    m_properties->setDefault(true);
    // Without a Properties action the button stays disabled, and the double-click handler and
    // ShowProperties test the same action, so no path calls an empty function.
    m_properties->setEnabled(static_cast<bool>(m_actions.Properties));
    auto* locate = new QPushButton(tr("&Locate bookmark"), this);
    locate->setObjectName(QStringLiteral("locateButton"));
    auto* remove = new QPushButton(tr("&Delete"), this);
    remove->setObjectName(QStringLiteral("deleteButton"));
    // Only Properties keeps the default role, so Enter opens the properties of the selected
    // bookmark whichever other button last had focus.
    for (QPushButton* b : {close, locate, remove})
        b->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(close);
    side->addSpacing(8);
    side->addWidget(m_properties);
    side->addWidget(locate);
    side->addWidget(remove);
    side->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_tree, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_properties, &QPushButton::clicked, this, &CDuplicateCheckDialog::ShowProperties);
    connect(locate, &QPushButton::clicked, this, &CDuplicateCheckDialog::LocateSelected);
    connect(remove, &QPushButton::clicked, this, &CDuplicateCheckDialog::DeleteSelected);
    // Double-clicking a group row (one with no parent) does nothing; only bookmark rows open their
    // properties.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent() && m_actions.Properties)
            ShowProperties();
    });
    // finished is emitted on every close, so the check and the rows are released as soon as the
    // window closes, not only when it is destroyed.
    connect(this, &QDialog::finished, this, &CDuplicateCheckDialog::Release);

    // The lower limit of this window is smaller than its first size.
    SetMinTrackSize(QSize(300, 250));
    resize(520, 360);

    if (m_check) {
        m_check->Refilled = [this] { Fill(); };
        m_check->RowsRemoved = [this](const std::vector<CBookmark*>& bookmarks, bool groupGone) {
            OnRowsRemoved(bookmarks, groupGone);
        };
        m_check->Fill();
    }
    // Draws the tree even when there is no check, which leaves it empty.
    Fill();
}

CDuplicateCheckDialog::~CDuplicateCheckDialog() {
    // Release may already have run from finished; running it again meets an empty tree and map and
    // a null check.
    Release();
}

void CDuplicateCheckDialog::Release() {
    // Closing deletes all rows and drops all connections.
    m_tree->clear();
    m_rows.clear();
    m_check.reset();
}

void CDuplicateCheckDialog::SetSiteIcons(CSiteIcons* icons) {
    m_siteIcons = icons;
    Fill();
}

// Rebuilds the whole tree with painting turned off, forgetting every old row in m_rows first; the
// first group row becomes current, so right after a fill no bookmark is selected until the user
// picks one.
void CDuplicateCheckDialog::Fill() {
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    m_rows.clear();
    if (m_check) {
        const QIcon web = UiIcons::Icon(QStringLiteral("bookmark-web"));
        const QIcon file = UiIcons::Icon(QStringLiteral("bookmark-file"));
        const QIcon bookmarkIcon = UiIcons::Icon(QStringLiteral("bookmark"));
        for (const CDuplicateCheck::CGroup& group : m_check->Groups()) {
            auto* top = new QTreeWidgetItem(m_tree, {group.Url});
            // File addresses get the file icon; otherwise the site icon when SetSiteIcons supplied
            // a source, else the plain web icon.
            top->setIcon(0, group.IsFile  ? file
                            : m_siteIcons ? m_siteIcons->IconFor(group.Url)
                                          : web);
            top->setToolTip(0, group.Url);
            for (CBookmark* bookmark : group.Bookmarks) {
                auto* row =
                    new QTreeWidgetItem(top, {bookmark->FolderPath() + u'/' + bookmark->Name});
                row->setIcon(0, bookmarkIcon);
                // The pointer is stored as a quintptr because QVariant holds that integer type
                // directly; SelectedBookmark casts it back.
                row->setData(0, kBookmarkRole, QVariant::fromValue(quintptr(bookmark)));
                // Lets OnRowsRemoved find a row without walking the tree.
                m_rows[bookmark] = row;
            }
            top->setExpanded(true);
        }
    }
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_tree->setUpdatesEnabled(true);
}

QTreeWidgetItem* CDuplicateCheckDialog::RowOf(const CBookmark* bookmark) const {
    const auto it = m_rows.find(bookmark);
    return it == m_rows.end() ? nullptr : it->second;
}

// Bookmarks with no row are skipped. Deleting a QTreeWidgetItem also takes it out of its parent.
// When groupGone is set, the group deleted is the parent of the last row found; if no row was
// found, no group is deleted.
void CDuplicateCheckDialog::OnRowsRemoved(const std::vector<CBookmark*>& bookmarks,
                                          bool groupGone) {
    QTreeWidgetItem* group = nullptr;
    for (CBookmark* bookmark : bookmarks) {
        QTreeWidgetItem* row = RowOf(bookmark);
        if (!row)
            continue;
        group = row->parent();
        m_rows.erase(bookmark);
        delete row;
    }
    if (groupGone && group)
        delete group;
}

CBookmark* CDuplicateCheckDialog::SelectedBookmark() const {
    const QTreeWidgetItem* item = m_tree->currentItem();
    // The current item must also be selected; a current item without a selection counts as none.
    if (!item || !item->isSelected() || !item->parent())
        return nullptr;
    return reinterpret_cast<CBookmark*>(item->data(0, kBookmarkRole).value<quintptr>());
}

// When nothing usable is selected, shows message SelectBookmarkMessage with only an OK button and
// returns null, so each caller simply stops.
CBookmark* CDuplicateCheckDialog::BookmarkOrAsk() {
    CBookmark* bookmark = SelectedBookmark();
    if (!bookmark)
        m_prompter.Ask(SelectBookmarkMessage, PromptButtons::Ok, PromptIcon::None);
    return bookmark;
}

void CDuplicateCheckDialog::ShowProperties() {
    if (CBookmark* bookmark = BookmarkOrAsk(); bookmark && m_actions.Properties)
        m_actions.Properties(this, bookmark);
}

void CDuplicateCheckDialog::LocateSelected() {
    if (CBookmark* bookmark = BookmarkOrAsk(); bookmark && m_actions.Locate)
        m_actions.Locate(bookmark);
}

// Only calls the action; the rows change only when the check reports through Refilled or
// RowsRemoved.
void CDuplicateCheckDialog::DeleteSelected() {
    if (CBookmark* bookmark = BookmarkOrAsk(); bookmark && m_actions.Delete)
        m_actions.Delete(bookmark);
}
