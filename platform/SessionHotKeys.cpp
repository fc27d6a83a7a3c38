/*
 * Chooses the global hot key mechanism for the running session from its environment and the
 * session bus, and logs the choice. On Wayland with the portal offered, a helper program found
 * beside the executable is preferred, with the portal used directly otherwise. X11 grabs are used
 * when DISPLAY is set outside Wayland, and command-line shortcuts in every other case.
 */
#include "platform/SessionHotKeys.h"

#include "platform/PortalHotKeys.h"
#include "platform/PortalShortcutsProcess.h"
#include "platform/ProcessStart.h"
#include "platform/X11HotKeys.h"

#include <QByteArray>

#include <cstdio>

namespace DesktopSession {

bool IsWayland() {
    // The type is compared without regard to case, so "Wayland" also counts.
    return !qgetenv("WAYLAND_DISPLAY").isEmpty() ||
           qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
}

} // namespace DesktopSession

QString CCommandLineHotKeys::Way() const {
    return QStringLiteral("the desktop's own keyboard shortcuts, set to run the commands below");
}

std::unique_ptr<IHotKeys> MakeSessionHotKeys() {
    std::unique_ptr<IHotKeys> keys;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // A Wayland session without the portal falls to the command lines even when DISPLAY is set.
    if (DesktopSession::IsWayland() && CPortalHotKeys::Offered(bus)) {
        // The portal refuses tesselbox itself (not dumpable): its helper holds the session.
        const std::string helper =
            ProcessStart::FindProgram("tesselkeys", ProcessStart::SelfDirectory());
        if (!helper.empty())
            keys = std::make_unique<CPortalShortcutsClient>(QString::fromStdString(helper));
        else
            keys = std::make_unique<CPortalHotKeys>(bus);
    } else if (!DesktopSession::IsWayland() && !qgetenv("DISPLAY").isEmpty())
        keys = std::make_unique<CX11HotKeys>();
    else
        keys = std::make_unique<CCommandLineHotKeys>();
    std::fprintf(stderr, "tesselbox: hot keys: %s\n", qUtf8Printable(keys->Way()));
    return keys;
}
