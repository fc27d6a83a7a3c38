// The bookmark property sheet (every page loads and stores every field, Security re-encodes
// the password, Cancel stores nothing), folder properties, the bookmark bar, the password
// generator dialog, the password list and the clipboard that forgets copied secrets.
#include "WindowFixture.h"

#include "security/Blowfish.h"
#include "security/PasswordGenerator.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/HighlightManager.h"
#include "store/TagItem.h"
#include "support/HttpTestServer.h"
#include "ui/bars/BookmarkBar.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/passwords/PasswordGeneratorDialog.h"
#include "ui/passwords/PasswordListDialog.h"
#include "ui/properties/BookmarkSheet.h"
#include "ui/properties/FolderPropertiesDialog.h"
#include "ui/properties/ItemPages.h"
#include "ui/seams/SecretClipboard.h"
#include "ui/seams/SignInControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <boost/signals2/signal.hpp>

#include <functional>

namespace {

// The sign-in state with a fixed master password; SignIn answers as told.
class FakeSignIn : public ISignInControl {
public:
    // Returns the fixed key only while signed in; a null result means secrets cannot be decoded.
    const CBlowfish* SignedInKey() const override { return signedIn ? &key : nullptr; }
    // Counts every call, but signs in and notifies watchers only when allowSignIn is set, and
    // returns that flag.
    bool SignIn(QWidget*) override {
        ++signInCalls;
        if (allowSignIn) {
            signedIn = true;
            changed();
        }
        return allowSignIn;
    }
    // Always counts, signs out and notifies watchers, even when already signed out.
    void SignOut() override {
        ++signOutCalls;
        signedIn = false;
        changed();
    }
    // Watchers connect to changed; the returned connection lets them disconnect.
    boost::signals2::connection WatchState(std::function<void()> notify) override {
        return changed.connect(std::move(notify));
    }
    boost::signals2::signal<void()> changed;

