/*
 * Doubles each backslash and writes tab, CR and LF as backslash-letter pairs; for example, a tab
 * becomes "\" then "t". No other character is changed.
 */
#include "app/BackslashEscape.h"

QString BackslashEscape(const QString& text) {
    QString out;
    // Eight spare characters cover a few escapes before the string has to grow.
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}
