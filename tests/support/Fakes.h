#pragma once

#include "common/FileChooser.h"
#include "common/PasswordProvider.h"
#include "common/Prompter.h"

#include <deque>
#include <vector>

// Scripted stand-ins for the user. Each records what it was asked; a question with no scripted
// answer left fails the running test and answers Cancel (or nothing).

struct PromptRecord {
    int messageId = 0; // 0 for a text without number
    QString text;      // the text as the user would read it
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
};

class ScriptedPrompter : public IPrompter {
public:
    ScriptedPrompter& Then(PromptAnswer answer) {
        answers.push_back(answer);
        return *this;
    }

    PromptAnswer Ask(int messageId, const QStringList& inserts, PromptButtons buttons,
                     PromptIcon icon) override;
    PromptAnswer AskText(const QString& text, PromptButtons buttons, PromptIcon icon) override;
    using IPrompter::Ask;

    std::deque<PromptAnswer> answers;
    std::vector<PromptRecord> asked;
    // When set, a question with no answer left gets OK (or Yes) instead of failing the test.
    bool answerOkWhenEmpty = false;

private:
    PromptAnswer Next(PromptButtons buttons);
};

class ScriptedPasswordProvider : public IPasswordProvider {
public:
    std::optional<QString> AskPassword(Purpose purpose, const QString& fileName,
                                       int attempt) override;

    std::deque<std::optional<QString>> answers;
    int askedCount = 0;
};

class ScriptedFileChooser : public IFileChooser {
public:
    std::optional<QString> ChooseOpenFile(const QString&, const QString&, const QString&) override;
    std::optional<QString> ChooseSaveFile(const QString&, const QString&, const QString&) override;
    std::optional<QString> ChooseFolder(const QString&, const QString&) override;

    std::deque<std::optional<QString>> answers;

private:
    std::optional<QString> Next();
};
