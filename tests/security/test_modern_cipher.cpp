// The modern protection's primitives: the bounds of a file's key derivation cost, the derived
// key and its check, and the authenticated encryption.
#include "security/Blowfish.h"
#include "security/Digest.h"
#include "security/LockedValue.h"
#include "security/ModernCipher.h"

#include <QFile>

#include <memory>

#include <gtest/gtest.h>

namespace {

using ModernCipher::CFileKey;
using ModernCipher::CKdfParams;

// The cheapest cost that passes the bounds: one pass over 8 KiB. It keeps the derivations in these
// tests fast.
const CKdfParams kCheap{1, 8};
const QByteArray kSalt(ModernCipher::SaltSize, 's');

TEST(ModernCipher, ParametersOutsideTheBoundsAreRefused) {
    struct Case {
        CKdfParams params;
        bool accepted;
    };
    // Each limit is also tested one step past its edge. {64, 64 × 1024} and {4, 1024 × 1024} both
    // come to 4,194,304 for passes × KiB and are accepted, while {5, 1024 × 1024} goes past that
    // total and is refused even though each value is within its own limit.
    const std::vector<Case> cases = {
        {{1, 8}, true},
        {{0, 8}, false},
        {{1, 7}, false},
        {{64, 64 * 1024}, true},
        {{65, 8}, false},
        {{1, 1024 * 1024}, true},
        {{1, 1024 * 1024 + 1}, false},
        {{4, 1024 * 1024}, true},
        {{5, 1024 * 1024}, false}, // too much work
        {{0xFFFFFFFFu, 0xFFFFFFFFu}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.params.OpsLimit << " x " << c.params.MemLimitKiB);
        const QString refused = ModernCipher::CheckParams(c.params);
        EXPECT_EQ(refused.isEmpty(), c.accepted) << refused.toStdString();
        // Out of bounds, no key is derived at all.
        if (!c.accepted) {
            // Derive checks the cost before it does any work, and returns null when the cost is
            // refused.
            EXPECT_EQ(CFileKey::Derive(QStringLiteral("pw"), kSalt, c.params), nullptr);
        }
    }
}

TEST(ModernCipher, TheKeyCheckFollowsPasswordSaltAndCost) {
    const auto key = CFileKey::Derive(QStringLiteral("fuzz"), kSalt, kCheap);
    ASSERT_TRUE(key);
    // Pinned: files already written depend on the derivation (Argon2id, then the subkeys of
    // the context "TesselFK") staying what it is.
    EXPECT_EQ(key->KeyCheck().toHex(), QByteArray("f7bcbb4ddcc83dce8d13373eaff464ef"));
    // The key keeps its salt and cost so that both can be written out with the file.
    EXPECT_EQ(key->Salt(), kSalt);
    EXPECT_EQ(key->Params(), kCheap);
    EXPECT_TRUE(key->Matches(CFileKey::Derive(QStringLiteral("fuzz"), kSalt, kCheap)->KeyCheck()));
    // Changing any one input (the password's case, the salt, the passes or the memory) must give a
    // different key check.
    for (const auto& other : {CFileKey::Derive(QStringLiteral("Fuzz"), kSalt, kCheap),
                              CFileKey::Derive(QStringLiteral("fuzz"), QByteArray(16, 't'), kCheap),
                              CFileKey::Derive(QStringLiteral("fuzz"), kSalt, CKdfParams{2, 8}),
                              CFileKey::Derive(QStringLiteral("fuzz"), kSalt, CKdfParams{1, 16})}) {
        ASSERT_TRUE(other);
        EXPECT_FALSE(key->Matches(other->KeyCheck()));
    }
    // A check that is one byte short never matches, even as a prefix of the real one.
    EXPECT_FALSE(key->Matches(key->KeyCheck().left(15)));
    // A salt one byte short of the expected size makes Derive return null.
    EXPECT_EQ(CFileKey::Derive(QStringLiteral("fuzz"), kSalt.left(15), kCheap), nullptr);
    // New keys get new salts.
    EXPECT_NE(CFileKey::DeriveNew(QStringLiteral("fuzz"), kCheap)->Salt(),
              CFileKey::DeriveNew(QStringLiteral("fuzz"), kCheap)->Salt());
}

TEST(ModernCipher, SealedBytesOpenOnlyUnchanged) {
    const auto key = CFileKey::Derive(QStringLiteral("fuzz"), kSalt, kCheap);
    const auto other = CFileKey::Derive(QStringLiteral("fuzz!"), kSalt, kCheap);
    const QByteArray plain("the compressed archive");
    const QByteArray header("header bytes");
    const QByteArray nonce = ModernCipher::RandomBytes(ModernCipher::NonceSize);
    const QByteArray sealed = key->Seal(plain, header, nonce);
    // Sealing adds a tag of TagSize bytes and nothing else, so the output is exactly TagSize bytes
    // longer than the input.
    EXPECT_EQ(sealed.size(), plain.size() + ModernCipher::TagSize);
    QByteArray opened;
    ASSERT_TRUE(key->Open(sealed, header, nonce, opened));
    EXPECT_EQ(opened, plain);
    // Flipping the top bit of any single byte, in the text or in the tag, must make Open fail and
    // leave its output empty.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray changed = sealed;
        changed[i] = char(changed.at(i) ^ 0x80);
        EXPECT_FALSE(key->Open(changed, header, nonce, opened)) << i;
        EXPECT_TRUE(opened.isEmpty());
    }
    QByteArray otherNonce = nonce;
    otherNonce[0] = char(otherNonce.at(0) ^ 1);
    // The header is authenticated along with the text, so changing even one letter's case in it
    // makes Open fail.
    EXPECT_FALSE(key->Open(sealed, QByteArray("header byteS"), nonce, opened));
    EXPECT_FALSE(key->Open(sealed, header, otherNonce, opened));
    EXPECT_FALSE(other->Open(sealed, header, nonce, opened));
    // Input shorter than one tag is refused.
    EXPECT_FALSE(key->Open(sealed.left(ModernCipher::TagSize - 1), header, nonce, opened));
    // The empty text seals to a tag alone.
    ASSERT_TRUE(key->Open(key->Seal({}, header, nonce), header, nonce, opened));
    EXPECT_TRUE(opened.isEmpty());
}

