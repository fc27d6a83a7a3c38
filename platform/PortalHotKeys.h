#pragma once

#include "platform/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <map>

// System-wide hot keys through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts: KDE, GNOME 48 and later) on the session bus: one
// session (CreateSession), in which the registered hot keys are bound (BindShortcuts) under
// the ids of their actions ("type-user-name", HotKeyActions.h) with their stored keys as the
// preferred triggers; the desktop may ask the user and assign other keys. Its Activated signal
// fires the hot key. Registrations are bound together once the caller is done (on the event
// loop's next turn), and again after every change.
class CPortalHotKeys final : public QObject, public IHotKeys {
    Q_OBJECT
public:
    explicit CPortalHotKeys(const QDBusConnection& session);
    ~CPortalHotKeys() override;

    // Whether the session bus has a portal with the GlobalShortcuts interface.
    static bool Offered(const QDBusConnection& session);

    // True while the portal is there (the desktop decides on the key itself).
    bool Register(int id, int value) override;
    void Unregister(int id) override;
    QString Way() const override;

    // The preferred trigger of a stored value in the shortcuts' notation ("CTRL+SHIFT+F1");
    // empty for 0 or a key the table lacks.
    static QString PreferredTrigger(int value);
    // The session handle once the portal made one (empty before).
    QString SessionHandle() const { return m_session.path(); }

private Q_SLOTS:
    void OnCreateSessionResponse(uint response, const QVariantMap& results);
    void OnBindResponse(uint response, const QVariantMap& results);
    // Activated (o session, s id, t timestamp, a{sv} options), taken whole.
    void OnActivated(const QDBusMessage& message);

private:
    void CreateSession();
    void BindLater();
    void Bind();
    // The request object path the portal will answer a call made with this token on.
    QString RequestPath(const QString& token) const;
    QString NextToken();

    QDBusConnection m_bus;
    bool m_offered = false;
    bool m_creating = false;
    bool m_bindPending = false;
    QDBusObjectPath m_session;
    std::map<int, int> m_wanted; // hot key id -> stored value
    QString m_refusal;           // the portal's reason when it refused the session
    int m_tokens = 0;
};
