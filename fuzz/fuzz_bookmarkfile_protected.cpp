// Feeds arbitrary bytes to the reader of a bookmark file protected with the master password
// "fuzz", two ways:
//  - the bytes as the whole file, opened through the password loop (one attempt with "fuzz",
//    then cancel), so that the header, the check bytes and the decryption are read as they are;
//  - the bytes as a file whose body is already decrypted: the body is encrypted with the key of
//    "fuzz" and the check bytes are set to match, so that a mutated body reaches the expansion
//    and the document record behind the decryption (mutations of an encrypted body would only
//    ever give damaged streams).
#include "security/Digest.h"
#include "store/BookmarkDocument.h"
#include "store/archive/BlowfishBlockCipher.h"
#include "store/archive/BookmarkFile.h"

#include "FuzzSupport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

const QString kPassword = QStringLiteral("fuzz");

void Open(const QByteArray& file) {
    fuzzsupport::COnePassword passwords(kPassword);
    fuzzsupport::CSilentPrompter prompter;
    const BookmarkFile::KeySource keys =
        BookmarkFile::PasswordKeySource(passwords, prompter, QStringLiteral("fuzz.tsb"));
    CBookmarkDocument doc;
    try {
        const BookmarkFile::COpenResult opened = BookmarkFile::OpenBytes(file, keys);
        if (opened.Status == BookmarkFile::OpenStatus::Ok)
            doc.ReadArchive(opened.Archive);
    } catch (const std::exception&) {
        // a damaged file
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Open(bytes);

    BookmarkFile::CHeader header;
    try {
        header = BookmarkFile::ParseHeader(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    if (!header.HasSignature())
        return 0;
    static const CDigest digest = CDigest::OfPassword(kPassword);
    static const CBlowfishBlockCipher cipher(digest);
    static const QByteArray check = digest.Text().left(BookmarkFile::CheckSize).toLatin1();
    QByteArray body = bytes.mid(header.BodyOffset);
    BookmarkFile::EncryptBody(body, cipher);
    QByteArray file = bytes.left(header.BodyOffset);
    file.replace(BookmarkFile::SignatureSize + 1, BookmarkFile::CheckSize, check);
    Open(file + body);
    return 0;
}
