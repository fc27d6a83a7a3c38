/*
 * Builds the session's keyboard output for password typing and its focus source, and keeps the
 * RemoteDesktop portal's restore token in the settings. On Wayland, the factory tries the
 * compositor's virtual keyboard first and then the portal through a helper program. Failing those,
 * or off Wayland, it returns the XTest sink. Each choice or failure is written to standard error.
 */
#include "platform/SessionKeySink.h"

#include "app/SettingsStore.h"
#include "platform/PortalKeySink.h"
#include "platform/PortalKeysProcess.h"
#include "platform/ProcessStart.h"
#include "platform/SessionHotKeys.h"
#include "platform/WaylandKeySink.h"
#include "platform/X11BrowserWindowSource.h"
#include "platform/X11KeySink.h"

#include <QDBusConnection>

#include <cstdio>

namespace {

class CUnknownKeyboardFocus final : public IKeyboardFocusSource {
public:
    // Every call returns a default focus that names no window.
    SKeyboardFocus KeyboardFocus() override { return {}; }
};

const QString kTokenSection = QStringLiteral("Settings");
const QString kTokenName = QStringLiteral("RemoteDesktopRestoreToken");

} // namespace

QString RemoteDesktopToken(const ISettingsStore& store) {
    return store.ReadText(kTokenSection, kTokenName).value_or(QString());
}

// The token is neither read nor written when store is null; otherwise store must outlive the sink,
// because the callback keeps the pointer.
std::unique_ptr<IKeySink> MakePortalKeySink(const QDBusConnection& session, ISettingsStore* store) {
    return std::make_unique<CPortalKeySink>(
        session, store ? RemoteDesktopToken(*store) : QString(), [store](const QString& token) {
            if (store)
                store->WriteText(kTokenSection, kTokenName, token);
        });
}

std::unique_ptr<IKeySink> MakeSessionKeySink(ISettingsStore* store) {
    std::unique_ptr<IKeySink> keys;
    // WAYLAND_DISPLAY is checked too, because IsWayland is also true from XDG_SESSION_TYPE alone.
    if (DesktopSession::IsWayland() && !qgetenv("WAYLAND_DISPLAY").isEmpty()) {
        auto wayland = std::make_unique<CWaylandKeySink>();
        // When the virtual keyboard works, the portal is never tried.
        if (wayland->Usable()) {
            keys = std::move(wayland);
        } else if (CPortalKeySink::Offered(QDBusConnection::sessionBus())) {
            // The portal refuses a process that is not dumpable, as this one: its helper asks.
            const std::string helper =
                ProcessStart::FindProgram("tesselkeys", ProcessStart::SelfDirectory());
            if (!helper.empty())
                keys = std::make_unique<CPortalKeysClient>(
                    QString::fromStdString(helper), store ? RemoteDesktopToken(*store) : QString(),
                    [store](const QString& token) {
                        if (store)
                            store->WriteText(kTokenSection, kTokenName, token);
                    });
            else
                std::fprintf(stderr, "tesselbox: password typing: the RemoteDesktop portal's "
                                     "helper tesselkeys is missing\n");
        }
        // keys is still empty here when neither Wayland way worked; the message below is then
        // logged and XTest is used.
        if (keys) {
            std::fprintf(stderr, "tesselbox: password typing: %s\n", qUtf8Printable(keys->Way()));
            return keys;
        }
        std::fprintf(stderr, "tesselbox: password typing: the compositor offers no virtual "
                             "keyboard and the desktop no RemoteDesktop portal; XTest reaches "
                             "XWayland windows only\n");
    }
    // The sink is returned even when unusable, so the caller always has one; its Way is logged
    // only in that case.
    auto x11 = std::make_unique<CX11KeySink>();
    if (!x11->Usable())
        std::fprintf(stderr, "tesselbox: password typing: %s\n", qUtf8Printable(x11->Way()));
    return x11;
}

std::unique_ptr<IKeyboardFocusSource> MakeSessionKeyboardFocus() {
    if (DesktopSession::IsWayland())
        return std::make_unique<CUnknownKeyboardFocus>();
    return std::make_unique<CX11KeyboardFocus>();
}
