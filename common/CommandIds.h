#pragma once

// Command numbers: menu commands, window commands that other processes send to the running
// main window, and shell command identifiers. The numbers are part of the program's outside
// interface (other programs send them), so they never change.
namespace Cmd {

constexpr int Options = 32772;             // "Options" (Ctrl+I)
constexpr int OpenTessel = 32773;          // "&Open Tessel": bring the main window forward
constexpr int Exit = 32774;                // "E&xit": close the main window and end
constexpr int OpenBookmark = 32785;        // "&Open": the selected bookmarks in the browser
constexpr int AddFromBrowser = 33175;      // "Add bookmark from acti&ve browser..."
constexpr int AddUrlsShellCommand = 33570; // add-URLs hand-over (dwData of the record)
constexpr int FileNew = 57600;             // the framework's File New
constexpr int FileOpen = 57601;            // the framework's File Open; also the dwData of the
                                           // hand-over record that names a file to open
constexpr int Paste = 57637;               // "&Paste": also what the add-from-clipboard start runs

static_assert(AddUrlsShellCommand == 33570);

} // namespace Cmd