TEST(ModernCipher, TuningStaysWithinTheBounds) {
    // Whatever Tune measures, its result must pass CheckParams, must use the fixed memory size and
    // must do at least 2 passes.
    const CKdfParams tuned = ModernCipher::Tune(0.05);
    EXPECT_TRUE(ModernCipher::CheckParams(tuned).isEmpty());
    EXPECT_EQ(tuned.MemLimitKiB, ModernCipher::TunedMemLimitKiB);
    EXPECT_GE(tuned.OpsLimit, 2u);
}

TEST(ModernCipher, SecureBytesStartZeroedAndWipe) {
    CSecureBytes bytes(32);
    ASSERT_EQ(bytes.Size(), 32u);
    for (std::size_t i = 0; i < bytes.Size(); ++i)
        EXPECT_EQ(bytes.Data()[i], 0);
    // The buffer is filled with a nonzero value first, so that the check after Wipe can tell
    // wiping from bytes that simply stayed zero.
    std::fill(bytes.Data(), bytes.Data() + 32, 0xAB);
    bytes.Wipe();
    for (std::size_t i = 0; i < bytes.Size(); ++i)
        EXPECT_EQ(bytes.Data()[i], 0);
}

} // namespace

// The keys a signed-in user holds are locked in memory: the mapping that holds them counts
// locked kilobytes in /proc/self/smaps (never swapped out).
TEST(LockedValue, TheValueLivesInLockedMemory) {
    CLockedValue<CBlowfish> key;
    (*key).Key(QStringLiteral("secret"));
    CLockedValue<CDigest> digest{CDigest::OfPassword(QStringLiteral("secret"))};
    EXPECT_EQ((*digest).Text(), CDigest::OfPassword(QStringLiteral("secret")).Text());
    // For comparison: an ordinary heap value, not locked.
    auto plain = std::make_unique<CBlowfish>();

    QFile smaps(QStringLiteral("/proc/self/smaps"));
    ASSERT_TRUE(smaps.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    // Finds the mapping whose address range contains the given address and returns its Locked
    // field in kB, or -1 when no mapping contains the address.
    const auto lockedKiB = [&lines](const void* address) {
        const auto at = reinterpret_cast<quintptr>(address);
        bool inside = false;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> words = line.simplified().split(' ');
            const QList<QByteArray> range = words.value(0).split('-');
            // Each mapping in smaps starts with a "from-to" hex range, while its field lines start
            // with a name ending in ':'. This test keeps a field name from ever being read as a
            // range.
            if (range.size() == 2 && !words.value(0).endsWith(':')) {
                bool ok1 = false, ok2 = false;
                const quintptr from = range[0].toULongLong(&ok1, 16);
                const quintptr to = range[1].toULongLong(&ok2, 16);
                // Each new range line resets the flag, so a Locked field counts only for the
                // mapping it belongs to.
                inside = ok1 && ok2 && from <= at && at < to;
            } else if (inside && words.value(0) == "Locked:") {
                return words.value(1).toLongLong();
            }
        }
        return qint64(-1);
    };
    EXPECT_GT(lockedKiB(key.Address()), 0);
    EXPECT_GT(lockedKiB(digest.Address()), 0);
    // The ordinary heap value sits in a mapping that reports 0 locked kB, which shows that the
    // locked readings above come from the locked values and not from the way the test measures.
    EXPECT_EQ(lockedKiB(plain.get()), 0);
}
