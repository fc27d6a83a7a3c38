/*
 * Runs one Syncthing instance as a test peer, with its own home, one shared folder of a fixed id,
 * and GUI and listen ports on loopback. The calls have a required order: the constructor prepares
 * the folders, the marker, a random API key and the environment; Generate makes the keys, reads
 * the device id and picks two unused ports; Start, given peers that have already generated, writes
 * config.xml naming them and starts serving. REST calls all go through Request, a small HTTP/1.0
 * client over a raw socket that carries the API key. Stop asks for a shutdown over REST, falls
 * back to EndProcess, and also runs from the destructor.
 */
#include "SyncthingPeer.h"

#include "ProgramTest.h"
#include "Waiting.h"
#include "support/HttpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace programs {

namespace {

constexpr char kFolderId[] = "tessel";

// The text can then go inside a double-quoted XML attribute; '&' is replaced first so the
// ampersands of later escapes are not doubled: "a&b<c" becomes "a&amp;b&lt;c".
QString Xml(QString text) {
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'"', QStringLiteral("&quot;"));
}

} // namespace

QString SyncthingPeer::Missing() {
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        return QStringLiteral("syncthing is not installed (Debian package syncthing)");
    return {};
}

SyncthingPeer::SyncthingPeer(const QString& home, const QString& folder)
    : m_home(home), m_folder(folder) {
    QDir().mkpath(m_home);
    QDir().mkpath(m_folder);
    // Opening for writing creates the empty marker file that the config names in markerName; it
    // closes when marker goes out of scope.
    QFile marker(m_folder + QStringLiteral("/.stfolder"));
    marker.open(QIODevice::WriteOnly);
    // Two random 64-bit numbers in hex, joined, make the API key; leading zeros are dropped, so
    // its length varies.
    m_key = QString::number(QRandomGenerator::system()->generate64(), 16) +
            QString::number(QRandomGenerator::system()->generate64(), 16);
    m_process.setProgram(QStringLiteral("syncthing"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    // These variables stop Syncthing from upgrading, from making its default folder and from
    // restarting itself.
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    m_process.setProcessEnvironment(env);
}

SyncthingPeer::~SyncthingPeer() {
    Stop();
}

bool SyncthingPeer::Generate(QString& error) {
    QProcess tool;
    // The tool shares the peer's environment, so it uses the same HOME.
    tool.setProcessEnvironment(m_process.processEnvironment());
    tool.start(QStringLiteral("syncthing"),
               {QStringLiteral("generate"), QStringLiteral("--home=") + m_home,
                QStringLiteral("--no-default-folder")});
    ProgramResult made = FinishProgram(tool, 60000);
    if (made.code != 0) {
        error = QStringLiteral("syncthing generate failed: ") + QString::fromLocal8Bit(made.err);
        return false;
    }
    // The same QProcess is reused; the first run has already ended in FinishProgram.
    tool.start(QStringLiteral("syncthing"),
               {QStringLiteral("serve"), QStringLiteral("--home=") + m_home,
                QStringLiteral("--device-id")});
    ProgramResult id = FinishProgram(tool, 60000);
    m_id = QString::fromLatin1(id.out).trimmed();
    // A device id is eight groups joined by seven dashes; output with any other dash count is
    // rejected.
    if (id.code != 0 || m_id.count(u'-') != 7) {
        error = QStringLiteral("no device id from syncthing: ") + QString::fromLocal8Bit(id.err);
        return false;
    }
    m_gui = CHttpTestServer::UnusedPort();
    m_listen = CHttpTestServer::UnusedPort();
    // A port of 0 counts as failure.
    return m_gui != 0 && m_listen != 0;
}

// Each peer must have run Generate already, since its m_id and m_listen go into this config.
bool SyncthingPeer::Start(const QList<const SyncthingPeer*>& peers, QString& error) {
    const auto address = [](int port) { return QStringLiteral("tcp://127.0.0.1:%1").arg(port); };
    // This device comes first, then each peer, in both the folder's device list and the top-level
    // device list with its address.
    QString folderDevices = QStringLiteral("    <device id=\"%1\"></device>\n").arg(m_id);
    QString devices = QStringLiteral("  <device id=\"%1\" name=\"self\"><address>%2</address>"
                                     "</device>\n")
                          .arg(m_id, address(m_listen));
    for (const SyncthingPeer* peer : peers) {
        folderDevices += QStringLiteral("    <device id=\"%1\"></device>\n").arg(peer->m_id);
        devices += QStringLiteral("  <device id=\"%1\" name=\"peer\"><address>%2</address>"
                                  "</device>\n")
                       .arg(peer->m_id, address(peer->m_listen));
    }
    // The chained arg calls fill the lowest markers left: the first fills %1 to %4, then %5 gets
    // the GUI port, and the last fills %6 with the key and %7 with the listen address. Discovery,
    // relays and NAT are off, so peers connect only through the addresses given here.
    const QString config =
        QStringLiteral("<configuration version=\"36\">\n"
                       "  <folder id=\"%1\" label=\"Tessel\" path=\"%2\" type=\"sendreceive\" "
                       "rescanIntervalS=\"3\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
                       "%3"
                       "    <markerName>.stfolder</markerName>\n"
                       "    <maxConflicts>10</maxConflicts>\n"
                       "  </folder>\n"
                       "%4"
                       "  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:%5</address>"
                       "<apikey>%6</apikey></gui>\n"
                       "  <options>\n"
                       "    <listenAddress>%7</listenAddress>\n"
                       "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                       "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                       "    <relaysEnabled>false</relaysEnabled>\n"
                       "    <natEnabled>false</natEnabled>\n"
                       "    <urAccepted>-1</urAccepted>\n"
                       "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                       "    <crashReportingEnabled>false</crashReportingEnabled>\n"
                       "    <startBrowser>false</startBrowser>\n"
                       "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                       "    <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
                       "  </options>\n"
                       "</configuration>\n")
            .arg(QString::fromLatin1(kFolderId), Xml(m_folder), folderDevices, devices)
            .arg(m_gui)
            .arg(m_key, address(m_listen));
    QFile out(m_home + QStringLiteral("/config.xml"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(config.toUtf8()) < 0) {
        error = QStringLiteral("cannot write config.xml");
        return false;
    }
    out.close();
    m_process.setArguments({QStringLiteral("serve"), QStringLiteral("--home=") + m_home,
                            QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                            QStringLiteral("--no-upgrade")});
    // Standard output and standard error share one log, the second opened for appending so neither
    // replaces the other.
    m_process.setStandardOutputFile(m_home + QStringLiteral("/syncthing.log"));
    m_process.setStandardErrorFile(m_home + QStringLiteral("/syncthing.log"), QIODevice::Append);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        error = QStringLiteral("syncthing did not start");
        return false;
    }
    // Ready means the process is still running and a ping answers "pong" within 30 s; otherwise
    // the error carries the log's tail.
    if (!WaitFor(
            [&] {
                return m_process.state() == QProcess::Running &&
                       Get(QStringLiteral("/rest/system/ping"))
                               .object()
                               .value(QLatin1String("ping"))
                               .toString() == QLatin1String("pong");
            },
            30000)) {
        error = QStringLiteral("syncthing's REST API did not answer: ") + Log();
        return false;
    }
    return true;
}

void SyncthingPeer::Stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The shutdown answer is not checked; 10 s without an end leads to EndProcess.
    Post(QStringLiteral("/rest/system/shutdown"));
    if (!m_process.waitForFinished(10000))
        EndProcess(m_process);
}

QByteArray SyncthingPeer::Request(const QByteArray& method, const QString& path, bool* ok,
                                  const QByteArray& body) const {
    // ok stays false unless a full 200 answer arrives.
    if (ok)
        *ok = false;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // m_gui comes from Generate, so Request needs Generate to have run first.
    addr.sin_port = htons(quint16(m_gui));
    QByteArray answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // HTTP/1.0 with "Connection: close" makes the server close after answering, which ends the
        // read loop when recv returns 0.
        const QByteArray request =
            method + ' ' + path.toUtf8() +
            " HTTP/1.0\r\nHost: 127.0.0.1\r\nX-API-Key: " + m_key.toLatin1() +
            "\r\nContent-Type: application/json\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE; a partial send counts as
        // failure.
        if (::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL) ==
            request.size()) {
            char buffer[16384];
            pollfd p{s, POLLIN, 0};
            // Reading stops when the server closes, on an error, or after 10 s without data.
            while (::poll(&p, 1, 10000) > 0) {
                const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                answer.append(buffer, n);
            }
        }
    }
    ::close(s);
    const qsizetype start = answer.indexOf("\r\n\r\n");
    // The status code sits at bytes 9 to 11: "HTTP/1.1 200 OK" gives "200". Any other status, a
    // non-HTTP answer or no header end gives an empty body and ok false.
    if (!answer.startsWith("HTTP/1.") || answer.mid(9, 3) != "200" || start < 0)
        return {};
    if (ok)
        *ok = true;
    return answer.mid(start + 4);
}

