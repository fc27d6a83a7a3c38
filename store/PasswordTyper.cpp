/*
 * Types a bookmark's log-on details into the focused program. The target comes from SetTarget or
 * FindTarget; SetTarget follows it through its parent folder's visit and removal signals.
 * FindTarget looks URLs up in the document's URL index. TypeLogon and TypeCustomText first check
 * through KeepTarget that the target is still in the document. They then sign in through the
 * authenticator when its level asks for it, decode the secret and type it through a CKeyboardInput
 * over the shared key sink. Decoded text is wiped on every path after typing.
 */
#include "store/PasswordTyper.h"

#include "common/KeyboardInput.h"
#include "security/Blowfish.h"
#include "store/Authenticator.h"
#include "store/BookmarkDocument.h"

#include <QUrl>

namespace {

// A bookmark counts as having log-on details when any one of the three fields is non-empty.
bool HasLogonDetails(const CBookmark& b) {
    return !b.UserName.isEmpty() || !b.PasswordData.isEmpty() || !b.CustomTextData.isEmpty();
}

// A text typed at a key in the script sense.
const QString kTab = QStringLiteral("{TAB}");
const QString kEnter = QStringLiteral("{ENTER}");

} // namespace

// m_keys is a reference, so the key sink must outlive the typer.
CPasswordTyper::CPasswordTyper(CBookmarkDocument* doc, CAuthenticator* auth, IKeySink& keys,
                               std::function<void()> signInDialog)
    : m_doc(doc), m_auth(auth), m_keys(keys), m_signInDialog(std::move(signInDialog)) {}

// Disconnecting here stops the folder's signals from calling into a destroyed typer.
CPasswordTyper::~CPasswordTyper() {
    Disconnect();
}

void CPasswordTyper::Disconnect() {
    m_removal.disconnect();
    m_visit.disconnect();
}

// A bookmark without a Parent becomes the target but is not followed by any signal. A visit of
// another bookmark moves the target to it and reconnects to that bookmark's folder.
void CPasswordTyper::SetTarget(CBookmark* bookmark) {
    if (bookmark == m_target || !m_doc)
        return;
    Disconnect();
    m_target = bookmark;
    if (bookmark && bookmark->Parent) {
        m_removal = bookmark->Parent->BookmarkRemoved.connect(
            [this](CFolder* f, CBookmarkEventArgs& e) { OnBookmarkRemoved(f, e); });
        m_visit = bookmark->Parent->BookmarkVisited.connect(
            [this](CFolder* f, CBookmarkEventArgs& e) { OnBookmarkVisited(f, e); });
    }
}

void CPasswordTyper::OnBookmarkVisited(CFolder*, CBookmarkEventArgs& args) {
    if (args.Bookmark)
        SetTarget(args.Bookmark);
}

// Only the removal of the current target clears it; removals of other bookmarks are ignored.
void CPasswordTyper::OnBookmarkRemoved(CFolder*, CBookmarkEventArgs& args) {
    if (args.Bookmark && args.Bookmark == m_target) {
        Disconnect();
        m_target = nullptr;
    }
}

// Example: "shop.example.com" (16 characters). The first dot found is at 12, and 16 - 12 = 4 is
// not more than 6, so the search goes on. The next dot is at 4, and 16 - 4 = 12 is more than 6, so
// "example.com" is returned. For "name.co.uk" both tails (3 and 6) fit, no dot is left, and the
// whole host is returned. A host without a dot is returned as it is.
QString CPasswordTyper::Domain(const QString& url) {
    // A URL that strict parsing rejects, or that has no host, is returned unchanged.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString host = parsed.isValid() ? parsed.host() : QString();
    if (host.isEmpty())
        return url;
    constexpr qsizetype kMaxEnding = 6;
    qsizetype from = host.size();
    while (from > 0) {
        const qsizetype dot = host.lastIndexOf(QLatin1Char('.'), from - 1);
        if (dot < 0)
            break;
        if (host.size() - dot > kMaxEnding)
            return host.mid(dot + 1);
        from = dot;
    }
    return host;
}

// Domain matching runs only when the exact URL gave no candidate with log-on details. It computes
// Domain for every URL key in the index and compares without regard to case.
CBookmark* CPasswordTyper::FindTarget(const QString& url, bool matchByDomain) const {
    if (!m_doc || url.isEmpty())
        return nullptr;
    QList<CBookmark*> candidates;
    if (const CBookmarkUrls::Array* exact = m_doc->Urls().Lookup(url)) {
        for (CBookmark* b : *exact)
            if (HasLogonDetails(*b))
                candidates.push_back(b);
    }
    if (candidates.isEmpty() && matchByDomain) {
        const QString domain = Domain(url);
        for (auto it = m_doc->Urls().begin(); it != m_doc->Urls().end(); ++it) {
            if (Domain(it.key()).compare(domain, Qt::CaseInsensitive) != 0)
                continue;
            for (CBookmark* b : it.value())
                if (HasLogonDetails(*b))
                    candidates.push_back(b);
        }
    }
    if (candidates.isEmpty())
        return nullptr;
    // Candidates with different user names are ambiguous and give nullptr. When all share one
    // name, the first candidate found is returned.
    for (const CBookmark* b : candidates)
        if (b->UserName != candidates.front()->UserName)
            return nullptr;
    return candidates.front();
}

