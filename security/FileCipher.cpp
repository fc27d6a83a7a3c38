/*
 * The Blowfish key and the header check bytes both come from the digest's hex text, so matching
 * check bytes mean the same key; a deciphered body keeps its zero padding.
 */
#include "security/FileCipher.h"

#include "security/Blowfish.h"
#include "security/Digest.h"

namespace FileCipher {

void KeyContext(CBlowfish& context, const CDigest& digest) {
    context.Key(digest.Text());
}

QByteArray CheckBytes(const CDigest& digest) {
    return digest.Text().left(CheckSize).toLatin1();
}

bool CheckMatches(const QByteArray& checkBytes, const CDigest& digest) {
    if (checkBytes.size() != CheckSize)
        return false;
    // Case is ignored, so check bytes written in upper-case hex also match.
    return checkBytes.compare(CheckBytes(digest), Qt::CaseInsensitive) == 0;
}

void EncryptBody(QByteArray& body, const CBlowfish& context) {
    CBlowfish::PadWithZeros(body);
    context.EncipherBlocks(body);
}

bool DecryptBody(QByteArray& body, const CBlowfish& context) {
    return context.DecipherBlocks(body);
}

} // namespace FileCipher
