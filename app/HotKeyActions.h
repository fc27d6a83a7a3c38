#pragma once

#include <QString>
#include <QStringList>

// The hot key actions by name, for the command line that runs one in the running instance
// ("tesselbox /hotkey type-password"), so that any desktop's own keyboard shortcut settings can
// start them where the program cannot have system-wide keys of its own.
namespace HotKeyActions {

// The hot key id (Hotkey::Id) of an action name, 0 for none. Names ignore letter case.
int IdOf(const QString& name);
// The action name of a hot key id; empty for none.
QString NameOf(int id);
// Every action name, in the order of the hot key settings.
QStringList Names();
// True for the actions that type into the window with the keyboard focus.
bool Types(int id);
// The command a desktop shortcut runs for the action: the program's path, "/hotkey" and the
// name, the path quoted for a shell when it holds anything but plain path characters.
QString CommandLine(const QString& program, int id);

} // namespace HotKeyActions