// Level 0 needs nothing, and level 1 passes when already signed in. Any other case runs the dialog
// when there is one, with focus remembered and restored around it. The result then depends only on
// IsSignedIn.
bool CPasswordTyper::EnsureSignedIn() {
    if (!m_doc || !m_target || !m_auth)
        return false;
    const int security = m_target->Security;
    if (security == 0)
        return true;
    if (security == 1 && m_auth->IsSignedIn())
        return true;
    if (m_signInDialog) {
        m_keys.RememberFocus();
        m_signInDialog();
        m_keys.RestoreFocus();
    }
    if (!m_auth->IsSignedIn())
        return false;
    // Reached only on the dialog path, so typing resumes PauseAfterSignInMs (300 ms) later.
    m_keys.Pause(PauseAfterSignInMs);
    return true;
}

bool CPasswordTyper::DecodeSecret(const QByteArray& data, QString& text) const {
    if (!m_target || !m_auth)
        return false;
    // Level 0 uses the scramble key; the master-key context is keyed only while signed in.
    return m_target->DecodeField(data, &m_auth->MasterKey(), text);
}

// Each call builds a new CKeyboardInput over the same key sink.
bool CPasswordTyper::TypeText(const QString& text, bool readTokens) {
    CKeyboardInput input(m_keys);
    return input.TypeText(text, readTokens);
}

bool CPasswordTyper::SelectFieldText() {
    // Both keys are typed before the results are combined, so End is sent even when Home failed.
    const bool home = TypeText(QStringLiteral("{HOME}"), true);
    const bool end = TypeText(QStringLiteral("{SHIFT}{END}"), true);
    return home && end;
}

// Scans every URL group of the document, so the cost grows with the number of indexed URLs. It
// also disconnects when the target is gone.
bool CPasswordTyper::KeepTarget() {
    if (!m_target || !m_doc)
        return false;
    for (const CBookmarkUrls::Array& group : m_doc->Urls())
        if (group.contains(m_target))
            return true;
    Disconnect();
    m_target = nullptr;
    return false;
}

// Example: StepUserName | StepPassword with TabCount 2 types the name, then Tab, 50 ms, Tab, 50
// ms, then waits 100 ms before the password. Tabs are sent only when the name was typed in this
// same call. Enter is decided up front but sent only when every earlier step succeeded.
bool CPasswordTyper::TypeLogon(int steps) {
    if (!KeepTarget())
        return false;
    CBookmark& b = *m_target;
    const bool wantEnter =
        (steps & StepEnter) || ((steps & StepEnterIfAsked) && b.HasFlag(CBookmark::SubmitLogon));
    bool ok = true;
    bool typedName = false;
    if (steps & StepUserName) {
        if ((steps & StepSelectFirst) && !SelectFieldText())
            return false;
        ok = TypeText(b.UserName, true);
        typedName = true;
    }
    const bool wantPassword =
        (steps & StepPassword) ||
        ((steps & StepPasswordIfAsked) && b.HasFlag(CBookmark::SendPasswordAfterUserName));
    if (wantPassword && ok) {
        if (typedName && !(steps & StepNoTabs) && b.TabCount > 0) {
            for (int i = 0; i < b.TabCount && ok; ++i) {
                ok = TypeText(kTab, true);
                m_keys.Pause(PauseAfterTabMs);
            }
        }
        m_keys.Pause(PauseBeforePasswordMs);
        if (ok && (steps & StepSelectFirst))
            ok = SelectFieldText();
        // The bookmark may go while the sign-in dialog runs (its folder's signals clear it).
        const bool signedIn = ok && EnsureSignedIn() && KeepTarget() && m_target == &b;
        QString password;
        // The level is checked again after signing in; any failure types no password and returns
        // false.
        if (!signedIn || (b.Security != 0 && !m_auth->IsSignedIn()) ||
            !DecodeSecret(b.PasswordData, password)) {
            ok = false;
        } else {
            // readTokens is false, so braces in a password are typed as characters rather than
            // read as keys.
            ok = TypeText(password, false); // typed exactly as stored
        }
        // Runs on the failure path too, so a partly decoded secret is also wiped.
        WipeText(password);
    }
    if (ok && wantEnter)
        ok = TypeText(kEnter, true);
    return ok;
}

bool CPasswordTyper::TypeCustomText() {
    // KeepTarget runs again after EnsureSignedIn because the sign-in dialog may remove the target.
    if (!KeepTarget() || !EnsureSignedIn() || !KeepTarget())
        return false;
    QString text;
    if (m_target->Security == 0 || (m_auth && m_auth->IsSignedIn()))
        DecodeSecret(m_target->CustomTextData, text);
    const bool ok = TypeText(text, true);
    WipeText(text);
    return ok;
}
