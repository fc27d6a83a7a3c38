// The master password dialogs, the sign-in commands of the window and the protect command.
#include "WindowFixture.h"

#include "browsers/BrowserPageSource.h"
#include "browsers/KeyboardFocus.h"
#include "store/Authenticator.h"
#include "store/DocumentFile.h"
#include "store/PasswordTyper.h"
#include "ui/auth/AuthCommands.h"
#include "ui/auth/QtSignInControl.h"
#include "ui/auth/SignInDialogs.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests that need a master password set this one through Change from an empty current password.
const QString kMaster = QStringLiteral("open sesame");

// Message ids of every recorded question, in the order asked, so a whole sequence can be compared
// in one assertion.
std::vector<int> AskedIds(const ScriptedPrompter& prompter) {
    std::vector<int> ids;
    for (const PromptRecord& r : prompter.asked)
        ids.push_back(r.messageId);
    return ids;
}

struct DialogFixture : testing::Test {
    // Members are built in declaration order, so doc exists before auth(doc) runs. The prompter
    // answers Ok whenever nothing is queued, and the dialogs receive it along with an INI store in
    // the temporary folder.
    DialogFixture() : auth(doc) {
        doc.NewFile();
        prompter.answerOkWhenEmpty = true;
        store = std::make_unique<CIniSettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
        services.Prompter = &prompter;
        services.Store = store.get();
    }

    QTemporaryDir dir;
    CBookmarkDocument doc;
    CAuthenticator auth;
    ScriptedPrompter prompter;
    std::unique_ptr<CIniSettingsStore> store;
    CSignInDialogServices services;
};

TEST_F(DialogFixture, SignInRefusesAWrongPasswordAndStoresTheChoices) {
    ASSERT_TRUE(auth.Change(QString(), kMaster));
    CSignInDialog dlg(auth, services);
    ASSERT_TRUE(dlg.Prepare());
    EXPECT_TRUE(dlg.ScreenSaverCheck()->isChecked()); // "Flags" 2 by default
    // The minutes box is enabled only while the after-minutes box is ticked.
    EXPECT_FALSE(dlg.MinutesBox()->isEnabled());
    // Differs from kMaster only in case and is refused with 155. The dialog is not accepted and
    // nobody is signed in.
    dlg.PasswordEdit()->setText(QStringLiteral("Open sesame"));
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_EQ(AskedIds(prompter), std::vector<int>{155});

    // Ticking auto sign-out enables the minutes box. The three choices must then reach the
    // authenticator on a correct password.
    dlg.AfterCheck()->setChecked(true);
    EXPECT_TRUE(dlg.MinutesBox()->isEnabled());
    dlg.MinutesBox()->setValue(20);
    dlg.SleepCheck()->setChecked(true);
    dlg.PasswordEdit()->setText(kMaster);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(auth.IsSignedIn());
    EXPECT_TRUE(auth.IsAutoSignOutRunning());
    EXPECT_TRUE(auth.SignsOutOnSleep());
    // The password box is emptied after a successful sign-in.
    EXPECT_TRUE(dlg.PasswordEdit()->text().isEmpty());
    // With all three boxes ticked, Flags reads back as 7, and the minutes are stored as
    // AutoSignOutTime.
    EXPECT_EQ(store->ReadInt(QStringLiteral("SignIn"), QStringLiteral("Flags")), 7);
    EXPECT_EQ(store->ReadInt(QStringLiteral("SignIn"), QStringLiteral("AutoSignOutTime")), 20);
}

TEST_F(DialogFixture, TheControlTellsItsWatchersOfEverySignInAndSignOut) {
    ASSERT_TRUE(auth.Change(QString(), kMaster));
    CQtSignInControl control(auth, services);
    int told = 0;
    // WatchState calls the watcher once per sign-in and once per sign-out. After disconnect() it
    // is no longer called.
    boost::signals2::scoped_connection watch = control.WatchState([&] { ++told; });
    ASSERT_TRUE(auth.SignIn(kMaster, CSignInChoices{}));
    EXPECT_EQ(told, 1);
    auth.OnSleep(); // not chosen at sign-in: still signed in, nothing told
    EXPECT_EQ(told, 1);
    control.SignOut();
    EXPECT_EQ(told, 2);
    watch.disconnect();
    ASSERT_TRUE(auth.SignIn(kMaster, CSignInChoices{}));
    EXPECT_EQ(told, 2);
}

