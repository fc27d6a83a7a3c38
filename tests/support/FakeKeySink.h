#pragma once

#include "common/KeyboardInput.h"

#include <QString>
#include <QStringList>

// A key sink that writes down what would be sent: "v10" / "^10" for a virtual key going down
// and up (hex code, "+" after it for the extended flag), the character itself for a typed
// character, "sleep:N" for a pause. Characters listed in missing cannot be typed.
class CFakeKeySink final : public IKeySink {
public:
    bool ModifierHeld() override {
        ++modifierQueries;
        if (heldFor > 0) {
            --heldFor;
            return true;
        }
        return false;
    }
    bool LetterKeyHeld(char32_t letter) override {
        return heldLetters.contains(QChar(char16_t(letter)), Qt::CaseInsensitive);
    }
    void SendKey(quint16 virtualKey, bool extended, bool up) override {
        events << QStringLiteral("%1%2%3")
                      .arg(up ? QLatin1Char('^') : QLatin1Char('v'))
                      .arg(virtualKey, 2, 16, QLatin1Char('0'))
                      .arg(extended ? QStringLiteral("+") : QString());
    }
    bool TypeChar(char32_t c) override {
        const QString text = QString::fromUcs4(&c, 1);
        if (missing.contains(text))
            return false;
        events << text;
        return true;
    }
    void Pause(int ms) override { events << QStringLiteral("sleep:%1").arg(ms); }
    void EndTyping() override { ++ends; }
    void RememberFocus() override { events << QStringLiteral("remember"); }
    void RestoreFocus() override { events << QStringLiteral("restore"); }

    // The events joined by spaces.
    QString Joined() const { return events.join(QLatin1Char(' ')); }

    QStringList events;
    QString missing;
    // ModifierHeld answers true this many times.
    int heldFor = 0;
    // The letter keys held down (lower case).
    QString heldLetters;
    int modifierQueries = 0;
    int ends = 0;
};
