#pragma once

#include "store/archive/BookmarkFile.h"

#include "security/Blowfish.h"

#include <QByteArray>

struct CDigest;

// The Blowfish context of a protected bookmark file behind the container's block cipher.
class CBlowfishBlockCipher : public IBlockCipher {
public:
    // Keyed with the 40-character digest text of the master password.
    explicit CBlowfishBlockCipher(const CDigest& digest);

    void EncryptBlock(unsigned char* block) const override { m_context.EncipherBlock(block); }
    void DecryptBlock(unsigned char* block) const override { m_context.DecipherBlock(block); }

private:
    CBlowfish m_context;
};

namespace BookmarkFile {

// The file bytes of a document protected with the master password digest: the body encrypted
// with Blowfish keyed by the digest text and the first 16 digest characters as check bytes.
QByteArray BuildProtectedFile(const QByteArray& archive, int level, const CDigest& digest);

} // namespace BookmarkFile