    CBlowfish key{QStringLiteral("master-secret")};
    bool signedIn = false;
    bool allowSignIn = true;
    int signInCalls = 0;
    int signOutCalls = 0;
};

QString Decode(const CBookmark& b, const QByteArray& data, const CBlowfish* key) {
    // A null key stands for one shared default-constructed CBlowfish, which the tests pair with
    // security level 0; the text stays empty if DecodeField writes nothing to it.
    static const CBlowfish unkeyed;
    QString text;
    b.DecodeField(data, key ? key : &unkeyed, text);
    return text;
}

QByteArray Encode(const CBookmark& b, const QString& text, const CBlowfish* key) {
    // Counterpart of Decode with the same rule for a null key.
    static const CBlowfish unkeyed;
    QByteArray data;
    b.EncodeField(text, key ? key : &unkeyed, data);
    return data;
}

// Chooses a browser in the Advanced page's list as the user does.
void SelectInList(CBookmarkSheet& s, int browserId) {
    QComboBox* box = s.Advanced()->BrowserList();
    // Setting the index alone is not a user choice; Qt emits activated only on user interaction,
    // so it is emitted here by hand and the page reacts as to a click. ASSERT_GE leaves this void
    // function if the id is not listed.
    const int index = box->findData(browserId);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// A document with one folder holding a bookmark whose every field is set.
class SheetTest : public ::testing::Test {
protected:
    // The password and custom text are encoded at level 1 with the fake's key, so the sheet can
    // decode them only while signed in.
    void SetUp() override {
        CDocumentServices ds;
        ds.Prompter = &prompter;
        doc = std::make_unique<CBookmarkDocument>(ds);
        doc->NewFile();
        folder = new CFolder(QStringLiteral("Sites"));
        doc->FirstRoot()->AddFolder(folder);
        work = doc->Tags().FindOrCreate(QStringLiteral("work"))->Id;
        home = doc->Tags().FindOrCreate(QStringLiteral("home"))->Id;
        // The first highlight style's id, which tests set and expect stored.
        style = doc->Highlights().At(0)->Id;
        b = new CBookmark(QStringLiteral("https://bank.example/"), QStringLiteral("Bank"));
        b->Description = QStringLiteral("My bank");
        b->Comment = QStringLiteral("line 1\nline 2");
        b->Keyword = QStringLiteral("bk");
        b->Tags.Ids = {work};
        b->Rating = 7;
        b->Visits = 3;
        b->DateAdded = COleDateTime(2020, 5, 6, 7, 8, 9);
        b->LastVisit = COleDateTime(2021, 1, 2, 3, 4, 5);
        b->Highlight = 0;
        b->UserName = QStringLiteral("alice");
        b->Security = 1;
        b->PasswordData = Encode(*b, QStringLiteral("pa55word"), &signIn.key);
        b->CustomTextData = Encode(*b, QStringLiteral("custom"), &signIn.key);
        b->TabCount = 2;
        b->SetFlag(CBookmark::SendPasswordAfterUserName, true);
        b->Notes = QStringLiteral("some notes");
        b->Browser = 7;
        folder->AddBookmark(b);
        // Counts BookmarkChanged events on the folder; the scoped connection disconnects when the
        // fixture is destroyed.
        changed =
            folder->BookmarkChanged.connect([this](CFolder*, CBookmarkEventArgs&) { ++changes; });
        // Every sheet in these tests is built from this context: document, sign-in, prompter and
        // options.
        context.Doc = doc.get();
        context.SignIn = &signIn;
        context.Prompter = &prompter;
        context.Options = &options;
    }

    ScriptedPrompter prompter;
    FakeSignIn signIn;
    COptionsValues options;
    CSheetContext context;
    std::unique_ptr<CBookmarkDocument> doc;
    CFolder* folder = nullptr;
    CBookmark* b = nullptr;
    int work = 0, home = 0, style = 0, changes = 0;
    boost::signals2::scoped_connection changed;
};

TEST_F(SheetTest, EveryPageShowsEveryField) {
    // Signed in, so the password page decodes the secrets when it loads.
    signIn.signedIn = true;
    CBookmarkSheet sheet(b, context);
    CItemGeneralPage* g = sheet.General();
    CItemPasswordPage* p = sheet.Password();
    // Each row pairs the text a control shows with the text expected; numbers and checks are
    // turned into strings so one table covers every kind of control.
    const struct {
        const char* field;
        QString shown;
        QString expected;
    } cases[] = {
        {"Name", g->NameBox()->text(), "Bank"},
        {"Url", g->UrlBox()->text(), "https://bank.example/"},
        {"Description", g->DescriptionBox()->text(), "My bank"},
        {"Comment", g->CommentBox()->toPlainText(), "line 1\nline 2"},
        {"Tags", g->TagsBox()->text(), "work"},
        {"Keyword", g->KeywordBox()->text(), "bk"},
        {"Rating", QString::number(g->RatingSlider()->value()), "7"},
        {"Visits", QString::number(g->VisitsBox()->value()), "3"},
        {"DateAdded", g->AddedPicker()->dateTime().toString(Qt::ISODate), "2020-05-06T07:08:09"},
        {"LastVisit", g->LastVisitPicker()->dateTime().toString(Qt::ISODate),
         "2021-01-02T03:04:05"},
        {"UserName", p->UserNameBox()->text(), "alice"},
        {"Password", p->PasswordBox()->text(), "pa55word"},
        {"CustomText", p->CustomTextBox()->toPlainText(), "custom"},
        {"Security", QString::number(p->SecurityList()->currentIndex()), "1"},
        {"SendAfter", QString::number(p->SendAfterCheck()->isChecked()), "1"},
        {"TabCount", QString::number(p->TabCountBox()->value()), "2"},
        {"Submit", QString::number(p->SubmitCheck()->isChecked()), "0"},
        {"Notes", sheet.Notes()->NotesBox()->toPlainText(), "some notes"},
        {"OpenWith", QString::number(sheet.Advanced()->OpenWithCheck()->isChecked()), "1"},
        {"Browser", sheet.Advanced()->BrowserList()->currentData().toString(), "7"},
        {"Exclude", QString::number(sheet.Advanced()->ExcludeCheck()->isChecked()), "0"},
        {"NotesTab", sheet.Tabs()->tabText(2), "Notes!"},
        {"HotKeyUser", p->HotKeyTexts().at(0)->text(), "Ctrl + Shift + F1"},
        {"HotKeyPassword", p->HotKeyTexts().at(1)->text(), "Ctrl + Shift + F2"},
        {"HotKeyCustom", p->HotKeyTexts().at(2)->text(), "Ctrl + Shift + F3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.field;
    // Loading alone must not mark the sheet modified.
    EXPECT_FALSE(sheet.IsModified());
}

TEST_F(SheetTest, EveryControlStoresItsField) {
    signIn.signedIn = true;
    const struct {
        const char* field;
        std::function<void(CBookmarkSheet&)> edit;
        std::function<bool(const CBookmark&)> stored;
    } cases[] = {
        {"Name", [](CBookmarkSheet& s) { s.General()->NameBox()->setText("Bank 2"); },
         [](const CBookmark& i) { return i.Name == "Bank 2"; }},
        {"Url", [](CBookmarkSheet& s) { s.General()->UrlBox()->setText("https://b2.example/"); },
         [](const CBookmark& i) { return i.Url() == "https://b2.example/"; }},
        {"Description", [](CBookmarkSheet& s) { s.General()->DescriptionBox()->setText("D"); },
         [](const CBookmark& i) { return i.Description == "D"; }},
        {"Comment", [](CBookmarkSheet& s) { s.General()->CommentBox()->setPlainText("C\nC"); },
         [](const CBookmark& i) { return i.Comment == "C\nC"; }},
        {"Tags", [](CBookmarkSheet& s) { s.General()->TagsBox()->setText("home work"); },
         [this](const CBookmark& i) {
             // Tags typed as "home work" are stored in typed order as the ids {home, work}.
             return i.Tags.Ids == QList<qint32>{home, work};
         }},
        {"Keyword", [](CBookmarkSheet& s) { s.General()->KeywordBox()->setText("k2"); },
         [](const CBookmark& i) { return i.Keyword == "k2"; }},
        {"Rating", [](CBookmarkSheet& s) { s.General()->RatingSlider()->setValue(10); },
         [](const CBookmark& i) { return i.Rating == 10; }},
        {"DateAdded",
         [](CBookmarkSheet& s) {
             s.General()->AddedPicker()->setDateTime(QDateTime(QDate(2019, 2, 3), QTime(4, 5, 6)));
         },
         [](const CBookmark& i) {
             return i.DateAdded.ToQDateTime() == QDateTime(QDate(2019, 2, 3), QTime(4, 5, 6));
         }},
        {"LastVisit",
         [](CBookmarkSheet& s) {
             s.General()->LastVisitPicker()->setDateTime(
                 QDateTime(QDate(2022, 2, 3), QTime(1, 2, 3)));
         },
         [](const CBookmark& i) {
             return i.LastVisit.ToQDateTime() == QDateTime(QDate(2022, 2, 3), QTime(1, 2, 3));
         }},
        {"Visits 0 clears the last visit",
         [](CBookmarkSheet& s) { s.General()->VisitsBox()->setValue(0); },
         [](const CBookmark& i) { return i.Visits == 0 && !i.LastVisit.IsSet(); }},
        {"Highlight", [this](CBookmarkSheet& s) { s.General()->SetHighlightId(style); },
         [this](const CBookmark& i) { return i.Highlight == style; }},
        {"UserName", [](CBookmarkSheet& s) { s.Password()->UserNameBox()->setText("bob"); },
         [](const CBookmark& i) { return i.UserName == "bob"; }},
        {"Password", [](CBookmarkSheet& s) { s.Password()->PasswordBox()->setText("n3w!"); },
         [this](const CBookmark& i) { return Decode(i, i.PasswordData, &signIn.key) == "n3w!"; }},
        {"CustomText",
         [](CBookmarkSheet& s) { s.Password()->CustomTextBox()->setPlainText("{TAB}x"); },
         [this](const CBookmark& i) {
             return Decode(i, i.CustomTextData, &signIn.key) == "{TAB}x";
         }},
        {"SendAfter off", [](CBookmarkSheet& s) { s.Password()->SendAfterCheck()->click(); },
         [](const CBookmark& i) { return !i.HasFlag(CBookmark::SendPasswordAfterUserName); }},
        {"TabCount", [](CBookmarkSheet& s) { s.Password()->TabCountBox()->setValue(75); },
         [](const CBookmark& i) { return i.TabCount == 75; }},
        {"Submit", [](CBookmarkSheet& s) { s.Password()->SubmitCheck()->click(); },
         [](const CBookmark& i) { return i.HasFlag(CBookmark::SubmitLogon); }},
        {"Notes", [](CBookmarkSheet& s) { s.Notes()->NotesBox()->setPlainText("n\tn"); },
         [](const CBookmark& i) { return i.Notes == "n\tn"; }},
        {"Browser", [](CBookmarkSheet& s) { SelectInList(s, 8); },
         [](const CBookmark& i) { return i.Browser == 8; }},
        {"Open with cleared stores -1",
         [](CBookmarkSheet& s) { s.Advanced()->OpenWithCheck()->click(); },
         [](const CBookmark& i) { return i.Browser == -1; }},
        {"Exclude", [](CBookmarkSheet& s) { s.Advanced()->ExcludeCheck()->click(); },
         [](const CBookmark& i) { return i.HasFlag(CBookmark::ExcludeFromDeadLinkCheck); }},
    };
    // Each case uses a fresh sheet on the same bookmark, so stored values pile up: after the
    // Browser case b->Browser is 8, and the next click clears Open with, storing -1. Clicks
    // toggle: SendAfter starts set and goes off, Submit and Exclude start clear and go on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        CBookmarkSheet sheet(b, context);
        c.edit(sheet);
        EXPECT_TRUE(sheet.IsModified());
        const int before = changes;
        // Apply must succeed, store the field, raise exactly one BookmarkChanged and clear the
        // modified state.
        ASSERT_TRUE(sheet.Apply());
        EXPECT_TRUE(c.stored(*b));
        EXPECT_EQ(changes, before + 1); // BookmarkChanged on its folder
        EXPECT_FALSE(sheet.IsModified());
    }
}

TEST_F(SheetTest, SecurityChangeReencodesThePassword) {
    const struct {
        const char* what;
        bool signedIn;
        int from;
        int to;
        int storedSecurity;
        const CBlowfish* decodeKey; // the key the stored password decodes with
    } cases[] = {
        {"high to none while signed in", true, 2, 0, 0, nullptr},
        {"none to low while signed in", true, 0, 1, 1, &signIn.key},
        {"low to high while signed in", true, 1, 2, 2, &signIn.key},
        {"signed out keeps the level", false, 0, 2, 0, nullptr},
    };
    // Each case sets b to level from with both secrets encoded with the fake's key, then picks
    // level to in the list and applies. Signed in, the secrets are stored for the new level: level
    // 0 decodes with the unkeyed cipher, 1 and 2 with the key. Signed out, the level stays 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        b->Security = c.from;
        b->PasswordData = Encode(*b, QStringLiteral("pa55word"), &signIn.key);
        b->CustomTextData = Encode(*b, QStringLiteral("custom"), &signIn.key);
        signIn.signedIn = c.signedIn;
        CBookmarkSheet sheet(b, context);
        sheet.Password()->SecurityList()->setCurrentIndex(c.to);
        ASSERT_TRUE(sheet.Apply());
        EXPECT_EQ(b->Security, c.storedSecurity);
        // The expected bytes are built after Apply, from b as stored and with the case's key, so
        // the raw data is checked as well as the decoded text.
        const QByteArray expected = Encode(*b, QStringLiteral("pa55word"), c.decodeKey);
        EXPECT_EQ(b->PasswordData, expected);
        EXPECT_EQ(Decode(*b, b->PasswordData, c.decodeKey), QStringLiteral("pa55word"));
        EXPECT_EQ(Decode(*b, b->CustomTextData, c.decodeKey), QStringLiteral("custom"));
    }
}

TEST_F(SheetTest, SecretsNeverLoadedAreNeverOverwritten) {
    // Loaded while signed out (nothing decoded), then signed in elsewhere, then stored.
    const QByteArray before = b->PasswordData;
    CBookmarkSheet sheet(b, context);
    // Loaded signed out: the password box is empty and hidden, the sign-in prompt shown instead.
    EXPECT_TRUE(sheet.Password()->PasswordBox()->text().isEmpty());
    EXPECT_TRUE(sheet.Password()->SignInPrompt()->isVisibleTo(sheet.Password()));
    EXPECT_FALSE(sheet.Password()->PasswordBox()->isVisibleTo(sheet.Password()));
    signIn.signedIn = true;
    sheet.General()->NameBox()->setText(QStringLiteral("Renamed"));
    // Applying after a sign-in elsewhere must not take the never-filled box as a new empty
    // password.
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(b->Name, QStringLiteral("Renamed"));
    EXPECT_EQ(Decode(*b, b->PasswordData, &signIn.key), QStringLiteral("pa55word"));
    EXPECT_EQ(b->PasswordData, before);
}

TEST_F(SheetTest, SignInFromThePageFillsTheSecrets) {
    CBookmarkSheet sheet(b, context);
    // The same button signs in and, clicked again, signs out; filling the box on sign-in does not
    // mark the sheet modified.
    sheet.Password()->SignInButton()->click();
    EXPECT_EQ(signIn.signInCalls, 1);
    EXPECT_EQ(sheet.Password()->PasswordBox()->text(), QStringLiteral("pa55word"));
    EXPECT_TRUE(sheet.Password()->PasswordBox()->isVisibleTo(sheet.Password()));
    EXPECT_FALSE(sheet.IsModified());
    // Signing out with a changed password asks message 157; No drops the change.
    sheet.Password()->PasswordBox()->setText(QStringLiteral("changed"));
    // The scripted answer is queued before the click that asks for it.
    prompter.Then(PromptAnswer::No);
    sheet.Password()->SignInButton()->click();
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 157);
    EXPECT_FALSE(signIn.signedIn);
    EXPECT_TRUE(sheet.Password()->PasswordBox()->text().isEmpty()); // no secret left behind
    // The dropped change never reached the stored password.
    EXPECT_EQ(Decode(*b, b->PasswordData, &signIn.key), QStringLiteral("pa55word"));
}

TEST_F(SheetTest, SignOutElsewhereDropsTheShownSecrets) {
    signIn.signedIn = true;
    CBookmarkSheet sheet(b, context);
    sheet.General()->NameBox()->setText(QStringLiteral("kept edit"));
    // The pending name edit must survive the sign-out below.
    ASSERT_EQ(sheet.Password()->PasswordBox()->text(), QStringLiteral("pa55word"));
    // The sign-in state tells the page; it looks once the code that signed out is done.
    signIn.SignOut();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.Password()->PasswordBox()->text().isEmpty());
    // The sheet's values lose the password too, not only the box.
    EXPECT_TRUE(sheet.Values().Password.isEmpty());
    EXPECT_TRUE(sheet.Password()->SignInPrompt()->isVisibleTo(sheet.Password()));
    // Apply keeps the name edit but leaves the level and password data as loaded.
    ASSERT_TRUE(sheet.Apply());
    EXPECT_EQ(b->Name, QStringLiteral("kept edit"));
    EXPECT_EQ(b->Security, 1);
    EXPECT_EQ(Decode(*b, b->PasswordData, &signIn.key), QStringLiteral("pa55word"));
}

