#pragma once

#include <QString>

// A text for a one-line label (the info bar, the status bar): whole when it has at most maxChars
// characters, else its start and an ellipsis. A label lays out all of its text to paint it, and
// sizes its window after it, so a name of megabytes is never given to one whole.
inline QString ShownText(const QString& text, qsizetype maxChars = 1000) {
    if (text.size() <= maxChars)
        return text;
    qsizetype keep = maxChars;
    if (keep > 0 && text.at(keep).isLowSurrogate())
        --keep; // never half of a surrogate pair
    return text.left(keep) + QChar(0x2026);
}
