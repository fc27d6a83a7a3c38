#pragma once

#include <QString>

// Backslash, tab, carriage return and line feed written as "\\", "\t", "\r" and "\n", all other
// characters as they are: the escapes of the settings file's extended values and of the string
// values of a desktop entry.
QString BackslashEscape(const QString& text);