TEST_F(SheetTest, CopyPasswordGoesThroughTheForgettingClipboard) {
    signIn.signedIn = true;
    CBookmarkSheet sheet(b, context);
    sheet.Password()->CopyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pa55word"));
    // Pending means the copy is due to be cleared; ClearIfUnchanged clears now because the
    // clipboard still holds what was copied.
    EXPECT_TRUE(CSecretClipboard::Instance().Pending());
    CSecretClipboard::Instance().ClearIfUnchanged();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(SheetTest, CancelStoresNothingAndApplyStoresAtOnce) {
    signIn.signedIn = true;
    {
        // The inner scope destroys the dialog before the checks; the zero-delay reject runs once
        // exec's loop has started.
        CBookmarkSheetDialog dlg(b, context);
        dlg.Sheet()->General()->NameBox()->setText(QStringLiteral("Changed"));
        dlg.Sheet()->Password()->PasswordBox()->setText(QStringLiteral("other"));
        // Apply is enabled as soon as there is an edit.
        EXPECT_TRUE(dlg.Buttons()->button(QDialogButtonBox::Apply)->isEnabled());
        QTimer::singleShot(0, &dlg, &QDialog::reject);
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(b->Name, QStringLiteral("Bank"));
    EXPECT_EQ(Decode(*b, b->PasswordData, &signIn.key), QStringLiteral("pa55word"));
    EXPECT_EQ(changes, 0);

    CBookmarkSheetDialog dlg(b, context);
    dlg.Sheet()->General()->NameBox()->setText(QStringLiteral("Applied"));
    // Apply stores at once without closing and then disables itself until the next edit.
    dlg.Buttons()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(b->Name, QStringLiteral("Applied"));
    EXPECT_FALSE(dlg.Buttons()->button(QDialogButtonBox::Apply)->isEnabled());
    EXPECT_EQ(changes, 1);
}

TEST_F(SheetTest, RetrieveFillsNameAndDescriptionFromTheWorker) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    // The route serves a title and a description meta tag; the bits choose which of them fill the
    // boxes, and the other box keeps b's value.
    server.AddRoute("/page", 200, {{"Content-Type", "text/html; charset=utf-8"}},
                    "<html><head><title>Fetched page</title><meta name=\"description\" "
                    "content=\"About it\"></head></html>");
    const struct {
        const char* what;
        int bits;
        QString name;
        QString description;
    } cases[] = {
        {"name", WebPageRetrieve::Name, "Fetched page", "My bank"},
        {"description", WebPageRetrieve::Description, "Bank", "About it"},
        {"all", WebPageRetrieve::All, "Fetched page", "About it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBookmarkSheet sheet(b, context);
        CItemGeneralPage* g = sheet.General();
        g->UrlBox()->setText(server.Url("/page"));
        g->Retrieve(c.bits);
        // Polls for up to 20 s until the request has arrived, the sheet is modified and both boxes
        // hold the expected text.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !server.RequestLog().empty() && sheet.IsModified() &&
                       g->NameBox()->text() == c.name &&
                       g->DescriptionBox()->text() == c.description;
            },
            20000));
        // Clearing the log makes the next case wait for its own request.
        server.ClearLog();
        EXPECT_EQ(b->Name, QStringLiteral("Bank")); // nothing stored before Apply
    }
}

