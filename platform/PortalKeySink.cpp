/*
 * Types keys and characters through the RemoteDesktop portal, one keysym at a time. EnsureSession
 * opens a keyboard session lazily with CreateSession, SelectDevices and Start. Each of these goes
 * through Request, which blocks in a nested event loop until its Response signal arrives or the
 * time runs out. A restore token returned by Start is stored, handed to the saver, and sent with
 * the next SelectDevices. Every key is a blocking NotifyKeyboardKeysym call, and pressed keys are
 * remembered in m_held so they can be released later.
 */
#include "platform/PortalKeySink.h"

#include "platform/X11KeySink.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboard = 1;
// The session and its permission are kept until the user takes them back.
constexpr uint kPersistUntilRevoked = 2;
// After a refused or failed session the desktop is not asked again for this long (the user
// name, Tab and password are three texts: one question, not three).
constexpr qint64 kRetryAfterMs = 10000;

} // namespace

CPortalKeySink::CPortalKeySink(const QDBusConnection& session, QString token, TokenSaver save)
    : m_bus(session), m_token(std::move(token)), m_save(std::move(save)) {}

CPortalKeySink::~CPortalKeySink() {
    // Without a session there is nothing to release or close. Keys still held are sent as released
    // before Close, which waits up to m_callWaitMs.
    if (m_session.isEmpty())
        return;
    for (const std::uint32_t keysym : m_held)
        Keysym(keysym, false);
    m_bus.call(
        QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")),
        QDBus::Block, m_callWaitMs);
}

bool CPortalKeySink::Offered(const QDBusConnection& session) {
    if (!session.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("AvailableDeviceTypes");
    const QDBusReply<QDBusVariant> reply = session.call(get, QDBus::Block, 1000);
    // Bit 1 of the available device types is the keyboard, so a desktop offering only pointer or
    // touch input does not count.
    return reply.isValid() && (reply.value().variant().toUInt() & kKeyboard) != 0;
}

QString CPortalKeySink::Way() const {
    return QStringLiteral("the desktop's RemoteDesktop portal");
}

QString CPortalKeySink::RequestPath(const QString& token) const {
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(u'.', u'_'); // ":1.42" -> "1_42"
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void CPortalKeySink::OnResponse(uint response, const QVariantMap& results) {
    m_answered = true;
    m_response = response;
    m_results = results;
}

void CPortalKeySink::OnSessionClosed() {
    // The desktop ended the session, so the handle and the held keys are forgotten; the next key
    // then opens a new session through EnsureSession.
    m_bus.disconnect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                     SLOT(OnSessionClosed()));
    m_session.clear();
    m_held.clear();
}

bool CPortalKeySink::Request(const QString& method, const QVariantList& leading,
                             QVariantMap options, int waitMs, QVariantMap& results) {
    // Each call gets a fresh token, so a Response to an earlier request arrives on another path
    // and is not taken for this one.
    const QString token = QStringLiteral("tesselkeys%1").arg(++m_tokens);
    options[QStringLiteral("handle_token")] = token;
    QString path = RequestPath(token);
    m_answered = false;
    m_results.clear();
    // Listen first: the answer may come before the call returns.
    m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                  SLOT(OnResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    for (const QVariant& value : leading)
        call << value;
    call << options;
    const QDBusReply<QDBusObjectPath> reply = m_bus.call(call, QDBus::Block, m_callWaitMs);
    if (reply.isValid() && reply.value().path() != path) {
        // An older portal names the request object itself.
        m_bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                         SLOT(OnResponse(uint, QVariantMap)));
        path = reply.value().path();
        m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                      SLOT(OnResponse(uint, QVariantMap)));
    }
    // Waits in a nested event loop that processes everything but user input. A 10 ms timer checks
    // both whether the answer has come and whether waitMs has passed. Example: with waitMs 5000
    // and no answer, the loop ends at the first tick after 5 s.
    if (reply.isValid() && !m_answered) {
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (m_answered)
                loop.quit();
        });
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (waited.elapsed() > waitMs)
                loop.quit();
        });
        tick.start(10);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                     SLOT(OnResponse(uint, QVariantMap)));
    if (!reply.isValid()) {
        std::fprintf(stderr,
                     "tesselbox: password typing: the RemoteDesktop portal's %s failed: %s\n",
                     qUtf8Printable(method), qUtf8Printable(reply.error().message()));
        return false;
    }
    if (!m_answered) {
        std::fprintf(stderr,
                     "tesselbox: password typing: the RemoteDesktop portal did not answer "
                     "%s in time\n",
                     qUtf8Printable(method));
        return false;
    }
    if (m_response != 0) {
        std::fprintf(stderr, "tesselbox: password typing: the RemoteDesktop portal %s %s\n",
                     m_response == 1 ? "was refused at" : "failed at", qUtf8Printable(method));
        return false;
    }
    results = m_results;
    return true;
}

