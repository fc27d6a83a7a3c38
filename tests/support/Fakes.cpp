/*
 * Implements the scripted prompter, password provider and file chooser. Each one takes its answers
 * from the front of a deque that a test fills. The prompter also records every question before it
 * answers. Ask and AskText both go through Next, so a scripted answer is used up whichever kind of
 * question comes.
 */
#include "support/Fakes.h"

#include "common/StringTable.h"

#include <gtest/gtest.h>

namespace {

// Moves the front answer out and drops it from the deque. With no answers left, the result is an
// empty optional, the same as a scripted "nothing".
std::optional<QString> TakeFirst(std::deque<std::optional<QString>>& answers) {
    std::optional<QString> a;
    if (!answers.empty()) {
        a.swap(answers.front());
        answers.pop_front();
    }
    return a;
}

} // namespace

// Scripted answers are used in order. Both callers push the question before calling, so
// asked.back() names it in the failure message. With answerOkWhenEmpty set, a yes/no question gets
// Yes and any other question gets Ok. Without it, the test fails and the answer is Cancel.
PromptAnswer ScriptedPrompter::Next(PromptButtons buttons) {
    if (!answers.empty()) {
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    if (!answerOkWhenEmpty)
        ADD_FAILURE() << "unexpected question: " << asked.back().text.toStdString();
    if (answerOkWhenEmpty)
        return buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel
                   ? PromptAnswer::Yes
                   : PromptAnswer::Ok;
    return PromptAnswer::Cancel;
}

PromptAnswer ScriptedPrompter::Ask(int messageId, const QStringList& inserts, PromptButtons buttons,
                                   PromptIcon icon) {
    // The record keeps the formatted text next to the id, so a test can check either one.
    asked.push_back({messageId, StringTable::Format(messageId, inserts), buttons, icon});
    return Next(buttons);
}

PromptAnswer ScriptedPrompter::AskText(const QString& text, PromptButtons buttons,
                                       PromptIcon icon) {
    asked.push_back({0, text, buttons, icon});
    return Next(buttons);
}

std::optional<QString> ScriptedPasswordProvider::AskPassword(Purpose, const QString&, int) {
    ++askedCount;
    return TakeFirst(answers);
}

std::optional<QString> ScriptedFileChooser::Next() {
    return TakeFirst(answers);
}

std::optional<QString> ScriptedFileChooser::ChooseOpenFile(const QString&, const QString&,
                                                           const QString&) {
    return Next();
}
std::optional<QString> ScriptedFileChooser::ChooseSaveFile(const QString&, const QString&,
                                                           const QString&) {
    return Next();
}
std::optional<QString> ScriptedFileChooser::ChooseFolder(const QString&, const QString&) {
    return Next();
}
