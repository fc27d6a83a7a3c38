/*
 * Draws the favorites-folder dialog from a CImportShortcutFolderDialogValues and copies the
 * controls back into it before browsing and before validation. The values object holds the rules
 * and the dialog only mirrors them. Whether the delete box and the tip appear is fixed once at
 * construction by the values' mode checks. When validation fails, the values stay updated and
 * focus returns to the folder edit.
 */
#include "ui/exchange/ImportShortcutFolderDialog.h"

#include "app/SettingsStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CImportShortcutFolderDialog::CImportShortcutFolderDialog(CImportShortcutFolderDialogValues& values,
                                                         IFileChooser* files, IPrompter& prompter,
                                                         ISettingsStore& store,
                                                         const CPortablePathResolver* resolver,
                                                         QWidget* parent)
    : CDialog(CImportShortcutFolderDialogValues::DialogId, parent), m_values(values),
      m_files(files), m_prompter(prompter), m_store(store), m_resolver(resolver) {
    setObjectName(QStringLiteral("importIEFavDlg"));
    setWindowTitle(m_values.Caption());
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Folder:"));
    m_folder = new QLineEdit(m_values.Folder);
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setAccessibleName(QStringLiteral("Folder"));
    label->setBuddy(m_folder);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QPushButton::clicked, this, &CImportShortcutFolderDialog::Browse);
    row->addWidget(label);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    m_subfolders = new QCheckBox(QStringLiteral("&Include subfolders"));
    m_subfolders->setObjectName(QStringLiteral("includeSubfolders"));
    m_subfolders->setChecked(m_values.IncludeSubfolders);
    layout->addWidget(m_subfolders);
    m_delete = new QCheckBox(QStringLiteral("&Delete all existing Favorites in the target folder"));
    m_delete->setObjectName(QStringLiteral("deleteExisting"));
    m_delete->setChecked(m_values.DeleteExisting);
    // The box is still built and ticked from the values when hidden, which is why TakeControls
    // checks ShowsDeleteBox again.
    m_delete->setVisible(m_values.ShowsDeleteBox());
    layout->addWidget(m_delete);
    auto* tip = new QLabel(QStringLiteral(
        "Tip: To import to a specific folder, choose Import from the folder right-click menu."));
    tip->setObjectName(QStringLiteral("tip"));
    tip->setWordWrap(true);
    tip->setVisible(m_values.ShowsTip());
    layout->addWidget(tip);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The width is fixed at 480 and the height comes from the size hint, so it fits whichever of
    // the delete box and the tip are visible.
    resize(480, sizeHint().height());
}

// DeleteExisting is only true when the box is shown. For example, values that opened with
// DeleteExisting true but ShowsDeleteBox false come back with DeleteExisting false, even though
// the hidden box is ticked.
void CImportShortcutFolderDialog::TakeControls() {
    m_values.Folder = m_folder->text();
    m_values.IncludeSubfolders = m_subfolders->isChecked();
    m_values.DeleteExisting = m_values.ShowsDeleteBox() && m_delete->isChecked();
}

// Without a chooser the button does nothing. Taking the controls first lets the values' Browse see
// the folder and boxes as currently edited, and its chosen folder is then written back into the
// edit.
void CImportShortcutFolderDialog::Browse() {
    if (!m_files)
        return;
    TakeControls();
    m_values.Browse(*m_files, m_resolver);
    m_folder->setText(m_values.Folder);
}

// The controls are copied in before Ok, so Ok judges what is on screen and may prompt through the
// prompter and use the store. A false result puts focus on the folder edit.
bool CImportShortcutFolderDialog::Validate() {
    TakeControls();
    if (!m_values.Ok(m_prompter, m_store)) {
        m_folder->setFocus();
        return false;
    }
    return true;
}
