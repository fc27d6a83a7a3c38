// tesselkeys: tesselbox's helper for the desktop's portals, which refuse tesselbox itself: the
// RemoteDesktop portal, which types the keys it is given (platform/PortalKeysProcess.h), and with
// "--shortcuts" the GlobalShortcuts portal, which fires the hot keys
// (platform/PortalShortcutsProcess.h). Started by tesselbox with pipes; not for users.

#include "platform/PortalKeysProcess.h"
#include "platform/PortalShortcutsProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--shortcuts") == 0)
        return PortalShortcutsProcess::Serve(QDBusConnection::sessionBus());
    return PortalKeysProcess::Serve(QDBusConnection::sessionBus(), stdin, stdout);
}
