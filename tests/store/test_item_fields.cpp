/*
 * Checks how a bookmark encodes a secret field with a CBlowfish context: each security level gives
 * whole 8-byte blocks that decode back, only level 0 ignores the master key, a null context fails
 * and leaves the output as it was, and level 0 uses a static scramble key that SetScrambleKey
 * replaces and an empty string restores.
 */
#include "security/Blowfish.h"
#include "store/Bookmark.h"

#include <gtest/gtest.h>

TEST(ItemFields, EncodeAndDecodeWithTheKeyTheSecurityLevelSelects) {
    CBlowfish master;
    master.Key(QStringLiteral("master pass phrase"));
    const QString secret = QString::fromUtf8("p\xC3\xA4ss w0rd \xE6\x97\xA5");
    for (int security : {0, 1, 2}) {
        SCOPED_TRACE(security);
        CBookmark item(QStringLiteral("n"), QStringLiteral("http://a/"));
        item.Security = security;
        QByteArray data;
        ASSERT_TRUE(item.EncodeField(secret, &master, data));
        // The output is whole 8-byte blocks, the Blowfish block size, even for a secret with
        // multi-byte characters.
        EXPECT_EQ(data.size() % 8, 0);
        QString back;
        ASSERT_TRUE(item.DecodeField(data, &master, back));
        EXPECT_EQ(back, secret);

        // Level 0 does not depend on the master key; the other levels do.
        CBlowfish other;
        other.Key(QStringLiteral("another"));
        QString withOther;
        ASSERT_TRUE(item.DecodeField(data, &other, withOther));
        // Decoding with the wrong key still succeeds and only yields other text at levels 1 and 2,
        // so success alone does not prove the key was right.
        EXPECT_EQ(withOther == secret, security == 0);

        // Without a context nothing happens.
        QByteArray untouched("keep");
        EXPECT_FALSE(item.EncodeField(secret, nullptr, untouched));
        EXPECT_EQ(untouched, "keep");
        QString unchanged = QStringLiteral("keep");
        EXPECT_FALSE(item.DecodeField(data, nullptr, unchanged));
        EXPECT_EQ(unchanged, "keep");
    }
}

TEST(ItemFields, TheScrambleKeyComesFromTheSettings) {
    CBlowfish master;
    master.Key(QStringLiteral("m"));
    CBookmark item(QStringLiteral("n"), QStringLiteral("http://a/"));
    item.Security = 0;
    QByteArray withDefault, withOwn;
    ASSERT_TRUE(item.EncodeField(QStringLiteral("secret"), &master, withDefault));
    // The scramble key is static state of CBookmark, so it is reset below before the test ends;
    // otherwise later tests would encode level 0 with this key.
    CBookmark::SetScrambleKey(QStringLiteral("a key of our own"));
    ASSERT_TRUE(item.EncodeField(QStringLiteral("secret"), &master, withOwn));
    QString back;
    ASSERT_TRUE(item.DecodeField(withOwn, &master, back));
    EXPECT_EQ(back, "secret");
    CBookmark::SetScrambleKey(QString()); // empty: back to the default
    EXPECT_NE(withDefault, withOwn);
    ASSERT_TRUE(item.DecodeField(withDefault, &master, back));
    EXPECT_EQ(back, "secret");
}