TEST_F(SheetTest, AFailedFetchSaysWhyAndAnAutomaticOneNamesTheBookmarkFromItsAddress) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    QStringList status;
    // Status texts are collected here in place of a status bar.
    context.ShowStatus = [&status](const QString& text) { status << text; };
    // No route is added for this path; the expected message says the server answered 404.
    const QString url = server.Url("/docs/getting%20started/");
    const QString why =
        QStringLiteral("The information could not be retrieved from %1: the server answered 404.")
            .arg(url);
    const struct {
        const char* what;
        bool automatic;
        QString typed; // the name box before the fetch
        QString name;  // after it
        bool message;  // a message box (only for a fetch the user asked for)
    } cases[] = {
        {"pasted, no name", true, QString(), "127.0.0.1/docs/getting started", false},
        {"pasted, a name typed", true, "Mine", "Mine", false},
        {"asked for", false, "Mine", "Mine", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        status.clear();
        prompter.asked.clear();
        // Ok answers the one box this case expects.
        if (c.message)
            prompter.Then(PromptAnswer::Ok);
        CBookmarkSheet sheet(b, context);
        CItemGeneralPage* g = sheet.General();
        g->NameBox()->setText(c.typed);
        g->UrlBox()->setText(url);
        g->Retrieve(WebPageRetrieve::Name, c.automatic);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !status.isEmpty() || !prompter.asked.empty(); }, 20000));
        // The wait ends at the first report; processEvents lets the rest of the handling, such as
        // naming the bookmark, finish.
        QCoreApplication::processEvents();
        EXPECT_EQ(g->NameBox()->text(), c.name);
        if (c.message) {
            ASSERT_EQ(prompter.asked.size(), 1u);
            EXPECT_EQ(prompter.asked[0].text, why);
            EXPECT_TRUE(status.isEmpty());
        } else {
            // Quietly: no box, the reason in the status bar.
            EXPECT_TRUE(prompter.asked.empty());
            EXPECT_EQ(status, QStringList{why});
        }
    }
}

