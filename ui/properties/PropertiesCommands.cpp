#include "ui/properties/PropertiesCommands.h"

#include "app/OptionsSheet.h"
#include "common/CommandIds.h"
#include "store/RodoRuveFolder.h"
#include "ui/FramePlacement.h"
#include "ui/WindowContext.h"
#include "ui/bars/BookmarkBar.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/RodoRuveView.h"
#include "ui/panes/RodoRuveViewCommands.h"
#include "ui/passwords/PasswordGeneratorDlg.h"
#include "ui/passwords/PasswordListDlg.h"
#include "ui/properties/FolderPropertiesDlg.h"
#include "ui/properties/RodoRuveSheet.h"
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

CPropertiesCommands::CPropertiesCommands(CWindowContext& frame, CRodoRuveViewCommands& list,
                                         ISignInControl* signIn, CBookmarkBar* bar)
    : QObject(frame.Widget()), m_frame(frame), m_bar(bar) {
    const CMainFrameServices& s = frame.Services();
    m_context.Doc = &frame.Document();
    m_context.SignIn = signIn;
    m_context.Prompter = s.Prompter;
    m_context.Options = s.Options;
    m_context.Store = s.Store;
    m_context.SendCommand = [&frame](int command) { frame.Actions().Execute(command); };
    m_context.ShowStatus = [&frame](const QString& text) { frame.Window().ShowStatus(text); };
    list.SetPropertiesEditor([this](CRodoRuveItem* bookmark) {
        return CRodoRuveSheetDlg::EditBookmark(bookmark, m_context, m_frame.Widget());
    });
    UpdateClipboardDelay();
    Register();
}

AddBookmarkSheetFactory CPropertiesCommands::AddSheetFactory() const {
    return MakeAddBookmarkSheetFactory(m_context);
}

void CPropertiesCommands::UpdateClipboardDelay() {
    const int secs = m_context.Options ? m_context.Options->PwdClipboardClearSecs
                                       : CSecretClipboard::kDefaultDelaySecs;
    CSecretClipboard::Instance().SetDelayMs(secs * 1000);
}

void CPropertiesCommands::Register() {
    CActionCollection& a = m_frame.Actions();
    if (CLeftView* tree = m_frame.LeftView())
        m_frame.PaneCommands().SetHandler(
            tree, kFolderProperties,
            [this, tree] {
                CFolderPropertiesDlg::EditFolder(tree->CommandFolder(), m_context,
                                                 m_frame.Widget());
            },
            [tree] {
                const CRodoRuveFolder* f = tree->CommandFolder();
                return CCommandState{f && f->HasCapability(FolderCaps::MoveDelete), false};
            });
    a.SetHandler(
        kRevealPasswords,
        [this] {
            UpdateClipboardDelay();
            CPasswordListDlg::Reveal(m_context, m_frame.Widget());
        },
        [this] {
            return CCommandState{m_context.SignIn != nullptr, false};
        });
    a.SetHandler(kPasswordGenerator, [this] {
        UpdateClipboardDelay();
        CPasswordGeneratorDlg dlg(m_context.Store, m_frame.Widget());
        dlg.exec();
    });
    if (!m_bar)
        return;
    m_bar->Attach(m_context, m_frame.ListView() ? m_frame.ListView()->ListModel() : nullptr);
    m_bar->SetActiveView(m_frame.ListView());
    a.SetHandler(
        kApply, [this] { m_bar->Apply(); },
        [this] {
            return CCommandState{m_bar->CanApply(), false};
        });
    a.SetHandler(kBarUndo, [this] { m_bar->Undo(); });
    a.SetHandler(kBarClose, [this] { m_bar->Close(); });
    m_bar->SetToolbarActions(a.Action(kApply), a.Action(kBarUndo), a.Action(kBarClose));
    // "Bookmark bar" while the bar shows does what Close does: pending edits are dropped.
    a.SetHandler(
        kBookmarkBar,
        [this] {
            if (m_frame.VisibleBars() & Bars::BookmarkBar)
                m_bar->Close();
            else
                m_frame.SetBarVisible(Bars::BookmarkBar, true);
        },
        [this] {
            return CCommandState{true, (m_frame.VisibleBars() & Bars::BookmarkBar) != 0};
        });
}
