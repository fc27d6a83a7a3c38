/*
 * Checks the bookmark file container end to end: the header BuildFile writes, compression levels,
 * which header and content versions open or are refused, protected bodies with a toy cipher and
 * with password-derived keys, the bounds Expand puts on announced lengths, truncated headers, and
 * saving and opening on disk. SampleArchive supplies the archive bytes and OldHeader
 * hand-assembles headers of any version around a body. Protected files are expected to carry their
 * check bytes at offset 9 and a body of whole 8-byte blocks.
 */
#include "test_archive_support.h"

#include "store/archive/BlowfishBlockCipher.h"
#include "store/archive/BookmarkFile.h"

#include "security/Digest.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace archive_test;
using namespace BookmarkFile;

namespace {

// A block cipher for tests: adds a key to every byte and reverses the block.
class TestCipher : public IBlockCipher {
public:
    explicit TestCipher(unsigned char key) : m_key(key) {}
    // Byte i gets key plus i added and lands at position 7 minus i; with key 0x5A, a 0x10 at
    // position 0 becomes 0x6A at position 7. DecryptBlock undoes both steps modulo 256.
    void EncryptBlock(unsigned char* block) const override {
        // A temporary is needed because the output order is reversed; writing in place would
        // overwrite bytes not yet read.
        unsigned char tmp[8];
        for (int i = 0; i < 8; ++i)
            tmp[7 - i] = static_cast<unsigned char>(block[i] + m_key + i);
        std::copy(tmp, tmp + 8, block);
    }
    void DecryptBlock(unsigned char* block) const override {
        unsigned char tmp[8];
        for (int i = 0; i < 8; ++i)
            tmp[i] = static_cast<unsigned char>(block[7 - i] - m_key - i);
        std::copy(tmp, tmp + 8, block);
    }

private:
    unsigned char m_key;
};

const QByteArray TestCheck = "0123456789abcdef";

KeySource TestKeys(int* asked = nullptr) {
    // Asserts that the container passes the header's check bytes unchanged and always answers with
    // key 0x5A, the key the protected tests build with; asked, when given, counts the requests.
    return [asked](const QByteArray& check) -> std::unique_ptr<IBlockCipher> {
        if (asked)
            ++*asked;
        EXPECT_EQ(check, TestCheck);
        return std::make_unique<TestCipher>(0x5A);
    };
}

QByteArray SampleArchive(int nodes = 50) {
    const CArchiveClassRegistry registry = MakeRegistry();
    TNode root("Bookmarks");
    for (int i = 0; i < nodes; ++i)
        root.Children.append(new TNode(QStringLiteral("Folder %1 \u00e9").arg(i)));
    // With zero nodes value(0) yields null, so a null object is written first and Ref stays null.
    root.Ref = root.Children.value(0);
    CArchiveWriter w(registry);
    w.WriteObject(root.Children.value(0));
    w.WriteObject(&root);
    w.WriteWideText(QStringLiteral("keyword"));
    return w.TakeData();
}

// Lays out signature, version byte, CheckSize zero bytes, 32-bit little-endian length and, only if
// given, a 32-bit content version, then the body; with the offsets CurrentHeaderLayout checks, the
// length lands at 25 and the content version at 29.
QByteArray OldHeader(quint8 version, quint32 length, const QByteArray& body,
                     std::optional<qint32> contentVersion = {}) {
    QByteArray file(Signature, SignatureSize);
    file.append(static_cast<char>(version));
    file.append(QByteArray(CheckSize, '\0'));
    char buf[4];
    qToLittleEndian(length, buf);
    file.append(buf, 4);
    if (contentVersion) {
        qToLittleEndian(*contentVersion, buf);
        file.append(buf, 4);
    }
    return file + body;
}

} // namespace