bool CPortalKeySink::EnsureSession() {
    if (!m_session.isEmpty())
        return true;
    // m_opening stops a call made during Request's nested loop from opening a second session.
    // Example: after a failure at t=0, calls at t=3 s return false, and at t=10.5 s a new attempt
    // starts.
    if (m_opening || (m_failedSince.isValid() && m_failedSince.elapsed() < kRetryAfterMs))
        return false;
    m_opening = true;
    QVariantMap results;
    bool ok = Request(QStringLiteral("CreateSession"), {},
                      {{QStringLiteral("session_handle_token"), QStringLiteral("tesselkeys")}},
                      m_callWaitMs, results);
    QString session = results.value(QStringLiteral("session_handle")).toString();
    ok = ok && !session.isEmpty();
    if (ok) {
        const QVariant handle = QVariant::fromValue(QDBusObjectPath(session));
        QVariantMap select{{QStringLiteral("types"), kKeyboard},
                           {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
        if (!m_token.isEmpty())
            select[QStringLiteral("restore_token")] = m_token;
        // Start runs only after SelectDevices succeeded, and it has its own time limit,
        // m_startWaitMs.
        ok = Request(QStringLiteral("SelectDevices"), {handle}, select, m_callWaitMs, results) &&
             Request(QStringLiteral("Start"), {handle, QString()}, {}, m_startWaitMs, results);
        if (ok) {
            const QString token = results.value(QStringLiteral("restore_token")).toString();
            // The saver is called only when the portal hands back a non-empty token that differs
            // from the stored one.
            if (!token.isEmpty() && token != m_token) {
                m_token = token;
                if (m_save)
                    m_save(token);
            }
            // The desktop may grant fewer device types than were asked for; without the keyboard
            // bit the session cannot type and counts as failed.
            if ((results.value(QStringLiteral("devices")).toUInt() & kKeyboard) == 0) {
                std::fprintf(stderr, "tesselbox: password typing: the RemoteDesktop portal "
                                     "gave no keyboard\n");
                ok = false;
            }
        }
        // Any failure after CreateSession closes that session without waiting, so no half-set-up
        // session stays open.
        if (!ok)
            m_bus.call(QDBusMessage::createMethodCall(kService, session, kSession,
                                                      QStringLiteral("Close")),
                       QDBus::NoBlock);
    }
    m_opening = false;
    if (!ok) {
        m_failedSince.start();
        return false;
    }
    m_failedSince.invalidate();
    m_session = session;
    m_bus.connect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                  SLOT(OnSessionClosed()));
    return true;
}

bool CPortalKeySink::Keysym(std::uint32_t keysym, bool pressed) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    // The keysym goes out as an int, with 1 for pressed and 0 for released. Only a method reply
    // counts as sent, so an error or a timeout gives false.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << int(keysym)
         << uint(pressed ? 1 : 0);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_callWaitMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void CPortalKeySink::SendKey(quint16 virtualKey, bool extended, bool up) {
    const std::uint32_t keysym = CX11KeySink::KeysymForVirtualKey(virtualKey, extended);
    // A key without a keysym is skipped, and so is every key while no session can be opened.
    if (keysym == 0 || !EnsureSession())
        return;
    // m_held holds each pressed keysym once: a second press adds nothing, and the release of an
    // unheld key is still sent. Example: down A, down A, up A leaves m_held empty.
    auto held = std::find(m_held.begin(), m_held.end(), keysym);
    if (up && held != m_held.end())
        m_held.erase(held);
    else if (!up && held == m_held.end())
        m_held.push_back(keysym);
    Keysym(keysym, !up);
}

std::uint32_t CPortalKeySink::KeysymForChar(char32_t character) {
    std::uint32_t keysym = CX11KeySink::KeysymForChar(character);
    // The desktop looks the keysym up in the keyboard layout, whose keys carry the named
    // keysyms where there are such (EuroSign 0x20ac, Cyrillic_a 0x6c1), not the Unicode form.
    if (keysym > 0xFF && keysym >= 0x01000000u) {
        const xkb_keysym_t named = xkb_utf32_to_keysym(std::uint32_t(character));
        if (named != XKB_KEY_NoSymbol)
            keysym = named;
    }
    return keysym;
}

bool CPortalKeySink::TypeChar(char32_t character) {
    const std::uint32_t keysym = KeysymForChar(character);
    // A character with no keysym is counted for EndTyping's report instead of opening a session;
    // the count is reset there.
    if (keysym == 0) {
        ++m_untyped;
        return false;
    }
    if (!EnsureSession())
        return false;
    return Keysym(keysym, true) && Keysym(keysym, false);
}

void CPortalKeySink::Pause(int milliseconds) {
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void CPortalKeySink::EndTyping() {
    if (!m_session.isEmpty())
        for (const std::uint32_t keysym : std::vector<std::uint32_t>(m_held))
            Keysym(keysym, false);
    m_held.clear();
    if (m_untyped == 1)
        std::fprintf(stderr, "tesselbox: password typing: 1 character of the text has no keysym "
                             "and was not typed\n");
    else if (m_untyped > 1)
        std::fprintf(stderr,
                     "tesselbox: password typing: %d characters of the text have no keysym "
                     "and were not typed\n",
                     m_untyped);
    m_untyped = 0;
}