TEST_F(DialogFixture, FirstSignInLeadsThroughChoosingAPassword) {
    int changeDialogs = 0;
    // Run replaces showing each dialog the sign-in opens. It fills the change dialog's new and
    // retyped boxes, accepts every dialog, and returns its result.
    services.Run = [&](QDialog& d) {
        auto* change = dynamic_cast<CChangePassphraseDialog*>(&d);
        if (change) {
            ++changeDialogs;
            // With no master password yet, the current-password box is disabled; the new one takes
            // at most 56 characters.
            EXPECT_FALSE(change->CurrentEdit()->isEnabled());
            EXPECT_EQ(change->NewEdit()->maxLength(), 56);
            change->NewEdit()->setText(kMaster);
            change->RetypeEdit()->setText(kMaster);
        }
        d.accept();
        return d.result();
    };
    CSignInDialog dlg(auth, services);
    EXPECT_TRUE(dlg.RunSignIn());
    EXPECT_EQ(changeDialogs, 1);
    EXPECT_TRUE(auth.Check(kMaster));
    EXPECT_TRUE(auth.IsSignedIn());
    // Two questions, 156 then 154, each answered Ok by the empty queue. The first sign-in
    // therefore passes through choosing a password.
    EXPECT_EQ(AskedIds(prompter), (std::vector<int>{156, 154}));
}

TEST_F(DialogFixture, CancellingTheFirstPasswordEndsTheSignIn) {
    // Rejecting the first dialog, the password change, ends RunSignIn with false and stores no
    // master password.
    services.Run = [](QDialog& d) {
        d.reject();
        return d.result();
    };
    CSignInDialog dlg(auth, services);
    EXPECT_FALSE(dlg.RunSignIn());
    EXPECT_FALSE(auth.HasMasterPassword());
}

// One row: whether a master password exists first, the three boxes' texts, the single message
// expected, and whether the dialog accepts.
struct ChangeCase {
    bool passwordSet;
    const char16_t* current;
    const char16_t* next;
    const char16_t* retyped;
    int message;
    bool accepted;
};

class ChangeDialogRules : public DialogFixture, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeDialogRules, CheckInOrder) {
    const ChangeCase& c = GetParam();
    if (c.passwordSet) {
        ASSERT_TRUE(auth.Change(QString(), kMaster));
    }
    CChangePassphraseDialog dlg(auth, services);
    // The current-password box is enabled only when a master password already exists.
    EXPECT_EQ(dlg.CurrentEdit()->isEnabled(), c.passwordSet);
    dlg.CurrentEdit()->setText(QString::fromUtf16(c.current));
    dlg.NewEdit()->setText(QString::fromUtf16(c.next));
    dlg.RetypeEdit()->setText(QString::fromUtf16(c.retyped));
    dlg.accept();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(AskedIds(prompter), std::vector<int>{c.message});
    // Check(next) is true only when the change was accepted, so a refused new password is never
    // stored.
    EXPECT_EQ(auth.Check(QString::fromUtf16(c.next)), c.accepted);
}

// Five characters are refused with 151 where six pass. A retype that differs in one digit gets
// 152, and a current password differing only in case gets 153. Accepted rows end with 154.
INSTANTIATE_TEST_SUITE_P(Table, ChangeDialogRules,
                         testing::Values(
                             // Not ASCII is refused before the length is looked at.
                             ChangeCase{false, u"", u"\u00E9t\u00E9", u"\u00E9t\u00E9", 164, false},
                             ChangeCase{false, u"", u"12345", u"12345", 151, false},
                             ChangeCase{false, u"", u"123456", u"123457", 152, false},
                             ChangeCase{false, u"", u"123456", u"123456", 154, true},
                             ChangeCase{true, u"open Sesame", u"abcdefg", u"abcdefg", 153, false},
                             ChangeCase{true, u"open sesame", u"abcdefg", u"abcdefg", 154, true}));

