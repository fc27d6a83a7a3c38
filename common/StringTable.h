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
QString Format(int id, const QStringList& inserts);
QString FormatText(const QString& text, const QStringList& inserts);

} // namespace StringTable
