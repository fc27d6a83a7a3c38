#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How a bookmark file is protected: not at all, in the original form (a key from the SHA-1
// digest of the master password, Blowfish in ECB mode) or in the modern form (Argon2id,
// XChaCha20-Poly1305). A file keeps its form until the user changes it.
enum class ProtectionForm { None, Original, Modern };

// "none", "original (SHA-1 key, Blowfish ECB)", "modern (Argon2id, XChaCha20-Poly1305)".
inline QString ProtectionFormText(ProtectionForm form) {
    switch (form) {
    case ProtectionForm::Original:
        return QStringLiteral("original (SHA-1 key, Blowfish ECB)");
    case ProtectionForm::Modern:
        return QStringLiteral("modern (Argon2id, XChaCha20-Poly1305)");
    case ProtectionForm::None:
        break;
    }
    return QStringLiteral("none");
}

// The form a text names by its first word ("none", "original", "modern"), as ProtectionFormText
// writes it or alone; nothing for any other text.
inline std::optional<ProtectionForm> ProtectionFormOf(QStringView text) {
    const QStringView word = text.left(text.indexOf(u' ') < 0 ? text.size() : text.indexOf(u' '));
    for (ProtectionForm form :
         {ProtectionForm::None, ProtectionForm::Original, ProtectionForm::Modern}) {
        const QString name = ProtectionFormText(form);
        if (word ==
            QStringView(name).left(name.indexOf(u' ') < 0 ? name.size() : name.indexOf(u' ')))
            return form;
    }
    return std::nullopt;
}
