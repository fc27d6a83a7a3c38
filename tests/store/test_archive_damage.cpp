/*
 * Builds one small archive, wraps it four ways (headerless, compressed, stored blocks, and
 * protected with a toy XOR cipher) and hands each to ReadAll, which opens the container and then
 * reads the records back in the order SmallArchive wrote them. The tests check that intact forms
 * read whole, that every truncation and every sampled byte flip ends without a crash, that random
 * bytes give one of the three outcomes, and that a patched header length raises an archive
 * exception.
 */
#include "test_archive_support.h"

#include "store/archive/BookmarkFile.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using namespace archive_test;
using namespace BookmarkFile;

namespace {

class XorCipher : public IBlockCipher {
public:
    void EncryptBlock(unsigned char* block) const override {
        for (int i = 0; i < 8; ++i)
            block[i] ^= static_cast<unsigned char>(0xA5 + i);
    }
    // XOR with the same per-position mask is its own inverse, so decrypting repeats the
    // encryption.
    void DecryptBlock(unsigned char* block) const override { EncryptBlock(block); }
};

// Keys ignores the check bytes it is given, so any value here still opens the protected form.
const QByteArray Check = "fedcba9876543210";

// A small document-like archive: a current node written first, a tree that refers back to
// it, leaves, wide and UTF-8 texts, arrays.
QByteArray SmallArchive() {
    // The write order below must match ReadAll step for step; adding or reordering a write here
    // needs the same change there.
    const CArchiveClassRegistry registry = MakeRegistry();
    TNode root("Bookmarks");
    TNode* current = new TNode("My Bookmarks");
    current->Children.append(new TNode(QStringLiteral("Caf\u00e9")));
    root.Children.append(current);
    root.Children.append(new TNode("Other"));
    root.Ref = current;
    TLeaf leaf{42};
    CArchiveWriter w(registry);
    w.WriteObject(current);
    w.WriteInt(17);
    w.WriteObject(&root);
    w.WriteObject(&leaf);
    // Writing the same leaf a second time exercises the writer's handling of an object already in
    // the stream.
    w.WriteObject(&leaf);
    w.WriteWideText(QStringLiteral("Schl\u00fcssel"));
    w.WriteIntArray({1, 2, 3});
    w.WriteByteArray("pw");
    w.WriteDateTime({0, 45000.25});
    return w.TakeData();
}

// Refused covers a non-Ok open status or an empty archive; ArchiveError means a CArchiveException
// was thrown.
enum class Outcome { Read, Refused, ArchiveError };

// What the document does with a file: open the container, then read the records; the root
// is adopted, everything else stays with the reader. Returns what happened; any exception
// other than the archive exception escapes and fails the test.
Outcome ReadAll(const QByteArray& file, const KeySource& keys) {
    try {
        const COpenResult opened = OpenBytes(file, keys);
        if (opened.Status != OpenStatus::Ok)
            return Outcome::Refused;
        // A zero-length cut therefore counts as Refused and never reaches the reader.
        if (opened.Archive.isEmpty())
            return Outcome::Refused;
        const CArchiveClassRegistry registry = MakeRegistry();
        CArchiveReader r(registry, opened.Archive);
        TNode* current = r.ReadObject<TNode>();
        r.ReadInt();
        std::unique_ptr<TNode> root;
        // Adopting moves ownership into root, so the tree is freed when ReadAll returns, also when
        // a later read throws.
        if (TNode* node = r.ReadObject<TNode>())
            root.reset(r.Adopt(node));
        r.ReadObject<TLeaf>();
        r.ReadObject<TLeaf>();
        r.ReadWideText();
        r.ReadIntArray();
        r.ReadByteArray();
        r.ReadDateTime();
        (void)current;
        return Outcome::Read;
    } catch (const CArchiveException&) {
        return Outcome::ArchiveError;
    }
}

KeySource Keys() {
    // Each key request gets a fresh XorCipher whatever the check bytes, so the protected form
    // always decrypts.
    return [](const QByteArray&) { return std::make_unique<XorCipher>(); };
}

struct FileForm {
    const char* name;
    QByteArray file;
};

std::vector<FileForm> Forms() {
    const QByteArray archive = SmallArchive();
    const XorCipher cipher;
    return {
        {"headerless", archive},
        {"compressed", BuildFile(archive, 9)},
        {"stored blocks", BuildFile(archive, 0)},
        {"protected", BuildFile(archive, 5, &cipher, Check)},
    };
}

} // namespace

