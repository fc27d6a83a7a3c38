/*
 * Builds the add-bookmark dialog and drives its walk through the chosen items of a CGrabURLs
 * collection. The constructor lays out the folder tree beside the bookmark sheet, counts the
 * chosen items and loads the first one. After that, each Add or Skip calls LoadNext, which moves
 * m_cursor to the next chosen item and accepts the dialog when none remain. Add stores the sheet
 * into a new CBookmark in the folder selected in the tree. Each edit of the document first checks,
 * through IsLiveFolder, that the target still hangs under a root, and an emptied or reloaded
 * document abandons the walk.
 */
#include "ui/browsers/AddBookmarkDialog.h"

#include "browsers/GrabURLs.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "ui/browsers/NewFolderDialog.h"
#include "ui/panes/SiteIcons.h"
#include "ui/search/FolderPickerTree.h"
#include "ui/search/FolderSelectorComboBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Views are told that a folder's contents changed.
constexpr int kHintFolderChanged = 4;

// Depth-first search for the exact pointer folder in tree and all its subfolders. Only tree and
// its children are dereferenced, so folder may be a stale pointer that merely gets compared.
bool Contains(const CFolder* tree, const CFolder* folder) {
    if (tree == folder)
        return true;
    for (const CFolder* child : tree->Folders)
        if (Contains(child, folder))
            return true;
    return false;
}

} // namespace

