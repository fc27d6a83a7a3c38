#pragma once

class CAddBookmarkCommands;
class CAuthCommands;
class CBackupCommands;
class CBookmarkBar;
class CBrowserCommands;
class CDocumentCommands;
class CHelpCommands;
class CSiteIconCommands;
class CEditHistoryCommands;
class CBrowserSyncCommands;
class CImportExportCommands;
class CFolderTreeCommands;
class CMarksCommands;
class CPrintCommands;
class CPropertiesCommands;
class CRecentFileList;
class CBookmarkListCommands;
class CSearchCommands;
class CTransferCommands;
class CWebCheckCommands;
class CWindowContext;

// The command sets of the window's features, each made once by WindowAssembly::Assemble and
// owned by the window. Documents is missing when the window has no recent file list.
struct CWindowFeatures {
    CFolderTreeCommands* Tree = nullptr;
    CTransferCommands* Transfer = nullptr;
    CBookmarkListCommands* List = nullptr;
    CSearchCommands* Search = nullptr;
    CMarksCommands* Marks = nullptr;
    CBrowserCommands* Browsers = nullptr;
    CWebCheckCommands* WebChecks = nullptr;
    CBackupCommands* Backup = nullptr;
    CPrintCommands* Print = nullptr;
    CAuthCommands* Auth = nullptr;
    CPropertiesCommands* Properties = nullptr;
    CAddBookmarkCommands* Adding = nullptr;
    CImportExportCommands* ImportExport = nullptr;
    CHelpCommands* Help = nullptr;
    CSiteIconCommands* SiteIcons = nullptr;
    CEditHistoryCommands* History = nullptr;
    CBrowserSyncCommands* BrowserSync = nullptr; // null without a settings file
    CDocumentCommands* Documents = nullptr;
};

namespace WindowAssembly {

// Makes every feature's command set over the window's context, in a fixed order, and wires
// them to each other. The bookmark bar is the properties' editor beside the list; the recent
// file list (may be null) belongs to the document commands.
CWindowFeatures Assemble(CWindowContext& context, CBookmarkBar* bookmarkBar,
                         CRecentFileList* recentFiles);

} // namespace WindowAssembly
