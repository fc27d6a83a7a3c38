// Feeds arbitrary bytes to the reader of a bookmark file with modern protection (header version
// 5, password "fuzz"), three ways:
//  - the bytes as the whole file, opened through the password loop (one attempt with "fuzz",
//    then cancel), so that the header, its checksum, the bounds of the key derivation's cost and
//    the authentication are read as they are;
//  - the same bytes with the header checksum and the key check made to fit a fixed key, so that
//    the fields behind the checksum (versions, lengths, cost, nonce) reach the reader's checks
//    and the authentication; the key is given without a derivation (the cost in the bytes may be
//    anything up to the bounds, which a fuzzer cannot wait for);
//  - the bytes after the header as the compressed body, sealed with that key under the header
//    the bytes begin with, so that a mutated body reaches the expansion and the document record
//    behind the authentication (mutations of a sealed body would only ever fail it).
#include "store/BookmarkDocument.h"
#include "store/archive/BookmarkFile.h"
#include "store/archive/ModernFile.h"

#include "FuzzSupport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

const QString kPassword = QStringLiteral("fuzz");

// The key of "fuzz" at the smallest cost, made once.
const ModernCipher::CFileKey& FixedKey() {
    static const std::shared_ptr<const ModernCipher::CFileKey> key = ModernCipher::CFileKey::Derive(
        kPassword, QByteArray(ModernCipher::SaltSize, 's'),
        ModernCipher::CKdfParams{ModernCipher::MinOpsLimit, ModernCipher::MinMemLimitKiB});
    if (!key)
        std::abort();
    return *key;
}

void Read(const QByteArray& file, const BookmarkFile::ModernKeySource& keys) {
    CBookmarkDocument doc;
    try {
        const BookmarkFile::COpenResult opened = BookmarkFile::OpenBytes(file, {}, keys);
        if (opened.Status == BookmarkFile::OpenStatus::Ok)
            doc.ReadArchive(opened.Archive);
    } catch (const std::exception&) {
        // a damaged file
    }
}

// The fixed key for a header whose key check is its own, without a derivation.
std::shared_ptr<const ModernCipher::CFileKey> FixedKeyFor(const BookmarkFile::CModernHeader& h) {
    static const std::shared_ptr<const ModernCipher::CFileKey> shared(
        &FixedKey(), [](const ModernCipher::CFileKey*) {});
    return shared->Matches(h.KeyCheck) ? shared : nullptr;
}

// The header made to fit the fixed key: its key check and its checksum.
QByteArray FitHeader(QByteArray header) {
    header.replace(69, ModernCipher::KeyCheckSize, FixedKey().KeyCheck());
    header.replace(85, ModernCipher::ChecksumSize, ModernCipher::Checksum(header.left(85)));
    return header;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        fuzzsupport::COnePassword passwords(kPassword);
        fuzzsupport::CSilentPrompter prompter;
        Read(bytes, BookmarkFile::PasswordModernKeySource(passwords, prompter,
                                                          QStringLiteral("fuzz.tsb")));
    }
    if (bytes.size() < BookmarkFile::ModernHeaderSize ||
        !bytes.startsWith(QByteArray(BookmarkFile::Signature, BookmarkFile::SignatureSize)) ||
        quint8(bytes.at(BookmarkFile::SignatureSize)) != BookmarkFile::ModernHeaderVersion)
        return 0;
    const QByteArray header = FitHeader(bytes.left(BookmarkFile::ModernHeaderSize));
    Read(header + bytes.mid(BookmarkFile::ModernHeaderSize), FixedKeyFor);

    const QByteArray nonce = header.mid(45, ModernCipher::NonceSize);
    Read(header + FixedKey().Seal(bytes.mid(BookmarkFile::ModernHeaderSize), header, nonce),
         FixedKeyFor);
    return 0;
}
