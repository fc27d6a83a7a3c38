#pragma once

#include <span>

class CActionCollection;
class QMenu;
class QMenuBar;

// The menus as tables that mirror the menu resources: one row per item, its depth, and either
// a command number, a submenu title, a separator or the place of the recent file list.
struct CMenuRow {
    int Level;        // 0 for the menu bar's menus
    int Id;           // a command number, or one of the kinds below
    const char* Text; // title of a (sub)menu
};

namespace MenuTables {

constexpr int Submenu = 0;
constexpr int Separator = -1;
constexpr int RecentFiles = -2;

std::span<const CMenuRow> MainMenu();
std::span<const CMenuRow> TrayMenu();

// Fills the menu bar from the table; the recent file list's place gets an object name
// "recentFilesAnchor" (a separator the document commands insert the files before).
void Build(QMenuBar* bar, std::span<const CMenuRow> rows, CActionCollection& actions);
void Build(QMenu* menu, std::span<const CMenuRow> rows, CActionCollection& actions);

} // namespace MenuTables
