/*
 * Drives CAuthenticator against a fresh bookmark document and a hand-run clock. It checks password
 * sign-in, master-password changes that re-encode bookmark fields, the automatic sign-outs by
 * time, screen saver and sleep, and how sign-in choices are kept in settings. The fixture builds
 * the authenticator with FakeClock's timer factory, so every timer it starts is kept in the
 * clock's list and fires only when a test calls Advance. Listeners on SignedOut and SignedIn
 * record into the fixture, and each test compares what they recorded with what it expects.
 */
#include "store/Authenticator.h"

#include "app/IniSettingsStore.h"
#include "security/Digest.h"
#include "store/BookmarkDocument.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clock that tests move on by hand; its timers fire when their time has come.
class FakeClock {
public:
    // Stands in for a real timer. Start only records when it is next due, counted from the clock's
    // current time, and the clock alone decides when the stored callback runs.
    class Timer final : public ISignOutTimer {
    public:
        explicit Timer(FakeClock& clock) : m_clock(clock) {}
        void Start(int periodMs, std::function<void()> fire) override {
            m_period = periodMs;
            m_due = m_clock.now + periodMs;
            m_fire = std::move(fire);
            m_running = true;
        }
        void Stop() override { m_running = false; }
        bool IsRunning() const override { return m_running; }

        FakeClock& m_clock;
        qint64 m_period = 0;
        qint64 m_due = 0;
        bool m_running = false;
        std::function<void()> m_fire;
    };

    // Each timer handed to the authenticator is also kept by raw pointer in timers so that Advance
    // can find it, while the unique_ptr gives ownership to the caller.
    SignOutTimerFactory Factory() {
        return [this] {
            auto timer = std::make_unique<Timer>(*this);
            timers.push_back(timer.get());
            return timer;
        };
    }

    // Moves the time on, firing every timer that falls due on the way.
    void Advance(qint64 ms) {
        const qint64 end = now + ms;
        // Each round rescans all timers for the earliest running one due by end. A timer stopped
        // by a callback is therefore not fired, and one started by a callback can still fire
        // within the same call. Firing after the scan, not inside it, keeps the vector unchanged
        // while it is iterated.
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers)
                if (t->m_running && t->m_due <= end && (!next || t->m_due < next->m_due))
                    next = t;
            if (!next)
                break;
            now = next->m_due;
            // The next due time is set before firing so that a callback that calls Start again
            // overwrites it. Without such a restart the timer repeats every period: a 60000 ms
            // timer started at 0 fires at 60000, 120000 and 180000 during Advance(180000).
            next->m_due += next->m_period;
            next->m_fire();
        }
        now = end;
    }

    qint64 now = 0;
    std::vector<Timer*> timers;
};

const QString kPassword = QStringLiteral("correct horse");

struct AuthFixture : testing::Test {
    // auth is built in the initializer list from doc and the clock's factory, so both must be
    // declared before it. NewFile runs before any listener is connected and so records nothing.
    AuthFixture() : auth(doc, clock.Factory()) {
        doc.NewFile();
        auth.SignedOut.connect([this](CSignedOutEventArgs& e) { reasons.push_back(e.Reason); });
        auth.SignedIn.connect([this](CEventArgs&) { ++signedInEvents; });
    }
    void SetPassword() { ASSERT_TRUE(auth.Change(QString(), kPassword)); }

    CBookmarkDocument doc;
    // Declared before auth, so the clock exists when the factory is taken and is destroyed only
    // after auth.
    FakeClock clock;
    // Before the record: its destruction signs out, which the listeners still hear.
    std::vector<int> reasons;
    int signedInEvents = 0;
    CAuthenticator auth;
};

CSignInChoices Choices(bool after, bool saver, bool sleep, int minutes = 5) {
    CSignInChoices c;
    c.AfterTime = after;
    c.ScreenSaver = saver;
    c.Sleep = sleep;
    c.Minutes = minutes;
    return c;
}

TEST_F(AuthFixture, NewDocumentHasNoMasterPassword) {
    // With no master password set, an empty password checks true and the stored digest is the
    // initial one.
    EXPECT_TRUE(auth.Check(QString()));
    EXPECT_FALSE(auth.HasMasterPassword());
    EXPECT_EQ(doc.MasterDigest(), CDigest::Initial());
    // Signing in needs a master password first.
    EXPECT_FALSE(auth.SignIn(QString(), Choices(false, false, false)));
    EXPECT_FALSE(auth.IsSignedIn());
}

