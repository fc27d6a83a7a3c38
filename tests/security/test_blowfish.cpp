/*
 * Tests for CBlowfish, a Blowfish block cipher. They check the initial tables and published ECB
 * answers, both on word pairs and on 8-byte blocks whose halves are little-endian words. They also
 * check how a text key of 16-bit code units enters the P array, and clearing and rekeying.
 * Whole-buffer ECB calls accept only lengths that are multiples of 8, and PadWithZeros extends a
 * buffer to such a length. The helpers turn hex strings into key texts, words and blocks.
 */
#include "security/Blowfish.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Eric Young's ECB test vectors (8-byte keys). They are written big-endian: the first four
// bytes of the clear and cipher texts form the left word.
struct EcbVector {
    // Each field is 16 hex digits, which is 8 bytes.
    const char* key;
    const char* clear;
    const char* cipher;
};

const EcbVector ecbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// A key of bytes becomes a text whose code units are the bytes.
QString KeyText(const char* hex) {
    // Each byte is widened as unsigned, so a byte above 0x7F becomes a unit from 0x80 to 0xFF, not
    // a negative value. The key rule then sees the same numbers as in a byte key.
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString text;
    for (char byte : bytes)
        text.append(QChar(char16_t(static_cast<unsigned char>(byte))));
    return text;
}

// The big-endian block of the vectors in the file's layout: each half's bytes reversed.
QByteArray LittleEndianBlock(const char* hex) {
    // Example: the bytes 01 02 03 04 05 06 07 08 become 04 03 02 01 08 07 06 05.
    const QByteArray big = QByteArray::fromHex(hex);
    QByteArray little(8, '\0');
    for (int i = 0; i < 4; ++i) {
        little[i] = big[3 - i];
        little[4 + i] = big[7 - i];
    }
    return little;
}

// half 0 takes the first eight hex digits and half 1 the last eight, each read as one number. For
// "0011223344556677", half 1 gives 0x44556677.
quint32 Word(const char* hex, int half) {
    return QByteArray(hex + 8 * half, 8).toUInt(nullptr, 16);
}

// The non-const data() detaches a shared array, so writes through this pointer change only this
// QByteArray.
unsigned char* Bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

} // namespace

// Spot-checks the first and last P words, the first word of each S box and the last word of the
// fourth box.
TEST(Blowfish, InitialTablesAreTheDigitsOfPi) {
    EXPECT_EQ(CBlowfish::InitialP[0], 0x243F6A88u);
    EXPECT_EQ(CBlowfish::InitialP[17], 0x8979FB1Bu);
    EXPECT_EQ(CBlowfish::InitialS[0][0], 0xD1310BA6u);
    EXPECT_EQ(CBlowfish::InitialS[1][0], 0x4B7A70E9u);
    EXPECT_EQ(CBlowfish::InitialS[2][0], 0xE93D5A68u);
    EXPECT_EQ(CBlowfish::InitialS[3][0], 0x3A39CE37u);
    EXPECT_EQ(CBlowfish::InitialS[3][255], 0x3AC372E6u);
}

// Each pair of clear words must encipher to the cipher words and decipher back again.
TEST(Blowfish, PublishedVectorsAsWords) {
    for (const EcbVector& v : ecbVectors) {
        SCOPED_TRACE(v.key);
        SCOPED_TRACE(v.clear);
        const CBlowfish context(KeyText(v.key));
        quint32 left = Word(v.clear, 0);
        quint32 right = Word(v.clear, 1);
        context.EncipherWords(left, right);
        EXPECT_EQ(left, Word(v.cipher, 0));
        EXPECT_EQ(right, Word(v.cipher, 1));
        context.DecipherWords(left, right);
        EXPECT_EQ(left, Word(v.clear, 0));
        EXPECT_EQ(right, Word(v.clear, 1));
    }
}