TEST(BookmarkFileContainer, CurrentHeaderLayout) {
    const QByteArray archive = SampleArchive();
    const QByteArray file = BuildFile(archive, 5);
    ASSERT_GT(file.size(), HeaderSize);
    // Expected layout: signature 0 to 7, header version at 8, sixteen zero check bytes 9 to 24,
    // raw archive length at 25, content version at 29, and the zlib stream from 33, which
    // ParseHeader reports as BodyOffset.
    EXPECT_EQ(file.left(8), QByteArray("QMVTE:KD"));
    EXPECT_EQ(file.at(8), 4);
    EXPECT_EQ(file.mid(9, 16), QByteArray(16, '\0'));
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 25), quint32(archive.size()));
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 29), 17);
    EXPECT_EQ(static_cast<unsigned char>(file.at(33)), 0x78); // zlib header

    const CHeader header = ParseHeader(file);
    EXPECT_EQ(header.HeaderVersion, 4);
    EXPECT_EQ(header.ContentVersion, 17);
    EXPECT_EQ(header.BodyOffset, 33);
    EXPECT_FALSE(header.IsProtected());

    // An empty key source is enough because an unprotected file never asks for a key.
    const COpenResult opened = OpenBytes(file, {});
    EXPECT_EQ(opened.Status, OpenStatus::Ok);
    EXPECT_EQ(opened.Archive, archive);
    EXPECT_EQ(opened.ContentVersion, 17);
    EXPECT_FALSE(opened.Protected);
}

