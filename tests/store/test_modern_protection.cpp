// The modern protection of a bookmark file (Argon2id, XChaCha20-Poly1305) as the document reads
// and writes it: round trips, refusal of every changed byte, wrong passwords, the parameters a
// file carries and their bounds, the original form beside it, and the move to the modern form
// with a change of the master password.
#include "DocumentTestFiles.h"

#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "security/Digest.h"
#include "security/FieldCodec.h"
#include "store/Authenticator.h"
#include "store/DocumentFile.h"
#include "store/DocumentJson.h"
#include "store/archive/BookmarkFile.h"
#include "store/archive/ModernFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

using namespace doctest;

namespace {

// Cheap for tests; a real machine is tuned to about half a second.
const ModernCipher::CKdfParams kCheap{1, 256};
const QString kPassword = QStringLiteral("m\u00f6dern secret");

CDocumentServices CheapServices(ModernCipher::CKdfParams params = kCheap) {
    CDocumentServices s;
    s.KdfParams = [params] { return params; };
    return s;
}

// The dump without the fields that tell where the document came from or how it is protected.
QJsonObject ContentObject(const CBookmarkDocument& doc) {
    QJsonObject o = QJsonDocument::fromJson(DocumentJson::Dump(doc)).object();
    for (const char* key : {"contentVersion", "headerVersion", "protected", "protection", "kdf"})
        o.remove(QLatin1String(key));
    return o;
}

std::string ContentOf(const CBookmarkDocument& doc) {
    return QJsonDocument(ContentObject(doc)).toJson().toStdString();
}

// Answers with the passwords in turn, then cancels; counts the questions.
class CPasswords : public IPasswordProvider {
public:
    explicit CPasswords(QStringList answers) : m_answers(std::move(answers)) {}
    std::optional<QString> AskPassword(Purpose, const QString&, int attempt) override {
        ++asked;
        if (attempt > m_answers.size())
            return std::nullopt;
        return m_answers[attempt - 1];
    }
    int asked = 0;

private:
    QStringList m_answers;
};

class CRecordingPrompter : public IPrompter {
public:
    using IPrompter::Ask;
    PromptAnswer Ask(int id, const QStringList&, PromptButtons, PromptIcon) override {
        shown.push_back(id);
        return PromptAnswer::Ok;
    }
    PromptAnswer AskText(const QString&, PromptButtons, PromptIcon) override {
        return PromptAnswer::Ok;
    }
    std::vector<int> shown;
};

// The header checksum made to fit the bytes again, as someone changing the file on purpose
// would do.
void RefreshChecksum(QByteArray& file) {
    file.replace(85, ModernCipher::ChecksumSize, ModernCipher::Checksum(file.left(85)));
}

class ModernProtectionTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // A full document written with modern protection; its bytes.
    QByteArray WriteModern(const QString& path, ModernCipher::CKdfParams params = kCheap) {
        CBookmarkDocument doc(CheapServices(params));
        FillFullDocument(doc);
        QString error;
        EXPECT_TRUE(SaveBookmarkFile(path, &kPassword, doc, error, 5, ProtectionForm::Modern))
            << error.toStdString();
        source = ContentOf(doc);
        return ReadAll(path);
    }

    QTemporaryDir dir;
    std::string source;
};

