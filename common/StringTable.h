#pragma once

#include <QString>
#include <QStringList>

// The program's numbered texts: every message and label the user sees is asked for by its
// number. Unknown numbers give an empty text.
namespace StringTable {

// Framework texts that have no number of their own.
constexpr int Untitled = 0xE000 + 1; // "Untitled"

QString Text(int id);
bool Has(int id);

// Replaces %1..%9 in the numbered text by the inserts (a missing insert leaves the marker).
// A text that counts something has its singular wording for the counts that are 1 ("%1
// contains 1 bookmark"); a count insert is the plain number.
QString Format(int id, const QStringList& inserts);
QString FormatText(const QString& text, const QStringList& inserts);

// A number and the noun it counts: "1 bookmark", "0 bookmarks", "3 bookmarks". The one
// plural rule of the program's own texts.
QString Count(qint64 n, const QString& one, const QString& many);

} // namespace StringTable
