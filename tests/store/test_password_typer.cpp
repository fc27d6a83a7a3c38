/*
 * Tests for CPasswordTyper, which picks a bookmark for a page address and sends its log-on details
 * as key events to a fake sink; each test compares the sink's joined event text. The fixture
 * builds a document whose master key is set through the authenticator, adds a folder under the
 * first root, and stores bookmarks whose password and custom text are encoded with that key.
 * Security 1 calls the dialog callback when nobody is signed in, and security 2 calls it even
 * while signed in. Whether typing goes on depends on the authenticator's state after that call.
 * The typer follows folder visit and removal events, and it must also notice a target destroyed
 * without notice.
 */
#include "store/PasswordTyper.h"

#include "store/Authenticator.h"
#include "store/BookmarkDocument.h"
#include "support/FakeKeySink.h"

#include <gtest/gtest.h>

namespace {

const QString kMaster = QStringLiteral("master key 1");
// What SelectFieldText sends: Home, then Shift+End.
const QString kSelect = QStringLiteral("v24+ ^24+ v10 v23+ ^23+ ^10");

struct TyperFixture : testing::Test {
    // Change from an empty key sets kMaster as the master key that Add encodes with, so a refusal
    // here fails every test built on the fixture.
    TyperFixture() : auth(doc) {
        doc.NewFile();
        EXPECT_TRUE(auth.Change(QString(), kMaster));
        folder = new CFolder(QStringLiteral("Log-ons"));
        doc.FirstRoot()->AddFolder(folder);
    }

    // A bookmark with log-on details, encoded with the master key (levels 1 and 2).
    CBookmark* Add(const QString& url, const QString& user, const QString& password,
                   int security = 0, const QString& custom = QString()) {
        // The user name is also the title, so a bookmark added with empty user and password
        // carries no log-on details, and FindTarget skips it.
        auto* b = new CBookmark(url, user);
        b->UserName = user;
        b->Security = security;
        const CBlowfish key(kMaster);
        // An empty custom text is encoded too, so every bookmark carries both encoded fields.
        EXPECT_TRUE(b->EncodeField(password, &key, b->PasswordData));
        EXPECT_TRUE(b->EncodeField(custom, &key, b->CustomTextData));
        folder->AddBookmark(b);
        return b;
    }

    // The callback runs where the typer asks for sign-in, and tests either count its calls or sign
    // in inside it.
    CPasswordTyper Typer(std::function<void()> dialog = {}) {
        return CPasswordTyper(&doc, &auth, keys, std::move(dialog));
    }