// The same vectors go through the byte interface. A single 8-byte block is a whole multiple of 8,
// so DecipherBlocks must accept it.
TEST(Blowfish, PublishedVectorsInLittleEndianBlocks) {
    for (const EcbVector& v : ecbVectors) {
        SCOPED_TRACE(v.key);
        SCOPED_TRACE(v.clear);
        const CBlowfish context(KeyText(v.key));
        QByteArray block = LittleEndianBlock(v.clear);
        context.EncipherBlock(Bytes(block));
        EXPECT_EQ(block.toHex(), LittleEndianBlock(v.cipher).toHex());
        ASSERT_TRUE(context.DecipherBlocks(block));
        EXPECT_EQ(block.toHex(), LittleEndianBlock(v.clear).toHex());
    }
}

TEST(Blowfish, BlockBytesAreLittleEndianWords) {
    // The bytes 01..08 enter the cipher as L = 0x04030201 and R = 0x08070605.
    const CBlowfish context(QStringLiteral("key"));
    quint32 left = 0x04030201;
    quint32 right = 0x08070605;
    context.EncipherWords(left, right);
    QByteArray block = QByteArray::fromHex("0102030405060708");
    context.EncipherBlock(Bytes(block));
    const unsigned char* b = Bytes(block);
    // Each group of four ciphered bytes, read as a little-endian word, must equal the word-level
    // result.
    EXPECT_EQ(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24, left);
    EXPECT_EQ(quint32(b[4]) | quint32(b[5]) << 8 | quint32(b[6]) << 16 | quint32(b[7]) << 24,
              right);
}

