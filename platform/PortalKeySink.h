#pragma once

#include "common/KeyboardInput.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <vector>

// Synthetic keystrokes through the desktop's RemoteDesktop portal
// (org.freedesktop.portal.RemoteDesktop on the session bus: KDE Plasma and GNOME, whose
// compositors offer no virtual keyboard protocol). The compositor gives them to the window with
// the keyboard focus.
//
// The portal's session is made when the first key is sent: CreateSession, SelectDevices
// (the keyboard, persist_mode 2 with the restore token of the last session), Start. The desktop
// asks the user once; Start answers with a new restore token, which is kept (the saver given
// at construction puts it in the settings), so later sessions start without asking. The session
// stays open until the sink ends or the portal closes it.
//
// Every character goes as its keysym (NotifyKeyboardKeysym, press then release), the named one
// where there is one; the desktop finds the key in the user's layout (KDE Plasma 5.27 types
// only what the layout has, with Shift and AltGr as needed, and leaves out the rest). A character
// without a keysym is not typed: TypeChar answers false and the end of the text reports how many
// there were (standard error, the session's log), never which.
class CPortalKeySink final : public QObject, public IKeySink {
    Q_OBJECT
public:
    using TokenSaver = std::function<void(const QString& token)>;

    // token: the restore token kept from the last session (empty: none); save: keeps a new one.
    CPortalKeySink(const QDBusConnection& session, QString token, TokenSaver save);
    ~CPortalKeySink() override;

    // Whether the session bus has a portal whose RemoteDesktop interface offers a keyboard.
    static bool Offered(const QDBusConnection& session);

    bool ModifierHeld() override { return false; }
    void SendKey(quint16 virtualKey, bool extended, bool up) override;
    bool TypeChar(char32_t character) override;
    void Pause(int milliseconds) override;
    void EndTyping() override;
    QString Way() const override;

    // How long the user may take to answer the desktop's question, and each other call.
    void SetWaits(int startMs, int callMs) {
        m_startWaitMs = startMs;
        m_callWaitMs = callMs;
    }
    // The keysym sent for a character: the layout's named keysym where there is one
    // (xkb_utf32_to_keysym), else its Unicode keysym; 0 for none.
    static std::uint32_t KeysymForChar(char32_t character);
    // The session handle while a session is open (empty otherwise).
    QString SessionHandle() const { return m_session; }

private Q_SLOTS:
    void OnResponse(uint response, const QVariantMap& results);
    void OnSessionClosed();

private:
    // Opens the session when none is open; false when the portal gave none.
    bool EnsureSession();
    // Calls a method of the portal that answers through a Request object, and waits for the
    // Response; false when the call failed or was refused or not answered in time.
    bool Request(const QString& method, const QVariantList& leading, QVariantMap options,
                 int waitMs, QVariantMap& results);
    bool Keysym(std::uint32_t keysym, bool pressed);
    QString RequestPath(const QString& token) const;

    QDBusConnection m_bus;
    QString m_token;
    TokenSaver m_save;
    QString m_session;
    bool m_opening = false;
    QElapsedTimer m_failedSince; // since the last try to open a session failed
    int m_tokens = 0;
    int m_startWaitMs = 120000;
    int m_callWaitMs = 10000;
    int m_untyped = 0;                 // characters of this text without a keysym
    std::vector<std::uint32_t> m_held; // keysyms pressed and not yet released
    // The answer to the request waited for.
    bool m_answered = false;
    uint m_response = 2;
    QVariantMap m_results;
};
