#pragma once

#include "platform/SessionEvents.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

// Whether the screen saver runs (or the screen is locked), as the desktop tells it over D-Bus:
// the ActiveChanged signal of org.freedesktop.ScreenSaver (KDE, and others) and of
// org.gnome.ScreenSaver on the session bus, asked for GetActive once at the start; and logind's
// LockedHint and IdleHint of this session on the system bus. Where none of them is there, a
// fallback (the X screen saver extension in an X11 session) is asked.
class CDBusScreenSaverState final : public QObject, public IScreenSaverState {
    Q_OBJECT
public:
    // session: the session bus; system: the system bus (either may be disconnected).
    CDBusScreenSaverState(const QDBusConnection& session, const QDBusConnection& system,
                          std::unique_ptr<IScreenSaverState> fallback = nullptr);
    ~CDBusScreenSaverState() override;

    bool IsScreenSaverRunning() override;
    // What it listens to, for the log ("org.freedesktop.ScreenSaver, logind").
    QString Way() const;

private Q_SLOTS:
    void OnActiveChanged(bool active);
    void OnSessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    void ReadLogind();
    void Update(bool saver, bool locked);

    QDBusConnection m_session;
    QDBusConnection m_system;
    std::unique_ptr<IScreenSaverState> m_fallback;
    QString m_logindSession; // object path, empty without logind
    QStringList m_ways;
    bool m_active = false;
    bool m_locked = false;
};

// The screen saver state of this session: the D-Bus forms above, with the X screen saver
// extension as the fallback in an X11 session. What it listens to is written to standard error.
std::unique_ptr<IScreenSaverState> MakeSessionScreenSaver();
