#pragma once

#include "ui/auth/SignInDialogs.h"
#include "ui/seams/SignInControl.h"

#include <optional>

class CAuthenticator;

// The window side of the sign-in state: the dialogs over a record, for the commands, the
// statistics window, the property sheet and the password list.
class CQtSignInControl final : public ISignInControl {
public:
    CQtSignInControl(CAuthenticator& auth, CSignInDialogServices services)
        : m_auth(auth), m_services(std::move(services)) {}

    const CBlowfish* SignedInKey() const override;
    bool SignIn(QWidget* parent) override;
    void SignOut() override;

    // The change dialog; true on OK.
    bool ChangePassword(QWidget* parent);
    // "Master Password Required" over the record; nothing when cancelled.
    std::optional<QString> RequestPassword(QWidget* parent);

    CAuthenticator& Authenticator() const { return m_auth; }
    const CSignInDialogServices& Services() const { return m_services; }
    void SetServices(CSignInDialogServices services) { m_services = std::move(services); }

private:
    CAuthenticator& m_auth;
    CSignInDialogServices m_services;
};
