// The window's way to the modern protection: "Encrypt Tessel file..." offers it for new
// protection, "Change master password..." offers the upgrade of an original-form file, and a
// file with modern protection opens through the password dialog and is refused when changed.
#include "WindowFixture.h"

#include "store/Authenticator.h"
#include "store/DocumentFile.h"
#include "store/DocumentJson.h"
#include "ui/DocumentCommands.h"
#include "ui/auth/AuthCommands.h"
#include "ui/auth/SignInDialogs.h"
#include "ui/commands/ActionCollection.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kMaster = QStringLiteral("open sesame");
const QString kNext = QStringLiteral("next sesame");

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<int> AskedIds(const ScriptedPrompter& prompter) {
    std::vector<int> ids;
    for (const PromptRecord& r : prompter.asked)
        ids.push_back(r.messageId);
    return ids;
}

// The bookmarks of a document as JSON, without how it is protected.
QByteArray Content(const CBookmarkDocument& doc) {
    QJsonObject o = QJsonDocument::fromJson(DocumentJson::Dump(doc)).object();
    for (const char* key :
         {"contentVersion", "headerVersion", "protected", "protection", "kdf", "digest"})
        o.remove(QLatin1String(key));
    return QJsonDocument(o).toJson();
}

struct ModernWindowTest : testing::Test {
    ModernWindowTest() {
        fx.prompter.answerOkWhenEmpty = true;
        fx.Make();
        commands = fx.frame->Features().Auth;
        path = fx.dir.filePath(QStringLiteral("bookmarks.tsb"));
        fx.doc->SetPathName(path);
        CFolder* mine = fx.doc->FirstRoot()->Folders.first();
        for (int i = 0; i < 25; ++i) {
            auto* b = new CBookmark(QStringLiteral("https://site%1.example/").arg(i),
                                    QStringLiteral("Site %1").arg(i));
            mine->AddBookmark(b);
            fx.doc->Urls().IndexBookmark(b);
        }
    }
    // Runs every master password dialog through look, then presses OK.
    void Dialogs(std::function<void(QDialog&)> look) {
        commands->SetDialogRunner([look](QDialog& d) {
            look(d);
            d.accept();
            return d.result();
        });
    }
    ProtectionForm FormOnDisk() const {
        CBookmarkDocument read;
        QString error;
        for (const QString& password : {kMaster, kNext})
            if (LoadBookmarkFile(path, &password, read, error))
                return read.Protection();
        return ProtectionForm::None;
    }

    WindowFixture fx;
    CAuthCommands* commands = nullptr;
    QString path;
};

TEST_F(ModernWindowTest, NewProtectionOffersTheModernFormChecked) {
    bool offered = false;
    Dialogs([&](QDialog& d) {
        // No master password yet: the change dialog chooses one and offers the form.
        auto* change = dynamic_cast<CChangePassphraseDialog*>(&d);
        ASSERT_NE(change, nullptr);
        offered = !change->ModernCheck()->isHidden() && change->ModernCheck()->isChecked();
        EXPECT_TRUE(change->ModernCheck()->text().contains(
            QStringLiteral("Older versions of Tessel cannot open the file")));
        change->NewEdit()->setText(kMaster);
        change->RetypeEdit()->setText(kMaster);
    });
    ASSERT_TRUE(fx.frame->Actions().Execute(CAuthCommands::EncryptFileCommand));
    EXPECT_TRUE(offered);
    EXPECT_EQ(fx.doc->Protection(), ProtectionForm::Modern);
    EXPECT_EQ(AskedIds(fx.prompter), (std::vector<int>{156, 154, 294}));
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(quint8(bytes.at(8)), 5);
    // Written with the cost of this machine's settings.
    EXPECT_EQ(bytes.mid(37, 8), QByteArray::fromHex("0100000000010000"));
    CBookmarkDocument read;
    QString error;
    ASSERT_TRUE(LoadBookmarkFile(path, &kMaster, read, error)) << error.toStdString();
    EXPECT_EQ(Content(read), Content(*fx.doc));

    // Unprotected, the file is plain again and the key let go.
    fx.prompter.asked.clear();
    Dialogs([](QDialog& d) {
        auto* request = dynamic_cast<CRequestPassphraseDialog*>(&d);
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(request->ModernCheck()->isHidden()); // nothing to choose when unprotecting
        request->PasswordEdit()->setText(kMaster);
    });
    ASSERT_TRUE(fx.frame->Actions().Execute(CAuthCommands::EncryptFileCommand));
    EXPECT_EQ(fx.doc->Protection(), ProtectionForm::None);
    EXPECT_EQ(fx.doc->ModernKey(), nullptr);
    EXPECT_EQ(ReadAll(path).mid(8, 17), QByteArray("\x04", 1) + QByteArray(16, '\0'));
}

