#pragma once

#include <QByteArray>
#include <QString>

class CBlowfish;

// The encoding of a bookmark's password and custom text (PasswordData, CustomTextData): the
// text in UTF-8 with its terminating NUL, padded with zero bytes to whole 8-byte blocks and
// enciphered block by block (ECB) with Blowfish.
//
// The key depends on the bookmark's Security level: level 0 (None) uses the scramble key, so
// that such passwords can be typed without signing in; levels 1 and 2 use the master-key
// context of the sign-in state as it is. The bookmark record forwards its EncodeField and
// DecodeField to these functions with its Security field.

// The value of the "scramble key" setting that ships with the program; changing it makes the
// level-0 fields of existing files unreadable. The settings store supplies the value in force.
inline constexpr char16_t DefaultScrambleKeyText[] = u"*~=7+)|-?[;*]:<,W\u00A5=~+-";
QString DefaultScrambleKey();

// Encodes text into out. Returns false and leaves out unchanged when no master context is given
// (also for level 0, which does not use it) or when a level 1 or 2 field would be encoded with a
// context that is not keyed. An empty text gives an empty array.
bool EncodeField(const QString& text, int security, const CBlowfish* masterContext, QByteArray& out,
                 const QString& scrambleKey = DefaultScrambleKey());

// Decodes data into out: the deciphered bytes read as UTF-8 up to the first NUL byte or the end.
// Returns false and leaves out unchanged when no master context is given, when a level 1 or 2
// field would be decoded with a context that is not keyed, or when the data is not a whole
// number of 8-byte blocks. An empty array gives empty text.
bool DecodeField(const QByteArray& data, int security, const CBlowfish* masterContext, QString& out,
                 const QString& scrambleKey = DefaultScrambleKey());
