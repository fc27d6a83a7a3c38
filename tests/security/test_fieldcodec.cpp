/*
 * Tests the field codec, which turns a text into stored bytes and back. EncodeField writes the
 * text's UTF-8 bytes plus a terminating NUL, zero-pads them to 8-byte blocks and enciphers them;
 * DecodeField reverses this. Level 0 enciphers with a scramble key, either the default one or one
 * the caller supplies, and gives the same bytes whatever master context is passed. Levels 1 and 2
 * encipher with the keyed master context and give identical bytes. Both calls need a non-null
 * context, return false on failure and leave their output argument as it was when they fail.
 */
#include "security/Blowfish.h"
#include "security/FieldCodec.h"

#include <gtest/gtest.h>

namespace {

// Output arguments start with this value so a test can tell whether a call replaced them or left
// them alone.
const QByteArray sentinel("untouched");

// Expected stored size: UTF-8 bytes plus one NUL, rounded up to whole 8-byte blocks. For example,
// "1234567" gives 7 + 1 = 8 bytes and "12345678" gives 9, rounded up to 16.
qsizetype EncodedSize(const QString& text) {
    // Empty text stores nothing at all, not even a block holding the NUL.
    if (text.isEmpty())
        return 0;
    const qsizetype n = text.toUtf8().size() + 1;
    return (n + 7) / 8 * 8;
}

// 500 numbered lines that mix in 2- and 3-byte UTF-8 characters, so the field spans many blocks.
QString LongText() {
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("line %1 \u00e9\u4e2d\n").arg(i);
    return text;
}

} // namespace

TEST(FieldCodec, ScrambleKeyDefault) {
    const QString key = DefaultScrambleKey();
    EXPECT_EQ(key.size(), 22);
    // The key is compared in 16-bit units, so the non-ASCII character at index 17 must stay a
    // single unit and must not turn into its UTF-8 bytes.
    EXPECT_EQ(key.at(17).unicode(), 0x00A5);
    EXPECT_EQ(key, QString::fromUtf8("*~=7+)|-?[;*]:<,W\u00a5=~+-"));
}

TEST(FieldCodec, RoundTripsForEveryLevel) {
    const CBlowfish master(QStringLiteral("Master1"));
    const QString texts[] = {QString(),
                             QStringLiteral("a"),
                             QStringLiteral("1234567"),
                             QStringLiteral("12345678"),
                             QString::fromUtf8("p\u00e4ssw\u00f6rd \u20ac"),
                             QString::fromUtf8("\u4e2d\u6587 \U0001F511"),
                             QStringLiteral("two\r\nlines\ttab"),
                             LongText()};
    // Every text is run at every level, including the empty text and a 4-byte UTF-8 character that
    // takes two 16-bit units.
    for (int security : {0, 1, 2}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(security);
            SCOPED_TRACE(text.left(20).toStdString());
            QByteArray data = sentinel;
            ASSERT_TRUE(EncodeField(text, security, &master, data));
            EXPECT_EQ(data.size(), EncodedSize(text));
            EXPECT_EQ(data.size() % 8, 0);
            // No run of the clear text's first bytes shows in the stored bytes.
            if (text.toUtf8().size() >= 6) {
                EXPECT_FALSE(data.contains(text.toUtf8().left(6)));
            }
            // Starts as a non-empty value so that the empty-text case shows that decoding really
            // clears the output.
            QString decoded = QStringLiteral("untouched");
            ASSERT_TRUE(DecodeField(data, security, &master, decoded));
            EXPECT_EQ(decoded, text);
        }
    }
}

