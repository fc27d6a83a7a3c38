/*
 * Keys a Blowfish block cipher from a password digest, and builds protected bookmark files by
 * passing that cipher and the digest's check bytes to the common file builder.
 */
#include "store/archive/BlowfishBlockCipher.h"

#include "security/Digest.h"
#include "security/FileCipher.h"

CBlowfishBlockCipher::CBlowfishBlockCipher(const CDigest& digest) {
    FileCipher::KeyContext(m_context, digest);
}

namespace BookmarkFile {

QByteArray BuildProtectedFile(const QByteArray& archive, int level, const CDigest& digest) {
    const CBlowfishBlockCipher cipher(digest);
    // BuildFile throws unless the check bytes are exactly 16 long with a nonzero first byte, and
    // it encrypts only after compressing.
    return BuildFile(archive, level, &cipher, FileCipher::CheckBytes(digest));
}

} // namespace BookmarkFile