TEST_F(ModernProtectionTest, RoundTripKeepsTheFormAndEveryField) {
    const QString path = Path(QStringLiteral("modern.tsb"));
    const QByteArray bytes = WriteModern(path);
    // The program's magic still comes first; header version 5 marks the modern form.
    EXPECT_EQ(bytes.left(8), QByteArray("QMVTE:KD"));
    EXPECT_EQ(quint8(bytes.at(8)), 5);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 29), 18);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 33), 17);
    // A reader of the original form sees a content version above its own: "newer version".
    EXPECT_GT(BookmarkFile::ParseHeader(bytes).ContentVersion, BookmarkFile::CurrentContentVersion);
    EXPECT_FALSE(bytes.contains("Bookmarks")); // the archive is not readable in the file

    CBookmarkDocument read(CheapServices());
    QString error;
    ASSERT_TRUE(LoadBookmarkFile(path, &kPassword, read, error)) << error.toStdString();
    EXPECT_EQ(ContentOf(read), source);
    EXPECT_EQ(read.Protection(), ProtectionForm::Modern);
    EXPECT_EQ(read.LoadedHeaderVersion(), 5);
    EXPECT_EQ(read.LoadedContentVersion(), 17);
    EXPECT_EQ(read.MasterDigest(), CDigest::OfPassword(kPassword));
    const QJsonObject dump = QJsonDocument::fromJson(DocumentJson::Dump(read)).object();
    EXPECT_EQ(dump["protection"].toString(),
              QStringLiteral("modern (Argon2id, XChaCha20-Poly1305)"));

    // Saved again without a password it keeps its form, its salt and its cost, with a new
    // nonce; and it still opens.
    ASSERT_TRUE(SaveBookmarkFile(path, nullptr, read, error)) << error.toStdString();
    const QByteArray again = ReadAll(path);
    EXPECT_EQ(quint8(again.at(8)), 5);
    EXPECT_EQ(again.mid(9, 16), bytes.mid(9, 16));
    EXPECT_EQ(again.mid(37, 8), bytes.mid(37, 8));
    EXPECT_NE(again.mid(45, 24), bytes.mid(45, 24));
    CBookmarkDocument third(CheapServices());
    ASSERT_TRUE(LoadBookmarkFile(path, &kPassword, third, error)) << error.toStdString();
    EXPECT_EQ(ContentOf(third), source);

    // The automatic save, on its own thread's half, keeps the form too.
    third.SetPathName(path);
    third.SetModified(true);
    std::optional<CBookmarkDocument::CPendingSave> pending = third.PrepareAutoSave();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(CBookmarkDocument::WritePending(*pending, error)) << error.toStdString();
    EXPECT_EQ(quint8(ReadAll(path).at(8)), 5);
    CBookmarkDocument fourth(CheapServices());
    EXPECT_TRUE(LoadBookmarkFile(path, &kPassword, fourth, error)) << error.toStdString();
}

