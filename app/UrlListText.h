#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The URL list text that carries pages from the browser add-on to the program: fields separated
// by commas, taken in pairs (URL, then title).
//
//  - An empty text has no field. A comma at the very end ends the last field and starts no new
//    one ("u,t," has two fields); two commas in a row enclose an empty field.
//  - Inside a field "\\" stands for one backslash and "\," for a comma that does not end the
//    field; a backslash before any other character stays, and that character is read normally.
//  - Every field is trimmed of leading and trailing white space.
//  - The text is accepted only with an even, non-zero number of fields; a pair whose URL is
//    empty is skipped.
namespace UrlListText {

struct Pair {
    QString url;
    QString title;
    bool operator==(const Pair&) const = default;
};

// The trimmed fields of a text.
QStringList SplitFields(const QString& text);

// Splits a text into pairs. Returns false, leaving pairs empty, when the number of fields is zero
// or odd.
bool Split(const QString& text, std::vector<Pair>& pairs);

// Escapes one field: backslash and comma get a backslash before them.
QString EscapeField(const QString& field);

// Writes a text from pairs, every field followed by a comma ("url,title,"), so that an empty last
// title still counts as a field.
QString Join(const std::vector<Pair>& pairs);

} // namespace UrlListText