TEST(BookmarkFileContainer, CompressionLevels) {
    const QByteArray archive = SampleArchive(500);
    struct Case {
        int level;
        // FLEVEL is the top two bits of the second zlib header byte; the cases expect -7 to behave
        // like 0 and 12 like 9.
        int zlibLevelBits; // the FLEVEL bits of the zlib header
    } cases[] = {{0, 0}, {1, 0}, {5, 1}, {9, 3}, {-7, 0}, {12, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const QByteArray file = BuildFile(archive, c.level);
        EXPECT_EQ(static_cast<unsigned char>(file.at(33)), 0x78);
        EXPECT_EQ(static_cast<unsigned char>(file.at(34)) >> 6, c.zlibLevelBits);
        // Stored blocks add framing, so the file exceeds header plus raw archive; any real
        // compression of 500 similar folder names must come out smaller.
        if (c.level <= 0) {
            EXPECT_GT(file.size(), HeaderSize + archive.size()); // stored blocks
        } else {
            EXPECT_LT(file.size(), HeaderSize + archive.size());
        }
        EXPECT_EQ(OpenBytes(file, {}).Archive, archive);
    }
}

// Versions 3 and 4 open, 1, 2 and 6 are unsupported, and a content version above 17 gives
// NewerVersion even under unsupported header version 6; version 3 has no content field and reports
// 0, a headerless archive reports header version 0.
TEST(BookmarkFileContainer, OlderFormsAndRefusedHeaders) {
    const QByteArray archive = SampleArchive();
    const QByteArray body = Compress(archive, 9);
    struct Case {
        const char* name;
        QByteArray file;
        OpenStatus status;
        int headerVersion;
        qint32 contentVersion;
    } cases[] = {
        {"header version 3", OldHeader(3, archive.size(), body), OpenStatus::Ok, 3, 0},
        {"header version 4, content 16", OldHeader(4, archive.size(), body, 16), OpenStatus::Ok, 4,
         16},
        {"headerless", archive, OpenStatus::Ok, 0, 0},
        {"header version 2", OldHeader(2, archive.size(), body), OpenStatus::UnsupportedHeader, 2,
         0},
        {"header version 1", OldHeader(1, archive.size(), body), OpenStatus::UnsupportedHeader, 1,
         0},
        {"header version 6", OldHeader(6, archive.size(), body, 17), OpenStatus::UnsupportedHeader,
         6, 17},
        {"content version 18", OldHeader(4, archive.size(), body, 18), OpenStatus::NewerVersion, 4,
         18},
        {"header version 6, content version 18", OldHeader(6, archive.size(), body, 18),
         OpenStatus::NewerVersion, 6, 18},
        // Header version 5 is the modern protection: its field at 29 is the reader version, the
        // content version follows at 33 (here the body's first bytes).
        {"header version 5, no modern header", OldHeader(5, archive.size(), body, 17),
         OpenStatus::Refused, 5, qFromLittleEndian<qint32>(body.constData())},
        {"header version 5, reader version 19", OldHeader(5, archive.size(), body, 19),
         OpenStatus::NewerVersion, 5, qFromLittleEndian<qint32>(body.constData())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const COpenResult opened = OpenBytes(c.file, {});
        EXPECT_EQ(opened.Status, c.status);
        EXPECT_EQ(opened.HeaderVersion, c.headerVersion);
        EXPECT_EQ(opened.ContentVersion, c.contentVersion);
        // Only Ok results are expected to carry the archive, so the bytes are compared just then.
        if (c.status == OpenStatus::Ok) {
            EXPECT_EQ(opened.Archive, archive);
        }
    }
}

TEST(BookmarkFileContainer, ProtectedRoundTripWithATestCipher) {
    // The node counts vary the body length, so padding up to whole 8-byte blocks is exercised at
    // several remainders.
    for (int nodes : {0, 1, 7, 300}) {
        SCOPED_TRACE(nodes);
        const QByteArray archive = SampleArchive(nodes);
        const TestCipher cipher(0x5A);
        const QByteArray file = BuildFile(archive, 1, &cipher, TestCheck);
        EXPECT_EQ(file.mid(9, 16), TestCheck);
        EXPECT_EQ((file.size() - HeaderSize) % 8, 0);
        EXPECT_TRUE(ParseHeader(file).IsProtected());
        // The body is encrypted: not a zlib header any more.
        EXPECT_NE(file.mid(33), Compress(archive, 1).leftJustified(file.size() - 33, '\0'));

        int asked = 0;
        const COpenResult opened = OpenBytes(file, TestKeys(&asked));
        // Opening must request a key exactly once.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(opened.Status, OpenStatus::Ok);
        EXPECT_TRUE(opened.Protected);
        EXPECT_EQ(opened.Archive, archive);

        // A source that returns null and an empty source both end as Cancelled rather than an
        // error or exception.
        EXPECT_EQ(OpenBytes(file, [](const QByteArray&) { return nullptr; }).Status,
                  OpenStatus::Cancelled);
        EXPECT_EQ(OpenBytes(file, {}).Status, OpenStatus::Cancelled);
    }
}

TEST(BookmarkFileContainer, ProtectedBodyOfPartialBlocksIsDamaged) {
    const TestCipher cipher(1);
    QByteArray file = BuildFile(SampleArchive(), 5, &cipher, TestCheck);
    // Chopping 3 bytes leaves a body that is not a whole number of blocks, which must throw
    // instead of returning a status.
    file.chop(3);
    EXPECT_THROW(OpenBytes(file, TestKeys()), CArchiveException);
}

TEST(BookmarkFileContainer, MasterPasswordLoopWithBlowfish) {
    const QByteArray archive = SampleArchive();
    const CDigest digest = CDigest::OfPassword("Secret");
    const QByteArray file = BuildProtectedFile(archive, 9, digest);
    // The check bytes are the first 16 characters of the digest's text form, which is what the
    // password loop compares against.
    EXPECT_EQ(file.mid(9, 16), digest.Text().left(16).toLatin1());
    EXPECT_EQ((file.size() - HeaderSize) % 8, 0);

    {
        ScriptedPasswordProvider passwords;
        // "secret" differs only in case and is rejected; that leads to one prompt, answered Ok,
        // and the second answer then opens the file.
        passwords.answers = {QString("secret"), QString("Secret")};
        ScriptedPrompter prompter;
        prompter.Then(PromptAnswer::Ok);
        const COpenResult opened = OpenBytes(file, PasswordKeySource(passwords, prompter, "x.tsb"));
        EXPECT_EQ(opened.Status, OpenStatus::Ok);
        EXPECT_TRUE(opened.Protected);
        EXPECT_EQ(opened.Archive, archive);
        EXPECT_EQ(passwords.askedCount, 2);
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].messageId, 293);
    }
    {
        ScriptedPasswordProvider passwords;
        // A provider that answers nullopt after a wrong password ends the loop as Cancelled after
        // two requests.
        passwords.answers = {QString("wrong"), std::nullopt};
        ScriptedPrompter prompter;
        prompter.Then(PromptAnswer::Ok);
        EXPECT_EQ(OpenBytes(file, PasswordKeySource(passwords, prompter, "x.tsb")).Status,
                  OpenStatus::Cancelled);
        EXPECT_EQ(passwords.askedCount, 2);
    }
    {
        // The check bytes are compared without regard to case.
        QByteArray upper = file;
        const QByteArray check = upper.mid(9, 16).toUpper();
        upper.replace(9, 16, check);
        ScriptedPasswordProvider passwords;
        passwords.answers = {QString("Secret")};
        ScriptedPrompter prompter;
        EXPECT_EQ(OpenBytes(upper, PasswordKeySource(passwords, prompter, "x.tsb")).Archive,
                  archive);
        // Upper-case check bytes still match on the first password, so no prompt is shown.
        EXPECT_TRUE(prompter.asked.empty());
    }
}

