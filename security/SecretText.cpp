/*
 * Passes a text's characters to SecureZero only when it alone owns them, then empties it; shared
 * text is only cleared.
 */
#include "security/SecretText.h"

#include "security/Blowfish.h"

#include <QString>

void WipeText(QString& text) {
    if (text.isEmpty())
        return;
    if (!text.isDetached()) {
        text.clear();
        return;
    }
    SecureZero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}
