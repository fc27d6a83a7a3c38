#pragma once

#include "common/Prompter.h"

#include <QString>

#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
struct COptionsDialogContext;

// Building blocks of the Options pages and dialogs: controls named after the setting they
// show (object name and accessible name), choice lists from numbered texts, and the checks of
// typed values with the framework's messages.
namespace OptionsFields {

// Framework messages of the value checks.
constexpr int kEnterInteger = 0xF100;      // "Please enter an integer."
constexpr int kEnterNumber = 0xF101;       // "Please enter a number."
constexpr int kEnterIntegerRange = 0xF102; // "Please enter an integer between %1 and %2."
constexpr int kEnterMaxChars = 0xF104;     // "Please enter no more than %1 characters."

// The label without its mnemonic marks ("&Browse..." -> "Browse...").
QString PlainText(const QString& label);

QCheckBox* MakeCheck(const QString& label, const QString& name, QWidget* parent);
QPushButton* MakeButton(const QString& label, const QString& name, QWidget* parent);
// A short box for a whole number of at most maxDigits digits.
QLineEdit* MakeNumberBox(const QString& name, int maxDigits, QWidget* parent);
// A label whose mnemonic moves the focus to buddy; the buddy's accessible name is the label's.
QLabel* MakeLabel(const QString& label, QWidget* buddy, QWidget* parent);
QComboBox* MakeChoices(const QString& name, int stringId, std::initializer_list<int> values,
                       QWidget* parent);

// Selects the entry of the value (the first entry when none has it); the selected value.
void SelectValue(QComboBox* box, int value);
int SelectedValue(const QComboBox* box);

// Sets the box's check state only while it is enabled; cleared and disabled otherwise.
void SetDependent(QCheckBox* box, bool enabled);

// Shows the tab that holds the widget (when it lies on a tab page) and gives it the focus,
// with its text selected.
void FocusBox(QWidget* box);

// The dialog's prompter: the context's, or message boxes over parent.
class CPrompterRef {
public:
    CPrompterRef(const COptionsDialogContext& context, QWidget* parent);
    ~CPrompterRef();
    IPrompter& operator*() const { return *m_prompter; }
    IPrompter* operator->() const { return m_prompter; }

private:
    std::unique_ptr<IPrompter> m_own;
    IPrompter* m_prompter;
};

// Reads a typed value; on a bad value tells the user, puts the focus back on the box and
// answers false.
bool ReadInt(IPrompter& prompter, QLineEdit* box, int min, int max, int& out);
bool ReadReal(IPrompter& prompter, QLineEdit* box, double& out);
bool CheckMaxChars(IPrompter& prompter, QWidget* box, const QString& text, int maxChars);

} // namespace OptionsFields
