#pragma once

#include "security/Blowfish.h"
#include "security/LockedValue.h"
#include "store/EventArgs.h"

#include <QString>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>
#include <memory>

class CBookmarkDocument;
class ISettingsStore;

// The master password changed: the old and the new text and a context keyed with each. The
// document re-encodes every bookmark's password and custom text from the old to the new one.
class CPassPhraseChangedEventArgs : public CEventArgs {
public:
    CPassPhraseChangedEventArgs(const QString& oldText, const QString& newText,
                                const CBlowfish& oldKey, const CBlowfish& newKey)
        : OldText(oldText), NewText(newText), OldKey(oldKey), NewKey(newKey) {}
    const QString& OldText;
    const QString& NewText;
    const CBlowfish& OldKey;
    const CBlowfish& NewKey;
};

// Why the user was signed out.
class CSignedOutEventArgs : public CEventArgs {
public:
    static constexpr int TimeRanOut = 1;
    static constexpr int ScreenSaver = 2;
    static constexpr int Sleep = 4;
    static constexpr int Any = 8;
    explicit CSignedOutEventArgs(int reason) : Reason(reason) {}
    int Reason = Any;
};

// A timer of the sign-in state. The program uses Qt timers; tests drive a fake clock.
class ISignOutTimer {
public:
    virtual ~ISignOutTimer() = default;
    // (Re)starts the timer: fire runs every periodMs until Stop.
    virtual void Start(int periodMs, std::function<void()> fire) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};
using SignOutTimerFactory = std::function<std::unique_ptr<ISignOutTimer>()>;

// The automatic sign-out choices of the "SignIn" settings.
struct CSignInChoices {
    static constexpr int FlagAfterTime = 1;
    static constexpr int FlagScreenSaver = 2;
    static constexpr int FlagSleep = 4;
    static constexpr int MinMinutes = 1;
    static constexpr int MaxMinutes = 10000;

    bool AfterTime = false;
    bool ScreenSaver = true;
    bool Sleep = false;
    int Minutes = 5;

    int Flags() const {
        return (AfterTime ? FlagAfterTime : 0) | (ScreenSaver ? FlagScreenSaver : 0) |
               (Sleep ? FlagSleep : 0);
    }
    // "Flags" (default 2) and "AutoSignOutTime" (default 5) of the section "SignIn".
    static CSignInChoices Load(const ISettingsStore* store);
    void Store(ISettingsStore* store) const;
};

// The master password record of a document and the sign-in state.
//
// The record itself is the document's master password digest (CBookmarkDocument::MasterDigest,
// which the bookmark file stores); this object adds the sign-in state: while signed in it holds
// the master-key context, a Blowfish context keyed with the master password, with which the
// bookmarks' passwords and custom texts are read and written. Signing out wipes that context.
// The user is signed out automatically after a chosen time, when the screen saver runs and when
// the computer goes to sleep (as chosen at sign-in), and when the document is emptied.
class CAuthenticator {
public:
    static constexpr int ScreenSaverPollMs = 60000;

    // The document's PassPhraseChanged handling (re-encoding) is connected here; timers come
    // from the factory (Qt timers when none is given).
    explicit CAuthenticator(CBookmarkDocument& doc, SignOutTimerFactory timers = {});
    // Signs out (raising SignedOut).
    ~CAuthenticator();
    CAuthenticator(const CAuthenticator&) = delete;
    CAuthenticator& operator=(const CAuthenticator&) = delete;

    // Asks whether the screen saver runs now (none: that rule never fires).
    void SetScreenSaverQuery(std::function<bool()> running) { m_screenSaver = std::move(running); }
    // The desktop says the screen saver has just started: asked at once, as at a tick of the
    // screen-saver timer, when that timer runs (the screen-saver choice of the sign-in).
    void OnScreenSaverStarted();

    // Signed out, timers stopped, no master password, context cleared; raises nothing.
    void Reset();
    // Whether the text is the master password (the empty text: whether none is set).
    bool Check(const QString& password) const;
    bool HasMasterPassword() const { return !Check(QString()); }
    // Changes the master password; false (nothing changed) when old is not the current one.
    // The signed-in state stays; PassPhraseChanged runs before it returns. A document protected
    // in the modern form gets a key of the new password (new salt); toModern moves a document
    // protected in the original form to the modern one too. False, nothing changed, when that
    // key cannot be derived (no memory).
    bool Change(const QString& oldText, const QString& newText, bool toModern = false);

    // Signs in with the password: false when it is not the master password (or none is set).
    // On success raises SignedIn and, while still signed in, starts the automatic sign-outs
    // the choices ask for.
    bool SignIn(const QString& password, const CSignInChoices& choices);
    // Signs out; raises SignedOut with reason 8.
    bool SignOut();
    bool IsSignedIn() const { return m_signedIn; }
    // The master-key context (keyed only while signed in).
    const CBlowfish& MasterKey() const { return m_masterKey; }
    // Where the master key is held (locked memory), for tests.
    const void* MasterKeyAddress() const { return m_lockedKey.Address(); }
    // The master-key context while signed in, nullptr otherwise.
    const CBlowfish* SignedInKey() const { return m_signedIn ? &m_masterKey : nullptr; }

    // The computer is about to sleep.
    void OnSleep();
    // The timers' work (public so that a platform without timers can drive them).
    void OnAutoSignOutTimer();
    void OnScreenSaverTimer();

    bool IsAutoSignOutRunning() const { return m_autoTimer && m_autoTimer->IsRunning(); }
    bool IsScreenSaverTimerRunning() const {
        return m_screenSaverTimer && m_screenSaverTimer->IsRunning();
    }
    bool SignsOutOnSleep() const { return m_signOutOnSleep; }

    CBookmarkDocument& Document() const { return m_doc; }

    boost::signals2::signal<void(CPassPhraseChangedEventArgs&)> PassPhraseChanged;
    boost::signals2::signal<void(CEventArgs&)> SignedIn;
    boost::signals2::signal<void(CSignedOutEventArgs&)> SignedOut;

private:
    void StopTimers();
    void SignOutFor(int reason);

    CBookmarkDocument& m_doc;
    bool m_signedIn = false;
    // The key of the signed-in user in locked memory; cleared when signed out.
    CLockedValue<CBlowfish> m_lockedKey;
    CBlowfish& m_masterKey = *m_lockedKey;
    std::unique_ptr<ISignOutTimer> m_autoTimer;
    std::unique_ptr<ISignOutTimer> m_screenSaverTimer;
    bool m_signOutOnSleep = false;
    std::function<bool()> m_screenSaver;
    boost::signals2::scoped_connection m_emptied;
    boost::signals2::scoped_connection m_reencode;
};
