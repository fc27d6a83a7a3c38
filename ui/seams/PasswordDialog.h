#pragma once

#include "common/PasswordProvider.h"

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks for a pass phrase: the master password of a protected file, the one to sign in with, or
// a new one (typed twice; OK stays disabled until both boxes agree). The boxes are masked and
// are emptied as the dialog closes; the pass phrase is kept only until the caller takes it.
class CPasswordDialog : public QDialog {
    Q_OBJECT
public:
    using Purpose = IPasswordProvider::Purpose;
    // New master passwords are at most this long.
    static constexpr int MaxNewLength = 56;

    CPasswordDialog(Purpose purpose, const QString& fileName, QWidget* parent = nullptr);
    ~CPasswordDialog() override;

    Purpose GetPurpose() const { return m_purpose; }
    // The pass phrase accepted with OK (empty after Cancel); the dialog forgets it.
    QString TakePassword();

    QLineEdit* PasswordEdit() const { return m_password; }
    // Null unless a new password is chosen.
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    QLabel* FileLabel() const { return m_file; }
    bool IsOkEnabled() const;

    void done(int result) override;

private:
    void UpdateOk();

    Purpose m_purpose;
    QLabel* m_file = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_mismatch = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QString m_accepted;
};

// The password provider of the desktop program: one CPasswordDialog per question, over the
// main window.
class CQtPasswordProvider : public IPasswordProvider {
public:
    explicit CQtPasswordProvider(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    std::optional<QString> AskPassword(Purpose purpose, const QString& fileName,
                                       int attempt) override;

protected:
    // Shows the dialog modally; tests replace it to fill in and close the dialog themselves.
    virtual int Run(CPasswordDialog& dialog);

private:
    QPointer<QWidget> m_parent;
};
