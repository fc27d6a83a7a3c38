#pragma once

#include <QByteArray>

class CBlowfish;
struct CDigest;

// The key and the check bytes of a protected bookmark file, both fixed by the master password
// alone. Where they lie in the file is the bookmark file format's business.
namespace FileCipher {

constexpr qsizetype CheckSize = 16;

// Keys the context with the 40-character digest text of the master password.
void KeyContext(CBlowfish& context, const CDigest& digest);

// The header's check bytes: the first 16 characters of the digest text in ASCII.
QByteArray CheckBytes(const CDigest& digest);

// Whether the check bytes read from a file match the digest, ignoring case. A check of another
// size never matches.
bool CheckMatches(const QByteArray& checkBytes, const CDigest& digest);

// Pads the body with zero bytes to whole blocks and enciphers it in place.
void EncryptBody(QByteArray& body, const CBlowfish& context);

// Deciphers the body in place; the padding stays. Returns false, changing nothing, when the body
// is not a whole number of blocks.
bool DecryptBody(QByteArray& body, const CBlowfish& context);

} // namespace FileCipher
