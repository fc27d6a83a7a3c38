/*
 * Reads and writes the comma-separated URL list. SplitFields scans escapes and commas, Split takes
 * the fields in pairs, and Join escapes each field and ends it with a comma so that Split reads
 * the same pairs back, apart from trimming.
 */
#include "app/UrlListText.h"

namespace UrlListText {

QStringList SplitFields(const QString& text) {
    QStringList fields;
    QString field;
    bool open = false; // a field has started and is not yet ended by a comma
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // For "\x" with any other x, the last branch runs: the backslash is kept and x is read on
        // the next pass.
        if (c == u'\\' && i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u',')) {
            field += text[i + 1];
            ++i;
            open = true;
        } else if (c == u',') {
            fields.append(field.trimmed());
            field.clear();
            open = false;
        } else {
            field += c;
            open = true;
        }
    }
    if (open)
        fields.append(field.trimmed());
    return fields;
}

bool Split(const QString& text, std::vector<Pair>& pairs) {
    pairs.clear();
    const QStringList fields = SplitFields(text);
    if (fields.isEmpty() || fields.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        if (fields[i].isEmpty())
            continue;
        pairs.push_back({fields[i], fields[i + 1]});
    }
    // The result is true even when every URL was empty and no pair was kept.
    return true;
}

QString EscapeField(const QString& field) {
    QString out;
    out.reserve(field.size() + 8);
    for (const QChar c : field) {
        if (c == u'\\' || c == u',')
            out += u'\\';
        out += c;
    }
    return out;
}

QString Join(const std::vector<Pair>& pairs) {
    QString out;
    for (const Pair& pair : pairs) {
        out += EscapeField(pair.url);
        out += u',';
        out += EscapeField(pair.title);
        out += u',';
    }
    return out;
}

} // namespace UrlListText
