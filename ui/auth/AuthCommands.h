#pragma once

#include "common/CommandIds.h"
#include "store/Authenticator.h"
#include "ui/auth/QtSignInControl.h"

#include <QObject>

#include <memory>

class CWindowContext;
class CPasswordTyper;
class IScreenSaverState;
class ISleepNotifier;

// The master password commands of the main window and the password typing hot keys:
// "&Sign in/out..." (32925), "&Change master password..." (33173), "Encrypt &Tessel file..."
// (33249), and hot keys 3, 4 and 5 (user name, password, custom text of the bookmark that
// matches the page of the browser window with the keyboard focus, else of the selected bookmark
// when PwdFallbackSelected allows it). Owns the document's sign-in state
// (CAuthenticator) and its window side (ISignInControl).
class CAuthCommands final : public QObject {
    Q_OBJECT
public:
    static constexpr int SignInOutCommand = Cmd::SignIn;
    static constexpr int ChangePasswordCommand = Cmd::ChangeMasterPassword;
    static constexpr int EncryptFileCommand = Cmd::EncryptFile;

    explicit CAuthCommands(CWindowContext& frame, SignOutTimerFactory timers = {});
    ~CAuthCommands() override;

    CAuthenticator& Authenticator() const { return *m_auth; }
    CQtSignInControl& SignInControl() const { return *m_control; }
    // Tests run the dialogs themselves.
    void SetDialogRunner(std::function<int(QDialog&)> run);

    // 32925: signed in, sign out; otherwise the sign-in dialog.
    void SignInOut();
    // 33173; an upgrade to the modern form chosen there is saved at once.
    bool ChangePassword();
    // 33249: after the master password, the file switches between protected and plain and is
    // saved at once; false when cancelled. New protection offers the modern form (checked).
    bool ToggleProtection();

    // Hot keys 3 (user name), 4 (password), 5 (custom text); whether anything was typed. A hot
    // key pressed while a sign-in dialog of an earlier one is open is ignored.
    bool TypeField(int hotKeyId);
    // The typer that follows the bookmark selected in the list.
    CPasswordTyper& SelectionTyper() const { return *m_selectionTyper; }

private:
    void Register();
    bool RunTyper(CPasswordTyper& typer, int hotKeyId);

    CWindowContext& m_window;
    // Kept apart from the window's services: the window's members are gone when its children
    // (this object) are destroyed.
    ISleepNotifier* m_sleep = nullptr;
    IScreenSaverState* m_saver = nullptr;
    std::unique_ptr<CAuthenticator> m_auth;
    std::unique_ptr<CQtSignInControl> m_control;
    std::unique_ptr<CPasswordTyper> m_selectionTyper;
    boost::signals2::scoped_connection m_emptied;
    bool m_typing = false;
};
