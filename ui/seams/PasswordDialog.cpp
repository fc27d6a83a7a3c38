/*
 * Asks for the master password in a modal Qt dialog, worded for opening a protected file, signing
 * in or choosing a new password. The constructor builds an optional file line and a masked box,
 * and for a new password also a confirm box and a mismatch note, with OK enabled only while the
 * two agree and are not empty. When the dialog closes, done keeps the accepted text, empties the
 * boxes, and TakePassword hands that text over once. CQtPasswordProvider runs the dialog and turns
 * Cancel into an empty optional.
 */
#include "ui/seams/PasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Masked echo plus hidden-text hints keep input methods from showing, predicting or capitalizing
// the typing; without a context menu the box offers no copy or paste menu.
QLineEdit* NewPasswordEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setMinimumWidth(260);
    return edit;
}

QString Caption(IPasswordProvider::Purpose purpose) {
    switch (purpose) {
    case IPasswordProvider::Purpose::OpenFile:
        return QStringLiteral("Master Password Required");
    case IPasswordProvider::Purpose::SignIn:
        return QStringLiteral("Sign In");
    case IPasswordProvider::Purpose::NewPassword:
        return QStringLiteral("Change Master Password");
    }
    // A value outside the three purposes gets an empty caption.
    return QString();
}

QString PasswordLabel(IPasswordProvider::Purpose purpose) {
    switch (purpose) {
    case IPasswordProvider::Purpose::OpenFile:
        return QStringLiteral("&Type the master password:");
    case IPasswordProvider::Purpose::SignIn:
        return QStringLiteral("Master &password:");
    case IPasswordProvider::Purpose::NewPassword:
        return QStringLiteral("T&ype the new master password:");
    }
    return QString();
}

} // namespace

CPasswordDialog::CPasswordDialog(Purpose purpose, const QString& fileName, QWidget* parent)
    : QDialog(parent), m_purpose(purpose) {
    setWindowTitle(Caption(purpose));
    auto* layout = new QVBoxLayout(this);

    // The file line appears only when a name is given; plain text format keeps the name from being
    // read as markup.
    if (!fileName.isEmpty()) {
        m_file = new QLabel(this);
        m_file->setTextFormat(Qt::PlainText);
        m_file->setText(
            purpose == Purpose::OpenFile
                ? QStringLiteral("The bookmark file \u201C%1\u201D is protected.").arg(fileName)
                : QStringLiteral("Bookmark file: %1").arg(fileName));
        m_file->setWordWrap(true);
        m_file->setObjectName(QStringLiteral("fileName"));
        layout->addWidget(m_file);
    }

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    m_password = NewPasswordEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    auto* label = new QLabel(PasswordLabel(purpose), this);
    label->setBuddy(m_password);
    form->addRow(label, m_password);
    // Only a new password gets a length limit and a confirm box; the other purposes keep
    // QLineEdit's default limit.
    if (purpose == Purpose::NewPassword) {
        m_password->setMaxLength(MaxNewLength);
        m_confirm = NewPasswordEdit(this);
        m_confirm->setObjectName(QStringLiteral("confirm"));
        m_confirm->setMaxLength(MaxNewLength);
        auto* confirmLabel = new QLabel(QStringLiteral("&Re-type the new master password:"), this);
        confirmLabel->setBuddy(m_confirm);
        form->addRow(confirmLabel, m_confirm);
        m_mismatch = new QLabel(QStringLiteral("The two passwords are different."), this);
        m_mismatch->setObjectName(QStringLiteral("mismatch"));
        QPalette warn = m_mismatch->palette();
        warn.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
        m_mismatch->setPalette(warn);
        form->addRow(QString(), m_mismatch);
    }
    layout->addLayout(form);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Without a confirm box nothing re-checks OK, and UpdateOk returns at once, so OK stays
    // enabled.
    if (m_confirm) {
        connect(m_password, &QLineEdit::textChanged, this, &CPasswordDialog::UpdateOk);
        connect(m_confirm, &QLineEdit::textChanged, this, &CPasswordDialog::UpdateOk);
    }
    // A fixed size lets the dialog shrink and grow as the mismatch note is hidden and shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // At start both boxes are empty: they match but are empty, so OK is disabled and the note
    // hidden.
    UpdateOk();
    m_password->setFocus();
}

CPasswordDialog::~CPasswordDialog() {
    // The kept password is overwritten before the dialog is freed.
    m_accepted.fill(QChar(u'\0'));
}

bool CPasswordDialog::IsOkEnabled() const {
    return m_buttons->button(QDialogButtonBox::Ok)->isEnabled();
}

void CPasswordDialog::UpdateOk() {
    if (!m_confirm)
        return;
    const bool same = m_password->text() == m_confirm->text();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(same && !m_password->text().isEmpty());
    // The note waits for the confirm box: "abc" against "" hides it, "abc" against "ab" shows it.
    m_mismatch->setVisible(!same && !m_confirm->text().isEmpty());
}

void CPasswordDialog::done(int result) {
    // Enter in a box presses OK even while it is disabled: the rule holds here as well.
    if (result == Accepted && !IsOkEnabled())
        return;
    // Any earlier accepted text is overwritten before it is replaced, so a second run does not
    // simply drop it.
    m_accepted.fill(QChar(u'\0'));
    m_accepted = result == Accepted ? m_password->text() : QString();
    // The boxes are emptied on OK and Cancel alike, so the text lives on only in m_accepted.
    m_password->clear();
    if (m_confirm)
        m_confirm->clear();
    QDialog::done(result);
}

QString CPasswordDialog::TakePassword() {
    // Leaves m_accepted empty, so a second call returns an empty string.
    return std::exchange(m_accepted, QString());
}

// Shows the dialog modally and returns its result code.
int CQtPasswordProvider::Run(CPasswordDialog& dialog) {
    return dialog.exec();
}

std::optional<QString> CQtPasswordProvider::AskPassword(Purpose purpose, const QString& fileName,
                                                        int /*attempt*/) {
    CPasswordDialog dialog(purpose, fileName, m_parent);
    // Any result but Accepted means no password; the attempt number does not change the dialog.
    if (Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.TakePassword();
}
