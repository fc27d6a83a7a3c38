/*
 * Builds the three master password dialogs over one authenticator: sign in, change of password,
 * and a request for the password before the file is protected or unprotected. Validate checks the
 * input and returns false after a warning, with the box to retype focused. The password boxes and
 * any kept copy are cleared and wiped on success and again in the destructors. When no master
 * password exists, sign in and request first run the change dialog, so one is set before use.
 * CSignInDialogServices::Run lets tests replace QDialog::exec.
 */
#include "ui/auth/SignInDialogs.h"

#include "common/Prompter.h"
#include "store/BookmarkDocument.h"
#include "store/PasswordTyper.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kSignInDialog = 196;
constexpr int kChangeDialog = 285;
constexpr int kRequestDialog = 297;
constexpr int kTooShort = 151;
constexpr int kMismatch = 152;
constexpr int kNotChanged = 153;
constexpr int kChanged = 154;
constexpr int kNotSignedIn = 155;
constexpr int kNoMasterPassword = 156;
constexpr int kNotAscii = 164;
constexpr int kIncorrect = 293;

// Masked so the typed characters never show; the accessible name still tells a screen reader which
// box it is.
QLineEdit* MaskedEdit(const QString& name, const QString& accessible, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setAccessibleName(accessible);
    return edit;
}

// Clears a password box so that its text does not outlive the dialog's use of it.
void ClearEdit(QLineEdit* edit) {
    if (!edit)
        return;
    // The text is copied out first so that this copy can be wiped too once the box is emptied.
    QString text = edit->text();
    edit->clear();
    WipeText(text);
}

// The choice of the modern form, hidden until offered.
QCheckBox* ModernBox(QWidget* parent) {
    // Hidden by default; a dialog shows it only when it offers or upgrades the form.
    auto* box = new QCheckBox(parent);
    box->setObjectName(QStringLiteral("modernProtection"));
    box->setAccessibleName(QObject::tr("Modern protection"));
    box->setVisible(false);
    return box;
}

// Marked for translation here and translated at use through qApp->translate under the same
// context.
const char* const kNewProtectionText =
    QT_TRANSLATE_NOOP("CSignInDialogs", "Use &modern protection (Argon2id, XChaCha20-Poly1305). "
                                        "Older versions of Tessel cannot open the file.");
const char* const kUpgradeText =
    QT_TRANSLATE_NOOP("CSignInDialogs", "&Upgrade the file to modern protection (Argon2id, "
                                        "XChaCha20-Poly1305). Older versions of Tessel cannot "
                                        "open it.");

// Key derivation takes about half a second.
class CBusyCursor {
public:
    // The destructor restores the cursor, so it comes back even if the derivation throws.
    CBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// OK accepts and Cancel rejects; only the OK text differs between the dialogs.
QDialogButtonBox* Buttons(QDialog* dialog, const QString& okText) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->setObjectName(QStringLiteral("buttons"));
    box->button(QDialogButtonBox::Ok)->setText(okText);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

PromptAnswer Tell(IPrompter* prompter, int message, PromptIcon icon) {
    // With no prompter the message is skipped and Ok returned, as though the user had confirmed.
    return prompter ? prompter->Ask(message, PromptButtons::Ok, icon) : PromptAnswer::Ok;
}

} // namespace

int CSignInDialogServices::RunDialog(QDialog& dialog) const {
    // Run, when set, replaces exec so tests can drive the dialog without a modal loop.
    return Run ? Run(dialog) : dialog.exec();
}

// --- Change Master Password ---

CChangePassphraseDialog::CChangePassphraseDialog(CAuthenticator& auth,
                                                 CSignInDialogServices services, QWidget* parent)
    : CDialog(kChangeDialog, parent), m_auth(auth), m_services(std::move(services)) {
    setObjectName(QStringLiteral("changePassPhraseDlg"));
    setWindowTitle(tr("Change Master Password"));
    m_current = MaskedEdit(QStringLiteral("currentPassword"), tr("Current master password"), this);
    m_new = MaskedEdit(QStringLiteral("newPassword"), tr("New master password"), this);
    m_retype = MaskedEdit(QStringLiteral("retypePassword"), tr("Re-typed master password"), this);
    // Only the new and re-typed boxes are capped at MaxLength; the current one is not.
    m_new->setMaxLength(MaxLength);
    m_retype->setMaxLength(MaxLength);
    // With no master password set the current one is the empty text.
    m_current->setEnabled(m_auth.HasMasterPassword());
    auto* form = new QFormLayout;
    form->addRow(tr("&Type the current master password:"), m_current);
    form->addRow(tr("T&ype the new master password:"), m_new);
    form->addRow(tr("&Re-type the new master password:"), m_retype);
    m_modern = ModernBox(this);
    // A file protected in the original form may move to the modern one with the change.
    if (m_auth.Document().Protection() == ProtectionForm::Original) {
        m_upgrade = true;
        m_modern->setText(qApp->translate("CSignInDialogs", kUpgradeText));
        m_modern->setVisible(true);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_modern);
    layout->addWidget(Buttons(this, tr("OK")));
}

