/*
 * Wraps libsodium for the modern file protection, and every entry point first calls EnsureSodium
 * so the library is set up before use. A file key is made by checking the cost parameters, running
 * Argon2id on the password into a guarded master secret, and splitting that secret into an
 * encryption subkey and a check subkey. The check subkey keys a BLAKE2b digest of a fixed text,
 * which Matches compares with the one read from a file. Seal and Open use the encryption subkey
 * with XChaCha20-Poly1305. Tune times one derivation to choose how many passes a new file gets.
 */
#include "security/ModernCipher.h"

#include <QElapsedTimer>

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// These sizes are fixed by the file format, so the build stops if libsodium's sizes differ from
// them.
static_assert(ModernCipher::SaltSize == crypto_pwhash_SALTBYTES);
static_assert(ModernCipher::NonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(ModernCipher::TagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
// kKeySize sizes the derived encryption subkey, so it is tied here to the length the key
// derivation works with.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == crypto_kdf_KEYBYTES);

constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
// The subkeys of the derived key: one encrypts, one makes the key check.
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "TesselFK";
// Two subkey ids under one context give two independent keys from the same Argon2id output;
// changing an id or the context changes every key, and files made before would no longer open.
constexpr quint64 kEncryptionSubkey = 1;
constexpr quint64 kCheckSubkey = 2;
constexpr char kCheckText[] = "Tessel master password check";

// The function-local static runs sodium_init once, with thread-safe initialisation, however many
// callers arrive first.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        std::abort(); // no secure random source: nothing can be protected
}

const unsigned char* Bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Argon2id of the password into out (KiB and passes as given); false when it cannot get its
// memory.
bool Argon2id(CSecureBytes& out, const QString& password, const QByteArray& salt,
              const ModernCipher::CKdfParams& params) {
    // The password is copied into guarded memory and its UTF-8 copy zeroed at once; the length
    // given to crypto_pwhash is the true UTF-8 length, 0 for an empty password, not the size of
    // the guarded block.
    QByteArray utf8 = password.toUtf8();
    CSecureBytes secret(std::max<qsizetype>(utf8.size(), 1));
    std::copy(utf8.cbegin(), utf8.cend(), secret.Data());
    sodium_memzero(utf8.data(), std::size_t(utf8.size()));
    // The memory limit is turned from KiB into bytes in size_t; any nonzero result from
    // crypto_pwhash, such as memory that cannot be had, gives false.
    return crypto_pwhash(out.Data(), out.Size(), reinterpret_cast<const char*>(secret.Data()),
                         std::size_t(utf8.size()), Bytes(salt), params.OpsLimit,
                         std::size_t(params.MemLimitKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

} // namespace

// The block has at least one byte so m_data is never null for size 0; sodium_malloc does not hand
// back zeros, so the content is zeroed to start from a known state.
CSecureBytes::CSecureBytes(std::size_t size) : m_size(size) {
    EnsureSodium();
    m_data = static_cast<unsigned char*>(sodium_malloc(std::max<std::size_t>(size, 1)));
    if (!m_data)
        throw std::bad_alloc();
    sodium_memzero(m_data, m_size);
}

CSecureBytes::~CSecureBytes() {
    sodium_free(m_data); // wipes before it frees
}

void CSecureBytes::Wipe() {
    sodium_memzero(m_data, m_size);
}

namespace ModernCipher {

// The product is taken in 64 bits. Example: 4 passes over 1 GiB (1048576 KiB) is 4194304
// KiB-passes, exactly the cap, so accepted; 5 passes over 1 GiB is 5242880 and refused by the
// third test.
QString CheckParams(const CKdfParams& p) {
    if (p.OpsLimit < MinOpsLimit || p.OpsLimit > MaxOpsLimit)
        return QStringLiteral("its key derivation asks for %1 passes (Tessel allows %2 to %3)")
            .arg(p.OpsLimit)
            .arg(MinOpsLimit)
            .arg(MaxOpsLimit);
    if (p.MemLimitKiB < MinMemLimitKiB || p.MemLimitKiB > MaxMemLimitKiB)
        return QStringLiteral("its key derivation asks for %1 KiB of memory (Tessel allows %2 KiB "
                              "to %3 MiB)")
            .arg(p.MemLimitKiB)
            .arg(MinMemLimitKiB)
            .arg(MaxMemLimitKiB / 1024);
    if (quint64(p.OpsLimit) * p.MemLimitKiB > MaxWorkKiBPasses)
        return QStringLiteral("its key derivation asks for %1 passes over %2 MiB, more work than "
                              "Tessel allows")
            .arg(p.OpsLimit)
            .arg(p.MemLimitKiB / 1024);
    return {};
}

CKdfParams Tune(double seconds) {
    EnsureSodium();
    constexpr quint32 probePasses = 3;
    const quint32 most =
        quint32(std::min<quint64>(MaxOpsLimit, MaxWorkKiBPasses / TunedMemLimitKiB));
    CKdfParams params{probePasses, TunedMemLimitKiB};
    CSecureBytes out(kKeySize);
    const QByteArray salt(SaltSize, '\0');
    QElapsedTimer timer;
    timer.start();
    if (!Argon2id(out, QStringLiteral("tuning"), salt, params))
        return CKdfParams{2, TunedMemLimitKiB};
    // The floor of one microsecond keeps the division finite when the timer reads zero.
    const double taken = std::max(1e-6, double(timer.nsecsElapsed()) / 1e9);
    const double passes = std::round(probePasses * seconds / taken);
    params.OpsLimit = quint32(std::clamp(passes, 2.0, double(most)));
    return params;
}

QByteArray RandomBytes(qsizetype size) {
    EnsureSodium();
    QByteArray out(size, Qt::Uninitialized);
    randombytes_buf(out.data(), std::size_t(size));
    return out;
}

QByteArray Checksum(const QByteArray& bytes) {
    EnsureSodium();
    QByteArray out(ChecksumSize, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), std::size_t(out.size()),
                       Bytes(bytes), std::size_t(bytes.size()), nullptr, 0);
    return out;
}

// m_key's guarded allocation may throw std::bad_alloc; Derive catches it.
CFileKey::CFileKey(const QByteArray& salt, const CKdfParams& params)
    : m_salt(salt), m_params(params), m_key(kKeySize) {}

// Salt and parameters are checked before anything is allocated, so a file asking for too much
// memory is refused without trying. The Argon2id output lives only in master and is wiped when it
// is freed; the returned key holds only the subkey and the check.
std::shared_ptr<const CFileKey> CFileKey::Derive(const QString& password, const QByteArray& salt,
                                                 const CKdfParams& params) {
    if (salt.size() != SaltSize || !CheckParams(params).isEmpty())
        return nullptr;
    try {
        auto key = std::make_shared<CFileKey>(salt, params);
        CSecureBytes master(crypto_kdf_KEYBYTES);
        if (!Argon2id(master, password, salt, params))
            return nullptr;
        crypto_kdf_derive_from_key(key->m_key.Data(), key->m_key.Size(), kEncryptionSubkey,
                                   kKdfContext, master.Data());
        CSecureBytes checkKey(crypto_generichash_KEYBYTES);
        crypto_kdf_derive_from_key(checkKey.Data(), checkKey.Size(), kCheckSubkey, kKdfContext,
                                   master.Data());
        // A wrong password gives another check subkey and so another check, which tells it apart
        // from a damaged file without exposing the encryption subkey.
        key->m_check = QByteArray(KeyCheckSize, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char*>(key->m_check.data()),
                           std::size_t(KeyCheckSize),
                           reinterpret_cast<const unsigned char*>(kCheckText),
                           sizeof(kCheckText) - 1, checkKey.Data(), checkKey.Size());
        return key;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Each call draws a fresh salt, so the same password gives a different key every time.
std::shared_ptr<const CFileKey> CFileKey::DeriveNew(const QString& password,
                                                    const CKdfParams& params) {
    return Derive(password, RandomBytes(SaltSize), params);
}

// The sizes are compared first because sodium_memcmp needs equal lengths; only the length
// comparison is not constant time.
bool CFileKey::Matches(const QByteArray& keyCheck) const {
    return keyCheck.size() == m_check.size() &&
           sodium_memcmp(keyCheck.constData(), m_check.constData(), std::size_t(m_check.size())) ==
               0;
}

QByteArray CFileKey::Seal(const QByteArray& plain, const QByteArray& additional,
                          const QByteArray& nonce) const {
    // The output is the plain size plus the 16-byte tag; the length the library reports is then
    // applied with truncate.
    QByteArray sealed(plain.size() + TagSize, Qt::Uninitialized);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(sealed.data()),
                                               &length, Bytes(plain), std::size_t(plain.size()),
                                               Bytes(additional), std::size_t(additional.size()),
                                               nullptr, Bytes(nonce), m_key.Data());
    sealed.truncate(qsizetype(length));
    return sealed;
}

bool CFileKey::Open(const QByteArray& sealed, const QByteArray& additional, const QByteArray& nonce,
                    QByteArray& plain) const {
    // plain is cleared first so every false return leaves it empty; the result goes to a local
    // array and moves into plain only after the tag verifies. A sealed input of exactly 16 bytes
    // opens to empty plain bytes.
    plain.clear();
    if (sealed.size() < TagSize || nonce.size() != NonceSize)
        return false;
    QByteArray out(sealed.size() - TagSize, Qt::Uninitialized);
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(out.data()), &length, nullptr, Bytes(sealed),
            std::size_t(sealed.size()), Bytes(additional), std::size_t(additional.size()),
            Bytes(nonce), m_key.Data()) != 0)
        return false;
    out.truncate(qsizetype(length));
    plain = std::move(out);
    return true;
}

} // namespace ModernCipher
