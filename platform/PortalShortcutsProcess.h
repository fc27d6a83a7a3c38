#pragma once

#include "platform/DesktopServices.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>

#include <map>

// The GlobalShortcuts portal's hot keys from the helper process tesselkeys (run with
// "--shortcuts"). The portal refuses a caller whose process is not dumpable, as tesselbox is for
// its whole run (see PortalKeysProcess.h); the helper holds the portal's session instead.
//
// tesselbox writes one line per change on the helper's standard input: "bind ID VALUE" (a hot
// key and its stored keys) or "unbind ID". The helper writes "activated ID" when the desktop
// fires a hot key, and "way TEXT" whenever the way the keys arrive changes (the portal's
// refusal, for the log and Options).
namespace PortalShortcutsProcess {

// The helper's side: binds through CPortalHotKeys on the bus until its input ends; the exit code
// of the helper. Runs the event loop.
int Serve(const QDBusConnection& session);

} // namespace PortalShortcutsProcess

// tesselbox's side: hot keys through the helper, started with the first registration.
class CPortalShortcutsClient final : public QObject, public IHotKeys {
    Q_OBJECT
public:
    explicit CPortalShortcutsClient(QString program);
    ~CPortalShortcutsClient() override;

    // True while the helper runs (the desktop decides on the key itself).
    bool Register(int id, int value) override;
    void Unregister(int id) override;
    QString Way() const override;

private:
    bool EnsureHelper();
    void Send(const QByteArray& line);
    void OnOutput();

    QString m_program;
    QProcess m_helper;
    QByteArray m_pending; // a line not yet complete
    QString m_way;        // as the helper said last
    std::map<int, int> m_wanted;
};
