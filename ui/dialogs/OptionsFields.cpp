/*
 * Helpers the Options pages share. Builders make check boxes, buttons, number boxes, labels and
 * combo boxes and set their object and accessible names. Readers check a box's text, warn through
 * a prompter and put the focus back on the box, switching tabs when needed. CPrompterRef picks the
 * context's prompter or owns a message-box prompter itself.
 */
#include "ui/dialogs/OptionsFields.h"

#include "common/StringTable.h"
#include "ui/dialogs/OptionsContext.h"
#include "ui/seams/QtPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>

#include <cmath>

namespace OptionsFields {

// Removes mnemonic marks: "&Open" gives "Open", "A && B" gives "A & B", and a trailing lone "&" is
// dropped.
QString PlainText(const QString& label) {
    QString out;
    out.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i) {
        // "&x" marks a mnemonic; "&&" is one ampersand.
        if (label[i] == u'&' && ++i >= label.size())
            break;
        out += label[i];
    }
    return out;
}

QCheckBox* MakeCheck(const QString& label, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(name);
    box->setAccessibleName(PlainText(label));
    return box;
}

QPushButton* MakeButton(const QString& label, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setAccessibleName(PlainText(label));
    button->setAutoDefault(false);
    return button;
}

// Accepts at most maxDigits digits, so the text is empty or a non-negative integer. The width fits
// maxDigits + 1 zeros plus 16 pixels: 3 digits with 7-pixel zeros give 44 pixels.
QLineEdit* MakeNumberBox(const QString& name, int maxDigits, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(maxDigits);
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), box));
    box->setAlignment(Qt::AlignRight);
    const int digitWidth = box->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    box->setFixedWidth(digitWidth * (maxDigits + 1) + 16);
    return box;
}

QLabel* MakeLabel(const QString& label, QWidget* buddy, QWidget* parent) {
    auto* text = new QLabel(label, parent);
    text->setBuddy(buddy);
    // Names the buddy only when it has no accessible name, from the label without mnemonics or
    // colons: "&Preferred web browser:" gives "Preferred web browser".
    if (buddy && buddy->accessibleName().isEmpty())
        buddy->setAccessibleName(PlainText(label).remove(QLatin1Char(':')).trimmed());
    return text;
}

QComboBox* MakeChoices(const QString& name, int stringId, std::initializer_list<int> values,
                       QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    const QStringList lines = StringTable::Text(stringId).split(u'\n');
    int i = 0;
    // Item i shows line i of the string, or the number itself when the string has fewer lines; the
    // value is kept as item data, not as the index.
    for (int value : values) {
        box->addItem(i < lines.size() ? lines[i] : QString::number(value), value);
        ++i;
    }
    return box;
}

void SelectValue(QComboBox* box, int value) {
    const int index = box->findData(value);
    // An unknown value selects the first item.
    box->setCurrentIndex(index >= 0 ? index : 0);
}

int SelectedValue(const QComboBox* box) {
    // With no current item, toInt gives 0.
    return box->currentData().toInt();
}

// A disabled dependent box is also unchecked, so a disabled option is never stored as on.
void SetDependent(QCheckBox* box, bool enabled) {
    if (!enabled)
        box->setChecked(false);
    box->setEnabled(enabled);
}

void FocusBox(QWidget* box) {
    // Walks up from the box and, at every page of a QTabWidget (a child of its stacked widget),
    // makes that page current, so a box inside nested tabs becomes visible.
    for (QWidget* w = box; w; w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && qobject_cast<QStackedWidget*>(stack) && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    box->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the user type over the refused value.
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(box))
        text->selectAll();
}

// A context prompter is borrowed; otherwise this object owns a message-box prompter parented to
// the given widget.
CPrompterRef::CPrompterRef(const COptionsDialogContext& context, QWidget* parent) {
    if (context.prompter) {
        m_prompter = context.prompter;
        return;
    }
    m_own = std::make_unique<CQtPrompter>(parent);
    m_prompter = m_own.get();
}

CPrompterRef::~CPrompterRef() = default;

bool ReadInt(IPrompter& prompter, QLineEdit* box, int min, int max, int& out) {
    bool ok = false;
    // Blank or non-numeric text fails the parse, so an empty box asks for an integer; surrounding
    // spaces are trimmed first.
    const int value = box->text().trimmed().toInt(&ok);
    if (!ok) {
        prompter.Ask(kEnterInteger, {}, PromptButtons::Ok, PromptIcon::Warning);
        FocusBox(box);
        return false;
    }
    // Both bounds are inclusive: with 1 to 99, 0 and 100 are refused.
    if (value < min || value > max) {
        prompter.Ask(kEnterIntegerRange, {QString::number(min), QString::number(max)},
                     PromptButtons::Ok, PromptIcon::Warning);
        FocusBox(box);
        return false;
    }
    out = value;
    return true;
}

bool ReadReal(IPrompter& prompter, QLineEdit* box, double& out) {
    bool ok = false;
    const double value = box->text().trimmed().toDouble(&ok);
    // Unparsable, infinite, NaN and negative values are all refused with the same message.
    if (!ok || !std::isfinite(value) || value < 0) {
        prompter.Ask(kEnterNumber, {}, PromptButtons::Ok, PromptIcon::Warning);
        FocusBox(box);
        return false;
    }
    out = value;
    return true;
}

bool CheckMaxChars(IPrompter& prompter, QWidget* box, const QString& text, int maxChars) {
    // size counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as
    // two.
    if (text.size() <= maxChars)
        return true;
    prompter.Ask(kEnterMaxChars, {QString::number(maxChars)}, PromptButtons::Ok,
                 PromptIcon::Warning);
    FocusBox(box);
    return false;
}

} // namespace OptionsFields