TEST_F(AuthFixture, SignsInWithTheRightPasswordOnly) {
    SetPassword();
    // A password that differs only in case is refused, with no key and no SignedIn event.
    EXPECT_FALSE(auth.SignIn(QStringLiteral("Correct horse"), Choices(false, false, false)));
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_EQ(auth.SignedInKey(), nullptr);
    EXPECT_EQ(signedInEvents, 0);

    EXPECT_TRUE(auth.SignIn(kPassword, Choices(false, false, false)));
    EXPECT_TRUE(auth.IsSignedIn());
    EXPECT_EQ(signedInEvents, 1);
    ASSERT_NE(auth.SignedInKey(), nullptr);
    // The signed-in key is built from the password text, so its PArray equals that of a CBlowfish
    // made from the same text.
    EXPECT_EQ(auth.SignedInKey()->PArray(), CBlowfish(kPassword).PArray());

    EXPECT_TRUE(auth.SignOut());
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_FALSE(auth.MasterKey().IsKeyed());
    EXPECT_EQ(reasons, std::vector<int>{8});
}

TEST_F(AuthFixture, ChangeNeedsTheCurrentPasswordAndReencodesEveryBookmark) {
    SetPassword();
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(false, false, false)));
    auto* folder = new CFolder(QStringLiteral("Sites"));
    doc.FirstRoot()->AddFolder(folder);
    struct Row {
        int security;
        QString password;
        QString custom;
    };
    // One bookmark for each security level from 0 to 2, the last with empty custom text, so
    // re-encoding is checked at each level and for an empty field.
    const std::vector<Row> rows = {{0, QStringLiteral("none-level"), QStringLiteral("c0")},
                                   {1, QStringLiteral("low-level"), QStringLiteral("c1")},
                                   {2, QStringLiteral("high-level"), QString()}};
    std::vector<CBookmark*> items;
    std::vector<QByteArray> before;
    for (const Row& r : rows) {
        auto* b = new CBookmark(QStringLiteral("https://example.org/%1").arg(r.security));
        b->Security = r.security;
        ASSERT_TRUE(b->EncodeField(r.password, auth.SignedInKey(), b->PasswordData));
        ASSERT_TRUE(b->EncodeField(r.custom, auth.SignedInKey(), b->CustomTextData));
        folder->AddBookmark(b);
        items.push_back(b);
        before.push_back(b->PasswordData);
    }
    // Cleared so that the later IsModified check shows that Change itself marked the document.
    doc.SetModified(false);

    const QString next = QStringLiteral("battery staple");
    // A wrong current password leaves the old one in force and re-encodes no field.
    EXPECT_FALSE(auth.Change(QStringLiteral("wrong"), next));
    EXPECT_TRUE(auth.Check(kPassword));
    EXPECT_EQ(items[1]->PasswordData, before[1]);

    int changes = 0;
    auth.PassPhraseChanged.connect([&](CPassPhraseChangedEventArgs& e) {
        ++changes;
        EXPECT_EQ(e.OldText, kPassword);
        EXPECT_EQ(e.NewText, next);
    });
    ASSERT_TRUE(auth.Change(kPassword, next));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(auth.Check(next));
    EXPECT_FALSE(auth.Check(kPassword));
    EXPECT_TRUE(doc.IsModified());
    // Still signed in, now with the new key: every field reads back with it.
    ASSERT_TRUE(auth.IsSignedIn());
    const CBlowfish newKey(next);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QString password;
        QString custom;
        ASSERT_TRUE(items[i]->DecodeField(items[i]->PasswordData, &newKey, password));
        ASSERT_TRUE(items[i]->DecodeField(items[i]->CustomTextData, &newKey, custom));
        EXPECT_EQ(password, rows[i].password) << i;
        EXPECT_EQ(custom, rows[i].custom) << i;
    }
    EXPECT_EQ(items[0]->PasswordData, before[0]); // level 0 uses the scramble key
    // Level 1 data was encoded with the master key, so it changes with the new password.
    EXPECT_NE(items[1]->PasswordData, before[1]);
}

// There is no SignIn here: the field is encoded with a key built from the old password, and Change
// still re-encodes a bookmark under a root other than the first.
TEST_F(AuthFixture, ChangeReencodesBookmarksOfEveryRoot) {
    SetPassword();
    auto* second = new CFolder(QStringLiteral("Second root"));
    doc.AddRoot(second);
    auto* b = new CBookmark(QStringLiteral("https://second.example/"));
    b->Security = 1;
    const CBlowfish oldKey(kPassword);
    ASSERT_TRUE(b->EncodeField(QStringLiteral("kept"), &oldKey, b->PasswordData));
    second->AddBookmark(b);
    const QString next = QStringLiteral("new words");
    ASSERT_TRUE(auth.Change(kPassword, next));
    const CBlowfish newKey(next);
    QString text;
    ASSERT_TRUE(b->DecodeField(b->PasswordData, &newKey, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST_F(AuthFixture, ChangeWhileSignedOutLeavesTheContextCleared) {
    SetPassword();
    ASSERT_TRUE(auth.Change(kPassword, QStringLiteral("another one")));
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_FALSE(auth.MasterKey().IsKeyed());
}

TEST_F(AuthFixture, SignsOutOnceWhenTheChosenTimeHasRunOut) {
    SetPassword();
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(true, false, false, 1)));
    EXPECT_TRUE(auth.IsAutoSignOutRunning());
    EXPECT_FALSE(auth.IsScreenSaverTimerRunning());
    // One minute is 60000 ms. After 59999 ms the timer is not yet due, and the next millisecond
    // reaches it.
    clock.Advance(59999);
    EXPECT_TRUE(auth.IsSignedIn());
    clock.Advance(1);
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_EQ(reasons, (std::vector<int>{8, 1}));
    EXPECT_FALSE(auth.IsAutoSignOutRunning());
    // Ten more minutes add nothing to reasons because the timer stopped at the sign-out.
    clock.Advance(10 * 60000);
    EXPECT_EQ(reasons.size(), 2u);
}

TEST_F(AuthFixture, WithoutTheTimeChoiceNoTimerRuns) {
    SetPassword();
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(false, false, false, 1)));
    clock.Advance(24LL * 3600 * 1000);
    EXPECT_TRUE(auth.IsSignedIn());
    EXPECT_TRUE(reasons.empty());
}

