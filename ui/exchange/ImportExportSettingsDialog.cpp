/*
 * Shows one "Include comments" check box, loaded from the settings store when the dialog opens and
 * written back when validation runs. With no store the box starts ticked and nothing is saved.
 */
#include "ui/exchange/ImportExportSettingsDialog.h"

#include "app/SettingsStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("ImportExport");
const QString kComments = QStringLiteral("Comments");
} // namespace

CImportExportSettingsDialog::CImportExportSettingsDialog(ISettingsStore* store, QWidget* parent)
    : CDialog(DialogId, parent), m_store(store) {
    setObjectName(QStringLiteral("importExportSettingsDlg"));
    setWindowTitle(QStringLiteral("Import and Export Settings"));
    auto* layout = new QVBoxLayout(this);
    m_comments = new QCheckBox(QStringLiteral("&Include comments"));
    m_comments->setObjectName(QStringLiteral("includeComments"));
    // A missing value reads as 1, so the box is ticked unless the store holds 0.
    m_comments->setChecked(!m_store || m_store->GetInt(kSection, kComments, 1) != 0);
    layout->addWidget(m_comments);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CImportExportSettingsDialog::IncludeComments() const {
    return m_comments->isChecked();
}

// Never refuses: its only work is to save the tick as 1 or 0 under "ImportExport"/"Comments".
bool CImportExportSettingsDialog::Validate() {
    if (m_store)
        m_store->WriteInt(kSection, kComments, IncludeComments() ? 1 : 0);
    return true;
}
