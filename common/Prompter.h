#pragma once

#include <QString>
#include <QStringList>

// What the program shows the user in a message box reaches the core through this interface.
// The desktop program answers with real message boxes; tests answer with scripted replies.

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

class IPrompter {
public:
    virtual ~IPrompter() = default;

    // Shows the numbered text of the string table with %1..%9 replaced by the inserts.
    virtual PromptAnswer Ask(int messageId, const QStringList& inserts, PromptButtons buttons,
                             PromptIcon icon) = 0;

    // Shows a text that does not come from the string table (for example a text built by the
    // caller from several numbered texts).
    virtual PromptAnswer AskText(const QString& text, PromptButtons buttons, PromptIcon icon) = 0;

    PromptAnswer Ask(int messageId, PromptButtons buttons = PromptButtons::Ok,
                     PromptIcon icon = PromptIcon::None) {
        return Ask(messageId, {}, buttons, icon);
    }
};
