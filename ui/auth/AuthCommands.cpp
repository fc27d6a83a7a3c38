/*
 * Wires the master password commands and the password typing hot keys into the main window. The
 * constructor builds the authenticator over the window's document, then the sign-in control over
 * it, then a typer that follows the list's selection. It also routes screen saver and sleep events
 * to the authenticator and registers the command handlers. The destructor detaches those routes
 * while the authenticator still exists. TypeField tries the page in the browser window with the
 * keyboard focus first, then the selected bookmark when the options allow it.
 */
#include "ui/auth/AuthCommands.h"

#include "app/OptionsSheet.h"
#include "browsers/BrowserPageSource.h"
#include "browsers/KeyboardFocus.h"
#include "common/CommandIds.h"
#include "common/KeyboardInput.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "platform/SessionEvents.h"
#include "store/BookmarkDocument.h"
#include "store/PasswordTyper.h"
#include "ui/WindowContext.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>

namespace {

constexpr int kFileSave = Cmd::FileSave;
constexpr int kSignInText = 149;
constexpr int kSignOutText = 150;
constexpr int kNowProtected = 294;
constexpr int kNoLongerProtected = 295;

// Keys that go nowhere, for a window without a key sink.
class CNoKeys final : public IKeySink {
public:
    bool ModifierHeld() override { return false; }
    void SendKey(quint16, bool, bool) override {}
    bool TypeChar(char32_t) override { return false; }
    void Pause(int) override {}
};

// One shared instance, built on first use and kept until program exit, so the reference given to
// the selection typer never dangles.
CNoKeys& NoKeys() {
    static CNoKeys keys;
    return keys;
}

} // namespace

CAuthCommands::CAuthCommands(CWindowContext& frame, SignOutTimerFactory timers)
    : QObject(frame.Widget()), m_window(frame) {
    setObjectName(QStringLiteral("authCommands"));
    const CMainWindowServices& s = frame.Services();
    // Created before the sign-in control, which keeps a reference to it; the timer factory is
    // handed on to the authenticator.
    m_auth = std::make_unique<CAuthenticator>(frame.Document(), std::move(timers));
    CSignInDialogServices dialogs;
    dialogs.Prompter = s.Prompter;
    dialogs.Store = s.Store;
    m_control = std::make_unique<CQtSignInControl>(*m_auth, dialogs);
    // The screen saver rules need both the query and the started callback. The pointer is kept so
    // the destructor can detach the callback.
    if (IScreenSaverState* saver = s.ScreenSaver) {
        m_auth->SetScreenSaverQuery([saver] { return saver->IsScreenSaverRunning(); });
        saver->SetStartedHandler([this] { m_auth->OnScreenSaverStarted(); });
        m_saver = saver;
    }
    m_sleep = s.Sleep;
    // The handler captures this; the destructor clears it so no sleep event reaches a destroyed
    // authenticator.
    if (m_sleep)
        m_sleep->SetHandler([this] { m_auth->OnSleep(); });

    IKeySink& keys = s.Keys ? *s.Keys : NoKeys();
    // The callback opens the sign-in dialog with no parent window.
    m_selectionTyper = std::make_unique<CPasswordTyper>(&frame.Document(), m_auth.get(), keys,
                                                        [this] { m_control->SignIn(nullptr); });
    if (CBookmarkList* list = frame.ListView()) {
        connect(list, &CBookmarkList::BookmarkSelectionChanged, this,
                [this, list] { m_selectionTyper->SetTarget(list->FirstSelectedBookmark()); });
    }
    // A new or opened file: the old bookmarks are gone.
    m_emptied = frame.Document().ContentsChanged.connect([this](int hint) {
        // Other hints keep the target; only emptying drops the pointer to a bookmark that no
        // longer exists.
        if (hint == CBookmarkDocument::HintEmptied)
            m_selectionTyper->SetTarget(nullptr);
    });
    Register();
}

CAuthCommands::~CAuthCommands() {
    if (m_sleep)
        m_sleep->SetHandler({});
    if (m_saver)
        m_saver->SetStartedHandler({});
    // Released first, while the authenticator and sign-in control it points at still exist.
    m_selectionTyper.reset();
}

// Copies the control's services, replaces the runner and stores them back; only dialogs built
// after this call use the new runner.
void CAuthCommands::SetDialogRunner(std::function<int(QDialog&)> run) {
    CSignInDialogServices services = m_control->Services();
    services.Run = std::move(run);
    m_control->SetServices(services);
}

