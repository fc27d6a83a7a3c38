#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>

// Memory for key material from libsodium's guarded allocator: locked in RAM where the system
// allows it (never written to swap), fenced by guard pages, wiped and freed on destruction.
class CSecureBytes {
public:
    // Throws std::bad_alloc when the allocator has no memory to give.
    explicit CSecureBytes(std::size_t size);
    ~CSecureBytes();
    CSecureBytes(const CSecureBytes&) = delete;
    CSecureBytes& operator=(const CSecureBytes&) = delete;

    unsigned char* Data() { return m_data; }
    const unsigned char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // Overwrites the content with zeros (the memory stays allocated).
    void Wipe();

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// The modern protection of a bookmark file: the key is derived from the master password with
// Argon2id (libsodium's crypto_pwhash) and the content is sealed with XChaCha20-Poly1305
// (crypto_aead_xchacha20poly1305_ietf), so that any change to the file is found. Where the
// pieces lie in the file is the bookmark file format's business.
namespace ModernCipher {

constexpr qsizetype SaltSize = 16;     // crypto_pwhash_SALTBYTES
constexpr qsizetype NonceSize = 24;    // crypto_aead_xchacha20poly1305_ietf_NPUBBYTES
constexpr qsizetype TagSize = 16;      // crypto_aead_xchacha20poly1305_ietf_ABYTES
constexpr qsizetype KeyCheckSize = 16; // a keyed BLAKE2b digest of a fixed text
constexpr qsizetype ChecksumSize = 16; // an unkeyed BLAKE2b digest of the header

// The Argon2id cost of one key derivation, as stored in a file.
struct CKdfParams {
    quint32 OpsLimit = 0;    // passes over the memory
    quint32 MemLimitKiB = 0; // memory in KiB

    bool operator==(const CKdfParams&) const = default;
};

// What a file may ask for. The parameters come from the file, so they are outside input:
// beyond these a file is refused before anything is allocated. The product bounds the work
// (64 passes over 64 MiB, or 4 over 1 GiB).
constexpr quint32 MinOpsLimit = 1;
constexpr quint32 MaxOpsLimit = 64;
constexpr quint32 MinMemLimitKiB = 8;
constexpr quint32 MaxMemLimitKiB = 1024 * 1024;
constexpr quint64 MaxWorkKiBPasses = quint64(64) * 64 * 1024;

// The memory a tuned derivation uses; its passes are what tuning chooses.
constexpr quint32 TunedMemLimitKiB = 64 * 1024;
// How long a tuned derivation should take.
constexpr double TunedSeconds = 0.5;

// Empty when the parameters are within the bounds above; otherwise why they are refused, one
// sentence for the user.
QString CheckParams(const CKdfParams& params);

// Measures this machine: TunedMemLimitKiB of memory and as many passes as take about the given
// time (at least 2, at most what the bounds allow).
CKdfParams Tune(double seconds = TunedSeconds);

// Random bytes from the system's source.
QByteArray RandomBytes(qsizetype size);

// BLAKE2b of the bytes, ChecksumSize long, no key: catches a damaged header before the
// password is asked.
QByteArray Checksum(const QByteArray& bytes);

// The key of one protected file: the salt and cost it was derived with, the encryption key (in
// secure memory) and the key check that tells a wrong password from a damaged file. Immutable
// once made, so one may be shared with the thread that saves.
class CFileKey {
public:
    // Derives the key of the password with the salt and the parameters (within the bounds).
    // nullptr when Argon2id cannot get its memory or the parameters are out of bounds.
    static std::shared_ptr<const CFileKey> Derive(const QString& password, const QByteArray& salt,
                                                  const CKdfParams& params);
    // The same with a new random salt.
    static std::shared_ptr<const CFileKey> DeriveNew(const QString& password,
                                                     const CKdfParams& params);

    const QByteArray& Salt() const { return m_salt; }
    const CKdfParams& Params() const { return m_params; }
    const QByteArray& KeyCheck() const { return m_check; }
    // Compared in constant time.
    bool Matches(const QByteArray& keyCheck) const;

    // The plain bytes encrypted and authenticated together with the additional data; the tag
    // follows the cipher text.
    QByteArray Seal(const QByteArray& plain, const QByteArray& additional,
                    const QByteArray& nonce) const;
    // False when the sealed bytes or the additional data were changed (or belong to another
    // key); plain is then empty.
    bool Open(const QByteArray& sealed, const QByteArray& additional, const QByteArray& nonce,
              QByteArray& plain) const;

    CFileKey(const QByteArray& salt, const CKdfParams& params);

private:
    QByteArray m_salt;
    CKdfParams m_params;
    CSecureBytes m_key;
    QByteArray m_check;
};

} // namespace ModernCipher
