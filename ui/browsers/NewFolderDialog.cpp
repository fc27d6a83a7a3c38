/*
 * Asks for a folder name in a CDialog and keeps the trimmed name taken by Validate for
 * FolderName(). OK starts disabled, and a textChanged lambda enables it only while the trimmed
 * text is not empty.
 */
#include "ui/browsers/NewFolderDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CNewFolderDialog::CNewFolderDialog(QWidget* parent)
    : CDialog(kDialogId, parent), m_name(new QLineEdit(this)) {
    setObjectName(QStringLiteral("newFolderDlg"));
    setWindowTitle(tr("Create New Folder"));
    m_name->setObjectName(QStringLiteral("folderName"));
    m_name->setAccessibleName(tr("Folder name"));
    auto* label = new QLabel(tr("&Folder name:"), this);
    label->setBuddy(m_name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK is disabled at the start because the box begins empty and textChanged has not fired yet.
    ok->setEnabled(false);
    connect(m_name, &QLineEdit::textChanged, this,
            [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_name);
    layout->addWidget(buttons);
}

bool CNewFolderDialog::Validate() {
    // Trimming here as well refuses a blank name however Validate is reached; for example "  Work
    // " is kept as "Work".
    m_folderName = m_name->text().trimmed();
    return !m_folderName.isEmpty();
}
