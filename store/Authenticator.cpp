/*
 * Holds the sign-in state on top of the document's master-password digest: the Blowfish master
 * key, kept in locked memory while signed in, plus two timers for signing out automatically.
 * Changing the password raises PassPhraseChanged, and the connection made in the constructor turns
 * it into the document's re-encoding. The sign-in choices are read from and written to the
 * "SignIn" settings.
 */
#include "store/Authenticator.h"

#include "app/SettingsStore.h"
#include "security/Digest.h"
#include "store/BookmarkDocument.h"

#include <QTimer>

namespace {

const QString kSection = QStringLiteral("SignIn");
const QString kFlags = QStringLiteral("Flags");
const QString kMinutes = QStringLiteral("AutoSignOutTime");

// A timer without a window of its own, on the user-interface thread.
class CQtSignOutTimer final : public ISignOutTimer {
public:
    // QTimer repeats by default, so fire runs every period until Stop.
    CQtSignOutTimer() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_fire)
                m_fire();
        });
    }
    void Start(int periodMs, std::function<void()> fire) override {
        m_fire = std::move(fire);
        m_timer.start(periodMs);
    }
    void Stop() override { m_timer.stop(); }
    bool IsRunning() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace

CSignInChoices CSignInChoices::Load(const ISettingsStore* store) {
    CSignInChoices c;
    // A missing store or value gives the defaults: flags 2 (screen saver only) and 5 minutes.
    const int flags =
        store ? store->ReadInt(kSection, kFlags).value_or(FlagScreenSaver) : FlagScreenSaver;
    c.AfterTime = (flags & FlagAfterTime) != 0;
    c.ScreenSaver = (flags & FlagScreenSaver) != 0;
    c.Sleep = (flags & FlagSleep) != 0;
    const int minutes = store ? store->ReadInt(kSection, kMinutes).value_or(5) : 5;
    // A stored 0 becomes 1, and anything above 10000 becomes 10000.
    c.Minutes = qBound(MinMinutes, minutes, MaxMinutes);
    return c;
}

void CSignInChoices::Store(ISettingsStore* store) const {
    if (!store)
        return;
    store->WriteInt(kSection, kFlags, Flags());
    store->WriteInt(kSection, kMinutes, Minutes);
}

CAuthenticator::CAuthenticator(CBookmarkDocument& doc, SignOutTimerFactory timers) : m_doc(doc) {
    if (!timers)
        timers = [] { return std::make_unique<CQtSignOutTimer>(); };
    m_autoTimer = timers();
    m_screenSaverTimer = timers();
    // Emptying the document signs out silently; the record is the document's own digest,
    // which emptying resets.
    m_emptied = doc.ContentsChanged.connect([this](int hint) {
        // No SignedOut is raised here; only the timers and the key are dropped.
        if (hint == CBookmarkDocument::HintEmptied && m_signedIn) {
            StopTimers();
            m_signedIn = false;
            m_masterKey.Clear();
        }
    });
    m_reencode = PassPhraseChanged.connect(
        [this](CPassPhraseChangedEventArgs& e) { m_doc.OnPassPhraseChanged(e.OldKey, e.NewKey); });
}

CAuthenticator::~CAuthenticator() {
    if (m_signedIn)
        SignOut();
    StopTimers();
}

void CAuthenticator::Reset() {
    StopTimers();
    m_signedIn = false;
    m_masterKey.Clear();
    m_doc.SetMasterDigest(CDigest::Initial());
}

bool CAuthenticator::Check(const QString& password) const {
    return CDigest::OfPassword(password) == m_doc.MasterDigest();
}

bool CAuthenticator::Change(const QString& oldText, const QString& newText, bool toModern) {
    if (!Check(oldText))
        return false;
    // The key of the modern form comes from the password itself: kept, the file would still
    // open with the old one.
    std::shared_ptr<const ModernCipher::CFileKey> modern;
    const ProtectionForm form = m_doc.Protection();
    // The modern key is derived before anything is changed, so a failed derivation returns false
    // and leaves digest, key and document untouched.
    if (form == ProtectionForm::Modern || (toModern && form == ProtectionForm::Original)) {
        modern = m_doc.DeriveModernKey(newText);
        if (!modern)
            return false;
    }
    // The contexts for the event are keyed before the change. The event args hold references to
    // these locals, which stay valid only while PassPhraseChanged runs.
    const CBlowfish oldKey(oldText);
    const CBlowfish newKey(newText);
    m_doc.SetMasterDigest(CDigest::OfPassword(newText));
    if (m_signedIn)
        m_masterKey.Key(newText);
    else
        m_masterKey.Clear();
    if (modern)
        m_doc.SetModernKey(std::move(modern));
    CPassPhraseChangedEventArgs args(oldText, newText, oldKey, newKey);
    PassPhraseChanged(args);
    return true;
}

bool CAuthenticator::SignIn(const QString& password, const CSignInChoices& choices) {
    // HasMasterPassword comes first: with no password set, Check of the empty text is true, and
    // signing in without a password would otherwise succeed.
    if (!HasMasterPassword() || !Check(password))
        return false;
    m_masterKey.Key(password);
    m_signedIn = true;
    CEventArgs args;
    SignedIn(args);
    // A SignedIn handler may already have signed out; no timers are started then, yet the sign-in
    // counts as done.
    if (!m_signedIn)
        return true;
    m_autoTimer->Stop();
    if (choices.AfterTime) {
        const int minutes =
            qBound(CSignInChoices::MinMinutes, choices.Minutes, CSignInChoices::MaxMinutes);
        m_autoTimer->Start(minutes * 60000, [this] { OnAutoSignOutTimer(); });
    }
    m_screenSaverTimer->Stop();
    if (choices.ScreenSaver)
        m_screenSaverTimer->Start(ScreenSaverPollMs, [this] { OnScreenSaverTimer(); });
    m_signOutOnSleep = choices.Sleep;
    return true;
}

bool CAuthenticator::SignOut() {
    // The state is cleared before SignedOut is raised, so handlers already see the user signed
    // out.
    m_signedIn = false;
    StopTimers();
    m_masterKey.Clear();
    CSignedOutEventArgs args(CSignedOutEventArgs::Any);
    SignedOut(args);
    return true;
}

void CAuthenticator::SignOutFor(int reason) {
    SignOut();
    CSignedOutEventArgs args(reason);
    SignedOut(args);
}

void CAuthenticator::OnAutoSignOutTimer() {
    // The timer repeats, so a tick after signing out by other means stops it.
    if (m_signedIn)
        SignOutFor(CSignedOutEventArgs::TimeRanOut);
    else
        StopTimers();
}

void CAuthenticator::OnScreenSaverTimer() {
    if (!m_signedIn) {
        StopTimers();
        return;
    }
    if (m_screenSaver && m_screenSaver())
        SignOutFor(CSignedOutEventArgs::ScreenSaver);
}

void CAuthenticator::OnScreenSaverStarted() {
    // The screen-saver check runs only when that choice was made at sign-in, which is what keeps
    // its timer running.
    if (IsScreenSaverTimerRunning())
        OnScreenSaverTimer();
}

void CAuthenticator::OnSleep() {
    if (m_signedIn && m_signOutOnSleep)
        SignOutFor(CSignedOutEventArgs::Sleep);
}

void CAuthenticator::StopTimers() {
    if (m_autoTimer)
        m_autoTimer->Stop();
    if (m_screenSaverTimer)
        m_screenSaverTimer->Stop();
}
