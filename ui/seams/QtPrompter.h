#pragma once

#include "common/Prompter.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

// The prompter of the desktop program: each question is a message box titled "Tessel" over the
// main window. Texts are shown as plain text: they may hold file paths and bookmark names.
class CQtPrompter : public IPrompter {
public:
    explicit CQtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}

    // The window the boxes belong to (the main window once it exists).
    void SetParent(QWidget* parent) { m_parent = parent; }
    QWidget* Parent() const { return m_parent; }

    PromptAnswer Ask(int messageId, const QStringList& inserts, PromptButtons buttons,
                     PromptIcon icon) override;
    PromptAnswer AskText(const QString& text, PromptButtons buttons, PromptIcon icon) override;
    using IPrompter::Ask;

    // The configured box, not yet shown: text, buttons, default and escape button, icon, title.
    static std::unique_ptr<QMessageBox> BuildBox(const QString& text, PromptButtons buttons,
                                                 PromptIcon icon, QWidget* parent = nullptr);
    // The answer for the button the user clicked; no button (the box was closed another way)
    // gives the answer of the escape button.
    static PromptAnswer AnswerFor(QMessageBox::StandardButton clicked, PromptButtons buttons);
    static QMessageBox::StandardButtons ButtonsFor(PromptButtons buttons);
    static QMessageBox::Icon IconFor(PromptIcon icon);

protected:
    // Shows the box modally and returns the button clicked (NoButton when none was); tests
    // replace it to answer without a user.
    virtual QMessageBox::StandardButton Run(QMessageBox& box);

private:
    QPointer<QWidget> m_parent;
};
