#include "security/Digest.h"

#include "common/Cp1252Codec.h"

#include "security/Blowfish.h"

#include <cstring>

namespace {

quint32 RotateLeft(quint32 value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// The standard SHA-1 compression function over one 64-byte block.
void Compress(std::array<quint32, 5>& h, const unsigned char* block) {
    quint32 w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (quint32(block[4 * i]) << 24) | (quint32(block[4 * i + 1]) << 16) |
               (quint32(block[4 * i + 2]) << 8) | quint32(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    quint32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        quint32 f;
        quint32 k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const quint32 t = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    SecureZero(w, sizeof(w));
}

} // namespace

CDigest CDigest::Initial() {
    CDigest digest;
    digest.Words = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    return digest;
}

// Compatibility requirement: the padding block is built only inside the walk over the input, in
// the step that finds fewer than 64 bytes left. When the length is 0 or a multiple of 64 there is
// no such step and no padding (not even the length) is processed: the empty input gives the
// initial words and a 64-byte input the state after its one block. For every other length the
// result equals standard SHA-1. Stored master password digests and the keys and check bytes of
// protected files were made this way; do not "fix" it.
CDigest CDigest::Of(const char* data, qsizetype size) {
    CDigest digest = Initial();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const quint64 bitLength = quint64(size) * 8;
    for (qsizetype offset = 0; offset < size; offset += 64) {
        const qsizetype rest = size - offset;
        if (rest >= 64) {
            Compress(digest.Words, bytes + offset);
            continue;
        }
        unsigned char block[64] = {};
        std::memcpy(block, bytes + offset, size_t(rest));
        block[rest] = 0x80;
        if (rest > 55) {
            Compress(digest.Words, block);
            std::memset(block, 0, 56);
        }
        for (int i = 0; i < 8; ++i)
            block[56 + i] = static_cast<unsigned char>(bitLength >> (56 - 8 * i));
        Compress(digest.Words, block);
        SecureZero(block, sizeof(block));
    }
    return digest;
}

CDigest CDigest::OfPassword(const QString& password) {
    QByteArray bytes = ToWindows1252(password);
    const CDigest digest = Of(bytes);
    SecureZero(bytes.data(), size_t(bytes.size()));
    return digest;
}

QString CDigest::Text() const {
    static const char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(40);
    for (quint32 word : Words)
        for (int shift = 28; shift >= 0; shift -= 4)
            text.append(QLatin1Char(hex[(word >> shift) & 0xF]));
    return text;
}

QByteArray ToWindows1252(const QString& text) {
    return Cp1252::Encode(text);
}
