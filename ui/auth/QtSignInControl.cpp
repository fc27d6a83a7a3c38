/*
 * Adapts the authenticator to the sign-in control interface. Queries pass straight through, and
 * each action builds a modal dialog over the shared services and runs it. The authenticator's
 * sign-in and sign-out signals are merged into one parameterless signal for WatchState
 * subscribers.
 */
#include "ui/auth/QtSignInControl.h"

#include "store/Authenticator.h"
#include "store/PasswordTyper.h"

CQtSignInControl::CQtSignInControl(CAuthenticator& auth, CSignInDialogServices services)
    : m_auth(auth), m_services(std::move(services)) {
    // Scoped connections end with this object, so these lambdas never run after it is gone.
    m_signedIn = m_auth.SignedIn.connect([this](CEventArgs&) { m_changed(); });
    m_signedOut = m_auth.SignedOut.connect([this](CSignedOutEventArgs&) { m_changed(); });
}

boost::signals2::connection CQtSignInControl::WatchState(std::function<void()> changed) {
    return m_changed.connect(std::move(changed));
}

const CBlowfish* CQtSignInControl::SignedInKey() const {
    return m_auth.SignedInKey();
}

bool CQtSignInControl::HasMasterPassword() const {
    return m_auth.HasMasterPassword();
}

bool CQtSignInControl::SignIn(QWidget* parent) {
    CSignInDialog dlg(m_auth, m_services, parent);
    return dlg.RunSignIn();
}

void CQtSignInControl::SignOut() {
    m_auth.SignOut();
}

bool CQtSignInControl::ChangePassword(QWidget* parent) {
    CChangePassphraseDialog dlg(m_auth, m_services, parent);
    const bool ok = m_services.RunDialog(dlg) == QDialog::Accepted;
    // The new password is taken and wiped here, because callers need only the outcome.
    QString chosen = dlg.TakeNewPassword();
    WipeText(chosen);
    return ok;
}

std::optional<QString> CQtSignInControl::RequestPassword(QWidget* parent, bool* modern) {
    CRequestPassphraseDialog dlg(&m_auth, m_services, parent);
    if (modern)
        dlg.OfferModern();
    if (!dlg.RunRequest())
        return std::nullopt;
    if (modern)
        *modern = dlg.ModernChosen();
    return dlg.TakePassword();
}
