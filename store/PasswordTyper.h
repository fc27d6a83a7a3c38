#pragma once

#include "security/SecretText.h"

#include "store/EventArgs.h"

#include <QString>
#include <boost/signals2/connection.hpp>

#include <functional>

class CAuthenticator;
class CBookmarkDocument;
class CFolder;
class CBookmark;
class IKeySink;

// Types a bookmark's log-on details (user name, password, custom text) into the program that
// has the keyboard focus. The target bookmark is followed: a visit of another bookmark of its
// folder makes that one the target, its removal clears the target.
//
// The decoded password and custom text live only while they are typed and are wiped after; they
// are never logged nor written anywhere.
class CPasswordTyper {
public:
    // Steps of TypeLogon.
    static constexpr int StepUserName = 0x01;
    static constexpr int StepPassword = 0x02;
    static constexpr int StepPasswordIfAsked = 0x04; // when the bookmark sends it after the name
    static constexpr int StepEnter = 0x08;
    static constexpr int StepEnterIfAsked = 0x10; // when the bookmark submits the log-on
    static constexpr int StepNoTabs = 0x20;
    static constexpr int StepSelectFirst = 0x40;
    // The steps of the user name and password hot keys.
    static constexpr int UserNameHotKeySteps = 0x55;
    static constexpr int PasswordHotKeySteps = 0x52;

    static constexpr int PauseAfterTabMs = 50;
    static constexpr int PauseBeforePasswordMs = 100;
    static constexpr int PauseAfterSignInMs = 300;

    // signInDialog shows the sign-in dialog modally (giving the foreground back after it);
    // without it, a bookmark that needs signing in is not typed.
    CPasswordTyper(CBookmarkDocument* doc, CAuthenticator* auth, IKeySink& keys,
                   std::function<void()> signInDialog = {});
    virtual ~CPasswordTyper();
    CPasswordTyper(const CPasswordTyper&) = delete;
    CPasswordTyper& operator=(const CPasswordTyper&) = delete;

    void SetTarget(CBookmark* bookmark);
    CBookmark* Target() const { return m_target; }

    // The bookmark with log-on details for the page: by exact URL, else (when asked) by the
    // URL's domain; several candidates count only when they share the same user name. nullptr
    // for none (also for an empty URL).
    CBookmark* FindTarget(const QString& url, bool matchByDomain) const;
    // The domain of a URL: the host without its leading labels, keeping endings of up to six
    // characters whole ("shop.example.com" gives "example.com"; "name.co.uk" stays whole); the
    // URL itself when it has no host.
    static QString Domain(const QString& url);

    // Whether the target's secrets may be typed now (signing in when its level asks for it).
    bool EnsureSignedIn();
    bool TypeLogon(int steps);
    bool TypeCustomText();
    // False only when the user kept a modifier key down.
    bool TypeText(const QString& text, bool readTokens);
    // Home, then Shift+End: selects the text of the field with the focus.
    bool SelectFieldText();

protected:
    virtual void OnBookmarkVisited(CFolder* folder, CBookmarkEventArgs& args);
    virtual void OnBookmarkRemoved(CFolder* folder, CBookmarkEventArgs& args);

private:
    void Disconnect();
    // Whether the target is still a bookmark of the document (a file opened since, or a folder
    // deleted with it, leaves no removal notice to follow); drops it when not.
    bool KeepTarget();
    bool DecodeSecret(const QByteArray& data, QString& text) const;

    boost::signals2::connection m_removal;
    boost::signals2::connection m_visit;
    CBookmark* m_target = nullptr;
    CBookmarkDocument* m_doc = nullptr;
    CAuthenticator* m_auth = nullptr;
    IKeySink& m_keys;
    std::function<void()> m_signInDialog;
};
