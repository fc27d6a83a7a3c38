/*
 * Reads and writes the fixed 101-byte header of header version 5 and builds whole files with
 * modern protection. BuildModernFile compresses the archive, lays out the header field by field in
 * little-endian order, appends a checksum of everything before it, and seals the compressed body
 * with the whole header as additional data. ParseModernHeader reads the same offsets back and
 * keeps the raw header bytes, so the checksum and the body's authentication are checked against
 * exactly what was read. PasswordModernKeySource builds the prompting loop that turns a master
 * password into a key for a parsed header.
 */
#include "store/archive/ModernFile.h"

#include "store/archive/ArchiveException.h"
#include "store/archive/BookmarkFile.h"

#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "security/SecretText.h"

#include <QtEndian>

#include <cstring>

namespace BookmarkFile {

namespace {

constexpr int WrongPasswordMessage = 293;
// The checksum covers bytes 0 to 84 and sits right after them, so this one number is both the
// length hashed and where the checksum field starts.
constexpr qsizetype ChecksumOffset = 85;

// The caller must make sure the file holds at + sizeof(T) bytes; ParseModernHeader does this once
// by requiring the whole header.
template <typename T> T Read(const QByteArray& file, qsizetype at) {
    return qFromLittleEndian<T>(file.constData() + at);
}

template <typename T> void Append(QByteArray& out, T value) {
    char buf[sizeof(T)];
    qToLittleEndian(value, buf);
    out.append(buf, sizeof(T));
}

} // namespace

bool CModernHeader::ChecksumMatches() const {
    return Bytes.size() == ModernHeaderSize &&
           ModernCipher::Checksum(Bytes.left(ChecksumOffset)) == Checksum;
}

CModernHeader ParseModernHeader(const QByteArray& file) {
    if (file.size() < ModernHeaderSize)
        throw CArchiveException(CArchiveException::Cause::EndOfFile,
                                "the bookmark file ends inside its header");
    // Offsets follow the layout in ModernFile.h, e.g. the salt at 9 to 24 and the length right
    // after it at 25.
    CModernHeader h;
    h.Salt = file.mid(9, ModernCipher::SaltSize);
    h.UncompressedLength = Read<quint32>(file, 25);
    h.ReaderVersion = Read<qint32>(file, 29);
    h.ContentVersion = Read<qint32>(file, 33);
    h.Params.OpsLimit = Read<quint32>(file, 37);
    h.Params.MemLimitKiB = Read<quint32>(file, 41);
    h.Nonce = file.mid(45, ModernCipher::NonceSize);
    h.KeyCheck = file.mid(69, ModernCipher::KeyCheckSize);
    h.Checksum = file.mid(ChecksumOffset, ModernCipher::ChecksumSize);
    // The header bytes are kept exactly as read so that ChecksumMatches and the body's additional
    // data use the stored bytes, not a rebuilt header.
    h.Bytes = file.left(ModernHeaderSize);
    return h;
}

QByteArray BuildModernFile(const QByteArray& archive, int level, const ModernCipher::CFileKey& key,
                           qint32 contentVersion) {
    // Checked before compressing; the 2^30 bound also keeps the size within the unsigned 32-bit
    // length field.
    if (static_cast<quint64>(archive.size()) > MaxArchiveSize)
        throw CArchiveException(CArchiveException::Cause::Overflow,
                                "the bookmark archive is too large");
    const QByteArray body = Compress(archive, level);
    const QByteArray nonce = ModernCipher::RandomBytes(ModernCipher::NonceSize);
    QByteArray header(Signature, SignatureSize);
    header.append(char(ModernHeaderVersion));
    header.append(key.Salt());
    Append<quint32>(header, quint32(archive.size()));
    Append<qint32>(header, ModernReaderVersion);
    Append<qint32>(header, contentVersion);
    Append<quint32>(header, key.Params().OpsLimit);
    Append<quint32>(header, key.Params().MemLimitKiB);
    header.append(nonce);
    header.append(key.KeyCheck());
    // The checksum is taken over the 85 bytes built so far and then appended, which makes the
    // header 101 bytes.
    header.append(ModernCipher::Checksum(header));
    Q_ASSERT(header.size() == ModernHeaderSize);
    // The complete header, checksum included, is the additional data, so changing any header byte
    // makes the body fail authentication.
    return header + key.Seal(body, header, nonce);
}

ModernKeySource PasswordModernKeySource(IPasswordProvider& passwords, IPrompter& prompter,
                                        const QString& fileName) {
    // The provider and prompter are captured by reference and must outlive the returned source;
    // the file name is captured by value.
    return [&passwords, &prompter, fileName](
               const CModernHeader& header) -> std::shared_ptr<const ModernCipher::CFileKey> {
        for (int attempt = 1;; ++attempt) {
            std::optional<QString> password =
                passwords.AskPassword(IPasswordProvider::Purpose::OpenFile, fileName, attempt);
            if (!password)
                return nullptr;
            auto key = ModernCipher::CFileKey::Derive(*password, header.Salt, header.Params);
            // The password is wiped right after derivation, before the key check, so it is gone
            // whether or not the key matches.
            WipeText(*password);
            // A key that could not be derived ends the loop with an exception instead of asking
            // again.
            if (!key)
                throw CArchiveException(CArchiveException::Cause::BadFormat,
                                        "there is not enough memory to derive the file's key");
            if (key->Matches(header.KeyCheck))
                return key;
            // After the warning the loop asks again with the attempt number one higher; only a
            // cancel or a matching key ends it.
            prompter.Ask(WrongPasswordMessage, PromptButtons::Ok, PromptIcon::Warning);
        }
    };
}

} // namespace BookmarkFile
