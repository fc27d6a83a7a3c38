#pragma once

#include "browsers/KeyboardFocus.h"
#include "common/KeyboardInput.h"

#include <QString>

#include <memory>

class ISettingsStore;
class QDBusConnection;

// The password typer's keys for this session, in this order: a Wayland session's virtual
// keyboard (wlroots compositors), else the desktop's RemoteDesktop portal (KDE, GNOME), else
// XTest on the X display (an X11 session, or XWayland windows only under a Wayland compositor
// without either). The way chosen is written to standard error (the session's log). store keeps
// the portal's restore token (nullptr: none kept).
std::unique_ptr<IKeySink> MakeSessionKeySink(ISettingsStore* store);

// The RemoteDesktop portal's keys on this bus, with the restore token kept in the settings
// ("Settings", "RemoteDesktopRestoreToken").
std::unique_ptr<IKeySink> MakePortalKeySink(const QDBusConnection& session, ISettingsStore* store);
QString RemoteDesktopToken(const ISettingsStore& store);

// Which window the keys reach: X11 tells; a Wayland compositor does not, so there the add-on's
// report of its focused window decides (SKeyboardFocus::Answer::Unknown).
std::unique_ptr<IKeyboardFocusSource> MakeSessionKeyboardFocus();