TEST(Blowfish, TextKeysWithSixteenBitCodeUnits) {
    // Known answers from a separate reference written from the key rule: each P word is XORed
    // with ((c0 << 8 | c1) << 8 | c2) << 8 | c3 in 32 bits, the units at their full 16 bits.
    // The block is the bytes 01..08 in the little-endian layout.
    struct Case {
        const char* name;
        QString key;
        const char* cipher;
    };
    const Case cases[] = {
        {"empty text", QString(), "f2be2ecfb8182ae0"},
        {"ASCII", QStringLiteral("abc"), "23729c1d1a916855"},
        {"units above 0xFF", QString::fromUtf8("\u0100\u20ac"), "066c918e4d3e6858"},
        {"Latin-1 letters", QString::fromUtf8("Gr\u00fc\u00dfe"), "932d1d8d47ca426a"},
        {"surrogate pair as two units", QString::fromUtf8("\U0001F600x"), "4da1f18f5449ef48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CBlowfish context(c.key);
        // IsKeyed is expected in every case, the empty text included.
        EXPECT_TRUE(context.IsKeyed());
        QByteArray block = QByteArray::fromHex("0102030405060708");
        context.EncipherBlock(Bytes(block));
        EXPECT_EQ(block.toHex(), QByteArray(c.cipher));
    }
}

TEST(Blowfish, WideUnitOverlapsTheUnitsBeforeIt) {
    // The one unit 0x0100 repeated gives the word ((0x100 << 8 | 0x100) << 8 | 0x100) << 8 |
    // 0x100 = 0x01010100 in 32 bits: the same as the four byte-sized units 01 01 01 00.
    const CBlowfish wide(QString(QChar(char16_t(0x0100))));
    // The explicit length 4 keeps the trailing zero unit as part of the key.
    const CBlowfish bytes(QString::fromUtf16(u"\u0001\u0001\u0001\u0000", 4));
    EXPECT_EQ(wide.PArray(), bytes.PArray());
    for (int box = 0; box < 4; ++box)
        EXPECT_EQ(wide.SBox(box), bytes.SBox(box));
    // Units below 256 are key bytes: "abc" equals the byte key 61 62 63.
    EXPECT_EQ(CBlowfish(QStringLiteral("abc")).PArray(), CBlowfish(KeyText("616263")).PArray());
}

TEST(Blowfish, EmptyKeyLeavesThePArrayUnchangedBeforeTheContinuation) {
    // XORing with zeros: the same schedule as a key of any number of zero units.
    const CBlowfish empty{QString()};
    EXPECT_EQ(empty.PArray(), CBlowfish(QString(8, QChar(0))).PArray());
    EXPECT_EQ(empty.PArray(), CBlowfish(QString(3, QChar(0))).PArray());
    EXPECT_NE(empty.PArray(), CBlowfish(QStringLiteral("\x01")).PArray());
}

// A default context is unkeyed with all tables zero. Clear zeroes the P and S tables as well as
// dropping the keyed state.
TEST(Blowfish, ClearedContextIsAllZero) {
    const auto isZero = [](const CBlowfish& context) {
        for (quint32 word : context.PArray())
            if (word != 0)
                return false;
        for (int box = 0; box < 4; ++box)
            for (quint32 word : context.SBox(box))
                if (word != 0)
                    return false;
        return true;
    };
    CBlowfish context;
    EXPECT_FALSE(context.IsKeyed());
    EXPECT_TRUE(isZero(context));
    context.Key(QStringLiteral("secret"));
    EXPECT_TRUE(context.IsKeyed());
    EXPECT_FALSE(isZero(context));
    context.Clear();
    EXPECT_FALSE(context.IsKeyed());
    EXPECT_TRUE(isZero(context));
}

// Key starts again from the initial tables instead of mixing into the current ones. Otherwise the
// result would depend on the earlier key.
TEST(Blowfish, RekeyingStartsFromTheInitialTables) {
    CBlowfish context(QStringLiteral("first"));
    context.Key(QStringLiteral("second"));
    EXPECT_EQ(context.PArray(), CBlowfish(QStringLiteral("second")).PArray());
}

// PadWithZeros brings 21 bytes up to 24 by adding three zero bytes. It leaves 16 bytes and an
// empty buffer as they are. Enciphering the buffer must match enciphering each 8-byte block on its
// own.
TEST(Blowfish, EcbBuffersAndPadding) {
    const CBlowfish context(QStringLiteral("buffer key"));
    QByteArray data("twenty-one bytes long");
    CBlowfish::PadWithZeros(data);
    ASSERT_EQ(data.size(), 24);
    EXPECT_EQ(data.right(3), QByteArray(3, '\0'));
    const QByteArray clear = data;

    ASSERT_TRUE(context.EncipherBlocks(data));
    // ECB: each block on its own.
    for (int at = 0; at < 24; at += 8) {
        QByteArray block = clear.mid(at, 8);
        context.EncipherBlock(Bytes(block));
        EXPECT_EQ(block, data.mid(at, 8));
    }
    ASSERT_TRUE(context.DecipherBlocks(data));
    EXPECT_EQ(data, clear);

    QByteArray whole(16, 'z');
    CBlowfish::PadWithZeros(whole);
    EXPECT_EQ(whole.size(), 16);
    QByteArray empty;
    CBlowfish::PadWithZeros(empty);
    EXPECT_TRUE(empty.isEmpty());
    // An empty buffer is zero whole blocks, so it is accepted.
    EXPECT_TRUE(context.EncipherBlocks(empty));
}

// Both calls refuse any length that is not a multiple of 8. Sizes 9 and 17 hold whole leading
// blocks, yet the data comes back unchanged, so nothing is processed before the refusal.
TEST(Blowfish, PartialBlocksAreRefused) {
    const CBlowfish context(QStringLiteral("k"));
    for (int size : {1, 7, 9, 15, 17}) {
        SCOPED_TRACE(size);
        QByteArray data(size, 'q');
        const QByteArray before = data;
        EXPECT_FALSE(context.EncipherBlocks(data));
        EXPECT_FALSE(context.DecipherBlocks(data));
        EXPECT_EQ(data, before);
    }
}
