#pragma once

#include "common/DateTime.h"

#include <QString>

// Internet Shortcut files (".url"): a text file in profile (INI) form whose only entry of
// interest is the key "URL" of the section "InternetShortcut".
//
// On this platform the file's modification time keeps the bookmark's date added: a Linux file
// system cannot set a file's birth time, so export writes DateAdded as the modification time
// and import reads it back from there.
namespace InternetShortcut {

// Longest value read, as the profile reader's buffer of 2048 characters allows.
constexpr int MaxUrlLength = 2047;

// The "URL" value of the "InternetShortcut" section (section and key names without regard to
// case, the value trimmed of surrounding blanks and cut at MaxUrlLength characters). Empty
// when the file, the section or the key is missing. Returns whether the value is non-empty.
bool ReadShortcutUrl(const QString& file, QString& url);

// Writes the URL as the "URL" key of the "InternetShortcut" section. A file that exists keeps
// all its other lines; a missing section is appended; a new file holds the two lines
// "[InternetShortcut]" and "URL=...". The file is written as UTF-8 with CR LF line ends.
// False when the file cannot be read or written.
bool WriteShortcutUrl(const QString& file, const QString& url);

// The date the file keeps for its bookmark (its modification time, local time); a null date
// when the file has none or it cannot be converted.
COleDateTime FileDate(const QString& file);
// Sets the file's modification time from a local date; a date that cannot be converted (not
// valid, not set, outside the calendar) leaves the time as it is and returns false.
bool SetFileDate(const QString& file, const COleDateTime& date);

} // namespace InternetShortcut