TEST_F(DialogFixture, RequiredDialogWantsTheRecordsPassword) {
    ASSERT_TRUE(auth.Change(QString(), kMaster));
    // A wrong password gets 293 and the dialog is not accepted. The right one accepts, and
    // TakePassword hands it over once, returning an empty string the second time.
    CRequestPassphraseDialog dlg(&auth, services);
    dlg.PasswordEdit()->setText(QStringLiteral("nope"));
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(AskedIds(prompter), std::vector<int>{293});
    dlg.PasswordEdit()->setText(kMaster);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.TakePassword(), kMaster);
    EXPECT_TRUE(dlg.TakePassword().isEmpty());
}

// --- in the window ---

struct AuthWindowTest : testing::Test {
    // answerOkWhenEmpty is set before Make builds the window. commands may be null when the window
    // has no Auth feature, which the first test asserts.
    AuthWindowTest() {
        fx.prompter.answerOkWhenEmpty = true;
        fx.Make();
        commands = fx.frame->Features().Auth;
    }
    // Fills each master password dialog with the given password and presses OK.
    void AnswerWith(const QString& password) {
        // Each known dialog type gets its own boxes filled, and any other dialog is just accepted.
        // The result can still be not Accepted when the dialog's own check refuses on accept.
        commands->SetDialogRunner([password](QDialog& d) {
            if (auto* change = dynamic_cast<CChangePassphraseDialog*>(&d)) {
                change->NewEdit()->setText(password);
                change->RetypeEdit()->setText(password);
            } else if (auto* signIn = dynamic_cast<CSignInDialog*>(&d)) {
                signIn->PasswordEdit()->setText(password);
            } else if (auto* request = dynamic_cast<CRequestPassphraseDialog*>(&d)) {
                request->PasswordEdit()->setText(password);
            }
            d.accept();
            return d.result();
        });
    }

    WindowFixture fx;
    CAuthCommands* commands = nullptr;
};

TEST_F(AuthWindowTest, SignInOutCommandFollowsTheState) {
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(fx.frame->SignInControl(), &commands->SignInControl());
    AnswerWith(kMaster);
    QAction* action = fx.frame->Actions().Action(CAuthCommands::SignInOutCommand);
    // The action's text and check state follow the sign-in state only after UpdateCommands.
    fx.frame->UpdateCommands();
    EXPECT_EQ(action->text(), QStringLiteral("Sign in..."));
    EXPECT_FALSE(action->isChecked());

    ASSERT_TRUE(fx.frame->Actions().Execute(CAuthCommands::SignInOutCommand));
    EXPECT_TRUE(commands->Authenticator().IsSignedIn());
    fx.frame->UpdateCommands();
    EXPECT_EQ(action->text(), QStringLiteral("Sign out"));
    EXPECT_TRUE(action->isChecked());
    // SignedInKey is non-null only while signed in.
    EXPECT_NE(fx.frame->SignInControl()->SignedInKey(), nullptr);

    ASSERT_TRUE(fx.frame->Actions().Execute(CAuthCommands::SignInOutCommand));
    EXPECT_FALSE(commands->Authenticator().IsSignedIn());
    EXPECT_EQ(fx.frame->SignInControl()->SignedInKey(), nullptr);
}

TEST_F(AuthWindowTest, ProtectingAndUnprotectingWritesTheFileEachTime) {
    const QString path = fx.dir.filePath(QStringLiteral("protected.tsb"));
    fx.doc->SetPathName(path);
    AnswerWith(kMaster);

    // The first protection asks 156 and 154, choosing a password as at first sign-in, then 294.
    // The file is written protected right away.
    ASSERT_TRUE(fx.frame->Actions().Execute(CAuthCommands::EncryptFileCommand));
    EXPECT_TRUE(fx.doc->IsProtected());
    EXPECT_EQ(AskedIds(fx.prompter), (std::vector<int>{156, 154, 294}));
    fx.frame->UpdateCommands();
    EXPECT_TRUE(fx.frame->Actions().Action(CAuthCommands::EncryptFileCommand)->isChecked());
    {
        CBookmarkDocument read;
        QString error;
        // Loading without a password fails on the protected file; with kMaster it succeeds.
        EXPECT_FALSE(LoadBookmarkFile(path, nullptr, read, error));
        EXPECT_TRUE(LoadBookmarkFile(path, &kMaster, read, error)) << error.toStdString();
        EXPECT_TRUE(read.IsProtected());
    }

    fx.prompter.asked.clear();
    ASSERT_TRUE(fx.frame->Actions().Execute(CAuthCommands::EncryptFileCommand));
    EXPECT_FALSE(fx.doc->IsProtected());
    // Unprotecting asks only 295 and rewrites the file so that it loads without a password.
    EXPECT_EQ(AskedIds(fx.prompter), std::vector<int>{295});
    CBookmarkDocument read;
    QString error;
    EXPECT_TRUE(LoadBookmarkFile(path, nullptr, read, error)) << error.toStdString();
    EXPECT_FALSE(read.IsProtected());
}