// Used when a first password comes with new protection. The box becomes the form choice, checked,
// and m_upgrade is cleared, so Change gets false and the caller reads the form through
// ModernChosen.
void CChangePassphraseDialog::OfferNewProtection() {
    m_upgrade = false;
    m_modern->setText(qApp->translate("CSignInDialogs", kNewProtectionText));
    m_modern->setChecked(true);
    m_modern->setVisible(true);
}

bool CChangePassphraseDialog::ModernChosen() const {
    // isHidden rather than isVisible, so the answer also holds before the dialog is shown or after
    // it closes.
    return !m_modern->isHidden() && m_modern->isChecked();
}

CChangePassphraseDialog::~CChangePassphraseDialog() {
    ClearEdit(m_current);
    ClearEdit(m_new);
    ClearEdit(m_retype);
    WipeText(m_accepted);
}

// Hands the password over and empties the member, so the destructor has nothing left of it to
// wipe.
QString CChangePassphraseDialog::TakeNewPassword() {
    QString out = m_accepted;
    m_accepted = QString();
    return out;
}

// Focuses and selects the offending box for retyping; always false, so Validate can return it
// directly.
bool CChangePassphraseDialog::Refuse(int message, QLineEdit* focus) {
    Tell(m_services.Prompter, message, PromptIcon::Warning);
    focus->setFocus();
    focus->selectAll();
    return false;
}

bool CChangePassphraseDialog::Validate() {
    const QString newText = m_new->text();
    // Example: a password containing ä (228) is refused here, before any length check.
    for (QChar c : newText)
        if (c.unicode() >= 128)
            return Refuse(kNotAscii, m_new);
    // Lengths count UTF-16 units, which equal characters once the ASCII check has passed.
    if (newText.size() < MinLength)
        return Refuse(kTooShort, m_new);
    if (newText != m_retype->text())
        return Refuse(kMismatch, m_retype);
    const QString current = m_current->isEnabled() ? m_current->text() : QString();
    bool changed = false;
    {
        // A file with modern protection gets a key of the new password.
        const CBusyCursor busy;
        // The third argument is true only when the upgrade was offered and its box is checked.
        changed = m_auth.Change(current, newText, m_upgrade && ModernChosen());
    }
    // A failed change warns and focuses the current password box.
    if (!changed)
        return Refuse(kNotChanged, m_current);
    Tell(m_services.Prompter, kChanged, PromptIcon::Information);
    // Kept after the boxes are cleared, for the caller to take with TakeNewPassword.
    m_accepted = newText;
    ClearEdit(m_current);
    ClearEdit(m_new);
    ClearEdit(m_retype);
    return true;
}

// --- Sign in ---

CSignInDialog::CSignInDialog(CAuthenticator& auth, CSignInDialogServices services, QWidget* parent)
    : CDialog(kSignInDialog, parent), m_auth(auth), m_services(std::move(services)) {
    setObjectName(QStringLiteral("signInDlg"));
    setWindowTitle(tr("Sign In"));
    m_password = MaskedEdit(QStringLiteral("password"), tr("Master password"), this);
    auto* form = new QFormLayout;
    form->addRow(tr("Master &password:"), m_password);

    auto* group = new QGroupBox(tr("Automatic sign out"), this);
    group->setObjectName(QStringLiteral("autoSignOut"));
    m_screenSaver = new QCheckBox(tr("Sign out when the &screen saver is running"), group);
    m_screenSaver->setObjectName(QStringLiteral("screenSaver"));
    m_sleep = new QCheckBox(tr("Sign out when the &computer goes to sleep"), group);
    m_sleep->setObjectName(QStringLiteral("sleep"));
    m_after = new QCheckBox(tr("Sign out &after:"), group);
    m_after->setObjectName(QStringLiteral("after"));
    m_minutes = new QSpinBox(group);
    m_minutes->setObjectName(QStringLiteral("minutes"));
    // The range comes from CSignInChoices, so the spin box cannot give a minute count outside its
    // limits.
    m_minutes->setRange(CSignInChoices::MinMinutes, CSignInChoices::MaxMinutes);
    m_minutes->setSuffix(tr(" minutes"));
    m_minutes->setAccessibleName(tr("Minutes until sign out"));
    auto* afterRow = new QHBoxLayout;
    afterRow->addWidget(m_after);
    afterRow->addWidget(m_minutes);
    afterRow->addStretch(1);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_screenSaver);
    groupLayout->addWidget(m_sleep);
    groupLayout->addLayout(afterRow);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(Buttons(this, tr("Sign in")));

    // Restores the last automatic sign-out choices from the store; the minutes box follows the
    // after check here and on each toggle.
    const CSignInChoices choices = CSignInChoices::Load(m_services.Store);
    m_screenSaver->setChecked(choices.ScreenSaver);
    m_sleep->setChecked(choices.Sleep);
    m_after->setChecked(choices.AfterTime);
    m_minutes->setValue(choices.Minutes);
    m_minutes->setEnabled(choices.AfterTime);
    connect(m_after, &QCheckBox::toggled, m_minutes, &QWidget::setEnabled);
}