// One flipped bit anywhere is refused with one clear line, and nothing is opened.
TEST_F(ModernProtectionTest, EveryChangedByteIsRefused) {
    const QString path = Path(QStringLiteral("modern.tsb"));
    const QByteArray bytes = WriteModern(path);
    const qsizetype size = bytes.size();
    const QString headerDamaged = QStringLiteral("header does not match its checksum");
    const QString integrity = QStringLiteral("integrity check");
    struct Case {
        const char* what;
        qsizetype at;
        QString says; // empty: any refusal
        bool asksPassword;
    };
    const std::vector<Case> cases = {
        {"signature", 3, {}, false},
        {"header version", 8, QStringLiteral("newer version"), false},
        {"salt", 9, headerDamaged, false},
        {"salt end", 24, headerDamaged, false},
        {"archive length", 26, headerDamaged, false},
        {"reader version", 30, QStringLiteral("newer version"), false},
        {"content version", 33, headerDamaged, false},
        {"passes", 37, headerDamaged, false},
        {"memory", 42, headerDamaged, false},
        {"nonce", 45, headerDamaged, false},
        {"nonce end", 68, headerDamaged, false},
        {"key check", 70, headerDamaged, false},
        {"checksum", 100, headerDamaged, false},
        {"body start", 101, integrity, true},
        {"body middle", 101 + (size - 117) / 2, integrity, true},
        {"body end", size - 17, integrity, true},
        {"tag start", size - 16, integrity, true},
        {"tag end", size - 1, integrity, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray changed = bytes;
        changed[c.at] = char(changed.at(c.at) ^ 0x01);
        const QString damaged = Path(QStringLiteral("damaged.tsb"));
        ASSERT_TRUE(WriteAll(damaged, changed));
        CBookmarkDocument read(CheapServices());
        CPasswords passwords({kPassword});
        CRecordingPrompter prompter;
        QString error;
        EXPECT_FALSE(read.ReadFile(damaged, &passwords, &prompter, error));
        EXPECT_TRUE(read.Roots().isEmpty());
        EXPECT_FALSE(read.IsProtected());
        EXPECT_EQ(passwords.asked > 0, c.asksPassword);
        if (!c.says.isEmpty()) {
            EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        }
        // Through the command line's reader: one line.
        CBookmarkDocument cli(CheapServices());
        EXPECT_FALSE(LoadBookmarkFile(damaged, &kPassword, cli, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(u'\n'));
        EXPECT_TRUE(cli.Roots().isEmpty());
    }
    // Cut short or lengthened.
    for (const QByteArray& changed : {bytes.left(size - 1), bytes + '\0', bytes.left(100)}) {
        ASSERT_TRUE(WriteAll(Path(QStringLiteral("cut.tsb")), changed));
        CBookmarkDocument read(CheapServices());
        QString error;
        EXPECT_FALSE(LoadBookmarkFile(Path(QStringLiteral("cut.tsb")), &kPassword, read, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Changed on purpose, the checksum made to fit: the key check or the authentication still
// refuses it.
TEST_F(ModernProtectionTest, ChangesWithAFittingChecksumAreRefusedToo) {
    const QString path = Path(QStringLiteral("modern.tsb"));
    const QByteArray bytes = WriteModern(path);
    struct Case {
        const char* what;
        qsizetype at;
        char flip;
        bool wrongPassword; // refused by the key check, else by the authentication
    };
    const std::vector<Case> cases = {
        {"salt", 12, 0x02, true},
        {"passes", 37, 0x02, true},
        {"memory", 41, 0x02, true},
        {"key check", 75, 0x02, true},
        {"archive length", 25, 0x02, false},
        {"nonce", 50, 0x02, false},
        {"content version", 33, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray changed = bytes;
        changed[c.at] = char(changed.at(c.at) ^ c.flip);
        RefreshChecksum(changed);
        const QString damaged = Path(QStringLiteral("changed.tsb"));
        ASSERT_TRUE(WriteAll(damaged, changed));
        CBookmarkDocument read(CheapServices());
        CPasswords passwords({kPassword});
        CRecordingPrompter prompter;
        QString error;
        EXPECT_FALSE(read.ReadFile(damaged, &passwords, &prompter, error));
        EXPECT_TRUE(read.Roots().isEmpty());
        if (c.wrongPassword) {
            EXPECT_EQ(prompter.shown, std::vector<int>{293});
        } else {
            EXPECT_TRUE(prompter.shown.empty());
            EXPECT_TRUE(error.contains(QStringLiteral("integrity check"))) << error.toStdString();
        }
    }
}

TEST_F(ModernProtectionTest, AWrongPasswordIsAskedAgainAndNeverOpens) {
    const QString path = Path(QStringLiteral("modern.tsb"));
    const QByteArray bytes = WriteModern(path);
    {
        CBookmarkDocument read(CheapServices());
        CPasswords passwords({QStringLiteral("wrong"), QString(), kPassword});
        CRecordingPrompter prompter;
        QString error;
        ASSERT_TRUE(read.ReadFile(path, &passwords, &prompter, error)) << error.toStdString();
        EXPECT_EQ(prompter.shown, (std::vector<int>{293, 293}));
        EXPECT_EQ(ContentOf(read), source);
    }
    const QString wrong = QStringLiteral("M\u00f6dern secret");
    for (const QString* attempt : {&wrong, static_cast<const QString*>(nullptr)}) {
        CBookmarkDocument read(CheapServices());
        QString error;
        EXPECT_FALSE(LoadBookmarkFile(path, attempt, read, error));
        EXPECT_EQ(error, attempt ? QStringLiteral("Incorrect master password.")
                                 : QStringLiteral("The file is protected: its master password "
                                                  "is needed."));
        EXPECT_TRUE(read.Roots().isEmpty());
        EXPECT_FALSE(read.IsProtected());
    }
    EXPECT_EQ(ReadAll(path), bytes);
}

// The cost is the file's own: a file made with other parameters than this machine's opens.
TEST_F(ModernProtectionTest, ParametersAreReadFromTheFile) {
    const QString path = Path(QStringLiteral("costly.tsb"));
    const ModernCipher::CKdfParams other{3, 2048};
    const QByteArray bytes = WriteModern(path, other);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 37), 3u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 41), 2048u);
    CBookmarkDocument read(CheapServices(kCheap));
    QString error;
    ASSERT_TRUE(LoadBookmarkFile(path, &kPassword, read, error)) << error.toStdString();
    ASSERT_TRUE(read.ModernKey());
    EXPECT_EQ(read.ModernKey()->Params(), other);
    EXPECT_EQ(ContentOf(read), source);
    const QJsonObject dump = QJsonDocument::fromJson(DocumentJson::Dump(read)).object();
    EXPECT_EQ(dump["kdf"].toObject(), (QJsonObject{{"passes", 3}, {"memoryKiB", 2048}}));
    // Saved again it keeps them.
    ASSERT_TRUE(SaveBookmarkFile(path, nullptr, read, error));
    EXPECT_EQ(ReadAll(path).mid(37, 8), bytes.mid(37, 8));
}

// A file asking for absurd cost is refused before anything is derived or allocated.
TEST_F(ModernProtectionTest, AbsurdParametersAreRefusedBeforeThePassword) {
    const QString path = Path(QStringLiteral("modern.tsb"));
    const QByteArray bytes = WriteModern(path);
    struct Case {
        const char* what;
        quint32 passes;
        quint32 memoryKiB;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"no passes", 0, 256, "0 passes"},
        {"too many passes", 100000, 256, "100000 passes"},
        {"4 TiB", 1, 0xFFFFFFFFu, "4294967295 KiB"},
        {"2 GiB", 1, 2u * 1024 * 1024, "2097152 KiB"},
        {"below the minimum", 1, 4, "4 KiB"},
        {"too much work", 64, 1024 * 1024, "64 passes over 1024 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray changed = bytes;
        qToLittleEndian(c.passes, changed.data() + 37);
        qToLittleEndian(c.memoryKiB, changed.data() + 41);
        RefreshChecksum(changed);
        const QString refusedPath = Path(QStringLiteral("absurd.tsb"));
        ASSERT_TRUE(WriteAll(refusedPath, changed));
        CBookmarkDocument read(CheapServices());
        CPasswords passwords({kPassword});
        CRecordingPrompter prompter;
        QString error;
        EXPECT_FALSE(read.ReadFile(refusedPath, &passwords, &prompter, error));
        EXPECT_EQ(passwords.asked, 0);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    }
}

// The original form stays readable and writable, and keeps its form when saved again.
TEST_F(ModernProtectionTest, TheOriginalFormStillRoundTrips) {
    CBookmarkDocument doc(CheapServices());
    FillFullDocument(doc);
    const QString path = Path(QStringLiteral("original.tsb"));
    QString error;
    ASSERT_TRUE(SaveBookmarkFile(path, &kPassword, doc, error, 5, ProtectionForm::Original));
    EXPECT_EQ(doc.Protection(), ProtectionForm::Original);
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(quint8(bytes.at(8)), 4);
    EXPECT_EQ(bytes.mid(9, 16), CDigest::OfPassword(kPassword).Text().left(16).toLatin1());
    CBookmarkDocument read(CheapServices());
    ASSERT_TRUE(LoadBookmarkFile(path, &kPassword, read, error)) << error.toStdString();
    EXPECT_EQ(read.Protection(), ProtectionForm::Original);
    EXPECT_EQ(ContentOf(read), ContentOf(doc));
    EXPECT_EQ(QJsonDocument::fromJson(DocumentJson::Dump(read)).object()["protection"].toString(),
              QStringLiteral("original (SHA-1 key, Blowfish ECB)"));
    ASSERT_TRUE(SaveBookmarkFile(path, nullptr, read, error));
    EXPECT_EQ(quint8(ReadAll(path).at(8)), 4);
    EXPECT_EQ(ReadAll(path).mid(9, 16), bytes.mid(9, 16));
}

// Change Master Password moves an original-form document to the modern form when asked, keeping
// every bookmark and its secrets; a modern document gets a key of the new password.
TEST_F(ModernProtectionTest, ChangingThePasswordUpgradesAndRekeys) {
    const QString oldPassword = QStringLiteral("first phrase");
    const QString newPassword = QStringLiteral("second phrase");
    const QString thirdPassword = QStringLiteral("third phrase");
    const QString path = Path(QStringLiteral("upgraded.tsb"));
    CBookmarkDocument doc(CheapServices());
    FillFullDocument(doc);
    CAuthenticator auth(doc);
    ASSERT_TRUE(auth.Change(QStringLiteral("secret"), oldPassword));
    ASSERT_TRUE(auth.SignIn(oldPassword, CSignInChoices()));
    CFolder* mine = doc.FirstRoot()->Folders.first();
    for (int i = 0; i < 40; ++i) {
        CBookmark* b = AddBookmark(mine, QStringLiteral("Logon %1").arg(i),
                                   QStringLiteral("https://logon%1.example/").arg(i));
        b->Security = i % 3;
        ASSERT_TRUE(EncodeField(QStringLiteral("pw-%1").arg(i), b->Security, auth.SignedInKey(),
                                b->PasswordData));
    }
    doc.ProtectOriginal();
    QString error;
    ASSERT_TRUE(doc.WriteFile(path, 1, error)) << error.toStdString();
    const QJsonObject before = ContentObject(doc);

    // Without the upgrade chosen the form stays.
    ASSERT_TRUE(auth.Change(oldPassword, newPassword));
    EXPECT_EQ(doc.Protection(), ProtectionForm::Original);
    // With it, the document moves to the modern form with the change.
    ASSERT_TRUE(auth.Change(newPassword, thirdPassword, true));
    EXPECT_EQ(doc.Protection(), ProtectionForm::Modern);
    ASSERT_TRUE(doc.WriteFile(path, 1, error)) << error.toStdString();
    EXPECT_EQ(quint8(ReadAll(path).at(8)), 5);

    CBookmarkDocument read(CheapServices());
    EXPECT_FALSE(LoadBookmarkFile(path, &newPassword, read, error));
    ASSERT_TRUE(LoadBookmarkFile(path, &thirdPassword, read, error)) << error.toStdString();
    EXPECT_EQ(read.Protection(), ProtectionForm::Modern);
    QJsonObject after = ContentObject(read);
    // The digest and the encoded secrets follow the new password; everything else is as before.
    qsizetype logons = 0;
    const CBlowfish newKey(thirdPassword);
    for (const CBookmark* b : read.FirstRoot()->Folders.first()->Bookmarks) {
        if (!b->Name.startsWith(QStringLiteral("Logon ")))
            continue;
        QString text;
        ASSERT_TRUE(DecodeField(b->PasswordData, b->Security, &newKey, text));
        EXPECT_EQ(text, QStringLiteral("pw-") + b->Name.mid(6));
        ++logons;
    }
    EXPECT_EQ(logons, 40);
    EXPECT_EQ(read.Urls().GetBookmarkCount(), 45); // 5 of the full document and the 40
    QJsonObject beforeShape = before;
    for (QJsonObject* o : {&after, &beforeShape})
        o->remove(QStringLiteral("digest"));
    auto withoutSecrets = [](QJsonObject o) {
        QByteArray text = QJsonDocument(o).toJson();
        // Encoded secrets differ by key: drop them from the comparison.
        static const QRegularExpression data(
            QStringLiteral("\"(PasswordData|CustomTextData)\": \"[0-9a-f]*\""));
        return QString::fromUtf8(text).remove(data);
    };
    EXPECT_EQ(withoutSecrets(after), withoutSecrets(beforeShape));

    // A modern document changed again gets a new salt; the old password no longer opens it.
    const QByteArray salt = ReadAll(path).mid(9, 16);
    ASSERT_TRUE(auth.Change(thirdPassword, oldPassword));
    EXPECT_EQ(doc.Protection(), ProtectionForm::Modern);
    ASSERT_TRUE(doc.WriteFile(path, 1, error)) << error.toStdString();
    EXPECT_NE(ReadAll(path).mid(9, 16), salt);
    CBookmarkDocument last(CheapServices());
    EXPECT_FALSE(LoadBookmarkFile(path, &thirdPassword, last, error));
    EXPECT_TRUE(LoadBookmarkFile(path, &oldPassword, last, error)) << error.toStdString();
}

// The key of the modern form lives with the document: emptied or made plain, it is let go (and
// its secure memory wiped and freed).
TEST_F(ModernProtectionTest, TheKeyIsLetGoWithTheDocument) {
    CBookmarkDocument doc(CheapServices());
    doc.NewFile();
    ASSERT_TRUE(doc.ProtectModern(kPassword));
    std::weak_ptr<const ModernCipher::CFileKey> key = doc.ModernKey();
    EXPECT_FALSE(key.expired());
    doc.SetProtected(false);
    EXPECT_TRUE(key.expired());
    EXPECT_EQ(doc.Protection(), ProtectionForm::None);

    ASSERT_TRUE(doc.ProtectModern(kPassword));
    key = doc.ModernKey();
    doc.NewFile();
    EXPECT_TRUE(key.expired());
    EXPECT_EQ(doc.Protection(), ProtectionForm::None);
}

} // namespace