TEST_F(AuthWindowTest, AWrongPasswordLeavesTheProtectionAlone) {
    ASSERT_TRUE(commands->Authenticator().Change(QString(), kMaster));
    // The required dialog stays open on a wrong password; the user then cancels.
    int shown = 0;
    // accept() with a wrong password leaves the dialog unaccepted, so the runner rejects, as a
    // user cancelling would. ToggleProtection then fails after a single dialog and only 293.
    commands->SetDialogRunner([&](QDialog& d) {
        auto* request = dynamic_cast<CRequestPassphraseDialog*>(&d);
        EXPECT_NE(request, nullptr);
        ++shown;
        request->PasswordEdit()->setText(QStringLiteral("guess"));
        d.accept();
        if (d.result() != QDialog::Accepted)
            d.reject();
        return d.result();
    });
    EXPECT_FALSE(commands->ToggleProtection());
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fx.doc->IsProtected());
    EXPECT_EQ(AskedIds(fx.prompter), std::vector<int>{293});
}

TEST_F(AuthWindowTest, SleepAndTheScreenSaverSignOutAsChosenAtSignIn) {
    CAuthenticator& auth = commands->Authenticator();
    ASSERT_TRUE(auth.Change(QString(), kMaster));
    CSignInChoices choices;
    choices.ScreenSaver = false;
    choices.Sleep = true;
    ASSERT_TRUE(auth.SignIn(kMaster, choices));
    // The sign-in chose Sleep, so fx.sleep.Sleep() signs out.
    fx.sleep.Sleep();
    EXPECT_FALSE(auth.IsSignedIn());

    choices.ScreenSaver = true;
    choices.Sleep = false;
    ASSERT_TRUE(auth.SignIn(kMaster, choices));
    // This time Sleep was not chosen, so sleep keeps the sign-in. The screen-saver timer signs out
    // only once the screen saver reports running.
    fx.sleep.Sleep();
    EXPECT_TRUE(auth.IsSignedIn());
    auth.OnScreenSaverTimer();
    EXPECT_TRUE(auth.IsSignedIn());
    fx.screenSaver.Running = true;
    auth.OnScreenSaverTimer();
    EXPECT_FALSE(auth.IsSignedIn());
    // The screen saver was queried on both timer calls, including the one where it was not
    // running.
    EXPECT_EQ(fx.screenSaver.Queries, 2);
}

TEST_F(AuthWindowTest, PasswordHotKeyTypesTheSelectedBookmarkWithoutABrowserPage) {
    auto* folder = new CFolder(QStringLiteral("Log-ons"));
    fx.doc->FirstRoot()->AddFolder(folder);
    auto* b = new CBookmark(QStringLiteral("https://example.org/"), QStringLiteral("site"));
    b->UserName = QStringLiteral("u");
    // Security 0 with the password encoded under an unkeyed CBlowfish, so typing it needs no
    // sign-in.
    b->Security = 0;
    const CBlowfish unused;
    ASSERT_TRUE(b->EncodeField(QStringLiteral("Pw"), &unused, b->PasswordData));
    folder->AddBookmark(b);
    fx.frame->ListView()->ShowFolder(folder);
    ASSERT_TRUE(fx.frame->ListView()->SelectBookmark(b));
    EXPECT_EQ(commands->SelectionTyper().Target(), b);

    fx.options->PwdFallbackSelected = false;
    // With no browser page to match, the password is typed only when PwdFallbackSelected is on.
    // When it is off, TypeField returns false and no key event is sent.
    EXPECT_FALSE(commands->TypeField(Hotkey::Password));
    EXPECT_TRUE(fx.keys.events.isEmpty());

    fx.options->PwdFallbackSelected = true;
    EXPECT_TRUE(commands->TypeField(Hotkey::Password));
    // The typed keys end with the password's two characters.
    EXPECT_TRUE(fx.keys.Joined().endsWith(QStringLiteral("^10 P w")))
        << fx.keys.Joined().toStdString();
}

