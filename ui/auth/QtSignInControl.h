#pragma once

#include "ui/auth/SignInDialogs.h"
#include "ui/seams/SignInControl.h"

#include <boost/signals2/signal.hpp>

#include <optional>

class CAuthenticator;

// The window side of the sign-in state: the dialogs over a record, for the commands, the
// statistics window, the property sheet and the password list.
class CQtSignInControl final : public ISignInControl {
public:
    CQtSignInControl(CAuthenticator& auth, CSignInDialogServices services);

    const CBlowfish* SignedInKey() const override;
    bool SignIn(QWidget* parent) override;
    void SignOut() override;
    boost::signals2::connection WatchState(std::function<void()> changed) override;

    // The change dialog; true on OK.
    bool ChangePassword(QWidget* parent);
    // "Master Password Required" over the record; nothing when cancelled. With modern, the
    // form of a new protection is offered (the modern one checked) and the choice put there.
    std::optional<QString> RequestPassword(QWidget* parent, bool* modern = nullptr);

    CAuthenticator& Authenticator() const { return m_auth; }
    bool HasMasterPassword() const override;
    const CSignInDialogServices& Services() const { return m_services; }
    void SetServices(CSignInDialogServices services) { m_services = std::move(services); }

private:
    CAuthenticator& m_auth;
    CSignInDialogServices m_services;
    boost::signals2::signal<void()> m_changed;
    boost::signals2::scoped_connection m_signedIn;
    boost::signals2::scoped_connection m_signedOut;
};