TEST_F(SheetTest, ClosingTheSheetWhileAFetchRunsIsSafe) {
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    // The page answers slowly, with 1500 given to the route and 1700 ms waited below, so the sheet
    // is gone before the result arrives.
    server.AddRoute("/slow", 200, {{"Content-Type", "text/html"}}, "<title>Late</title>", 1500);
    auto sheet = std::make_unique<CBookmarkSheet>(b, context);
    sheet->General()->UrlBox()->setText(server.Url("/slow"));
    sheet->General()->Retrieve(WebPageRetrieve::All);
    // Waits until the request reached the server, so the fetch is running when the sheet is
    // destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.RequestLog().empty(); }, 20000));
    sheet.reset(); // the worker is asked to stop; its late result goes nowhere
    // The wait outlasts the route's delay, so a late answer would have arrived; b's unchanged name
    // shows nothing was stored.
    QTest::qWait(1700);
    QCoreApplication::processEvents();
    EXPECT_EQ(b->Name, QStringLiteral("Bank"));
}

TEST_F(SheetTest, UnknownTagCancelKeepsTheSheetOpen) {
    CBookmarkSheet sheet(b, context);
    // "nosuchtag" is not among the document's tags, so Apply asks about it and Cancel aborts the
    // store.
    sheet.General()->TagsBox()->setText(QStringLiteral("work nosuchtag"));
    prompter.Then(PromptAnswer::Cancel);
    EXPECT_FALSE(sheet.Apply());
    EXPECT_EQ(b->Tags.Ids, QList<qint32>{work});
    EXPECT_TRUE(sheet.IsModified());
}

TEST_F(SheetTest, UnvisitedBookmarkShowsUnvisited) {
    b->Visits = 0;
    b->LastVisit = COleDateTime();
    CBookmarkSheet sheet(b, context);
    // No visits and no last visit: the picker is disabled and shows "Unvisited"; a visit count
    // above zero enables it.
    QDateTimeEdit* last = sheet.General()->LastVisitPicker();
    EXPECT_FALSE(last->isEnabled());
    EXPECT_EQ(last->text(), QStringLiteral("Unvisited"));
    sheet.General()->VisitsBox()->setValue(3);
    EXPECT_TRUE(last->isEnabled());
    EXPECT_NE(last->text(), QStringLiteral("Unvisited"));
}

TEST_F(SheetTest, AddBookmarkSheetStoresIntoANewBookmark) {
    auto factory = MakeAddBookmarkSheetFactory(context);
    QWidget host;
    std::unique_ptr<IAddBookmarkSheet> sheet = factory(&host);
    int urlChanges = 0;
    sheet->SetUrlChanged([&urlChanges] { ++urlChanges; });
    // Reset comes before filling; SetNameAndUrl must raise the URL-changed callback at least once.
    sheet->ResetToNewBookmark();
    sheet->SetNameAndUrl(QStringLiteral("Page"), QStringLiteral("https://page.example/"));
    EXPECT_EQ(sheet->Url(), QStringLiteral("https://page.example/"));
    EXPECT_GE(urlChanges, 1);
    CBookmark added;
    ASSERT_TRUE(sheet->Store(added));
    EXPECT_EQ(added.Name, QStringLiteral("Page"));
    EXPECT_EQ(added.Url(), QStringLiteral("https://page.example/"));
    // Store fills a bookmark that was never in the document; it gets level 1 though nothing here
    // set one.
    EXPECT_EQ(added.Security, 1);
}

