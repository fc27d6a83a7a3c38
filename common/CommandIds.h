#pragma once

// The program's command numbers, one name each: every row of the window's command table
// (ui/commands/CommandTable.cpp, where each number's action, text, shortcut and icon are) by the
// name of its action without "action", the numbered ranges of the commands made at run time,
// and the numbers of the add-URLs hand-over. Other programs send some of these numbers and
// stored toolbar layouts keep them, so they never change. Code names a command by these
// constants only; no other file declares a command number.
namespace Cmd {

constexpr int ApplyProperties = 12321;
constexpr int NewFolder = 32771;
constexpr int Options = 32772;
// Other processes send OpenTessel and Exit to the running window.
constexpr int OpenTessel = 32773;
constexpr int Exit = 32774;
constexpr int Rename = 32775;
constexpr int AlwaysOnTop = 32776;
constexpr int KeepVisible = 32777;
constexpr int BookmarkProperties = 32778;
constexpr int InvertSelection = 32779;
constexpr int AddBlankBookmark = 32780;
constexpr int Delete = 32781;
constexpr int TextLabels = 32782;
constexpr int CustomizeToolbar = 32783;
constexpr int ImportFavorites = 32784;
constexpr int OpenBookmark = 32785;
constexpr int OpenNewWindow = 32786;
constexpr int SortByName = 32815;
constexpr int SortByUrl = 32816;
constexpr int SortByComment = 32817;
constexpr int SortByVisits = 32818;
constexpr int SortByRating = 32819;
constexpr int SortByAdded = 32820;
constexpr int SortByLastVisit = 32821;
constexpr int SortByCustom = 32822;
constexpr int SaveCustomOrder = 32823;
constexpr int SortByHighlight = 32824;
constexpr int SortByTags = 32825;
constexpr int SortByFolder = 32826;
constexpr int SortByNotes = 32827;
constexpr int SortByKeyword = 32828;
constexpr int SortByDescription = 32829;
constexpr int ExportFavorites = 32831;
constexpr int ImportNetscape = 32832;
constexpr int OpenInIE = 32839;
constexpr int OpenInNetscape = 32840;
constexpr int OpenInOpera = 32841;
constexpr int OpenInNetscape7 = 32842;
constexpr int OpenInMozilla = 32843;
constexpr int OpenInNetCaptor = 32844;
constexpr int OpenInDefault = 32845;
constexpr int OpenInNewDefault = 32870;
constexpr int OpenInNewIE = 32871;
constexpr int OpenInNewNetscape = 32872;
constexpr int OpenInNewOpera = 32873;
constexpr int OpenInNewNetscape7 = 32874;
constexpr int OpenInNewMozilla = 32875;
constexpr int OpenInNewNetCaptor = 32876;
constexpr int OpenInFirefox = 32877;
constexpr int OpenInNewFirefox = 32878;
constexpr int OpenInChrome = 32879;
constexpr int OpenInMaxthon2 = 32880;
constexpr int OpenInSafari = 32881;
constexpr int OpenInNewIETab = 32882;
constexpr int OpenInNewChrome = 32883;
constexpr int OpenInNewDefaultTab = 32884;
constexpr int OpenInNewFirefoxTab = 32885;
constexpr int OpenInMaxthon3 = 32886;
constexpr int OpenInChromium = 32887;
constexpr int OpenInBrave = 32888;
constexpr int OpenInEdge = 32889;
constexpr int OpenInVivaldi = 32890;
constexpr int OpenInLibreWolf = 32891;
constexpr int InfoBar = 32902;
constexpr int FindNext = 32903;
constexpr int FindBar = 32904;
constexpr int ExpandSubfolders = 32906;
constexpr int CollapseSubfolders = 32907;
constexpr int Backup = 32908;
constexpr int ImportStock = 32910;
constexpr int ImportOpera = 32911;
constexpr int CustomizeHighlights = 32912;
constexpr int NoHighlight = 32913;
constexpr int DuplicateUrls = 32914;
constexpr int FolderProperties = 32918;
constexpr int ExportNetscape = 32919;
constexpr int ExportFavoritesHere = 32920;
constexpr int ExportNetscapeHere = 32921;
constexpr int OpenAll = 32923;
constexpr int SignIn = 32925;
constexpr int Refresh = 32971;
constexpr int NoHighlightFolder = 33172;
constexpr int ChangeMasterPassword = 33173;
constexpr int RevealPasswords = 33174;
constexpr int AddFromBrowser = 33175;
constexpr int AddFromAllBrowsers = 33176;
constexpr int ExportHtml = 33177;
constexpr int ExportHtmlHere = 33178;
constexpr int FindAll = 33179;
constexpr int EmptyTrash = 33180;
constexpr int LocateBookmark = 33181;
constexpr int Restore = 33182;
constexpr int ImportFavoritesHere = 33183;
constexpr int ImportNetscapeHere = 33184;
constexpr int ImportOperaHere = 33185;
constexpr int Rating0 = 33201;
constexpr int Rating1 = 33202;
constexpr int Rating2 = 33203;
constexpr int Rating3 = 33204;
constexpr int Rating4 = 33205;
constexpr int Rating5 = 33206;
constexpr int Rating6 = 33207;
constexpr int Rating7 = 33208;
constexpr int Rating8 = 33209;
constexpr int Rating9 = 33210;
constexpr int Rating10 = 33211;
constexpr int MailHtml = 33212;
constexpr int Tag = 33213;
constexpr int CustomizeTags = 33214;
constexpr int Statistics = 33215;
constexpr int ShowColumnName = 33216;
constexpr int ShowColumnUrl = 33217;
constexpr int ShowColumnTags = 33218;
constexpr int ShowColumnComment = 33219;
constexpr int ShowColumnVisits = 33220;
constexpr int ShowColumnRating = 33221;
constexpr int ShowColumnAdded = 33222;
constexpr int ShowColumnLastVisit = 33223;
constexpr int ShowColumnFolder = 33224;
constexpr int ShowColumnNotes = 33225;
constexpr int ShowColumnKeyword = 33226;
constexpr int ShowColumnDescription = 33227;
constexpr int FindInFolder = 33245;
constexpr int FindInSubfolders = 33246;
constexpr int SortSubfolders = 33248;
constexpr int EncryptFile = 33249;
constexpr int AddSavedSearch = 33251;
constexpr int CustomizeSavedSearches = 33252;
constexpr int Back = 33365;
constexpr int Forward = 33366;
constexpr int Synchronize = 33400;
constexpr int LinkCheck = 33401;
constexpr int LinkCheckFailures = 33408;
constexpr int LinkCheckFolder = 33410;
constexpr int LinkCheckUnchecked = 33411;
constexpr int CheckForUpdates = 33412;
constexpr int LinkCheckSelected = 33413;
constexpr int SynchronizeHere = 33415;
constexpr int AddDocumentBookmark = 33416;
constexpr int AddFolderBookmark = 33417;
constexpr int ExportTpf = 33418;
constexpr int ImportTpf = 33419;
constexpr int ExportTpfHere = 33420;
constexpr int ImportTpfHere = 33421;
constexpr int ApplySortAll = 33425;
constexpr int ApplySortCurrent = 33426;
constexpr int ImportText = 33430;
constexpr int ImportTextHere = 33431;
constexpr int FindAdded7Days = 33433;
constexpr int FindVisited7Days = 33434;
constexpr int FindAdded30Days = 33435;
constexpr int FindVisited30Days = 33436;
constexpr int OpenNewTab = 33532;
constexpr int SearchOptions = 33536;
constexpr int AdvancedFind = 33537;
constexpr int CopyAsUrl = 33538;
constexpr int CopyAsName = 33539;
constexpr int CopyAsUrlAndName = 33540;
constexpr int CopyAsHtmlLink = 33541;
constexpr int NewSiblingFolder = 33561;
constexpr int ToggleSubfolders = 33562;
constexpr int DuplicatesSelected = 33563;
constexpr int DuplicatesFolder = 33564;
constexpr int DuplicatesSubfolders = 33565;
constexpr int ExpandAll = 33571;
constexpr int CollapseAll = 33572;
constexpr int BookmarkBar = 33574;
constexpr int CloseBookmarkBar = 33575;
constexpr int ClearSearchHistory = 33576;
constexpr int UndoBookmarkBar = 33577;
constexpr int SwitchBookmarkBar = 33578;
constexpr int HideColumn = 33579;
constexpr int PasswordGenerator = 33580;
constexpr int GetSiteIcons = 33700;
constexpr int SyncWithBrowser = 33902;
constexpr int FileNew = 57600;
// FileOpen is also the dwData of the hand-over record that names a file to open.
constexpr int FileOpen = 57601;
constexpr int FileSave = 57603;
constexpr int FileSaveAs = 57604;
constexpr int PageSetup = 57605;
constexpr int Print = 57607;
constexpr int FileSaveCopy = 57611;
constexpr int MailBookmarkFile = 57612;
constexpr int Copy = 57634;
constexpr int Cut = 57635;
constexpr int Find = 57636;
// Paste is also what the add-from-clipboard start runs.
constexpr int Paste = 57637;
constexpr int SelectAll = 57642;
constexpr int Undo = 57643;
constexpr int Redo = 57644;
constexpr int RestoreFromTrash = 57645; // Restore of Deleted Bookmarks
constexpr int About = 57664;
constexpr int Help = 57670;
constexpr int Toolbar = 59392;
constexpr int StatusBar = 59393;
constexpr int ViewSmallIcons = 59408;
constexpr int ViewLargeIcons = 59409;
constexpr int ViewList = 59410;
constexpr int ViewDetails = 59411;

// Ranges of commands without rows of their own: the highlight styles of the bookmark list and of
// the folder tree (one command per style, at most 100 each, made when a highlight menu opens).
constexpr int FirstListHighlight = 32972;
constexpr int LastListHighlight = 33071;
constexpr int FirstTreeHighlight = 33072;
constexpr int LastTreeHighlight = 33171;

// The "Open with" commands of the browsers, one number each (not all of them in use).
constexpr int FirstOpenWith = OpenInIE;
constexpr int LastOpenWith = 32900;

// Not a menu command: the add-URLs hand-over of another process (dwData of the record).
constexpr int AddUrlsShellCommand = 33570;

static_assert(AddUrlsShellCommand == 33570);
static_assert(LastListHighlight - FirstListHighlight == 99 &&
              FirstTreeHighlight == LastListHighlight + 1);

} // namespace Cmd