CSignInDialog::~CSignInDialog() {
    ClearEdit(m_password);
}

// Without a master password the user sets one first; the new password is put in the box so the
// sign-in dialog opens already filled.
bool CSignInDialog::Prepare() {
    if (m_auth.HasMasterPassword())
        return true;
    Tell(m_services.Prompter, kNoMasterPassword, PromptIcon::Warning);
    CChangePassphraseDialog change(m_auth, m_services, parentWidget());
    if (m_services.RunDialog(change) != QDialog::Accepted)
        return false;
    QString chosen = change.TakeNewPassword();
    m_password->setText(chosen);
    WipeText(chosen);
    return true;
}

bool CSignInDialog::RunSignIn() {
    if (!Prepare())
        return false;
    // The dialog's result is not used: success is read from the authenticator, which also covers a
    // cancelled dialog.
    m_services.RunDialog(*this);
    return m_auth.IsSignedIn();
}

void CSignInDialog::showEvent(QShowEvent* event) {
    CDialog::showEvent(event);
    // Brought forward and activated, because it can open with no parent, as from password typing.
    raise();
    activateWindow();
}

bool CSignInDialog::Validate() {
    CSignInChoices choices;
    choices.ScreenSaver = m_screenSaver->isChecked();
    choices.Sleep = m_sleep->isChecked();
    choices.AfterTime = m_after->isChecked();
    choices.Minutes = m_minutes->value();
    QString password = m_password->text();
    // The choices go in with the password; the local copy is wiped whatever the outcome.
    const bool ok = m_auth.SignIn(password, choices);
    WipeText(password);
    if (!ok) {
        Tell(m_services.Prompter, kNotSignedIn, PromptIcon::Warning);
        m_password->setFocus();
        m_password->selectAll();
        return false;
    }
    // Choices are stored only after a sign-in that took effect.
    if (m_auth.IsSignedIn())
        choices.Store(m_services.Store);
    ClearEdit(m_password);
    return true;
}

// --- Master Password Required ---

CRequestPassphraseDialog::CRequestPassphraseDialog(CAuthenticator* auth,
                                                   CSignInDialogServices services, QWidget* parent)
    : CDialog(kRequestDialog, parent), m_auth(auth), m_services(std::move(services)) {
    setObjectName(QStringLiteral("requestPassPhraseDlg"));
    setWindowTitle(tr("Master Password Required"));
    m_password = MaskedEdit(QStringLiteral("password"), tr("Master password"), this);
    auto* form = new QFormLayout;
    form->addRow(tr("&Type the master password:"), m_password);
    m_modern = ModernBox(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_modern);
    layout->addWidget(Buttons(this, tr("OK")));
}

void CRequestPassphraseDialog::OfferModern() {
    m_offerModern = true;
    m_modern->setText(qApp->translate("CSignInDialogs", kNewProtectionText));
    m_modern->setChecked(true);
    m_modern->setVisible(true);
}

CRequestPassphraseDialog::~CRequestPassphraseDialog() {
    ClearEdit(m_password);
    WipeText(m_accepted);
}

bool CRequestPassphraseDialog::RunRequest() {
    // No master password yet: the change dialog sets one, and its new password becomes the answer
    // without this dialog showing. A null authenticator skips this and runs the dialog directly.
    if (m_auth && !m_auth->HasMasterPassword()) {
        Tell(m_services.Prompter, kNoMasterPassword, PromptIcon::Warning);
        CChangePassphraseDialog change(*m_auth, m_services, parentWidget());
        if (m_offerModern)
            change.OfferNewProtection();
        if (m_services.RunDialog(change) != QDialog::Accepted)
            return false;
        m_accepted = change.TakeNewPassword();
        // On this path the form choice comes from the change dialog's box.
        m_modernChosen = m_offerModern && change.ModernChosen();
        return true;
    }
    return m_services.RunDialog(*this) == QDialog::Accepted;
}

QString CRequestPassphraseDialog::TakePassword() {
    QString out = m_accepted;
    m_accepted = QString();
    return out;
}

bool CRequestPassphraseDialog::Validate() {
    const QString text = m_password->text();
    // With a null authenticator any text is accepted.
    if (m_auth && !m_auth->Check(text)) {
        Tell(m_services.Prompter, kIncorrect, PromptIcon::Warning);
        m_password->setFocus();
        m_password->selectAll();
        return false;
    }
    // Kept for TakePassword before the box is cleared; the form choice counts only when it was
    // offered.
    m_accepted = text;
    m_modernChosen = m_offerModern && m_modern->isChecked();
    ClearEdit(m_password);
    return true;
}