TEST_F(AuthWindowTest, AHotKeyDuringTheSignInDialogIsIgnored) {
    ASSERT_TRUE(commands->Authenticator().Change(QString(), kMaster));
    auto* folder = new CFolder(QStringLiteral("Log-ons"));
    fx.doc->FirstRoot()->AddFolder(folder);
    auto* b = new CBookmark(QStringLiteral("https://bank.example/"), QStringLiteral("bank"));
    // Security 1, encoded with a key made from kMaster, so typing it first needs a sign-in, which
    // opens a dialog.
    b->Security = 1;
    const CBlowfish key(kMaster);
    ASSERT_TRUE(b->EncodeField(QStringLiteral("s"), &key, b->PasswordData));
    folder->AddBookmark(b);
    fx.frame->ListView()->ShowFolder(folder);
    ASSERT_TRUE(fx.frame->ListView()->SelectBookmark(b));
    int nested = 0;
    commands->SetDialogRunner([&](QDialog& d) {
        // A hotkey pressed while that dialog runs returns false at once. The outer call then fails
        // when the dialog is rejected, and the password is never typed.
        EXPECT_FALSE(commands->TypeField(Hotkey::Password));
        ++nested;
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(commands->TypeField(Hotkey::Password));
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(fx.keys.events.contains(QStringLiteral("s")));
}

// --- the browser page's log-on, typed only into its browser window ---

class FakePages final : public IBrowserPageSource {
public:
    // Returns the same list for active and all pages; each case sets `pages`.
    std::vector<SBrowserPage> ActivePages() override { return pages; }
    std::vector<SBrowserPage> AllPages() override { return pages; }
    std::vector<SBrowserPage> pages;
};

class FakeKeyboardFocus final : public IKeyboardFocusSource {
public:
    // Returns whatever `focus` holds; each case sets it.
    SKeyboardFocus KeyboardFocus() override { return focus; }
    SKeyboardFocus focus;
};

SBrowserPage Page(const char* url, const char* title, bool focused = false) {
    // Only Url, Title and Focused are set; Focused marks the page shown in the add-on's focused
    // window.
    SBrowserPage page;
    page.Url = QString::fromLatin1(url);
    page.Title = QString::fromLatin1(title);
    page.Focused = focused;
    return page;
}

SKeyboardFocus FocusOnWindow(const char* cls, const char* title) {
    // A Window answer with id 42 and the given class name and title; the instance name is the
    // class name in lower case.
    SKeyboardFocus focus;
    focus.State = SKeyboardFocus::Answer::Window;
    focus.Window.Id = 42;
    focus.Window.ClassName = QString::fromLatin1(cls);
    focus.Window.InstanceName = focus.Window.ClassName.toLower();
    focus.Window.Title = QString::fromLatin1(title);
    return focus;
}

SKeyboardFocus FocusAnswer(SKeyboardFocus::Answer state) {
    // Only the state is set, for the NoWindow and Unknown answers.
    SKeyboardFocus focus;
    focus.State = state;
    return focus;
}

// The characters typed, without the keys around them.
QString TypedText(const CFakeKeySink& keys) {
    // Events longer than one character are dropped.
    QString text;
    for (const QString& e : keys.events)
        if (e.size() == 1)
            text += e;
    return text;
}

TEST(PasswordHotKeyWindow, APagesLogonIsTypedOnlyIntoTheBrowserWindowShowingIt) {
    FakePages pages;
    FakeKeyboardFocus focus;
    WindowFixture fx;
    fx.browserPages = &pages;
    fx.keyboardFocus = &focus;
    fx.prompter.answerOkWhenEmpty = true;
    fx.Make();
    CAuthCommands* commands = fx.frame->Features().Auth;
    ASSERT_NE(commands, nullptr);

    auto* folder = new CFolder(QStringLiteral("Log-ons"));
    fx.doc->FirstRoot()->AddFolder(folder);
    const CBlowfish unused;
    CBookmark* mail = nullptr;
    // Each bookmark's second constructor argument is also its password text. `mail` ends as the
    // last one added, whose password is MailPw.
    for (const auto& [url, password] : {std::pair{"https://bank.example/login", "BankPw"},
                                        std::pair{"https://shop.example/", "ShopPw"},
                                        std::pair{"https://mail.example/", "MailPw"}}) {
        auto* b = new CBookmark(QString::fromLatin1(url), QString::fromLatin1(password));
        b->Security = 0;
        ASSERT_TRUE(b->EncodeField(QString::fromLatin1(password), &unused, b->PasswordData));
        folder->AddBookmark(b);
        mail = b;
    }
    fx.frame->ListView()->ShowFolder(folder);
    ASSERT_TRUE(fx.frame->ListView()->SelectBookmark(mail));

    // The add-on reports Bank's tab in the browser's focused window, Shop's and a page without a
    // bookmark in others.
    const std::vector<SBrowserPage> reported = {
        Page("https://bank.example/login", "Bank login", true),
        Page("https://shop.example/", "Shop"), Page("https://news.example/", "News")};
    struct Case {
        const char* name;
        std::vector<SBrowserPage> pages;
        SKeyboardFocus focus;
        bool fallbackSelected;
        const char* typed; // empty: nothing typed
    };
    // A browser window whose title matches a reported page with a bookmark types that page's
    // password, even when another page is focused in the add-on. A window of another class with
    // the same title types nothing. With the fallback on, cases that find no page type the
    // selected MailPw. Unknown focus uses the add-on's focused page.
    const Case cases[] = {
        {"the page's browser window", reported, FocusOnWindow("Chromium", "Bank login - Chromium"),
         false, "BankPw"},
        {"the page's browser window, with the fallback", reported,
         FocusOnWindow("Chromium", "Bank login - Chromium"), true, "BankPw"},
        {"a text window", reported, FocusOnWindow("Gedit", "notes.txt - gedit"), false, ""},
        {"a text window: the selected bookmark", reported,
         FocusOnWindow("Gedit", "notes.txt - gedit"), true, "MailPw"},
        {"a text window titled like the browser", reported,
         FocusOnWindow("Gedit", "Bank login - Chromium"), false, ""},
        {"the browser window of another page", reported,
         FocusOnWindow("Chromium", "Shop - Chromium"), false, "ShopPw"},
        {"a browser window of a page without a bookmark", reported,
         FocusOnWindow("Chromium", "News - Chromium"), false, ""},
        {"a browser window of a page without a bookmark: the selected bookmark", reported,
         FocusOnWindow("Chromium", "News - Chromium"), true, "MailPw"},
        {"a browser window whose page was not reported", reported,
         FocusOnWindow("Chromium", "Elsewhere - Chromium"), false, ""},
        {"no page reported", {}, FocusOnWindow("Chromium", "Bank login - Chromium"), false, ""},
        {"no page reported: the selected bookmark",
         {},
         FocusOnWindow("Chromium", "Bank login - Chromium"),
         true,
         "MailPw"},
        {"no window has the keyboard", reported, FocusAnswer(SKeyboardFocus::Answer::NoWindow),
         false, ""},
        {"the window system cannot tell: the add-on's focused window", reported,
         FocusAnswer(SKeyboardFocus::Answer::Unknown), false, "BankPw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.pages = c.pages;
        focus.focus = c.focus;
        fx.options->PwdFallbackSelected = c.fallbackSelected;
        fx.keys.events.clear();
        // TypeField returns true exactly when the case expects some text to be typed.
        EXPECT_EQ(commands->TypeField(Hotkey::Password), *c.typed != 0);
        EXPECT_EQ(TypedText(fx.keys).toStdString(), c.typed) << fx.keys.Joined().toStdString();
    }
}

} // namespace