QJsonDocument SyncthingPeer::Get(const QString& path) const {
    // An empty or non-JSON body gives a null document, whose object() is empty.
    return QJsonDocument::fromJson(Request("GET", path));
}

bool SyncthingPeer::Post(const QString& path) const {
    bool ok = false;
    Request("POST", path, &ok);
    return ok;
}

bool SyncthingPeer::SetFolderPaused(bool paused) const {
    bool ok = false;
    Request("PATCH", QStringLiteral("/rest/config/folders/") + QString::fromLatin1(kFolderId), &ok,
            paused ? QByteArrayLiteral("{\"paused\":true}")
                   : QByteArrayLiteral("{\"paused\":false}"));
    return ok;
}

bool SyncthingPeer::FolderPaused() const {
    const bool configured =
        Get(QStringLiteral("/rest/config/folders/") + QString::fromLatin1(kFolderId))
            .object()
            .value(QLatin1String("paused"))
            .toBool();
    const QString state =
        Get(QStringLiteral("/rest/db/status?folder=%1").arg(QString::fromLatin1(kFolderId)))
            .object()
            .value(QLatin1String("state"))
            .toString();
    // Paused counts only when the config says paused and the runtime state is not scanning,
    // syncing or idle; the prefixes cover states such as "scanning", "syncing" and
    // "sync-preparing".
    return configured && !state.startsWith(QLatin1String("scan")) &&
           !state.startsWith(QLatin1String("sync")) && state != QLatin1String("idle");
}

bool SyncthingPeer::InSyncWith(const SyncthingPeer& peer) const {
    const QJsonObject completion = Get(QStringLiteral("/rest/db/completion?folder=%1&device=%2")
                                           .arg(QString::fromLatin1(kFolderId), peer.m_id))
                                       .object();
    const QJsonObject status =
        Get(QStringLiteral("/rest/db/status?folder=%1").arg(QString::fromLatin1(kFolderId)))
            .object();
    // In sync needs the peer's completion to be exactly 100, no items the peer needs, nothing
    // needed here and an idle state. toInt(-1) makes a missing count fail.
    return completion.value(QLatin1String("completion")).toDouble() == 100.0 &&
           completion.value(QLatin1String("needItems")).toInt(-1) == 0 &&
           status.value(QLatin1String("needTotalItems")).toInt(-1) == 0 &&
           status.value(QLatin1String("state")).toString() == QLatin1String("idle");
}

QString SyncthingPeer::Log() const {
    QFile in(m_home + QStringLiteral("/syncthing.log"));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Only the last 3000 bytes are kept, enough for an error message.
    return QString::fromLocal8Bit(in.readAll().right(3000));
}

} // namespace programs
