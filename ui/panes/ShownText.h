#pragma once

#include <QString>

// The first n characters of text, one fewer when the cut would split a surrogate pair.
inline QString TextHead(const QString& text, qsizetype n) {
    if (n > 0 && n < text.size() && text.at(n).isLowSurrogate())
        --n;
    return text.left(n);
}

// A text for a one-line label (the info bar, the status bar): whole when it has at most maxChars
// characters, else its start and an ellipsis. A label lays out all of its text to paint it, and
// sizes its window after it, so a name of megabytes is never given to one whole.
inline QString ShownText(const QString& text, qsizetype maxChars = 1000) {
    if (text.size() <= maxChars)
        return text;
    return TextHead(text, maxChars) + QChar(0x2026);
}
