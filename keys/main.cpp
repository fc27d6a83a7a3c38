// tesselkeys: tesselbox's helper for the desktop's RemoteDesktop portal, which types the keys it
// is given (platform/PortalKeysProcess.h). Started by tesselbox with pipes; not for users.

#include "platform/PortalKeysProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return PortalKeysProcess::Serve(QDBusConnection::sessionBus(), stdin, stdout);
}
