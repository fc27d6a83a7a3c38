/*
 * Binds the program's hot keys through the GlobalShortcuts portal on the session bus. Register and
 * Unregister only edit m_wanted and call BindLater, which queues one zero-timer call per
 * event-loop turn. That call starts CreateSession when there is no session yet, or else runs Bind,
 * which sends the whole current set again. The session arrives through a Request Response signal,
 * whose handler stores it and binds. The Activated signal is checked against that session and a
 * wanted id before Fire runs.
 */
#include "platform/PortalHotKeys.h"

#include "app/HotKeyActions.h"
#include "app/OptionsSheet.h"
#include "platform/HotKeyMapping.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One shortcut of BindShortcuts: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Any id not listed here, custom-text keys included, gets the custom-text description.
QString DescriptionOf(int id) {
    switch (id) {
    case Hotkey::AddBookmark:
        return QStringLiteral("Add the page of the active browser");
    case Hotkey::AddBookmarkClipboard:
        return QStringLiteral("Add a bookmark from the clipboard");
    case Hotkey::MainWindow:
        return QStringLiteral("Show or hide the main window");
    case Hotkey::User:
        return QStringLiteral("Type the user name");
    case Hotkey::Password:
        return QStringLiteral("Type the password");
    default:
        return QStringLiteral("Type the custom text");
    }
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

// The read counterpart, needed so qDBusRegisterMetaType can register the type; it reads the fields
// in the same order as they are written.
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

CPortalHotKeys::CPortalHotKeys(const QDBusConnection& session) : m_bus(session) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_offered = Offered(m_bus);
    // Activated is subscribed only when the portal exists; without it Register returns false and
    // nothing is ever bound.
    if (m_offered)
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(OnActivated(QDBusMessage)));
}