TEST_F(SheetTest, FolderPropertiesStoreNameHighlightAndComment) {
    folder->AddBookmark(new CBookmark(QStringLiteral("https://x.example/")));
    folder->AddFolder(new CFolder(QStringLiteral("Sub")));
    // Cleared so the check below shows that Store marked the document modified.
    doc->SetModified(false);
    int folderChanges = 0;
    boost::signals2::scoped_connection c =
        folder->FolderChanged.connect([&folderChanges](CFolder*, CEventArgs&) { ++folderChanges; });
    CFolderPropertiesDialog dlg(*folder, context);
    // b and the added bookmark make two bookmarks, plus the one new subfolder.
    EXPECT_EQ(dlg.ContainsText()->text(), QStringLiteral("2 Bookmarks, 1 Subfolder"));
    dlg.NameBox()->setText(QStringLiteral("Renamed"));
    dlg.CommentBox()->setPlainText(QStringLiteral("about"));
    dlg.SetHighlightId(style);
    dlg.Store();
    EXPECT_EQ(folder->Name, QStringLiteral("Renamed"));
    EXPECT_EQ(folder->Comment, QStringLiteral("about"));
    EXPECT_EQ(folder->Highlight, style);
    EXPECT_TRUE(doc->IsModified());
    // One Store raises FolderChanged once.
    EXPECT_EQ(folderChanges, 1);
}

// --- the bookmark bar in the window ---

class BookmarkBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = &f.Make();
        folder = new CFolder(QStringLiteral("Bar"));
        f.doc->FirstRoot()->AddFolder(folder);
        for (const char* name : {"first", "second"})
            folder->AddBookmark(
                new CBookmark(QStringLiteral("https://%1.example/").arg(QLatin1String(name)),
                              QString::fromLatin1(name)));
        // Shown at a fixed size, with the bar on and the folder in the list, so selecting a row
        // loads the bar; processEvents lets pending layout run.
        frame->resize(1200, 700);
        frame->show();
        frame->SetBarVisible(Bars::BookmarkBar, true);
        frame->ListView()->ShowFolder(folder);
        // The bar sits in a dock widget; its inner widget must be a CBookmarkBar.
        bar = qobject_cast<CBookmarkBar*>(frame->BookmarkBar()->widget());
        ASSERT_NE(bar, nullptr);
        QCoreApplication::processEvents();
    }

    QLineEdit* NameBox() const { return bar->Sheet()->General()->NameBox(); }

    WindowFixture f;
    CMainWindow* frame = nullptr;
    CFolder* folder = nullptr;
    CBookmarkBar* bar = nullptr;
};

TEST_F(BookmarkBarTest, AppliesPendingEditsWhenAnotherRowIsSelected) {
    frame->ListView()->SelectRow(0);
    ASSERT_EQ(bar->Bookmark(), folder->Bookmarks[0]);
    EXPECT_TRUE(bar->Sheet()->isVisibleTo(bar));
    EXPECT_EQ(NameBox()->text(), QStringLiteral("first"));
    NameBox()->setText(QStringLiteral("first, edited"));
    EXPECT_TRUE(frame->Actions().Action(12321) != nullptr);
    // UpdateCommands refreshes enabled states, so the check reads the state for the pending edit.
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Actions().Action(12321)->isEnabled());

    // Selecting another row stores the pending edit into the first bookmark before the second is
    // loaded.
    frame->ListView()->SelectRow(1);
    EXPECT_EQ(folder->Bookmarks[0]->Name, QStringLiteral("first, edited"));
    EXPECT_EQ(bar->Bookmark(), folder->Bookmarks[1]);
    EXPECT_EQ(NameBox()->text(), QStringLiteral("second"));
    EXPECT_TRUE(f.doc->IsModified());
}

// The kind picture follows the bookmark shown: a file bookmark after a web one and back.
TEST_F(BookmarkBarTest, TheKindPictureFollowsTheShownBookmark) {
    // The second row becomes a file URL, so rows 0 and 1 are of different kinds.
    folder->Bookmarks[1]->SetUrl(QStringLiteral("file:///home/user/notes.txt"));
    QLabel* kind = nullptr;
    for (QLabel* label : bar->findChildren<QLabel*>())
        if (label->accessibleName() == QStringLiteral("Bookmark kind"))
            kind = label;
    ASSERT_NE(kind, nullptr);
    // Selects a row and returns the label's fileBookmark property and its current picture.
    const auto shows = [&](int row) {
        frame->ListView()->SelectRow(row);
        return std::make_pair(kind->property("fileBookmark").toBool(), kind->pixmap().toImage());
    };
    const auto [webFirst, webPicture] = shows(0);
    const auto [file, filePicture] = shows(1);
    const auto [webAgain, webPictureAgain] = shows(0);
    EXPECT_FALSE(webFirst);
    EXPECT_TRUE(file);
    EXPECT_FALSE(webAgain);
    EXPECT_NE(filePicture, webPicture);
    EXPECT_EQ(webPictureAgain, webPicture);
}

TEST_F(BookmarkBarTest, UndoRestoresTheStoredValues) {
    frame->ListView()->SelectRow(1);
    NameBox()->setText(QStringLiteral("scratch"));
    // The executed command reloads the stored values, so nothing is left to apply and the bookmark
    // keeps its name when another row is selected.
    frame->Actions().Execute(33577);
    EXPECT_EQ(NameBox()->text(), QStringLiteral("second"));
    EXPECT_FALSE(bar->CanApply());
    frame->ListView()->SelectRow(0);
    EXPECT_EQ(folder->Bookmarks[1]->Name, QStringLiteral("second"));
}

