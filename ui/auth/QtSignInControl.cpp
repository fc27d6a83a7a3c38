#include "ui/auth/QtSignInControl.h"

#include "store/Authenticator.h"
#include "store/PasswordTyper.h"

const CBlowfish* CQtSignInControl::SignedInKey() const {
    return m_auth.SignedInKey();
}

bool CQtSignInControl::SignIn(QWidget* parent) {
    CSignInDlg dlg(m_auth, m_services, parent);
    return dlg.RunSignIn();
}

void CQtSignInControl::SignOut() {
    m_auth.SignOut();
}

bool CQtSignInControl::ChangePassword(QWidget* parent) {
    CChangePassPhraseDlg dlg(m_auth, m_services, parent);
    const bool ok = m_services.RunDialog(dlg) == QDialog::Accepted;
    QString chosen = dlg.TakeNewPassword();
    WipeText(chosen);
    return ok;
}

std::optional<QString> CQtSignInControl::RequestPassword(QWidget* parent) {
    CRequestPassPhraseDlg dlg(&m_auth, m_services, parent);
    if (!dlg.RunRequest())
        return std::nullopt;
    return dlg.TakePassword();
}