TEST(BookmarkFileContainer, ExpandRefusesLengthsTheBodyCannotProduce) {
    const QByteArray archive = SampleArchive(200);
    const QByteArray body = Compress(archive, 9);
    // Expand takes the body and the announced length and returns the expanded archive when the two
    // agree.
    EXPECT_EQ(Expand(body, archive.size()), archive);
    // More announced than produced: the archive is what the stream gave.
    EXPECT_EQ(Expand(body, archive.size() + 100), archive);
    // Less announced than the stream gives: damaged.
    EXPECT_THROW(Expand(body, archive.size() - 1), CArchiveException);
    // More than any zlib stream of that size can expand to.
    EXPECT_THROW(Expand(body, 0xFFFFFFFFu), CArchiveException);
    // An empty stream announcing nearly 2 GiB is refused like the oversized length above.
    EXPECT_THROW(Expand(Compress({}, 9), 0x7FFFFFFF), CArchiveException);
    // Not a zlib stream at all, or nothing.
    EXPECT_THROW(Expand("not zlib", 10), CArchiveException);
    EXPECT_THROW(Expand({}, 0), CArchiveException);
    // Stored blocks of empty input expand to an empty archive, unlike an empty body, which throws.
    EXPECT_EQ(Expand(Compress({}, 0), 0), QByteArray());
    // A zero run expands far: the cap still allows what the stream really holds.
    const QByteArray zeros(4 << 20, '\0');
    // Four MiB of zeros compress to a small stream; announcing exactly the real size must still be
    // accepted.
    EXPECT_EQ(Expand(Compress(zeros, 9), zeros.size()), zeros);
}

TEST(BookmarkFileContainer, TruncatedHeaders) {
    const QByteArray file = BuildFile(SampleArchive(), 5);
    // Every length from the full 8-byte signature up to one byte short of HeaderSize throws.
    for (qsizetype n = 8; n < HeaderSize; ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(OpenBytes(file.left(n), {}), CArchiveException);
    }
    // Shorter than the signature: a headerless archive of those bytes.
    const COpenResult opened = OpenBytes(file.left(7), {});
    EXPECT_EQ(opened.HeaderVersion, 0);
    EXPECT_EQ(opened.Archive, file.left(7));
}

