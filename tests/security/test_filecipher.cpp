/*
 * Tests how an older file format is protected by a password digest. CheckBytes gives a
 * 16-character check value taken from the digest text, and CheckMatches compares a stored check
 * against it. KeyContext keys a Blowfish context with the digest, and EncryptBody and DecryptBody
 * encipher the file body in place with that context. The body is zero-padded to 8-byte blocks, and
 * decryption keeps that padding.
 */
#include "security/Blowfish.h"
#include "security/Digest.h"
#include "security/FileCipher.h"

#include <gtest/gtest.h>

TEST(FileCipher, CheckBytesAreTheFirstSixteenDigestCharacters) {
    // The check is the first 16 characters of the digest's lower-case hex text, stored as ASCII
    // bytes.
    EXPECT_EQ(FileCipher::CheckBytes(CDigest::OfPassword(QStringLiteral("abc"))),
              QByteArray("a9993e364706816a"));
    EXPECT_EQ(FileCipher::CheckBytes(CDigest::Initial()), QByteArray("67452301efcdab89"));
}

TEST(FileCipher, CheckMatching) {
    const CDigest digest = CDigest::OfPassword(QStringLiteral("abc"));
    struct Case {
        const char* name;
        QByteArray check;
        bool matches;
    };
    // Matching ignores case but needs exactly 16 bytes; a file whose check area holds zero bytes
    // never matches.
    const Case cases[] = {
        {"same", "a9993e364706816a", true},
        {"upper case", "A9993E364706816A", true},
        {"another password", FileCipher::CheckBytes(CDigest::OfPassword(QStringLiteral("abd"))),
         false},
        {"zero bytes of a plain file", QByteArray(16, '\0'), false},
        {"too short", "a9993e364706816", false},
        {"too long", "a9993e364706816ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileCipher::CheckMatches(c.check, digest), c.matches);
    }
}

TEST(FileCipher, BodyKeyedWithTheDigestText) {
    // Known answer from a separate reference: the key is the 40-character digest text of "abc".
    CBlowfish context;
    FileCipher::KeyContext(context, CDigest::OfPassword(QStringLiteral("abc")));
    EXPECT_TRUE(context.IsKeyed());
    // The 16-byte body is already two whole blocks, so no padding is added here.
    QByteArray body("compressed body!");
    FileCipher::EncryptBody(body, context);
    EXPECT_EQ(body.toHex(), QByteArray("41872fa45a32f3f3b66ac38c3286a438"));
    ASSERT_TRUE(FileCipher::DecryptBody(body, context));
    EXPECT_EQ(body, QByteArray("compressed body!"));
}

TEST(FileCipher, BodyIsPaddedAndThePaddingStays) {
    CBlowfish context;
    FileCipher::KeyContext(context, CDigest::OfPassword(QStringLiteral("pw")));
    // 13 bytes are padded with 3 zero bytes to reach 16.
    QByteArray body("thirteen byte");
    FileCipher::EncryptBody(body, context);
    ASSERT_EQ(body.size(), 16);
    ASSERT_TRUE(FileCipher::DecryptBody(body, context));
    EXPECT_EQ(body, QByteArray("thirteen byte") + QByteArray(3, '\0'));

    QByteArray damaged(17, 'x');
    // A body that is not a whole number of blocks is refused and its bytes are left unchanged.
    EXPECT_FALSE(FileCipher::DecryptBody(damaged, context));
    EXPECT_EQ(damaged, QByteArray(17, 'x'));
}