TEST(FieldCodec, KnownEncodings) {
    // Known answers from a separate reference written from the cipher's rules (UTF-8 with the
    // NUL, zero padding, little-endian Blowfish blocks, text key of 16-bit units).
    const CBlowfish master(QStringLiteral("Master1"));
    struct Case {
        const char* name;
        QString text;
        int security;
        const char* hex;
    };
    const Case cases[] = {
        {"level 0, 6 characters", QStringLiteral("secret"), 0, "1aaaf653961cd77a"},
        {"level 0, 7 characters: 8 bytes", QStringLiteral("1234567"), 0, "b2d1ef506c0e3ace"},
        {"level 0, 8 characters: 16 bytes", QStringLiteral("12345678"), 0,
         "731eb4f85242f6a5949ac0b0fd42d81e"},
        {"level 0, non-ASCII", QString::fromUtf8("p\u00e4ssw\u00f6rd \u20ac"), 0,
         "23befbc4db64bbf58c25c0718ebb0d31"},
        {"level 1, master key", QStringLiteral("secret"), 1, "9457ebd4cf25d704"},
        {"level 2, master key", QStringLiteral("secret"), 2, "9457ebd4cf25d704"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data;
        ASSERT_TRUE(EncodeField(c.text, c.security, &master, data));
        EXPECT_EQ(data.toHex(), QByteArray(c.hex));
        QString decoded;
        ASSERT_TRUE(DecodeField(QByteArray::fromHex(c.hex), c.security, &master, decoded));
        EXPECT_EQ(decoded, c.text);
    }
}

TEST(FieldCodec, LevelZeroIgnoresTheMasterContext) {
    const CBlowfish first(QStringLiteral("first"));
    const CBlowfish second(QStringLiteral("second"));
    // A default-constructed context has no key; level 0 still accepts it, both for encoding and
    // for decoding.
    const CBlowfish cleared;
    QByteArray a, b, c;
    ASSERT_TRUE(EncodeField(QStringLiteral("hunter2"), 0, &first, a));
    ASSERT_TRUE(EncodeField(QStringLiteral("hunter2"), 0, &second, b));
    ASSERT_TRUE(EncodeField(QStringLiteral("hunter2"), 0, &cleared, c));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    QString text;
    ASSERT_TRUE(DecodeField(a, 0, &cleared, text));
    EXPECT_EQ(text, QStringLiteral("hunter2"));
}

TEST(FieldCodec, MasterLevelsDependOnTheMasterKey) {
    const CBlowfish first(QStringLiteral("first"));
    const CBlowfish second(QStringLiteral("second"));
    QByteArray a, b;
    ASSERT_TRUE(EncodeField(QStringLiteral("hunter2"), 1, &first, a));
    ASSERT_TRUE(EncodeField(QStringLiteral("hunter2"), 1, &second, b));
    EXPECT_NE(a, b);

    // Re-encoding after a master password change: decode with the old context, encode with the
    // new one.
    QString text;
    ASSERT_TRUE(DecodeField(a, 1, &first, text));
    QByteArray reencoded;
    ASSERT_TRUE(EncodeField(text, 1, &second, reencoded));
    // A decode with the old key followed by an encode with the new key matches a fresh encode with
    // the new key, because the same text and key always give the same bytes.
    EXPECT_EQ(reencoded, b);

    // A wrong key still "succeeds" (there is no integrity check) but does not give the text.
    QString wrong;
    EXPECT_TRUE(DecodeField(a, 1, &second, wrong));
    EXPECT_NE(wrong, QStringLiteral("hunter2"));
}

TEST(FieldCodec, WithoutContextNothingChanges) {
    for (int security : {0, 1, 2}) {
        SCOPED_TRACE(security);
        QByteArray data = sentinel;
        // A null context fails at every level, even level 0, whose bytes do not depend on the
        // context's key.
        EXPECT_FALSE(EncodeField(QStringLiteral("text"), security, nullptr, data));
        EXPECT_EQ(data, sentinel);
        // This holds for empty text as well, so the null check comes before the empty-text
        // shortcut.
        EXPECT_FALSE(EncodeField(QString(), security, nullptr, data));
        EXPECT_EQ(data, sentinel);

        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(DecodeField(QByteArray(8, 'x'), security, nullptr, text));
        EXPECT_EQ(text, QStringLiteral("untouched"));
        EXPECT_FALSE(DecodeField(QByteArray(), security, nullptr, text));
        EXPECT_EQ(text, QStringLiteral("untouched"));
    }
}

TEST(FieldCodec, MasterLevelsRefuseAContextThatIsNotKeyed) {
    // A cleared context only swaps the halves of each block; the field would be readable.
    const CBlowfish cleared;
    for (int security : {1, 2}) {
        SCOPED_TRACE(security);
        QByteArray data = sentinel;
        // The refusal also leaves the output untouched, as with a null context.
        EXPECT_FALSE(EncodeField(QStringLiteral("text"), security, &cleared, data));
        EXPECT_EQ(data, sentinel);
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(DecodeField(QByteArray(8, 'x'), security, &cleared, text));
        EXPECT_EQ(text, QStringLiteral("untouched"));
    }
}

TEST(FieldCodec, EmptyTextAndEmptyData) {
    const CBlowfish master(QStringLiteral("m"));
    // Level 2 is not run here.
    for (int security : {0, 1}) {
        SCOPED_TRACE(security);
        QByteArray data = sentinel;
        ASSERT_TRUE(EncodeField(QString(), security, &master, data));
        EXPECT_TRUE(data.isEmpty());
        QString text = QStringLiteral("untouched");
        ASSERT_TRUE(DecodeField(QByteArray(), security, &master, text));
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(FieldCodec, DecodingStopsAtTheFirstNulOrTheEnd) {
    const CBlowfish master(QStringLiteral("m"));
    struct Case {
        const char* name;
        QByteArray clear;
        QString text;
    };
    const Case cases[] = {
        {"NUL inside", QByteArray("ab\0cdefg", 8), QStringLiteral("ab")},
        {"NUL first", QByteArray(8, '\0'), QString()},
        {"no NUL at all", QByteArray("ABCDEFGHIJKLMNOP"), QStringLiteral("ABCDEFGHIJKLMNOP")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored bytes are built by enciphering the clear bytes directly, because EncodeField
        // always appends its own NUL and so could not produce a field that lacks one.
        QByteArray data = c.clear;
        ASSERT_TRUE(master.EncipherBlocks(data));
        const QByteArray stored = data;
        QString text;
        ASSERT_TRUE(DecodeField(data, 1, &master, text));
        EXPECT_EQ(text, c.text);
        // DecodeField must not change the bytes it is given.
        EXPECT_EQ(data, stored);
    }
    // A text with a NUL character keeps only what comes before it.
    QByteArray data;
    // fromUtf16 with an explicit length of 3 keeps the NUL inside the text, so the UTF-8 bytes
    // hold a NUL before "b".
    ASSERT_TRUE(EncodeField(QString::fromUtf16(u"a\u0000b", 3), 1, &master, data));
    QString text;
    ASSERT_TRUE(DecodeField(data, 1, &master, text));
    EXPECT_EQ(text, QStringLiteral("a"));
}

TEST(FieldCodec, GarbageFailsCleanly) {
    const CBlowfish master(QStringLiteral("m"));
    for (int security : {0, 1}) {
        // No size in this list is a multiple of 8, so none of them can be deciphered; both levels
        // must fail and leave the text unchanged.
        for (int size : {1, 3, 7, 9, 15, 1001}) {
            SCOPED_TRACE(security);
            SCOPED_TRACE(size);
            QByteArray data(size, '\xC3');
            QString text = QStringLiteral("untouched");
            EXPECT_FALSE(DecodeField(data, security, &master, text));
            EXPECT_EQ(text, QStringLiteral("untouched"));
        }
    }
    // Whole blocks of noise decode to some text (invalid UTF-8 becomes replacement characters).
    QByteArray noise(64, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 97 + 13) & 0xFF);
    QString text;
    EXPECT_TRUE(DecodeField(noise, 1, &master, text));
    // Each stored byte yields at most one 16-bit unit, so the text cannot be longer than the 64
    // bytes.
    EXPECT_LE(text.size(), 64);
}

TEST(FieldCodec, ScrambleKeyCanBeSupplied) {
    const CBlowfish master(QStringLiteral("m"));
    const QString custom = QStringLiteral("another key");
    QByteArray byDefault, byCustom;
    ASSERT_TRUE(EncodeField(QStringLiteral("pw"), 0, &master, byDefault));
    ASSERT_TRUE(EncodeField(QStringLiteral("pw"), 0, &master, byCustom, custom));
    EXPECT_NE(byDefault, byCustom);
    // Passing DefaultScrambleKey explicitly rewrites byDefault; the decode further down with no
    // key given must still read it, so the explicit default behaves the same as leaving the key
    // out.
    ASSERT_TRUE(EncodeField(QStringLiteral("pw"), 0, &master, byDefault, DefaultScrambleKey()));
    QString text;
    ASSERT_TRUE(DecodeField(byCustom, 0, &master, text, custom));
    EXPECT_EQ(text, QStringLiteral("pw"));
    // Decoding with the wrong scramble key still returns true, but it does not give back the text.
    ASSERT_TRUE(DecodeField(byCustom, 0, &master, text));
    EXPECT_NE(text, QStringLiteral("pw"));
    // Switching back and forth between keys on one thread gives the right context each time.
    ASSERT_TRUE(DecodeField(byDefault, 0, &master, text));
    EXPECT_EQ(text, QStringLiteral("pw"));
}
