#pragma once

#include "security/ModernCipher.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class IPasswordProvider;
class IPrompter;

// The container of a bookmark file with modern protection (header version 5). It begins as
// every bookmark file does, so file managers recognise it, and a reader that knows only the
// original form takes it for a file of a newer version:
//
//   0    8   signature "QMVTE:KD"
//   8    1   header version: 5
//   9    16  Argon2id salt
//   25   4   length of the archive before compression (unsigned)
//   29   4   reader version: 18 (int); older readers see a content version above their 17 and
//            say that a newer version of Tessel made the file
//   33   4   content version of the archive: 17 (int)
//   37   4   Argon2id passes (opslimit, unsigned)
//   41   4   Argon2id memory in KiB (memlimit / 1024, unsigned)
//   45   24  XChaCha20-Poly1305 nonce, new for every save
//   69   16  key check: BLAKE2b-128, keyed with subkey 2 of the derived key, of the text
//            "Tessel master password check"; tells a wrong password from a changed file
//   85   16  header checksum: BLAKE2b-128 of bytes 0 to 84; finds a damaged header before the
//            password is asked
//   101      the archive as one zlib stream, encrypted with XChaCha20-Poly1305 (IETF) under
//            subkey 1 of the derived key, with bytes 0 to 100 as additional data; the last 16
//            bytes are the authentication tag
//
// The derived key is Argon2id (libsodium crypto_pwhash, ALG_ARGON2ID13) of the master password
// in UTF-8, 32 bytes; its subkeys are crypto_kdf_derive_from_key with the context "TesselFK".
// All numbers are little-endian.
namespace BookmarkFile {

constexpr quint8 ModernHeaderVersion = 5;
constexpr qint32 ModernReaderVersion = 18;
constexpr qsizetype ModernHeaderSize = 101;

struct CModernHeader {
    QByteArray Salt;
    quint32 UncompressedLength = 0;
    qint32 ReaderVersion = 0;
    qint32 ContentVersion = 0;
    ModernCipher::CKdfParams Params;
    QByteArray Nonce;
    QByteArray KeyCheck;
    QByteArray Checksum;
    // Bytes 0 to 100: the additional data of the body.
    QByteArray Bytes;

    // Whether the checksum matches the bytes before it.
    bool ChecksumMatches() const;
};

// Reads the header of a file of header version 5. Throws CArchiveException when the file ends
// inside it.
CModernHeader ParseModernHeader(const QByteArray& file);

// The bytes of a file with modern protection: the archive compressed at the level, a new
// nonce, sealed with the key.
QByteArray BuildModernFile(const QByteArray& archive, int level, const ModernCipher::CFileKey& key,
                           qint32 contentVersion = 17);

// Gives the key of a file with modern protection whose header is given (its key check
// matching), or nullptr when the user cancelled. It asks again itself until the password fits.
using ModernKeySource =
    std::function<std::shared_ptr<const ModernCipher::CFileKey>(const CModernHeader& header)>;

// The master password loop of a file with modern protection: asks the provider (attempts
// counted from 1); a password whose derived key does not match the key check shows message 293
// and asks again; cancel gives nullptr. A derivation that cannot get its memory throws
// CArchiveException.
ModernKeySource PasswordModernKeySource(IPasswordProvider& passwords, IPrompter& prompter,
                                        const QString& fileName);

} // namespace BookmarkFile