TEST_F(ModernWindowTest, TheOriginalFormCanStillBeChosen) {
    ASSERT_TRUE(commands->Authenticator().Change(QString(), kMaster));
    Dialogs([](QDialog& d) {
        auto* request = dynamic_cast<CRequestPassphraseDialog*>(&d);
        ASSERT_NE(request, nullptr);
        EXPECT_FALSE(request->ModernCheck()->isHidden());
        EXPECT_TRUE(request->ModernCheck()->isChecked());
        request->ModernCheck()->setChecked(false);
        request->PasswordEdit()->setText(kMaster);
    });
    ASSERT_TRUE(fx.frame->Actions().Execute(CAuthCommands::EncryptFileCommand));
    EXPECT_EQ(fx.doc->Protection(), ProtectionForm::Original);
    EXPECT_EQ(quint8(ReadAll(path).at(8)), 4);
    EXPECT_EQ(FormOnDisk(), ProtectionForm::Original);
}

// Change Master Password offers the upgrade of an original-form file, unchecked; chosen, the
// file is written at once in the modern form with every bookmark.
TEST_F(ModernWindowTest, ChangeMasterPasswordOffersTheUpgrade) {
    ASSERT_TRUE(commands->Authenticator().Change(QString(), kMaster));
    fx.doc->ProtectOriginal();
    QString error;
    ASSERT_TRUE(fx.doc->SaveFile(path));
    const QByteArray before = Content(*fx.doc);

    for (bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade);
        const QString from = upgrade ? kNext : kMaster;
        const QString to = upgrade ? kMaster : kNext;
        Dialogs([&](QDialog& d) {
            auto* change = dynamic_cast<CChangePassphraseDialog*>(&d);
            ASSERT_NE(change, nullptr);
            EXPECT_FALSE(change->ModernCheck()->isHidden());
            EXPECT_FALSE(change->ModernCheck()->isChecked());
            EXPECT_TRUE(change->ModernCheck()->text().contains(
                QStringLiteral("Older versions of Tessel cannot open it")));
            change->ModernCheck()->setChecked(upgrade);
            change->CurrentEdit()->setText(from);
            change->NewEdit()->setText(to);
            change->RetypeEdit()->setText(to);
        });
        ASSERT_TRUE(commands->ChangePassword());
        EXPECT_EQ(fx.doc->Protection(),
                  upgrade ? ProtectionForm::Modern : ProtectionForm::Original);
    }
    // Upgraded: written at once, in the modern form, with the last password and every bookmark.
    EXPECT_EQ(quint8(ReadAll(path).at(8)), 5);
    CBookmarkDocument read;
    EXPECT_FALSE(LoadBookmarkFile(path, &kNext, read, error));
    ASSERT_TRUE(LoadBookmarkFile(path, &kMaster, read, error)) << error.toStdString();
    EXPECT_EQ(read.Protection(), ProtectionForm::Modern);
    EXPECT_EQ(Content(read), before);

    // A file already modern has nothing to upgrade.
    Dialogs([&](QDialog& d) {
        auto* change = dynamic_cast<CChangePassphraseDialog*>(&d);
        ASSERT_NE(change, nullptr);
        EXPECT_TRUE(change->ModernCheck()->isHidden());
        d.reject();
    });
    EXPECT_FALSE(commands->ChangePassword());
}

// A file with modern protection opens in the window with its password; changed, it is refused
// with a message that says so, and nothing is opened.
TEST_F(ModernWindowTest, TheWindowOpensAModernFileAndRefusesAChangedOne) {
    QString error;
    CBookmarkDocument source;
    source.NewFile();
    for (int i = 0; i < 3; ++i)
        source.FirstRoot()->Folders.first()->AddBookmark(
            new CBookmark(QStringLiteral("https://x%1.example/").arg(i), QString()));
    CDocumentServices cheap;
    cheap.KdfParams = [] { return ModernCipher::CKdfParams{1, 64}; };
    source.SetServices(cheap);
    const QString file = fx.dir.filePath(QStringLiteral("modern.tsb"));
    ASSERT_TRUE(SaveBookmarkFile(file, &kNext, source, error, 1, ProtectionForm::Modern));

    ScriptedPasswordProvider passwords;
    CDocumentServices services = fx.doc->Services();
    services.Passwords = &passwords;
    fx.doc->SetServices(services);
    passwords.answers = {QStringLiteral("wrong"), kNext};
    fx.prompter.asked.clear();
    ASSERT_TRUE(fx.frame->Features().Documents->OpenFile(file));
    EXPECT_EQ(AskedIds(fx.prompter), std::vector<int>{293});
    EXPECT_EQ(fx.doc->Protection(), ProtectionForm::Modern);
    EXPECT_EQ(fx.doc->FirstRoot()->Folders.first()->Bookmarks.size(), 3);

    QByteArray bytes = ReadAll(file);
    bytes[bytes.size() - 20] = char(bytes.at(bytes.size() - 20) ^ 0x04);
    const QString changed = fx.dir.filePath(QStringLiteral("changed.tsb"));
    QFile out(changed);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    passwords.answers = {kNext};
    fx.prompter.asked.clear();
    EXPECT_FALSE(fx.frame->Features().Documents->OpenFile(changed));
    ASSERT_FALSE(fx.prompter.asked.empty());
    const QString shown = fx.prompter.asked.back().text;
    EXPECT_TRUE(shown.contains(changed)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("does not pass the integrity check")))
        << shown.toStdString();
    EXPECT_NE(fx.doc->PathName(), changed);
}

} // namespace
