#pragma once

#include <span>

// Every command of the program: its number (the number other programs, stored toolbar layouts
// and the menus know it by), the object name its action carries, the menu text with its
// mnemonic, the keyboard shortcut, the freedesktop icon name (our own picture when the theme
// lacks it) and whether it is a check item. The actions of the main window are made from this
// table in one place (CActionCollection).
struct CCommandInfo {
    int Id;
    const char* Name;     // object name of the action, e.g. "actionSave"
    const char* Text;     // menu text with "&" mnemonic
    const char* Shortcut; // portable key sequence text, or nullptr
    const char* Icon;     // freedesktop icon name, or nullptr
    bool Checkable;
    const char* ToolTip; // short text for tool buttons and the status bar, or nullptr
};

namespace CommandTable {

std::span<const CCommandInfo> All();
// nullptr for a number that is no command.
const CCommandInfo* Find(int id);

} // namespace CommandTable
