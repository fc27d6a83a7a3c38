/*
 * Builds the text-file import dialog and serves as the view of a CTextFileImport. Start, Stop, the
 * constructor's end and every close are forwarded to the logic as OnStart, OnStop, OnInit and
 * OnClose. The logic answers through the IImportTextFileView setters, which enable the buttons,
 * show or hide the progress text and fill the address list. The notifier is made in the
 * initializer list before the logic, because the logic is handed a reference to it.
 */
#include "ui/exchange/ImportTextFileDialog.h"

#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/Notifier.h"
#include "ui/base/UiIcons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CImportTextFileDialog::CImportTextFileDialog(CFolder* folder, IFileChooser* files,
                                             IPrompter& prompter, ISettingsStore* store,
                                             CWebFetchOptions fetchOptions, QWidget* parent)
    : CPersistDialog(DialogId, QStringLiteral("Settings"), store, parent), m_files(files),
      m_notifier(std::make_unique<CQtNotifier>(this)) {
    setObjectName(QStringLiteral("importTextFileDlg"));
    setWindowTitle(QStringLiteral("Import text file"));
    // Only the size is restored from the "Settings" section; the position is not.
    SetRestorePosition(false);
    SetRestoreSize(true);
    // The logic must exist before the destination field below, which takes its text from it. It
    // keeps the folder and fetch options given here.
    m_logic = std::make_unique<CTextFileImport>(*this, prompter, *m_notifier, folder,
                                                std::move(fetchOptions));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    m_path = new QLineEdit;
    m_path->setObjectName(QStringLiteral("textFile"));
    m_path->setAccessibleName(QStringLiteral("Text file"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setObjectName(QStringLiteral("browse"));
    // With no chooser nothing happens. A cancelled or empty choice leaves the typed path as it
    // was, and the current text is passed to the chooser along with the all-files filter.
    connect(browse, &QPushButton::clicked, this, [this] {
        if (!m_files)
            return;
        const std::optional<QString> path = m_files->ChooseOpenFile(
            QString(), FileFilters::Filter(FileFilters::Id::AllFiles), m_path->text());
        if (path && !path->isEmpty())
            m_path->setText(*path);
    });
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(browse);
    auto* fileLabel = new QLabel(QStringLiteral("Text &file:"));
    fileLabel->setBuddy(m_path);
    form->addRow(fileLabel, fileRow);
    m_fetchTitle = new QCheckBox(QStringLiteral("Fetch &title from website"));
    m_fetchTitle->setObjectName(QStringLiteral("fetchTitle"));
    // Fetching the title starts ticked, fetching the description does not.
    m_fetchTitle->setChecked(true);
    m_fetchDescription = new QCheckBox(QStringLiteral("Fetch &description from website"));
    m_fetchDescription->setObjectName(QStringLiteral("fetchDescription"));
    form->addRow(QString(), m_fetchTitle);
    form->addRow(QString(), m_fetchDescription);
    // The destination text is read once. The field is read-only because the folder is fixed when
    // the dialog is built.
    auto* destination = new QLineEdit(m_logic->DestinationText());
    destination->setObjectName(QStringLiteral("destination"));
    destination->setAccessibleName(QStringLiteral("Destination folder"));
    destination->setReadOnly(true);
    form->addRow(QStringLiteral("Destination folder:"), destination);
    layout->addLayout(form);

    auto* progressRow = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("&Start"));
    m_start->setObjectName(QStringLiteral("start"));
    m_stop = new QPushButton(QStringLiteral("St&op"));
    m_stop->setObjectName(QStringLiteral("stop"));
    // The logic decides when this text is visible through SetProgressVisible.
    m_progress = new QLabel(QStringLiteral("Reading file..."));
    m_progress->setObjectName(QStringLiteral("progress"));
    progressRow->addWidget(m_start);
    progressRow->addWidget(m_stop);
    progressRow->addWidget(new QLabel(QStringLiteral("Progress:")));
    progressRow->addWidget(m_progress, 1);
    layout->addLayout(progressRow);
    connect(m_start, &QPushButton::clicked, this, &CImportTextFileDialog::Start);
    // Stop goes straight to the logic; the dialog keeps no scan state of its own.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_logic->OnStop(); });

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("urlList"));
    m_list->setAccessibleName(QStringLiteral("Addresses found"));
    m_list->setIconSize(QSize(16, 16));
    layout->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox;
    // Import is the accept button; the logic enables or disables it through SetImportEnabled.
    m_import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    m_import->setObjectName(QStringLiteral("import"));
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // OnInit runs last, once every control that the view setters touch exists.
    m_logic->OnInit();
    resize(520, 420);
}

CImportTextFileDialog::~CImportTextFileDialog() {
    // The scan ends before the view it reports to goes.
    m_logic.reset();
}

// The path and both fetch choices are read at the moment Start is clicked, not when they are
// edited.
void CImportTextFileDialog::Start() {
    m_logic->OnStart(m_path->text(), m_fetchTitle->isChecked(), m_fetchDescription->isChecked());
}

// Import, Cancel and any other close through done all reach OnClose before the base class ends the
// dialog.
void CImportTextFileDialog::done(int result) {
    m_logic->OnClose();
    CPersistDialog::done(result);
}

void CImportTextFileDialog::SetStartEnabled(bool on) {
    m_start->setEnabled(on);
}

void CImportTextFileDialog::SetStopEnabled(bool on) {
    m_stop->setEnabled(on);
}

void CImportTextFileDialog::SetImportEnabled(bool on) {
    m_import->setEnabled(on);
}

void CImportTextFileDialog::SetProgressVisible(bool on) {
    m_progress->setVisible(on);
}

void CImportTextFileDialog::ClearList() {
    m_list->clear();
}

// Only icon 0 gets the page icon; any other value adds the line with no icon. Scrolling to each
// new item keeps the latest address in view.
void CImportTextFileDialog::AppendListLine(const QString& text, int icon) {
    auto* item = new QListWidgetItem(text, m_list);
    if (icon == 0)
        item->setIcon(UiIcons::Icon(QStringLiteral("text-html")));
    m_list->scrollToItem(item);
}