TEST_F(BookmarkBarTest, ReloadsOnAChangeMadeElsewhereAndEmptiesOnRemoval) {
    frame->ListView()->SelectRow(0);
    CBookmark* first = folder->Bookmarks[0];
    NameBox()->setText(QStringLiteral("pending"));
    first->Visits = 5;
    // A change raised from outside reloads the bar from the bookmark.
    folder->RaiseBookmarkChanged(first);
    EXPECT_EQ(bar->Sheet()->General()->VisitsBox()->value(), 5);
    EXPECT_EQ(NameBox()->text(), QStringLiteral("first")); // the pending edit is lost
    EXPECT_FALSE(bar->CanApply());

    // Removing the shown bookmark empties the bar and hides its sheet.
    folder->RemoveBookmarks(0, 1, &f.doc->Trash());
    EXPECT_EQ(bar->Bookmark(), nullptr);
    EXPECT_FALSE(bar->Sheet()->isVisibleTo(bar));
}

TEST_F(BookmarkBarTest, HidingTheBarDropsPendingEdits) {
    frame->ListView()->SelectRow(0);
    NameBox()->setText(QStringLiteral("dropped"));
    // The first run hides the bar and discards the edit without storing it; the second shows the
    // bar again.
    ASSERT_TRUE(frame->Actions().Execute(33574));
    EXPECT_FALSE(frame->VisibleBars() & Bars::BookmarkBar);
    EXPECT_EQ(NameBox()->text(), QStringLiteral("first"));
    EXPECT_EQ(folder->Bookmarks[0]->Name, QStringLiteral("first"));
    ASSERT_TRUE(frame->Actions().Execute(33574));
    EXPECT_TRUE(frame->VisibleBars() & Bars::BookmarkBar);
}

TEST_F(BookmarkBarTest, FocusLeavingTheBarApplies) {
    frame->ListView()->SelectRow(0);
    frame->activateWindow();
    // Focus needs an active window, which some platforms never give; the test is skipped there.
    if (!QTest::qWaitForWindowActive(frame))
        GTEST_SKIP() << "the platform gives no active window";
    NameBox()->setFocus();
    // Focus changes arrive as events, so each one is waited for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return NameBox()->hasFocus(); }, 5000));
    NameBox()->setText(QStringLiteral("left behind"));
    frame->ListView()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame->ListView()->hasFocus(); }, 5000));
    // Focus moving to the list stored the edit.
    EXPECT_EQ(folder->Bookmarks[0]->Name, QStringLiteral("left behind"));
}

TEST_F(BookmarkBarTest, EnterAppliesAndEscapeUndoes) {
    frame->ListView()->SelectRow(0);
    NameBox()->setText(QStringLiteral("by enter"));
    // Return stores the edit; Escape afterwards puts back the stored value.
    QTest::keyClick(NameBox(), Qt::Key_Return);
    EXPECT_EQ(folder->Bookmarks[0]->Name, QStringLiteral("by enter"));
    NameBox()->setText(QStringLiteral("by escape"));
    QTest::keyClick(NameBox(), Qt::Key_Escape);
    EXPECT_EQ(NameBox()->text(), QStringLiteral("by enter"));
    EXPECT_EQ(folder->Bookmarks[0]->Name, QStringLiteral("by enter"));
}

// --- password generator dialog ---

TEST(PasswordGeneratorDialog, MakesPasswordsFromTheTickedSetsAndStoresItsSettings) {
    QTemporaryDir dir;
    // Settings go to an ini file in a temporary folder; the dialog's scope ends before they are
    // read back.
    CIniSettingsStore store(dir.filePath(QStringLiteral("s.ini")));
    {
        CPasswordGeneratorDialog dlg(&store);
        ASSERT_EQ(dlg.Passwords().size(), 1);
        // With no stored settings there is one password of 14 characters.
        EXPECT_EQ(dlg.FirstPassword().size(), 14);
        using S = CPwdGeneratorSettings;
        // Clicking toggles these three sets; afterwards every character must come from "23456789".
        for (quint32 bit : {S::LowerCase, S::UpperCase, S::Punctuation})
            dlg.AttributeCheck(bit)->click();
        dlg.LengthBox()->setValue(40);
        dlg.QuantityBox()->setValue(3);
        // Changing length and quantity regenerates at once.
        ASSERT_EQ(dlg.Passwords().size(), 3);
        for (const QString& p : dlg.Passwords()) {
            EXPECT_EQ(p.size(), 40);
            for (QChar c : p)
                EXPECT_TRUE(QStringLiteral("23456789").contains(c)) << p.toStdString();
        }
        // The plain box shows one password per line.
        EXPECT_EQ(dlg.PasswordsBox()->toPlainText().split(u'\n').size(), 3);
        // Clicking Show swaps the plain box for a masked one that starts with 40 asterisks.
        dlg.ShowCheck()->click();
        EXPECT_FALSE(dlg.PasswordsBox()->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.MaskedBox()->toPlainText().startsWith(QString(40, u'*')));
        dlg.ExcludeBox()->setText(QStringLiteral("abc")); // not ticked: stored empty
        dlg.accept();
    }
    // Loaded from the same store after the dialog was accepted and destroyed.
    const CPwdGeneratorSettings s = LoadPwdGeneratorSettings(&store);
    EXPECT_EQ(s.Attributes, quint32(0x24));
    EXPECT_EQ(s.Length, 40);
    EXPECT_EQ(s.Quantity, 3);
    EXPECT_TRUE(s.Exclude.isEmpty());
}