TEST(BookmarkFileContainer, SafeSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("bookmarks.tsb");
    QString error;
    ASSERT_TRUE(WriteFileSafely(path, QByteArray("first"), &error)) << error.toStdString();
    ASSERT_TRUE(WriteFileSafely(path, QByteArray("second"), &error)) << error.toStdString();
    auto content = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    EXPECT_EQ(content(), QByteArray("second"));

    // A write that fails half-way keeps the old file and leaves no temporary file.
    EXPECT_FALSE(WriteFileSafely(
        path,
        [](QIODevice& d) {
            d.write("half of the new content");
            return false;
        },
        &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(content(), QByteArray("second"));
    // An exception from the writer propagates out of WriteFileSafely, and the old content must
    // still stand.
    EXPECT_THROW(WriteFileSafely(path,
                                 [](QIODevice& d) -> bool {
                                     d.write("partial");
                                     throw CArchiveException(CArchiveException::Cause::Compression,
                                                             "failed");
                                 }),
                 CArchiveException);
    EXPECT_EQ(content(), QByteArray("second"));
    // Listing hidden files too makes sure no temporary copy, dot-named or not, survives either
    // failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bookmarks.tsb"});

    // A folder that does not exist.
    error.clear();
    EXPECT_FALSE(WriteFileSafely(dir.filePath("missing/b.tsb"), QByteArray("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The mode of the written file: 0600 when new, an existing file's own only when stricter.
TEST(BookmarkFileContainer, SafeWriteKeepsAnExistingModeOnlyWhenStricter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The umask is cleared so the process's mask cannot alter the modes observed; the guard
    // restores it even when an ASSERT returns early.
    const mode_t oldMask = ::umask(0);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    struct Case {
        int existing; // -1: no file yet
        mode_t written;
    };
    // Looser existing modes 0666, 0644 and 0640 are tightened to 0600; 0600 stays and the stricter
    // 0400 is kept, yet the content must still become new.
    const Case cases[] = {{-1, 0600},   {0666, 0600}, {0644, 0600},
                          {0640, 0600}, {0600, 0600}, {0400, 0400}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        const QString path = dir.filePath(QStringLiteral("mode%1.tsb").arg(++n));
        if (c.existing >= 0) {
            ASSERT_TRUE(WriteFileSafely(path, QByteArray("old")));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existing)), 0);
        }
        QString error;
        ASSERT_TRUE(WriteFileSafely(path, QByteArray("new"), &error)) << error.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.written);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("new"));
    }
}

TEST(BookmarkFileContainer, OpenFileFromDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray archive = SampleArchive();
    const QString path = dir.filePath("b.tsb");
    ASSERT_TRUE(WriteFileSafely(path, BuildFile(archive, 9)));
    COpenResult opened = OpenFile(path, {});
    EXPECT_EQ(opened.Status, OpenStatus::Ok);
    EXPECT_EQ(opened.Archive, archive);

    // A missing file yields FileError with a non-empty message instead of throwing.
    opened = OpenFile(dir.filePath("none.tsb"), {});
    EXPECT_EQ(opened.Status, OpenStatus::FileError);
    EXPECT_FALSE(opened.Error.isEmpty());

    const QString newer = dir.filePath("newer.tsb");
    // Content version 18 is above what opens, so OpenFile shows one prompt, message id 182, and
    // returns NewerVersion.
    ASSERT_TRUE(WriteFileSafely(newer, OldHeader(4, archive.size(), Compress(archive, 1), 18)));
    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::Ok);
    EXPECT_EQ(OpenFile(newer, {}, &prompter).Status, OpenStatus::NewerVersion);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 182);
}

TEST(BookmarkFileContainer, SaveArchivePlainAndProtected) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray archive = SampleArchive();
    const QString path = dir.filePath("s.tsb");
    QString error;
    // A null digest saves unprotected; a digest saves a protected file that then opens with the
    // matching password.
    ASSERT_TRUE(SaveArchive(path, archive, 1, nullptr, &error)) << error.toStdString();
    COpenResult opened = OpenFile(path, {});
    EXPECT_EQ(opened.Archive, archive);
    EXPECT_FALSE(opened.Protected);

    const CDigest digest = CDigest::OfPassword("pw");
    ASSERT_TRUE(SaveArchive(path, archive, 9, &digest, &error)) << error.toStdString();
    ScriptedPasswordProvider passwords;
    passwords.answers = {QString("pw")};
    ScriptedPrompter prompter;
    opened = OpenFile(path, PasswordKeySource(passwords, prompter, path));
    EXPECT_EQ(opened.Status, OpenStatus::Ok);
    EXPECT_TRUE(opened.Protected);
    EXPECT_EQ(opened.Archive, archive);

    // Protecting and then unprotecting leaves zero check bytes again.
    ASSERT_TRUE(SaveArchive(path, archive, 9, nullptr, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().mid(9, 16), QByteArray(16, '\0'));

    // A missing directory makes SaveArchive return false with an error message.
    EXPECT_FALSE(SaveArchive(dir.filePath("no/such/dir.tsb"), archive, 5, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}
