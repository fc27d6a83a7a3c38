/*
 * Lists the bookmark files it is given as checkable rows, shown with native separators while each
 * row's user data keeps the path exactly as given. AddFile appends one more row through the file
 * chooser, ticked like the rest. CheckedFiles walks the rows top to bottom and returns the stored
 * paths of the ticked ones, and IncludeComments reports the box.
 */
#include "ui/exchange/NetscapeBookmarkFilesDialog.h"

#include "common/FileChooser.h"
#include "common/FileFilters.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CNetscapeBookmarkFilesDialog::CNetscapeBookmarkFilesDialog(const QStringList& found,
                                                           IFileChooser* files,
                                                           ISettingsStore* store, QWidget* parent)
    : CPersistDialog(DialogId, QStringLiteral("Settings"), store, parent), m_files(files) {
    setObjectName(QStringLiteral("netscapeFilesDlg"));
    setWindowTitle(QStringLiteral("Import Netscape/Mozilla Bookmark Files"));
    // Only the size is restored; the position is not.
    SetRestorePosition(false);
    SetRestoreSize(true);

    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(QStringLiteral("&Bookmark files found (only checkmarked files are imported):"));
    layout->addWidget(label);
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setAccessibleName(QStringLiteral("Bookmark files found"));
    m_list->setHeaderHidden(true);
    // One column with no header and no root decoration, so the tree behaves as a flat list.
    m_list->setColumnCount(1);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setStretchLastSection(true);
    label->setBuddy(m_list);
    layout->addWidget(m_list, 1);

    auto* add = new QPushButton(QStringLiteral("&Add file..."));
    add->setObjectName(QStringLiteral("addFile"));
    connect(add, &QPushButton::clicked, this, &CNetscapeBookmarkFilesDialog::AddFile);
    m_comments = new QCheckBox(QStringLiteral("&Include comments"));
    m_comments->setObjectName(QStringLiteral("includeComments"));
    m_comments->setChecked(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_comments);
    row->addStretch(1);
    row->addWidget(add);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Rows keep the order of found, and an empty list opens an empty dialog.
    for (const QString& path : found)
        AppendFile(path);
    resize(560, 320);
}

void CNetscapeBookmarkFilesDialog::AppendFile(const QString& path) {
    // The shown text and the returned path can differ. On Windows "C:/Users/a/b.html" is displayed
    // as "C:\Users\a\b.html", but CheckedFiles returns "C:/Users/a/b.html" from the user data.
    auto* item = new QTreeWidgetItem(m_list, {QDir::toNativeSeparators(path)});
    item->setData(0, Qt::UserRole, path);
    item->setToolTip(0, path);
    // Rows start checked. Paths are not checked for duplicates, so adding a listed file again
    // gives a second row, and CheckedFiles returns it twice.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    m_list->scrollToItem(item);
}

// Without a chooser nothing happens. The chooser opens in ~/.mozilla/firefox with the
// browser-files filter, and a cancelled or empty choice adds nothing.
void CNetscapeBookmarkFilesDialog::AddFile() {
    if (!m_files)
        return;
    const std::optional<QString> path =
        m_files->ChooseOpenFile(QString(), FileFilters::Filter(FileFilters::Id::BrowserFiles),
                                QDir::homePath() + QStringLiteral("/.mozilla/firefox"));
    if (path && !path->isEmpty())
        AppendFile(*path);
}

// Unticked rows are skipped, and rows added with "&Add file..." come after the found ones.
QStringList CNetscapeBookmarkFilesDialog::CheckedFiles() const {
    QStringList out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            out << item->data(0, Qt::UserRole).toString();
    }
    return out;
}

bool CNetscapeBookmarkFilesDialog::IncludeComments() const {
    return m_comments->isChecked();
}
