#pragma once

#include "store/Authenticator.h"
#include "ui/base/Dialog.h"

#include <functional>

class IPrompter;
class ISettingsStore;
class QCheckBox;
class QLineEdit;
class QSpinBox;

// What the three master password dialogs need besides the record.
struct CSignInDialogServices {
    IPrompter* Prompter = nullptr;
    ISettingsStore* Store = nullptr;
    // Runs a dialog modally (exec when empty); tests fill in and close it instead.
    std::function<int(QDialog&)> Run;

    int RunDialog(QDialog& dialog) const;
};

// "Change Master Password": the current password (disabled while none is set) and the new one
// typed twice. OK checks, in order: ASCII only (164), longer than five characters (151), both
// new texts alike (152), then changes it (154 on success and closes; 153 and stays otherwise).
// For a document protected in the original form it offers the upgrade to the modern form
// (unchecked: a file keeps its form until the user changes it), saying that older versions
// cannot open it; the upgrade happens together with the change.
class CChangePassphraseDialog : public CDialog {
    Q_OBJECT
public:
    static constexpr int MaxLength = 56;
    static constexpr int MinLength = 6;

    CChangePassphraseDialog(CAuthenticator& auth, CSignInDialogServices services,
                            QWidget* parent = nullptr);
    ~CChangePassphraseDialog() override;

    // The new password after OK; the dialog forgets it.
    QString TakeNewPassword();
    // For a document about to be protected: offers the form of the new protection, the
    // modern one checked.
    void OfferNewProtection();
    // Whether the modern form was chosen (the upgrade, or the new protection's form).
    bool ModernChosen() const;

    QLineEdit* CurrentEdit() const { return m_current; }
    QLineEdit* NewEdit() const { return m_new; }
    QLineEdit* RetypeEdit() const { return m_retype; }
    // Shown only when a choice of form is offered.
    QCheckBox* ModernCheck() const { return m_modern; }

protected:
    bool Validate() override;

private:
    bool Refuse(int message, QLineEdit* focus);

    CAuthenticator& m_auth;
    CSignInDialogServices m_services;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_retype = nullptr;
    QCheckBox* m_modern = nullptr;
    bool m_upgrade = false; // the check box offers the upgrade of an original-form document
    QString m_accepted;
};

// The sign-in dialog: the master password and the automatic sign-out choices of "SignIn".
class CSignInDialog : public CDialog {
    Q_OBJECT
public:
    CSignInDialog(CAuthenticator& auth, CSignInDialogServices services, QWidget* parent = nullptr);
    ~CSignInDialog() override;

    // The opening step: with no master password set, message 156 and the change dialog; false
    // when that was cancelled (the sign-in dialog then ends at once), else its new password is
    // put into the password box.
    bool Prepare();
    // Prepare, then the dialog modally; true when the user is signed in afterwards.
    bool RunSignIn();

    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* ScreenSaverCheck() const { return m_screenSaver; }
    QCheckBox* SleepCheck() const { return m_sleep; }
    QCheckBox* AfterCheck() const { return m_after; }
    QSpinBox* MinutesBox() const { return m_minutes; }

protected:
    bool Validate() override;
    // Comes to the front over whatever program the user was in (a hot key may open it).
    void showEvent(QShowEvent* event) override;

private:
    CAuthenticator& m_auth;
    CSignInDialogServices m_services;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_screenSaver = nullptr;
    QCheckBox* m_sleep = nullptr;
    QCheckBox* m_after = nullptr;
    QSpinBox* m_minutes = nullptr;
};

// "Master Password Required": asks for the master password. With a record it must be the
// record's (else 293 and the dialog stays); without one any text is taken and the caller checks
// it.
class CRequestPassphraseDialog : public CDialog {
    Q_OBJECT
public:
    CRequestPassphraseDialog(CAuthenticator* auth, CSignInDialogServices services,
                             QWidget* parent = nullptr);
    ~CRequestPassphraseDialog() override;

    // Prepare, then the dialog modally; true on OK. With a record that has no master password
    // the change dialog runs instead and its answer counts.
    bool RunRequest();
    // The password after OK; the dialog forgets it.
    QString TakePassword();
    // For protecting a document: offers the modern form (checked), in this dialog or in the
    // change dialog that runs instead.
    void OfferModern();
    // Whether the modern form was chosen (after OK).
    bool ModernChosen() const { return m_modernChosen; }

    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* ModernCheck() const { return m_modern; }

protected:
    bool Validate() override;

private:
    CAuthenticator* m_auth;
    CSignInDialogServices m_services;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_modern = nullptr;
    bool m_offerModern = false;
    bool m_modernChosen = false;
    QString m_accepted;
};
