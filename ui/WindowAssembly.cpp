#include "ui/WindowAssembly.h"

#include "app/IniSettingsStore.h"
#include "common/CommandIds.h"
#include "sync/SyncPairs.h"
#include "ui/DocumentCommands.h"
#include "ui/HelpCommands.h"
#include "ui/WindowContext.h"
#include "ui/auth/AuthCommands.h"
#include "ui/backup/BackupCommands.h"
#include "ui/browsers/AddBookmarkCommands.h"
#include "ui/browsers/BrowserCommands.h"
#include "ui/browsersync/BrowserSyncCommands.h"
#include "ui/commands/EditHistoryCommands.h"
#include "ui/exchange/ImportExportCommands.h"
#include "ui/marks/HighlightMenu.h"
#include "ui/marks/MarksCommands.h"
#include "ui/panes/BookmarkListCommands.h"
#include "ui/panes/FolderTreeCommands.h"
#include "ui/print/PrintCommands.h"
#include "ui/properties/BookmarkSheet.h"
#include "ui/properties/PropertiesCommands.h"
#include "ui/search/SearchCommands.h"
#include "ui/siteicons/SiteIconCommands.h"
#include "ui/transfer/TransferCommands.h"
#include "ui/webcheck/WebCheckCommands.h"

#include <QWidget>

namespace WindowAssembly {

CWindowFeatures Assemble(CWindowContext& context, CBookmarkBar* bookmarkBar,
                         CRecentFileList* recentFiles) {
    QWidget* window = context.Widget();
    CWindowFeatures f;
    // The panes' own commands; the clipboard, drag and drop of both panes.
    f.Tree = new CFolderTreeCommands(context, *context.FolderTree(), window);
    f.Transfer = new CTransferCommands(context);
    // Edit > Undo and Redo over the document's history.
    f.History = new CEditHistoryCommands(context);
    f.List = new CBookmarkListCommands(context, window);
    // Find beyond the find bar; Locate bookmark (list pane) shows a search result in its own
    // folder.
    f.Search = new CSearchCommands(context);
    CSearchCommands* search = f.Search;
    f.List->SetLocator([search](CBookmark* bookmark) { search->Locate(bookmark); });
    // Tags, highlights, duplicate URL checks; the panes' context menus list the highlights.
    f.Marks = new CMarksCommands(context);
    CMarksCommands* marks = f.Marks;
    const auto highlightMenu = [marks](QMenu* menu) { marks->HighlightMenu().AttachTree(menu); };
    f.Tree->SetHighlightMenu(highlightMenu);
    f.List->SetHighlightMenu(highlightMenu);
    // Opening bookmarks in browsers.
    f.Browsers = new CBrowserCommands(context, f.List);
    // Dead link checks and the update check; backup and restore; print and page setup.
    f.WebChecks = new CWebCheckCommands(context);
    CBrowserCommands* browsers = f.Browsers;
    f.WebChecks->SetOpener([browsers](CBookmark* b) { browsers->Launch({b}, Cmd::OpenBookmark); });
    f.Backup = new CBackupCommands(context);
    f.Print = new CPrintCommands(context);
    // Master password, sign-in, file protection, password typing.
    f.Auth = new CAuthCommands(context);
    ISignInControl* signIn =
        context.Services().SignIn ? context.Services().SignIn : &f.Auth->SignInControl();
    // Property sheets, bookmark bar, passwords.
    f.Properties = new CPropertiesCommands(context, *f.List, signIn, bookmarkBar);
    CPropertiesCommands* properties = f.Properties;
    f.WebChecks->SetPropertiesEditor([properties, window](QWidget* parent, CBookmark* b) {
        return CBookmarkSheetDialog::EditBookmark(b, properties->Context(),
                                                  parent ? parent : window);
    });
    // Adding bookmarks from browsers, pasted text and the add-URLs command, with the property
    // sheet embedded in the add-bookmark dialog.
    f.Adding = new CAddBookmarkCommands(context, marks);
    f.Adding->SetSheetFactory(f.Properties->AddSheetFactory());
    f.Transfer->SetAdding(f.Adding);
    // Import and export, synchronization; the user guide and About.
    f.ImportExport = new CImportExportCommands(context);
    f.Help = new CHelpCommands(context);
    // Two-way sync with the browsers' bookmarks; its pairs live beside the settings file.
    if (const auto* ini = dynamic_cast<const CIniSettingsStore*>(context.Services().Store))
        f.BrowserSync = new CBrowserSyncCommands(context, signIn,
                                                 BrowserSync::PairsFileBeside(ini->FilePath()));
    // "Get site icons" of a folder.
    f.SiteIcons = new CSiteIconCommands(context);
    // The File menu's document commands with the recent file list.
    if (recentFiles) {
        f.Documents =
            new CDocumentCommands(context, *recentFiles, marks, &f.Auth->SignInControl(), window);
        f.Backup->SetDocumentCommands(f.Documents);
    }
    return f;
}

} // namespace WindowAssembly