CPortalHotKeys::~CPortalHotKeys() {
    // A session exists only after the portal has answered. Close is sent without waiting, so the
    // destructor does not block on the bus.
    if (!m_session.path().isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(kService, m_session.path(),
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
}

bool CPortalHotKeys::Offered(const QDBusConnection& session) {
    if (!session.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusReply<QDBusVariant> reply = session.call(get, QDBus::Block, 1000);
    return reply.isValid() && reply.value().variant().toUInt() >= 1;
}

QString CPortalHotKeys::Way() const {
    if (!m_refusal.isEmpty())
        return QStringLiteral("none: the GlobalShortcuts portal refused (%1)").arg(m_refusal);
    return m_offered ? QStringLiteral("the desktop's GlobalShortcuts portal")
                     : QStringLiteral("none: no GlobalShortcuts portal");
}

QString CPortalHotKeys::PreferredTrigger(int value) {
    if (value == 0)
        return {};
    QString key = HotKeyMapping::KeyName(HotKeyMapping::VirtualKey(value));
    if (key.isEmpty())
        return {};
    // Spaces in key names become underscores, so a key named "Page Up" gives "Page_Up", and a
    // one-character name is lowercased. Modifiers are written in a fixed order: LOGO, CTRL, SHIFT,
    // ALT. Control plus Shift with a key named "F1" therefore gives "CTRL+SHIFT+F1".
    key.replace(u' ', u'_');
    if (key.size() == 1)
        key = key.toLower();
    const int m = HotKeyMapping::Modifiers(value);
    QString text;
    if (m & HotKeyMapping::kModWin)
        text += QStringLiteral("LOGO+");
    if (m & HotKeyMapping::kModControl)
        text += QStringLiteral("CTRL+");
    if (m & HotKeyMapping::kModShift)
        text += QStringLiteral("SHIFT+");
    if (m & HotKeyMapping::kModAlt)
        text += QStringLiteral("ALT+");
    return text + key;
}

bool CPortalHotKeys::Register(int id, int value) {
    // An id without an action name could not be bound under any id, so it is refused like a
    // missing portal or a value of 0.
    if (!m_offered || value == 0 || HotKeyActions::NameOf(id).isEmpty())
        return false;
    m_wanted[id] = value;
    BindLater();
    return true;
}

void CPortalHotKeys::Unregister(int id) {
    if (m_wanted.erase(id) != 0)
        BindLater();
}

QString CPortalHotKeys::NextToken() {
    return QStringLiteral("tessel%1").arg(++m_tokens);
}

QString CPortalHotKeys::RequestPath(const QString& token) const {
    QString sender = m_bus.baseService();
    // Example: token "tessel3" on base name ":1.42" gives a path ending in "request/1_42/tessel3",
    // the same path the portal builds from the sender and the handle_token.
    sender.remove(0, 1).replace(u'.', u'_'); // ":1.42" -> "1_42"
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void CPortalHotKeys::BindLater() {
    // m_bindPending folds all the Register and Unregister calls of one turn into a single bind.
    if (m_bindPending)
        return;
    m_bindPending = true;
    QTimer::singleShot(0, this, [this] {
        m_bindPending = false;
        if (m_session.path().isEmpty())
            CreateSession();
        else
            Bind();
    });
}

void CPortalHotKeys::CreateSession() {
    // While a CreateSession is outstanding, further attempts return at once; its response handler
    // then binds whatever m_wanted holds by that time.
    if (m_creating)
        return;
    m_creating = true;
    const QString token = NextToken();
    // Listen first: the answer may come before the call returns.
    m_bus.connect(kService, RequestPath(token), kRequest, QStringLiteral("Response"), this,
                  SLOT(OnCreateSessionResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("tessel")}};
    // The portal may refuse the call itself: it refuses a process that is not dumpable, as
    // tesselbox is ("Unable to open /proc/PID/root").
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // A successful call only yields the request path, and the session itself comes through
        // OnCreateSessionResponse. An error clears m_creating and keeps the reason for Way to
        // show.
        if (!w->isError())
            return;
        m_creating = false;
        m_refusal = w->error().message();
        std::fprintf(stderr, "tesselbox: hot keys: the GlobalShortcuts portal refused: %s\n",
                     qUtf8Printable(m_refusal));
    });
}

void CPortalHotKeys::OnCreateSessionResponse(uint response, const QVariantMap& results) {
    m_creating = false;
    const QString handle = results.value(QStringLiteral("session_handle")).toString();
    // A nonzero response or a missing handle leaves no session; the next Register or Unregister
    // that schedules a bind starts another CreateSession.
    if (response != 0 || handle.isEmpty()) {
        std::fprintf(stderr, "tesselbox: hot keys: the GlobalShortcuts portal gave no session\n");
        return;
    }
    m_session = QDBusObjectPath(handle);
    Bind();
}

void CPortalHotKeys::Bind() {
    if (m_session.path().isEmpty())
        return;
    QList<PortalShortcut> shortcuts;
    // Every wanted hot key is sent each time, so the portal gets the full current set rather than
    // a change. A key whose trigger cannot be written is still bound, without a preferred trigger.
    for (const auto& [id, value] : m_wanted) {
        PortalShortcut s;
        s.id = HotKeyActions::NameOf(id);
        s.properties[QStringLiteral("description")] = DescriptionOf(id);
        const QString trigger = PreferredTrigger(value);
        if (!trigger.isEmpty())
            s.properties[QStringLiteral("preferred_trigger")] = trigger;
        shortcuts << s;
    }
    const QString token = NextToken();
    m_bus.connect(kService, RequestPath(token), kRequest, QStringLiteral("Response"), this,
                  SLOT(OnBindResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("BindShortcuts"));
    // The arguments follow BindShortcuts' order: the session, the shortcuts, an empty parent
    // window, and the options carrying the handle token.
    call << QVariant::fromValue(m_session) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    m_bus.call(call, QDBus::NoBlock);
}

void CPortalHotKeys::OnBindResponse(uint response, const QVariantMap&) {
    if (response != 0)
        std::fprintf(stderr, "tesselbox: hot keys: the desktop did not bind the hot keys\n");
}

void CPortalHotKeys::OnActivated(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    // Signals for another session are ignored, and so is every signal before a session exists.
    // Without the empty check, an Activated with an empty path would match the empty m_session.
    if (args.size() < 2 || args[0].value<QDBusObjectPath>().path() != m_session.path() ||
        m_session.path().isEmpty())
        return;
    const int id = HotKeyActions::IdOf(args[1].toString());
    // An id that is no longer wanted, or a name HotKeyActions does not know (0), fires nothing.
    if (id != 0 && m_wanted.count(id) != 0)
        Fire(id);
}
