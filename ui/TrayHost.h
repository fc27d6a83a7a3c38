#pragma once

// Whether the desktop has a notification area that really shows this program's icon.
namespace TrayHost {

// An icon shown now would appear: Qt can show one (QSystemTrayIcon::isSystemTrayAvailable) and a
// real host is there to take it, an X11 system tray (an owner of the selection
// _NET_SYSTEM_TRAY_S<screen>) or a StatusNotifier host registered with the session bus's
// StatusNotifierWatcher. Qt's answer alone is not enough: some versions take a watcher without
// any host for a notification area.
bool Present();

// An owner of the X11 system tray selection of the display's screen (false off X11).
bool X11TrayPresent();
// A StatusNotifier host registered on the session bus (false without Qt D-Bus or a bus).
bool StatusNotifierHostPresent();

} // namespace TrayHost
