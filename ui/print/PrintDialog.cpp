/*
 * Builds the print dialog and turns its choices into printer settings. The printer list holds each
 * system printer, with its name as item data, plus one PDF entry marked by kPdfEntry. Choosing
 * that entry enables the file box, Validate refuses an empty file name, and Configure sets PDF or
 * native output to match. The range comes from three radio buttons whose indices equal the
 * PrintRange values 0 to 2. The page setup and preview buttons only call the callbacks set from
 * outside, and do nothing when none is set.
 */
#include "ui/print/PrintDialog.h"

#include "common/FileChooser.h"
#include "common/FileFilters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The item data of the PDF entry in the printer list.
const QString kPdfEntry = QStringLiteral("\x01pdf");
} // namespace

CPrintDialog::CPrintDialog(int range, IFileChooser* files, QWidget* parent)
    : CDialog(kResourceId, parent), m_files(files) {
    setObjectName(QStringLiteral("PrintDlg"));
    setWindowTitle(QStringLiteral("Print"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("printer"));
    // If there is no default printer, or it is not in the list, the first item stays current. For
    // example, with no printers installed only the PDF entry exists and it is selected.
    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        m_printers->addItem(name, name);
    m_printers->addItem(QStringLiteral("PDF file"), kPdfEntry);
    if (const int at = m_printers->findData(defaultPrinter); !defaultPrinter.isEmpty() && at >= 0)
        m_printers->setCurrentIndex(at);
    form->addRow(QStringLiteral("&Name:"), m_printers);
    auto* pdfRow = new QHBoxLayout;
    // The file box starts with bookmarks.pdf in the user's home directory.
    m_pdfPath = new QLineEdit(QDir::home().filePath(QStringLiteral("bookmarks.pdf")), this);
    m_pdfPath->setObjectName(QStringLiteral("pdfFile"));
    m_pdfPath->setAccessibleName(QStringLiteral("PDF file"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("browsePdf"));
    // With auto-default off, Enter in the file box triggers Print rather than Browse.
    browse->setAutoDefault(false);
    pdfRow->addWidget(m_pdfPath, 1);
    pdfRow->addWidget(browse);
    // A row of several controls gets no buddy from the form: the label names the file box.
    auto* pdfLabel = new QLabel(QStringLiteral("&File:"), this);
    pdfLabel->setBuddy(m_pdfPath);
    form->addRow(pdfLabel, pdfRow);
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    // The copy count is limited to 1..999 and starts at 1.
    m_copies->setRange(1, 999);
    form->addRow(QStringLiteral("Number of &copies:"), m_copies);
    m_collate = new QCheckBox(QStringLiteral("C&ollate"), this);
    m_collate->setObjectName(QStringLiteral("collate"));
    m_collate->setChecked(true);
    form->addRow(QString(), m_collate);
    layout->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral("Print range"), this);
    auto* groupLayout = new QVBoxLayout(group);
    // The order must match PrintRange: index 0 is All, 1 is folder only, 2 is folder and
    // subfolders; the object names range0..range2 follow it.
    const char* const texts[3] = {"&All bookmarks", "&Bookmarks in the selected folder only",
                                  "Boo&kmarks in the selected folder and sub-folders"};
    for (int i = 0; i < 3; ++i) {
        m_ranges[i] = new QRadioButton(QString::fromUtf8(texts[i]), group);
        m_ranges[i]->setObjectName(QStringLiteral("range%1").arg(i));
        groupLayout->addWidget(m_ranges[i]);
    }
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* pageSetup = new QPushButton(QStringLiteral("Page setup..."), this);
    pageSetup->setObjectName(QStringLiteral("pageSetup"));
    pageSetup->setAutoDefault(false);
    auto* preview = new QPushButton(QStringLiteral("Pre&view..."), this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("Print"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(pageSetup);
    buttons->addWidget(preview);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(pageSetup, &QPushButton::clicked, this, [this] {
        if (m_pageSetup)
            m_pageSetup(this);
    });
    connect(preview, &QPushButton::clicked, this, [this] {
        if (m_preview)
            m_preview(this);
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        if (!m_files)
            return;
        // The chooser starts from the current text; if the user cancels, it returns no value and
        // the box keeps its text.
        if (std::optional<QString> path = m_files->ChooseSaveFile(
                QStringLiteral("Print to File"), FileFilters::Filter(FileFilters::Id::Pdf),
                m_pdfPath->text()))
            m_pdfPath->setText(*path);
    });
    connect(ok, &QPushButton::clicked, this, &CPrintDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CPrintDialog::reject);
    // This is connected after the list is filled, so the starting state is set by the explicit
    // UpdatePdfRow call below.
    connect(m_printers, &QComboBox::currentIndexChanged, this, &CPrintDialog::UpdatePdfRow);
    // An out-of-range stored value selects folder only.
    SetRange(range);
    UpdatePdfRow();
}

int CPrintDialog::Range() const {
    for (int i = 0; i < 3; ++i)
        if (m_ranges[i]->isChecked())
            return i;
    // If no button is checked, this falls back to 1 (folder only), the same default SetRange uses.
    return 1;
}

void CPrintDialog::SetRange(int range) {
    // For example, SetRange(5) checks the folder-only button; the buttons share one group, so
    // checking one clears the others.
    m_ranges[(range >= 0 && range <= 2) ? range : 1]->setChecked(true);
}

bool CPrintDialog::IsPdf() const {
    return m_printers->currentData().toString() == kPdfEntry;
}

void CPrintDialog::UpdatePdfRow() {
    m_pdfPath->setEnabled(IsPdf());
}

void CPrintDialog::ChoosePdfFile(const QString& path) {
    // Changing the index fires currentIndexChanged, which enables the file box through
    // UpdatePdfRow.
    m_printers->setCurrentIndex(m_printers->findData(kPdfEntry));
    m_pdfPath->setText(path);
}

bool CPrintDialog::Validate() {
    // A name made only of spaces counts as empty; focus moves to the file box so the user can type
    // one.
    if (IsPdf() && m_pdfPath->text().trimmed().isEmpty()) {
        m_pdfPath->setFocus();
        return false;
    }
    return true;
}

void CPrintDialog::Configure(QPrinter& printer) const {
    if (IsPdf()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The name is trimmed here just as Validate checked it.
        printer.setOutputFileName(m_pdfPath->text().trimmed());
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        // The item data of a system printer entry is its printer name.
        printer.setPrinterName(m_printers->currentData().toString());
    }
    // Copies and collation apply to both PDF and native output.
    printer.setCopyCount(m_copies->value());
    printer.setCollateCopies(m_collate->isChecked());
}