// Every widget is parented to the dialog, so Qt deletes it; only the sheet is held by unique_ptr.
// The opening steps at the end keep their order: m_chosen is counted before LoadNext so the
// caption has its total, and m_ready is set last so LoadNext cannot call done() during
// construction.
CAddBookmarkDialog::CAddBookmarkDialog(CBookmarkDocument& doc, CGrabURLs& urls,
                                       const AddBookmarkSheetFactory& sheets, CActions actions,
                                       ISettingsStore* store, QWidget* parent)
    : CPersistDialog(kDialogId, QStringLiteral("Settings"), store, parent), m_doc(doc),
      m_urls(urls), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("addBookmarkDlg"));

    // The folder side.
    m_tree = new CFolderPickerTree(this);
    m_tree->setAccessibleName(tr("Add to folder"));
    auto* treeLabel = new QLabel(tr("Add to &folder:"), this);
    treeLabel->setBuddy(m_tree);
    m_finder = new CFolderSelectorComboBox(m_tree, store, this);
    m_finder->setObjectName(QStringLiteral("folderFinder"));
    m_finder->setAccessibleName(tr("Find folder"));
    auto* finderLabel = new QLabel(tr("F&ind folder:"), this);
    finderLabel->setBuddy(m_finder);
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("folderPath"));
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_preselect = new QCheckBox(tr("&Preselect this folder:"), this);
    m_preselect->setObjectName(QStringLiteral("preselectFolder"));
    m_newFolder = new QPushButton(tr("&New folder..."), this);
    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_selectViewed = new QPushButton(tr("Select &viewed"), this);
    m_selectViewed->setObjectName(QStringLiteral("selectViewedButton"));

    auto* folderSide = new QVBoxLayout;
    folderSide->addWidget(treeLabel);
    folderSide->addWidget(m_tree, 1);
    auto* finderRow = new QHBoxLayout;
    finderRow->addWidget(finderLabel);
    finderRow->addWidget(m_finder, 1);
    folderSide->addLayout(finderRow);
    folderSide->addWidget(m_preselect);
    folderSide->addWidget(m_path);
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addWidget(m_newFolder);
    folderButtons->addWidget(m_selectViewed);
    folderButtons->addStretch(1);
    folderSide->addLayout(folderButtons);

    // The bookmark side: the sheet, then the duplicate warning.
    m_sheet = sheets(this);
    m_duplicateText = new QLabel(tr("This URL is already in your bookmarks."), this);
    m_duplicateText->setObjectName(QStringLiteral("duplicateText"));
    m_duplicateText->setAutoFillBackground(true);
    QPalette warn = m_duplicateText->palette();
    warn.setColor(QPalette::Window, QColor(255, 170, 170));
    warn.setColor(QPalette::WindowText, Qt::black);
    m_duplicateText->setPalette(warn);
    m_duplicateText->setMargin(4);
    m_duplicates = new QPushButton(tr("URL already bookmarked - click to show duplicates"), this);
    m_duplicates->setObjectName(QStringLiteral("duplicatesButton"));
    m_siteIcon = new QLabel(this);
    m_siteIcon->setObjectName(QStringLiteral("siteIcon"));
    m_siteIcon->setAccessibleName(tr("Site icon"));
    m_siteIcon->setFixedSize(16, 16);
    m_siteHost = new QLabel(this);
    m_siteHost->setObjectName(QStringLiteral("siteHost"));
    m_siteHost->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(m_siteIcon);
    siteRow->addWidget(m_siteHost, 1);
    auto* sheetSide = new QVBoxLayout;
    sheetSide->addLayout(siteRow);
    sheetSide->addWidget(m_sheet->Widget(), 1);
    sheetSide->addWidget(m_duplicateText);
    sheetSide->addWidget(m_duplicates);

    m_add = new QPushButton(tr("&Add"), this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setDefault(true);
    m_add->setAutoDefault(true);
    m_skip = new QPushButton(tr("&Skip"), this);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    m_skip->setAutoDefault(false);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_skip);
    buttons->addWidget(close);

    auto* sides = new QHBoxLayout;
    sides->addLayout(folderSide, 2);
    sides->addLayout(sheetSide, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides, 1);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(m_add, &QPushButton::clicked, this, &CAddBookmarkDialog::Add);
    connect(m_skip, &QPushButton::clicked, this, &CAddBookmarkDialog::Skip);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_newFolder, &QPushButton::clicked, this, &CAddBookmarkDialog::NewFolder);
    connect(m_selectViewed, &QPushButton::clicked, this, &CAddBookmarkDialog::SelectViewed);
    connect(m_preselect, &QCheckBox::toggled, this, &CAddBookmarkDialog::OnPreselectToggled);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            &CAddBookmarkDialog::OnFolderSelected);
    connect(m_duplicates, &QPushButton::clicked, this, [this] {
        if (m_actions.ShowDuplicates)
            m_actions.ShowDuplicates(this, m_sheet->Url());
        UpdateDuplicate();
    });
    m_sheet->SetUrlChanged([this] { UpdateDuplicate(); });
    if (m_actions.SiteIcons)
        connect(m_actions.SiteIcons, &CSiteIcons::IconsChanged, this,
                &CAddBookmarkDialog::UpdateSiteIcon);

    // The document may be emptied or reloaded while the dialog is open (the file changed
    // outside): its folders are gone then, and so is the walk.
    m_emptied = m_doc.ContentsChanged.connect([this](int hint) {
        if (hint == CBookmarkDocument::HintEmptied)
            Abandon();
    });
    m_reloaded = m_doc.Reloaded.connect([this] { Abandon(); });

    // Opening: the chosen items, the tree on the preselected (else the current) folder, the
    // first chosen item.
    for (const CGrabURLs::Item& item : m_urls.Items())
        m_chosen += item.Chosen ? 1 : 0;
    // With a single chosen item there is nothing to pass on to, so only Add and Close are offered.
    m_skip->setEnabled(m_chosen > 1);
    m_tree->SetSortByName(m_actions.SortByName);
    m_tree->Clear();
    // Only the first root is put in the tree; with no root the tree stays empty and SelectFolder
    // finds nothing.
    if (CFolder* root = m_doc.FirstRoot())
        m_tree->InsertFolder(root, nullptr);
    CFolder* start = m_doc.PreselectedFolder();
    // A preselected folder that has since left the document, for example by being deleted, falls
    // back to the folder being viewed.
    if (!start || !IsLiveFolder(start))
        start = m_doc.CurrentFolder();
    SelectFolder(start);
    // Called directly because no selection signal fires when SelectFolder finds no item or the
    // selection is unchanged, and the path label, box and button must still start out matching.
    OnFolderSelected();
    // m_cursor starts at -1, so the search begins at index 0.
    LoadNext();
    m_ready = true;
}

