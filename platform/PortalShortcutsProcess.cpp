/*
 * Keeps global hot keys working through a helper process and a line protocol. Serve runs in the
 * helper under the Qt event loop: it applies "bind" and "unbind" lines from standard input to
 * CPortalHotKeys as they arrive. It writes "activated ID" when a key fires and "way TEXT" when the
 * portal's way changes. CPortalShortcutsClient runs in tesselbox: m_wanted holds every registered
 * key, and the helper is started by the first registration or by the next send after it ended,
 * replaying m_wanted then. OnOutput turns the helper's lines into Fire calls for keys still wanted
 * and into the text Way returns.
 */
#include "platform/PortalShortcutsProcess.h"

#include "app/HotKeyActions.h"
#include "platform/HelperProcess.h"
#include "platform/PortalHotKeys.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace PortalShortcutsProcess {

int Serve(const QDBusConnection& session) {
    CPortalHotKeys keys(session);
    QString said;
    // Prints only when the way differs from the last one printed, so the 500 ms polling repeats no
    // lines.
    const auto sayWay = [&] {
        if (keys.Way() == said)
            return;
        said = keys.Way();
        std::printf("way %s\n", qUtf8Printable(said));
        std::fflush(stdout);
    };
    keys.SetHandler([](int id) {
        // Standard output to a pipe is buffered, so each line is flushed for the client to see it
        // at once.
        std::printf("activated %d\n", id);
        std::fflush(stdout);
    });
    sayWay();
    // The portal's answers come later: its way is looked at again now and then.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, sayWay);
    look.start(500);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // Zero is end of input; quitting makes exec return, and with it Serve.
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit(); // tesselbox ended: the session goes with the helper
            return;
        }
        pending.append(chunk, n);
        // Each complete line is taken from the front and a partial tail waits for the next read:
        // "bind 3 17\nunb" registers id 3 with value 17 and keeps "unb".
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            bool ok = false;
            // A line whose second word is not a number is dropped; "bind" also needs exactly three
            // words, and other words do nothing.
            const int id = words.value(1).toInt(&ok);
            if (!ok)
                continue;
            if (words.value(0) == "bind" && words.size() == 3)
                keys.Register(id, words.value(2).toInt());
            else if (words.value(0) == "unbind")
                keys.Unregister(id);
        }
        // A binding can change the way at once, so it is checked now rather than at the next tick.
        sayWay();
    });
    return QCoreApplication::exec();
}

} // namespace PortalShortcutsProcess

CPortalShortcutsClient::CPortalShortcutsClient(QString program) : m_program(std::move(program)) {
    // The helper's messages are the session's log, as tesselbox's own.
    m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_helper, &QProcess::readyReadStandardOutput, this, &CPortalShortcutsClient::OnOutput);
}

CPortalShortcutsClient::~CPortalShortcutsClient() {
    // Disconnected first, so output arriving while the helper is ended in the destructor no longer
    // reaches OnOutput.
    disconnect(&m_helper, nullptr, this, nullptr);
    EndHelperProcess(m_helper);
}

QString CPortalShortcutsClient::Way() const {
    // Until the helper has said its way, a general description stands in.
    return m_way.isEmpty() ? QStringLiteral("the desktop's GlobalShortcuts portal") : m_way;
}

bool CPortalShortcutsClient::EnsureHelper() {
    if (m_helper.state() == QProcess::Running)
        return true;
    m_helper.start(m_program, {QStringLiteral("--shortcuts")});
    if (!m_helper.waitForStarted(10000)) {
        std::fprintf(stderr, "tesselbox: hot keys: %s did not start\n", qUtf8Printable(m_program));
        return false;
    }
    // A helper started again gets every wanted key.
    for (const auto& [id, value] : m_wanted)
        m_helper.write("bind " + QByteArray::number(id) + ' ' + QByteArray::number(value) + '\n');
    return true;
}

void CPortalShortcutsClient::Send(const QByteArray& line) {
    if (EnsureHelper())
        m_helper.write(line + '\n');
}

bool CPortalShortcutsClient::Register(int id, int value) {
    // A zero value or an id without an action name is refused and not stored.
    if (value == 0 || HotKeyActions::NameOf(id).isEmpty())
        return false;
    // Read before storing: a fresh start replays all of m_wanted, so a separate bind would repeat
    // this one.
    const bool fresh = m_helper.state() != QProcess::Running;
    m_wanted[id] = value;
    if (fresh)
        return EnsureHelper(); // binds everything wanted, this one with it
    Send("bind " + QByteArray::number(id) + ' ' + QByteArray::number(value));
    return m_helper.state() == QProcess::Running;
}

void CPortalShortcutsClient::Unregister(int id) {
    // With no helper running, the key is only dropped from m_wanted and so is not replayed at the
    // next start.
    if (m_wanted.erase(id) && m_helper.state() == QProcess::Running)
        Send("unbind " + QByteArray::number(id));
}

void CPortalShortcutsClient::OnOutput() {
    m_pending += m_helper.readAllStandardOutput();
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.startsWith("activated ")) {
            bool ok = false;
            const int id = line.mid(10).toInt(&ok);
            // An activation for a key unregistered meanwhile is dropped, since its unbind may
            // still be on the way to the helper.
            if (ok && m_wanted.count(id))
                Fire(id);
        } else if (line.startsWith("way ")) {
            // Kept for Way and written to standard error, the session's log.
            m_way = QString::fromUtf8(line.mid(4));
            std::fprintf(stderr, "tesselbox: hot keys: %s\n", qUtf8Printable(m_way));
        }
    }
}