void CAuthCommands::Register() {
    CActionCollection& a = m_window.Actions();
    // Both carry a check mark: signed in, and protected.
    for (int id : {SignInOutCommand, EncryptFileCommand})
        if (QAction* action = a.Action(id))
            action->setCheckable(true);
    // The state lambda also relabels the action, so its text switches between sign in and sign out
    // on every state query.
    a.SetHandler(
        SignInOutCommand, [this] { SignInOut(); },
        [this] {
            const bool in = m_auth->IsSignedIn();
            if (QAction* action = m_window.Actions().Action(SignInOutCommand))
                action->setText(StringTable::Text(in ? kSignOutText : kSignInText));
            return CCommandState{true, in};
        });
    a.SetHandler(ChangePasswordCommand, [this] { ChangePassword(); });
    a.SetHandler(
        EncryptFileCommand, [this] { ToggleProtection(); },
        [this] {
            return CCommandState{true, m_window.Document().IsProtected()};
        });
}

void CAuthCommands::SignInOut() {
    if (m_auth->IsSignedIn())
        m_auth->SignOut();
    else
        m_control->SignIn(m_window.Widget());
}

bool CAuthCommands::ChangePassword() {
    // Read before the dialog, so that an upgrade made inside it shows up as a change of form
    // afterwards.
    const ProtectionForm before = m_window.Document().Protection();
    if (!m_control->ChangePassword(m_window.Widget()))
        return false;
    // An upgrade to the modern form is written at once, as a change of protection is.
    if (m_window.Document().Protection() != before)
        m_window.Actions().Execute(kFileSave);
    return true;
}

bool CAuthCommands::ToggleProtection() {
    CBookmarkDocument& doc = m_window.Document();
    const bool protecting = !doc.IsProtected();
    bool modern = true;
    std::optional<QString> password =
        m_control->RequestPassword(m_window.Widget(), protecting ? &modern : nullptr);
    if (!password)
        return false;
    // Stays true on removal and for the original form; only the modern key derivation can fail.
    bool derived = true;
    if (!protecting) {
        doc.SetProtected(false);
    } else if (modern) {
        QApplication::setOverrideCursor(Qt::WaitCursor); // about half a second
        derived = doc.ProtectModern(*password);
        QApplication::restoreOverrideCursor();
    } else {
        doc.ProtectOriginal();
    }
    // Wiped as soon as the key is made, before any prompt or save.
    WipeText(*password);
    if (!derived) {
        if (IPrompter* prompter = m_window.Services().Prompter)
            prompter->AskText(tr("There is not enough memory for the modern protection. The "
                                 "file stays as it was."),
                              PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // Marked modified, then written through the FileSave command as any other save is.
    doc.SetModified(true);
    m_window.Actions().Execute(kFileSave);
    if (IPrompter* prompter = m_window.Services().Prompter)
        prompter->Ask(doc.IsProtected() ? kNowProtected : kNoLongerProtected, PromptButtons::Ok,
                      PromptIcon::Information);
    return true;
}

// Hot keys 3 and 4 run the typer's logon steps, 5 its custom text; any other id types nothing and
// gives false.
bool CAuthCommands::RunTyper(CPasswordTyper& typer, int hotKeyId) {
    switch (hotKeyId) {
    case Hotkey::User:
        return typer.TypeLogon(CPasswordTyper::UserNameHotKeySteps);
    case Hotkey::Password:
        return typer.TypeLogon(CPasswordTyper::PasswordHotKeySteps);
    case Hotkey::Custom:
        return typer.TypeCustomText();
    default:
        return false;
    }
}

bool CAuthCommands::TypeField(int hotKeyId) {
    const CMainWindowServices& s = m_window.Services();
    // m_typing blocks re-entry: a sign-in dialog opened during typing runs its own event loop, in
    // which a further hot key can arrive.
    if (!s.Keys || m_typing)
        return false;
    m_typing = true;
    // Clears the flag on every return path.
    const auto done = qScopeGuard([this] { m_typing = false; });
    const COptionsValues defaults;
    // Default option values stand in when no options sheet is given.
    const COptionsValues& options = s.Options ? *s.Options : defaults;
    // A page's secrets go only to the browser window that shows the page: the keys reach the
    // window with the keyboard focus, whatever page the add-on reports.
    std::optional<SBrowserPage> shown;
    if (s.BrowserPages) {
        // Without a focus source an empty focus is passed, and PageWithKeyboardFocus picks the
        // page from the add-on's pages alone.
        const SKeyboardFocus focus =
            s.KeyboardFocus ? s.KeyboardFocus->KeyboardFocus() : SKeyboardFocus();
        shown = PageWithKeyboardFocus(s.BrowserPages->ActivePages(), focus);
    }
    if (shown) {
        // A typer for this page only; the selection typer keeps its own target.
        CPasswordTyper page(&m_window.Document(), m_auth.get(), *s.Keys,
                            [this] { m_control->SignIn(nullptr); });
        page.SetTarget(page.FindTarget(shown->Url, options.PwdFallbackDomain));
        if (RunTyper(page, hotKeyId))
            return true;
    }
    // Reached when no page is known or the page typer typed nothing. Example: no bookmark matches
    // the page and PwdFallbackSelected is on, so the selected bookmark's field is typed.
    return options.PwdFallbackSelected && RunTyper(*m_selectionTyper, hotKeyId);
}
