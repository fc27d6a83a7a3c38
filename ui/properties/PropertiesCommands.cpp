/*
 * Fills one sheet context from the main window's services and installs the handlers of the
 * property, password and bookmark-bar commands. The constructor copies the document, sign-in
 * control, prompter, options and store into the context, adds two callbacks that reach back into
 * the frame, and gives the list an editor that opens the bookmark sheet with that context. It then
 * sets the clipboard delay and calls Register, which adds folder properties only when the window
 * has a folder tree and the bar commands only when a bar was given.
 */
#include "ui/properties/PropertiesCommands.h"

#include "app/OptionsSheet.h"
#include "common/CommandIds.h"
#include "store/Folder.h"
#include "ui/FramePlacement.h"
#include "ui/WindowContext.h"
#include "ui/bars/BookmarkBar.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListCommands.h"
#include "ui/panes/FolderTree.h"
#include "ui/passwords/PasswordGeneratorDialog.h"
#include "ui/passwords/PasswordListDialog.h"
#include "ui/properties/BookmarkSheet.h"
#include "ui/properties/FolderPropertiesDialog.h"
#include "ui/seams/SecretClipboard.h"

#include <QDockWidget>
#include <QStatusBar>

namespace {
constexpr int kFolderProperties = Cmd::FolderProperties;
constexpr int kApply = Cmd::ApplyProperties;
constexpr int kBarClose = Cmd::CloseBookmarkBar;
constexpr int kBarUndo = Cmd::UndoBookmarkBar;
constexpr int kBookmarkBar = Cmd::BookmarkBar;
constexpr int kRevealPasswords = Cmd::RevealPasswords;
constexpr int kPasswordGenerator = Cmd::PasswordGenerator;
} // namespace

CPropertiesCommands::CPropertiesCommands(CWindowContext& frame, CBookmarkListCommands& list,
                                         ISignInControl* signIn, CBookmarkBar* bar)
    : QObject(frame.Widget()), m_window(frame), m_bar(bar) {
    const CMainWindowServices& s = frame.Services();
    m_context.Doc = &frame.Document();
    m_context.SignIn = signIn;
    m_context.Prompter = s.Prompter;
    m_context.Options = s.Options;
    m_context.Store = s.Store;
    // Both callbacks capture the frame by reference, so the frame must outlive the context and
    // every sheet that uses it.
    m_context.SendCommand = [&frame](int command) { frame.Actions().Execute(command); };
    m_context.ShowStatus = [&frame](const QString& text) { frame.Window().ShowStatus(text); };
    // The editor captures this, so the list must not call it after this object is gone.
    list.SetPropertiesEditor([this](CBookmark* bookmark) {
        return CBookmarkSheetDialog::EditBookmark(bookmark, m_context, m_window.Widget());
    });
    // Read once here and again before each password window opens, so a changed option takes effect
    // without a restart.
    UpdateClipboardDelay();
    Register();
}

AddBookmarkSheetFactory CPropertiesCommands::AddSheetFactory() const {
    return MakeAddBookmarkSheetFactory(m_context);
}

void CPropertiesCommands::UpdateClipboardDelay() {
    // With no options the default delay applies; a setting of 30 seconds becomes 30000 ms.
    const int secs = m_context.Options ? m_context.Options->PwdClipboardClearSecs
                                       : CSecretClipboard::kDefaultDelaySecs;
    CSecretClipboard::Instance().SetDelayMs(secs * 1000);
}

void CPropertiesCommands::Register() {
    CActionCollection& a = m_window.Actions();
    if (CFolderTree* tree = m_window.FolderTree())
        m_window.PaneCommands().SetHandler(
            tree, kFolderProperties,
            [this, tree] {
                CFolderPropertiesDialog::EditFolder(tree->CommandFolder(), m_context,
                                                    m_window.Widget());
            },
            [tree] {
                const CFolder* f = tree->CommandFolder();
                // The first member is true only when the tree has a command folder and that folder
                // can be moved or deleted.
                return CCommandState{f && f->HasCapability(FolderCaps::MoveDelete), false};
            });
    a.SetHandler(
        kRevealPasswords,
        [this] {
            UpdateClipboardDelay();
            CPasswordListDialog::Reveal(m_context, m_window.Widget());
        },
        [this] {
            // The first member is true only when a sign-in control was given at construction.
            return CCommandState{m_context.SignIn != nullptr, false};
        });
    a.SetHandler(kPasswordGenerator, [this] {
        UpdateClipboardDelay();
        CPasswordGeneratorDialog dlg(m_context.Store, m_window.Widget());
        dlg.exec();
    });
    // Without a bar, Apply, Undo, Close and the "Bookmark bar" command get no handler here.
    if (!m_bar)
        return;
    // The bar works on the list view's model, or on none when the window has no list view.
    m_bar->Attach(m_context, m_window.ListView() ? m_window.ListView()->ListModel() : nullptr);
    m_bar->SetActiveView(m_window.ListView());
    a.SetHandler(
        kApply, [this] { m_bar->Apply(); },
        [this] {
            return CCommandState{m_bar->CanApply(), false};
        });
    a.SetHandler(kBarUndo, [this] { m_bar->Undo(); });
    a.SetHandler(kBarClose, [this] { m_bar->Close(); });
    // The bar's toolbar gets the same three actions whose handlers were just set.
    m_bar->SetToolbarActions(a.Action(kApply), a.Action(kBarUndo), a.Action(kBarClose));
    // "Bookmark bar" while the bar shows does what Close does: pending edits are dropped.
    a.SetHandler(
        kBookmarkBar,
        [this] {
            // Toggles the bar: visible bars close through the bar itself, hidden ones are shown by
            // the window.
            if (m_window.VisibleBars() & Bars::BookmarkBar)
                m_bar->Close();
            else
                m_window.SetBarVisible(Bars::BookmarkBar, true);
        },
        [this] {
            // The second member follows whether the bar is currently visible.
            return CCommandState{true, (m_window.VisibleBars() & Bars::BookmarkBar) != 0};
        });
}