    CBookmarkDocument doc;
    CAuthenticator auth;
    CFakeKeySink keys;
    CFolder* folder = nullptr;
};

// A two-part ending such as co.uk keeps the label before it, ports are dropped, and text that is
// no URL comes back unchanged.
TEST(PasswordTyperDomain, KeepsShortEndingsWithTheirName) {
    const struct {
        const char* url;
        const char* domain;
    } rows[] = {
        {"https://shop.example.com/login", "example.com"},
        {"https://www.google.co.uk/accounts", "google.co.uk"},
        {"http://name.co.uk/", "name.co.uk"},
        {"https://example.com/", "example.com"},
        {"https://localhost:8080/", "localhost"},
        {"no url at all", "no url at all"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CPasswordTyper::Domain(QString::fromLatin1(r.url)), QString::fromLatin1(r.domain))
            << r.url;
}

// An exact URL match comes first. A bookmark at the exact URL without details gives null rather
// than a domain match, and another host on the same domain matches only when the second argument
// is true. An empty URL finds nothing even then.
TEST_F(TyperFixture, FindsTheBookmarkByExactUrlThenByDomain) {
    auto* login = Add(QStringLiteral("https://shop.example.com/login"), QStringLiteral("ann"),
                      QStringLiteral("pw"));
    Add(QStringLiteral("https://shop.example.com/about"), QString(), QString()); // no details
    CPasswordTyper typer = Typer();
    EXPECT_EQ(typer.FindTarget(QStringLiteral("https://shop.example.com/login"), false), login);
    EXPECT_EQ(typer.FindTarget(QStringLiteral("https://shop.example.com/about"), false), nullptr);
    EXPECT_EQ(typer.FindTarget(QStringLiteral("https://www.example.com/cart"), false), nullptr);
    EXPECT_EQ(typer.FindTarget(QStringLiteral("https://www.example.com/cart"), true), login);
    EXPECT_EQ(typer.FindTarget(QString(), true), nullptr);
}

// Several bookmarks at one URL count only when their user names are equal, and then the first
// added is returned. Names compare case-sensitively, so adding Bob makes the choice ambiguous and
// nothing is returned.
TEST_F(TyperFixture, SeveralCandidatesCountOnlyWithTheSameUserName) {
    const QString url = QStringLiteral("https://mail.example.net/");
    auto* first = Add(url, QStringLiteral("bob"), QStringLiteral("a"));
    Add(url, QStringLiteral("bob"), QStringLiteral("b"));
    CPasswordTyper typer = Typer();
    EXPECT_EQ(typer.FindTarget(url, false), first);
    Add(url, QStringLiteral("Bob"), QStringLiteral("c"));
    EXPECT_EQ(typer.FindTarget(url, false), nullptr);
}

// steps is the mask passed to TypeLogon, flags and tabCount are set on the bookmark, and events is
// the expected joined sink text.
struct LogonCase {
    const char* name;
    int steps;
    quint32 flags;
    int tabCount;
    const char* events; // kSelect stands for "S"
};

class TypeLogonTable : public TyperFixture, public testing::WithParamInterface<LogonCase> {};

TEST_P(TypeLogonTable, SendsTheStepsInOrder) {
    const LogonCase& c = GetParam();
    auto* b = Add(QStringLiteral("https://example.org/"), QStringLiteral("al{TAB}"),
                  QStringLiteral("p{TAB}W"));
    b->Flags = c.flags;
    b->TabCount = c.tabCount;
    CPasswordTyper typer = Typer();
    typer.SetTarget(b);
    EXPECT_TRUE(typer.TypeLogon(c.steps));
    QString expected = QString::fromUtf8(c.events);
    // Every capital S is replaced, so expected texts must hold no other S. The user name's {TAB}
    // token becomes a Tab, while the password's braces are typed one by one.
    expected.replace(QStringLiteral("S"), kSelect);
    EXPECT_EQ(keys.Joined(), expected) << c.name;
}

// With SendPasswordAfterUserName, each of TabCount Tabs is followed by sleep:50, and then
// sleep:100 and a field selection come before the password; SubmitLogon adds Enter. The raw masks
// in the last two rows send no field selection, and the last one sends Enter with no flag set.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeLogonTable,
    testing::Values(
        // The user name reads tokens; the password is typed exactly as stored.
        LogonCase{"user name with password after it", CPasswordTyper::UserNameHotKeySteps,
                  CBookmark::SendPasswordAfterUserName, 2,
                  "S a l v09 ^09 v09 ^09 sleep:50 v09 ^09 sleep:50 sleep:100 S "
                  "p { T A B } W"},
        LogonCase{"and submitted", CPasswordTyper::UserNameHotKeySteps,
                  CBookmark::SendPasswordAfterUserName | CBookmark::SubmitLogon, 1,
                  "S a l v09 ^09 v09 ^09 sleep:50 sleep:100 S p { T A B } W v0d ^0d"},
        LogonCase{"user name alone", CPasswordTyper::UserNameHotKeySteps, 0, 1, "S a l v09 ^09"},
        LogonCase{"password hot key sends no Tab", CPasswordTyper::PasswordHotKeySteps,
                  CBookmark::SendPasswordAfterUserName, 3, "sleep:100 S p { T A B } W"},
        LogonCase{"no tabs step", 0x01 | 0x02 | 0x20, 0, 2, "a l v09 ^09 sleep:100 p { T A B } W"},
        LogonCase{"Enter always", 0x02 | 0x08, 0, 1, "sleep:100 p { T A B } W v0d ^0d"}));

// With nobody signed in, the user name and its Tab still go out, the sink records remember and
// restore around the cancelled dialog, and the password is withheld, so TypeLogon returns false.
TEST_F(TyperFixture, NothingSecretIsTypedWithoutSigningIn) {
    auto* b = Add(QStringLiteral("https://bank.example/"), QStringLiteral("carol"),
                  QStringLiteral("secret"), 1);
    int dialogs = 0;
    CPasswordTyper typer = Typer([&] { ++dialogs; }); // the dialog is cancelled
    typer.SetTarget(b);
    EXPECT_FALSE(typer.TypeLogon(0x01 | 0x02));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(keys.Joined(),
              QStringLiteral("c a r o l v09 ^09 sleep:50 sleep:100 remember restore"));
    EXPECT_FALSE(typer.TypeCustomText());
}

// After the callback signs in, typing resumes after sleep:300. Mask 0x02 alone sends no user name
// and no field selection.
TEST_F(TyperFixture, SigningInInTheDialogLetsTheTypingGoOn) {
    auto* b = Add(QStringLiteral("https://bank.example/"), QStringLiteral("dan"),
                  QStringLiteral("s3cret"), 1);
    CPasswordTyper typer = Typer([&] { auth.SignIn(kMaster, CSignInChoices()); });
    typer.SetTarget(b);
    EXPECT_TRUE(typer.TypeLogon(0x02));
    EXPECT_EQ(keys.Joined(), QStringLiteral("sleep:100 remember restore sleep:300 s 3 c r e t"));
}

// The callback does nothing here, yet typing goes on because the session is already open. In
// custom text, {{ types one brace and {tab} a Tab. After SignOut, the same call fails and sends
// only remember and restore.
TEST_F(TyperFixture, HighSecurityAsksEveryTime) {
    auto* b = Add(QStringLiteral("https://vault.example/"), QStringLiteral("eve"),
                  QStringLiteral("x"), 2, QStringLiteral("{{x{tab}"));
    ASSERT_TRUE(auth.SignIn(kMaster, CSignInChoices()));
    int dialogs = 0;
    CPasswordTyper typer = Typer([&] { ++dialogs; });
    typer.SetTarget(b);
    EXPECT_TRUE(typer.TypeCustomText());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(keys.Joined(), QStringLiteral("remember restore sleep:300 { x v09 ^09"));
    auth.SignOut();
    keys.events.clear();
    EXPECT_FALSE(typer.TypeCustomText());
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(keys.Joined(), QStringLiteral("remember restore"));
}

// A folder's visit event moves the target to the visited bookmark, and a removal event for the
// target clears it.
TEST_F(TyperFixture, FollowsVisitsAndForgetsRemovedBookmarks) {
    auto* a = Add(QStringLiteral("https://a.example/"), QStringLiteral("a"), QStringLiteral("1"));
    auto* b = Add(QStringLiteral("https://b.example/"), QStringLiteral("b"), QStringLiteral("2"));
    CPasswordTyper typer = Typer();
    typer.SetTarget(a);
    folder->RaiseBookmarkVisited(b);
    EXPECT_EQ(typer.Target(), b);
    folder->RaiseBookmarkRemoved(b);
    EXPECT_EQ(typer.Target(), nullptr);
}

// NewFile frees the target without a removal event, so TypeLogon must detect the loss itself: it
// fails, clears the target and sends no events.
TEST_F(TyperFixture, ABookmarkGoneWithItsDocumentIsNotTyped) {
    auto* a = Add(QStringLiteral("https://a.example/"), QStringLiteral("a"), QStringLiteral("1"));
    CPasswordTyper typer = Typer();
    typer.SetTarget(a);
    doc.NewFile(); // the bookmark is destroyed without a removal notice
    EXPECT_FALSE(typer.TypeLogon(CPasswordTyper::UserNameHotKeySteps));
    EXPECT_EQ(typer.Target(), nullptr);
    EXPECT_TRUE(keys.events.isEmpty());
}

} // namespace
