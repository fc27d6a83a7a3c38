/*
 * Turns prompt requests into QMessageBox questions and maps the clicked button back to a
 * PromptAnswer. Ask formats a string-table message and hands it to AskText. AskText has BuildBox
 * set the title, plain text, icon, button row, default button and escape button, then Run shows
 * the box and AnswerFor translates the result. For each PromptButtons value the helpers agree with
 * one another: the default and escape buttons are always members of the row that ButtonsFor gives.
 */
#include "ui/seams/QtPrompter.h"

#include "common/StringTable.h"

#include <QAbstractButton>

namespace {

// The button Escape (and the window's close button) stands for.
QMessageBox::StandardButton EscapeButton(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::YesNo:
        // A Yes/No row has no Cancel, so Escape and the close button answer No.
        return QMessageBox::No;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
    case PromptButtons::RetryCancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::Cancel;
}

// The first button of the row is the default, as in the system's own message boxes.
QMessageBox::StandardButton DefaultButton(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        return QMessageBox::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

} // namespace

QMessageBox::StandardButtons CQtPrompter::ButtonsFor(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon CQtPrompter::IconFor(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::None:
        return QMessageBox::NoIcon;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

std::unique_ptr<QMessageBox> CQtPrompter::BuildBox(const QString& text, PromptButtons buttons,
                                                   PromptIcon icon, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QStringLiteral("Tessel"));
    box->setTextFormat(Qt::PlainText);
    // A few texts of the table end their lines the Windows way.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setText(shown);
    box->setIcon(IconFor(icon));
    box->setStandardButtons(ButtonsFor(buttons));
    box->setDefaultButton(DefaultButton(buttons));
    box->setEscapeButton(EscapeButton(buttons));
    return box;
}

PromptAnswer CQtPrompter::AnswerFor(QMessageBox::StandardButton clicked, PromptButtons buttons) {
    // Any button outside the row, including NoButton from a box closed without a click, is
    // replaced by the escape button. For example, NoButton with YesNo becomes No, which gives
    // PromptAnswer::No.
    if (!(ButtonsFor(buttons) & clicked))
        clicked = EscapeButton(buttons);
    switch (clicked) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    default:
        return PromptAnswer::Cancel;
    }
}

QMessageBox::StandardButton CQtPrompter::Run(QMessageBox& box) {
    // The result code of exec is not used; the clicked button is read back from the box instead.
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
}

PromptAnswer CQtPrompter::Ask(int messageId, const QStringList& inserts, PromptButtons buttons,
                              PromptIcon icon) {
    // StringTable::Format puts the inserts into message messageId, so both entry points end in the
    // same box.
    return AskText(StringTable::Format(messageId, inserts), buttons, icon);
}

PromptAnswer CQtPrompter::AskText(const QString& text, PromptButtons buttons, PromptIcon icon) {
    // The unique_ptr deletes the box when AskText returns, after the answer has been read from it.
    std::unique_ptr<QMessageBox> box = BuildBox(text, buttons, icon, m_parent);
    return AnswerFor(Run(*box), buttons);
}