TEST(ArchiveDamage, EveryFormReadsWhole) {
    for (const FileForm& form : Forms()) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(ReadAll(form.file, Keys()), Outcome::Read);
    }
}

TEST(ArchiveDamage, TruncationAtEveryByteFailsCleanly) {
    for (const FileForm& form : Forms()) {
        SCOPED_TRACE(form.name);
        // n stops one short of the full size, so every strict prefix is tried, starting with the
        // empty file.
        for (qsizetype n = 0; n < form.file.size(); ++n) {
            SCOPED_TRACE(n);
            const Outcome outcome = ReadAll(form.file.left(n), Keys());
            // A protected body cut to a whole number of blocks past the zlib stream's end
            // cannot be told from the padding; everything else must fail.
            if (QByteArray(form.name) == "protected" && outcome == Outcome::Read)
                continue;
            EXPECT_NE(outcome, Outcome::Read);
        }
    }
}

TEST(ArchiveDamage, FlippedBytesNeverCrash) {
    // Each byte is damaged four separate times: low bit, high bit, all bits, all but the high bit.
    const unsigned char masks[] = {0x01, 0x80, 0xFF, 0x7F};
    for (const FileForm& form : Forms()) {
        SCOPED_TRACE(form.name);
        int errors = 0;
        for (qsizetype i = 0; i < form.file.size(); ++i)
            for (unsigned char mask : masks) {
                QByteArray damaged = form.file;
                damaged[i] = static_cast<char>(damaged[i] ^ mask);
                if (ReadAll(damaged, Keys()) != Outcome::Read)
                    ++errors;
            }
        // Single flips may still read; the loop's real demand is that none crashes or throws a
        // foreign exception.
        EXPECT_GT(errors, 0);
    }
}

TEST(ArchiveDamage, RandomInputNeverCrashes) {
    // A fixed seed makes the 3000 rounds repeat exactly; the hex trace names the failing input.
    std::mt19937 random(12345);
    const QByteArray archive = SmallArchive();
    for (int round = 0; round < 3000; ++round) {
        QByteArray data;
        if (round % 2) {
            // Random bytes after a valid prefix of the archive.
            data = archive.left(random() % archive.size());
            const int extra = random() % 64;
            for (int i = 0; i < extra; ++i)
                data.append(static_cast<char>(random()));
        } else {
            const int size = random() % 128;
            for (int i = 0; i < size; ++i)
                data.append(static_cast<char>(random() % 4 == 0 ? 0xFF : random()));
        }
        SCOPED_TRACE(data.toHex().toStdString());
        const Outcome outcome = ReadAll(data, Keys());
        // Any of the three outcomes passes; the point is that ReadAll returns at all.
        EXPECT_TRUE(outcome == Outcome::Read || outcome == Outcome::ArchiveError ||
                    outcome == Outcome::Refused);
    }
}

TEST(ArchiveDamage, HugeAnnouncedLengthInTheHeader) {
    QByteArray file = BuildFile(SmallArchive(), 9);
    for (quint32 length : {0xFFFFFFFFu, 0x40000001u, 0x10000000u, 1u}) {
        SCOPED_TRACE(length);
        // Offset 25 holds the little-endian announced archive length; each round overwrites the
        // previous value, and even 1, far below the real size, must throw.
        qToLittleEndian(length, file.data() + 25);
        EXPECT_EQ(ReadAll(file, Keys()), Outcome::ArchiveError);
    }
}
