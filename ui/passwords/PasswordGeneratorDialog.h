#pragma once

#include "security/PasswordGenerator.h"
#include "ui/base/Dialog.h"

class ISettingsStore;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The generator's settings in the section "PWDGenerator".
CPwdGeneratorSettings LoadPwdGeneratorSettings(const ISettingsStore* store);
void SavePwdGeneratorSettings(ISettingsStore* store, const CPwdGeneratorSettings& settings);

// "Password Generator": the character sets, length and quantity, and the passwords made from
// them, made again on every change. OK stores the settings.
class CPasswordGeneratorDialog final : public CDialog {
    Q_OBJECT
public:
    static constexpr int kResourceId = 0;

    explicit CPasswordGeneratorDialog(ISettingsStore* store, QWidget* parent = nullptr,
                                      CPasswordGenerator generator = CPasswordGenerator());
    ~CPasswordGeneratorDialog() override;

    // The first password made (empty when none).
    QString FirstPassword() const;
    const QStringList& Passwords() const { return m_passwords; }
    const CPwdGeneratorSettings& Settings() const { return m_settings; }

    // Takes the controls and generates again.
    void Regenerate();
    // Puts every password on the clipboard (cleared again after the delay).
    void CopyPasswords();

    QCheckBox* AttributeCheck(quint32 bit) const;
    QSpinBox* LengthBox() const { return m_length; }
    QSpinBox* QuantityBox() const { return m_quantity; }
    QLineEdit* ExcludeBox() const { return m_exclude; }
    QLineEdit* IncludeBox() const { return m_include; }
    QPlainTextEdit* PasswordsBox() const { return m_list; }
    QPlainTextEdit* MaskedBox() const { return m_masked; }
    QCheckBox* ShowCheck() const { return m_show; }

protected:
    bool Validate() override;

private:
    void ToControls();
    void FromControls();
    void ShowPasswords();

    ISettingsStore* m_store;
    CPasswordGenerator m_generator;
    CPwdGeneratorSettings m_settings;
    QStringList m_passwords;
    QList<QPair<quint32, QCheckBox*>> m_checks;
    QLineEdit* m_exclude;
    QLineEdit* m_include;
    QSpinBox* m_length;
    QSpinBox* m_quantity;
    QPlainTextEdit* m_list;
    QPlainTextEdit* m_masked;
    QCheckBox* m_show;
    bool m_loading = false;
};