TEST_F(AuthFixture, ScreenSaverIsAskedEveryMinute) {
    SetPassword();
    bool running = false;
    int asked = 0;
    // The query answers whether the saver runs, and the counter shows how often the authenticator
    // asks.
    auth.SetScreenSaverQuery([&] {
        ++asked;
        return running;
    });
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(false, true, false)));
    // Three minutes give three questions, one per 60000 ms tick, each answered false.
    clock.Advance(3 * 60000);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(auth.IsSignedIn());
    running = true;
    clock.Advance(60000);
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_EQ(reasons, (std::vector<int>{8, 2}));
}

// The desktop's word that the screen saver started signs out at once, by the same rule as the
// minute's question: only with the screen-saver choice, and only when the saver runs.
TEST_F(AuthFixture, ScreenSaverStartedSignsOutAtOnceWhenChosen) {
    SetPassword();
    bool running = true;
    auth.SetScreenSaverQuery([&] { return running; });
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(false, false, false)));
    // The screen-saver choice is off, so the event is ignored even though the query says the saver
    // runs.
    auth.OnScreenSaverStarted();
    EXPECT_TRUE(auth.IsSignedIn()) << "without the screen-saver choice";

    ASSERT_TRUE(auth.SignIn(kPassword, Choices(false, true, false)));
    running = false;
    auth.OnScreenSaverStarted();
    EXPECT_TRUE(auth.IsSignedIn()) << "the saver stopped again before it was asked";
    running = true;
    auth.OnScreenSaverStarted();
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_EQ(reasons, (std::vector<int>{8, 2}));
    auth.OnScreenSaverStarted();
    EXPECT_EQ(reasons.size(), 2u) << "signed out once";
}

TEST_F(AuthFixture, SleepSignsOutOnlyWhenChosen) {
    SetPassword();
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(false, false, false)));
    auth.OnSleep();
    EXPECT_TRUE(auth.IsSignedIn());
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(false, false, true)));
    auth.OnSleep();
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_EQ(reasons, (std::vector<int>{8, 4}));
}

TEST_F(AuthFixture, EmptyingTheDocumentSignsOutSilently) {
    SetPassword();
    ASSERT_TRUE(auth.SignIn(kPassword, Choices(true, true, false)));
    // NewFile drops the master password and clears the key, timers and sign-in without raising
    // SignedOut.
    doc.NewFile();
    EXPECT_FALSE(auth.IsSignedIn());
    EXPECT_FALSE(auth.MasterKey().IsKeyed());
    EXPECT_FALSE(auth.IsAutoSignOutRunning());
    EXPECT_FALSE(auth.HasMasterPassword());
    EXPECT_TRUE(reasons.empty());
}

TEST(SignInChoices, AreReadAndStoredUnderSignIn) {
    QTemporaryDir dir;
    CIniSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
    // An empty settings file gives the defaults: screen saver on, the other choices off, five
    // minutes.
    const CSignInChoices defaults = CSignInChoices::Load(&store);
    EXPECT_FALSE(defaults.AfterTime);
    EXPECT_TRUE(defaults.ScreenSaver);
    EXPECT_FALSE(defaults.Sleep);
    EXPECT_EQ(defaults.Minutes, 5);
    Choices(true, false, true, 42).Store(&store);
    EXPECT_EQ(store.ReadInt(QStringLiteral("SignIn"), QStringLiteral("Flags")), 5);
    EXPECT_EQ(store.ReadInt(QStringLiteral("SignIn"), QStringLiteral("AutoSignOutTime")), 42);
    const CSignInChoices read = CSignInChoices::Load(&store);
    EXPECT_TRUE(read.AfterTime && read.Sleep && !read.ScreenSaver);
    EXPECT_EQ(read.Minutes, 42);
}

} // namespace