// --- password list ---

class PasswordListTest : public SheetTest {
protected:
    // Adds to the sheet fixture a level-0 bookmark with only a password, one with only a user name
    // at b's URL, one with neither, and one with a password that is moved to the trash.
    void SetUp() override {
        SheetTest::SetUp();
        // b: user name and password (level 1)
        auto* onlyPassword = new CBookmark(QStringLiteral("https://p.example/"), "OnlyPwd");
        onlyPassword->Security = 0;
        onlyPassword->PasswordData = Encode(*onlyPassword, QStringLiteral("zero"), nullptr);
        folder->AddBookmark(onlyPassword);
        auto* onlyUser = new CBookmark(QStringLiteral("https://bank.example/"), "OnlyUser");
        onlyUser->UserName = QStringLiteral("carol");
        folder->AddBookmark(onlyUser); // same URL as b
        folder->AddBookmark(new CBookmark(QStringLiteral("https://n.example/"), "Nothing"));
        auto* deleted = new CBookmark(QStringLiteral("https://d.example/"), "Deleted");
        deleted->Security = 0;
        deleted->PasswordData = Encode(*deleted, QStringLiteral("gone"), nullptr);
        folder->AddBookmark(deleted);
        // The last bookmark added is the deleted one; it goes to the trash and is still listed.
        folder->RemoveBookmarks(folder->Bookmarks.size() - 1, 1, &doc->Trash());
    }

    // Texts of one column over the top-level rows, in display order.
    QStringList Shown(const QTreeWidget* list, int column) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.append(list->topLevelItem(i)->text(column));
        return texts;
    }
};

TEST_F(PasswordListTest, ShowsOnlyBookmarksWithLogOnDetailsAfterTheMasterPassword) {
    // A cancelled sign-in shows nothing.
    signIn.allowSignIn = false;
    // Sign-in refused: Reveal returns false after one attempt.
    EXPECT_FALSE(CPasswordListDialog::Reveal(context, nullptr));
    EXPECT_EQ(signIn.signInCalls, 1);

    signIn.allowSignIn = true;
    QStringList names, passwords;
    // The zero-delay timer runs inside Reveal's modal loop, reads both columns and accepts.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CPasswordListDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        names = Shown(dlg->List(), CPasswordListDialog::Name);
        passwords = Shown(dlg->List(), CPasswordListDialog::Password);
        dlg->accept();
    });
    EXPECT_TRUE(CPasswordListDialog::Reveal(context, nullptr));
    EXPECT_EQ(signIn.signInCalls, 2);
    // The bookmark with no user name and no password is left out, the trashed one is in; rows are
    // in ascending name order.
    EXPECT_EQ(names, QStringList({"Bank", "Deleted", "OnlyPwd", "OnlyUser"}));
    EXPECT_EQ(passwords, QStringList({"pa55word", "gone", "zero", ""}));
    // Signed in only for the list: signed out again afterwards.
    EXPECT_FALSE(signIn.signedIn);
    EXPECT_EQ(signIn.signOutCalls, 1);

    // Already signed in: the password is still asked for, and the sign-in stays.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            static_cast<QDialog*>(w)->accept();
    });
    signIn.signedIn = true;
    EXPECT_TRUE(CPasswordListDialog::Reveal(context, nullptr));
    EXPECT_EQ(signIn.signInCalls, 3);
    EXPECT_TRUE(signIn.signedIn);
}

TEST_F(PasswordListTest, SortsByHeaderAndClosesOnSignOut) {
    signIn.signedIn = true;
    CPasswordListDialog dlg(context);
    // The list starts in ascending name order, so sorting by the same column reverses it and a
    // second call restores it.
    dlg.SortBy(CPasswordListDialog::Name); // same column: descending
    EXPECT_EQ(Shown(dlg.List(), 0), QStringList({"OnlyUser", "OnlyPwd", "Deleted", "Bank"}));
    dlg.SortBy(CPasswordListDialog::Name);
    EXPECT_EQ(Shown(dlg.List(), 0), QStringList({"Bank", "Deleted", "OnlyPwd", "OnlyUser"}));
    dlg.SortBy(CPasswordListDialog::Password);
    // Column 3 is read here; the empty password sorts first.
    EXPECT_EQ(Shown(dlg.List(), 3), QStringList({"", "gone", "pa55word", "zero"}));
    // A sign-out while the dialog runs closes it with Accepted.
    QTimer::singleShot(0, [this] { signIn.SignOut(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted); // closed by the sign-out
}

// --- the clipboard that forgets ---

TEST(SecretClipboard, ClearsTheCopiedSecretAfterTheDelayUnlessReplaced) {
    QClipboard* clipboard = QApplication::clipboard();
    const struct {
        const char* what;
        bool replaceBefore;
        QString expected;
    } cases[] = {
        {"still there: cleared", false, QString()},
        {"replaced by the user: kept", true, QStringLiteral("user text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own instance with a 20 ms delay.
        CSecretClipboard secret(1);
        secret.SetDelayMs(20);
        secret.Copy(QStringLiteral("s3cret"));
        EXPECT_EQ(clipboard->text(), QStringLiteral("s3cret"));
        // The copy carries the password manager hint format beside the text.
        EXPECT_TRUE(clipboard->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
        // A copy made by the user before the delay must survive the clearing.
        if (c.replaceBefore)
            clipboard->setText(QStringLiteral("user text"));
        // Pending ends once the delay has passed and the clipboard was dealt with.
        ASSERT_TRUE(QTest::qWaitFor([&secret] { return !secret.Pending(); }, 10000));
        EXPECT_EQ(clipboard->text(), c.expected);
    }
}

} // namespace