CAddBookmarkDialog::~CAddBookmarkDialog() {
    // The sheet goes first, while its widget still stands in the dialog.
    m_sheet.reset();
}

void CAddBookmarkDialog::OnFirstShow() {
    CPersistDialog::OnFirstShow();
    // The dialog comes to the foreground (it may be opened for another program's request).
    QTimer::singleShot(0, this, [this] {
        raise();
        activateWindow();
    });
}

// The arguments fill the placeholders in order: Caption(3, 5, 1) reads item 3 of 5 with 1 added.
QString CAddBookmarkDialog::Caption(int number, int chosen, int added) {
    return tr("Add Bookmark %1 of %2 (%3 Added) to Tessel").arg(number).arg(chosen).arg(added);
}

// A non-null pointer is not enough: a folder deleted or detached from the document is found under
// no root and counts as gone.
bool CAddBookmarkDialog::IsLiveFolder(const CFolder* folder) const {
    if (!folder)
        return false;
    for (const CFolder* root : m_doc.Roots())
        if (Contains(root, folder))
            return true;
    return false;
}

// The tree is cleared so no item refers to the gone folders. m_target is dropped and m_cursor set
// to -1 so that a later Add or Skip returns at once, and only then is the dialog rejected.
void CAddBookmarkDialog::Abandon() {
    m_tree->Clear();
    m_target = nullptr;
    m_cursor = -1;
    reject();
}

// Starts one past m_cursor and stops at the next chosen item. Example: with chosen flags [no, yes,
// no, yes], -1 moves to 1, then 1 to 3, then 3 runs off the end at 4, which sets -1 and accepts
// the dialog.
void CAddBookmarkDialog::LoadNext() {
    const std::vector<CGrabURLs::Item>& items = m_urls.Items();
    for (++m_cursor; m_cursor < int(items.size()); ++m_cursor)
        if (items[std::size_t(m_cursor)].Chosen)
            break;
    if (m_cursor >= int(items.size())) {
        m_cursor = -1;
        // The walk has ended (never while the dialog is being made: it opens with an item).
        if (m_ready)
            done(QDialog::Accepted);
        return;
    }
    const CGrabURLs::Item& item = items[std::size_t(m_cursor)];
    // Reset first so that fields of the previous bookmark do not carry over into this one.
    m_sheet->ResetToNewBookmark();
    m_sheet->SetNameAndUrl(item.Title, item.Url);
    if (item.Title.isEmpty())
        m_sheet->RetrieveName();
    // The number counts the items already handled plus the one shown: after 2 added and 1 skipped
    // it reads 4 of m_chosen.
    setWindowTitle(Caption(m_added + m_skipped + 1, m_chosen, m_added));
    UpdateDuplicate();
}

// An empty URL never counts as a duplicate. It is rechecked on each load, on each URL edit in the
// sheet and after the duplicates window returns.
void CAddBookmarkDialog::UpdateDuplicate() {
    const QString url = m_sheet->Url();
    const bool duplicate = !url.isEmpty() && m_doc.Urls().Lookup(url) != nullptr;
    m_duplicateText->setVisible(duplicate);
    m_duplicates->setVisible(duplicate);
    UpdateSiteIcon();
}

