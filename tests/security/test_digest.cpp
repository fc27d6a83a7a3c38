#include "security/Digest.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

struct DigestCase {
    const char* name;
    QByteArray input;
    const char* text;
};

QByteArray Sequence(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 256);
    return bytes;
}

} // namespace

TEST(Digest, KnownValues) {
    // Values that are standard SHA-1 are the published or commonly listed ones. The values for
    // lengths 0 and multiples of 64 deviate from SHA-1 (no padding block is processed); they
    // were computed with a separate reference written from the digest's rule (SHA-1 compression
    // of the whole 64-byte blocks only, starting from the initial words), and the empty input
    // must give the initial words themselves.
    const DigestCase cases[] = {
        {"empty: the initial words", QByteArray(), "67452301efcdab8998badcfe10325476c3d2e1f0"},
        {"abc (standard)", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"55 bytes: one padding block (standard)", QByteArray(55, 'a'),
         "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {"56 bytes: two padding blocks (standard)", QByteArray(56, 'a'),
         "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {"63 bytes (standard)", QByteArray(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {"64 bytes: no padding (SHA-1 would give 0098ba82...)", QByteArray(64, 'a'),
         "da4968eb2e377c1f884e8f5283524bebe74ebdbd"},
        {"65 bytes (standard)", QByteArray(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {"128 bytes: no padding", QByteArray(128, 'a'), "0ba02949de712838689e76e5885bf88117ba3444"},
        {"bytes 0..63: no padding", Sequence(64), "b9ac757bbc2979252e22727406872f94cbea56a1"},
        {"192 bytes: no padding", Sequence(192), "6dad5acb4dc003952f7a0b352ee5537ec381a228"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDigest::Of(c.input).Text(), QString::fromLatin1(c.text));
    }
}

TEST(Digest, EqualsSha1ExceptAtMultiplesOf64) {
    for (int size = 0; size <= 300; ++size) {
        SCOPED_TRACE(size);
        QByteArray input(size, '\0');
        for (int i = 0; i < size; ++i)
            input[i] = char((i * 131 + size * 7) & 0xFF);
        const QString sha1 =
            QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
        if (size % 64 == 0)
            EXPECT_NE(CDigest::Of(input).Text(), sha1);
        else
            EXPECT_EQ(CDigest::Of(input).Text(), sha1);
    }
}

TEST(Digest, MultiplesOf64ChainBlocksWithoutPadding) {
    // With no padding step the words depend on the blocks alone, in order; no length is mixed in.
    const QByteArray a(64, 'x');
    const QByteArray b = Sequence(64);
    EXPECT_EQ(CDigest::Of(a + b), CDigest::Of(a + b));
    EXPECT_NE(CDigest::Of(a + b), CDigest::Of(b + a));
    EXPECT_EQ(CDigest::Of(QByteArray()), CDigest::Initial());
}

TEST(Digest, TextIsFortyLowerCaseHexDigitsHighWordFirst) {
    CDigest digest;
    digest.Words = {0x00000001, 0xABCDEF01, 0x10, 0xFFFFFFFF, 0};
    EXPECT_EQ(digest.Text(), QStringLiteral("00000001abcdef0100000010ffffffff00000000"));
    EXPECT_EQ(CDigest::Initial().Text().size(), 40);
}

TEST(Digest, PasswordsAreDigestedInWindows1252) {
    EXPECT_EQ(CDigest::OfPassword(QStringLiteral("abc")), CDigest::Of(QByteArray("abc")));
    EXPECT_EQ(CDigest::OfPassword(QString()), CDigest::Initial());
    EXPECT_EQ(CDigest::OfPassword(QString::fromUtf8("caf\u00e9 \u20ac")),
              CDigest::Of(QByteArray("caf\xE9 \x80")));
    EXPECT_NE(CDigest::OfPassword(QStringLiteral("Abc")),
              CDigest::OfPassword(QStringLiteral("abc")));
}

TEST(Digest, Windows1252Conversion) {
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ASCII", QStringLiteral("Pass word 1!"), "Pass word 1!"},
        {"Latin-1 range", QString::fromUtf8("\u00e4\u00f6\u00fc\u00df\u00a5\u00ff"),
         "\xE4\xF6\xFC\xDF\xA5\xFF"},
        {"code page's own 0x80..0x9F", QString::fromUtf8("\u20ac\u201e\u0160\u0178\u2122"),
         "\x80\x84\x8A\x9F\x99"},
        {"outside the code page", QString::fromUtf8("\u0100\u4e2d"), "??"},
        {"surrogate pair is one character", QString::fromUtf8("a\U0001F600b"), "a?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToWindows1252(c.text), c.bytes);
    }
}
