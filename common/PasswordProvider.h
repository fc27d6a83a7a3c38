#pragma once

#include <QString>
#include <optional>

// Asks the user for a pass phrase (the master password of a protected bookmark file).
class IPasswordProvider {
public:
    enum class Purpose {
        OpenFile,    // the file being opened is protected
        SignIn,      // signing in to use stored passwords
        NewPassword, // choosing a new master password (the provider confirms it itself)
    };

    virtual ~IPasswordProvider() = default;

    // Returns the pass phrase, or nothing when the user cancelled. attempt counts from 1.
    virtual std::optional<QString> AskPassword(Purpose purpose, const QString& fileName,
                                               int attempt) = 0;
};