void CAddBookmarkDialog::UpdateSiteIcon() {
    const QString url = m_sheet->Url();
    // Hidden without an icon provider or a URL. The host is read from the trimmed URL and is empty
    // when it cannot be parsed.
    const bool shown = m_actions.SiteIcons && !url.isEmpty();
    m_siteIcon->setVisible(shown);
    m_siteHost->setVisible(shown);
    if (!shown)
        return;
    // Drawn for the screen's scale: a screen scaled by 2 takes the 32 pixel image.
    m_siteIcon->setPixmap(
        m_actions.SiteIcons->IconFor(url).pixmap(QSize(16, 16), devicePixelRatioF()));
    m_siteHost->setText(QUrl(url.trimmed()).host());
}

// When the tree has no item for the folder, the selection is left as it was.
void CAddBookmarkDialog::SelectFolder(CFolder* folder) {
    if (QTreeWidgetItem* item = m_tree->ItemOf(folder)) {
        m_tree->SelectItem(item);
        m_tree->scrollToItem(item);
    }
}

// m_target follows the tree selection. The blocker keeps the box from reaching OnPreselectToggled
// while it is only being set to match the folder, which would otherwise write the document.
void CAddBookmarkDialog::OnFolderSelected() {
    m_target = m_tree->SelectedFolder();
    m_path->setText(m_target ? m_target->Path(QStringLiteral("/"), true) : QString());
    const QSignalBlocker block(m_preselect);
    m_preselect->setChecked(m_target && m_target == m_doc.PreselectedFolder());
    m_preselect->setEnabled(m_target != nullptr);
    m_newFolder->setEnabled(m_target != nullptr);
}

void CAddBookmarkDialog::OnPreselectToggled(bool on) {
    if (!m_target || !IsLiveFolder(m_target))
        return;
    // Unticking clears the document's preselected folder rather than choosing another.
    m_doc.SetPreselectedFolder(on ? m_target : nullptr);
    m_doc.SetModified();
}

// The liveness check is repeated after the name is asked for, because the document may be emptied
// or reloaded while the modal dialog is open. A blank or whitespace-only name adds nothing, and
// the name is stored trimmed. Selecting the new folder fires the tree's selection signal, which
// makes it the target.
void CAddBookmarkDialog::NewFolder() {
    if (!m_target || !IsLiveFolder(m_target))
        return;
    std::optional<QString> name;
    if (m_askName) {
        name = m_askName(this);
    } else {
        CNewFolderDialog dlg(this);
        if (dlg.Open() == QDialog::Accepted)
            name = dlg.FolderName();
    }
    if (!name || name->trimmed().isEmpty() || !IsLiveFolder(m_target))
        return;
    CFolder* parent = m_target;
    auto* folder = new CFolder(name->trimmed());
    parent->AddFolder(folder);
    m_doc.SetModified();
    QTreeWidgetItem* parentItem = m_tree->ItemOf(parent);
    m_tree->InsertFolder(folder, parentItem);
    if (parentItem)
        parentItem->setExpanded(true);
    SelectFolder(folder);
}

void CAddBookmarkDialog::SelectViewed() {
    SelectFolder(m_doc.CurrentFolder());
}

// Nothing happens once the walk has ended. When Store refuses, the same item stays shown and the
// unique_ptr frees the bookmark. Without a live target the bookmark is freed too, and the walk
// moves on.
void CAddBookmarkDialog::Add() {
    if (m_cursor < 0)
        return;
    auto bookmark = std::make_unique<CBookmark>();
    if (!m_sheet->Store(*bookmark))
        return;
    if (m_target && IsLiveFolder(m_target)) {
        // release() hands the pointer to the folder. ContentsChanged then tells the views that the
        // folder's contents changed.
        CBookmark* added = bookmark.release();
        m_target->AddBookmark(added);
        ++m_added;
        m_doc.SetModified();
        m_doc.ContentsChanged(kHintFolderChanged);
        if (m_actions.ShowBookmark)
            m_actions.ShowBookmark(added);
    }
    LoadNext();
}

void CAddBookmarkDialog::Skip() {
    if (m_cursor < 0)
        return;
    // Counted so that the caption number still moves forward.
    ++m_skipped;
    LoadNext();
}
