/*
 * Carries keystrokes over a line protocol between tesselbox and its portal helper. Serve runs in
 * the helper: it reads the "token" line first and builds a CPortalKeySink with it. It then answers
 * each "char", "vk" or "end" request with "1" or "0", writing any new restore token as a "token"
 * line. CPortalKeysClient runs in tesselbox: Ask starts the helper when it is not running and
 * hands it the kept token. Ask then writes one request and reads lines until an answer, storing
 * any token it meets. A helper that does not answer in time is killed, and the next request starts
 * a new one.
 */
#include "platform/PortalKeysProcess.h"

#include "platform/HelperProcess.h"
#include "platform/PortalKeySink.h"

#include <QThread>

#include <cstdlib>
#include <cstring>
#include <string>

namespace PortalKeysProcess {

namespace {

// False only at end of input with nothing read, so a last line without a newline is still served.
bool ReadLine(std::FILE* input, std::string& line) {
    line.clear();
    int c = 0;
    while ((c = std::fgetc(input)) != EOF && c != '\n')
        line.push_back(char(c));
    return c != EOF || !line.empty();
}

void Answer(std::FILE* output, bool done) {
    std::fputs(done ? "1\n" : "0\n", output);
    std::fflush(output);
}

} // namespace

int Serve(const QDBusConnection& session, std::FILE* input, std::FILE* output) {
    std::string line;
    // Without a leading "token" line the helper exits with code 2 and never builds a sink.
    if (!ReadLine(input, line) || line.rfind("token", 0) != 0)
        return 2;
    // The token starts after "token " (six characters); a bare "token" gives an empty token,
    // meaning none was kept.
    const QString token = QString::fromUtf8(line.size() > 6 ? line.c_str() + 6 : "");
    // A new token goes out as its own flushed line; Ask skips such lines while it waits for the
    // answer to its request.
    CPortalKeySink sink(session, token, [output](const QString& fresh) {
        std::fprintf(output, "token %s\n", fresh.toUtf8().constData());
        std::fflush(output);
    });
    while (ReadLine(input, line)) {
        if (line.rfind("char ", 0) == 0) {
            Answer(output, sink.TypeChar(char32_t(std::strtoul(line.c_str() + 5, nullptr, 10))));
        } else if (line.rfind("vk ", 0) == 0) {
            unsigned vk = 0, extended = 0, up = 0;
            // All three numbers must parse, else nothing is sent and the answer is "0"; a sent key
            // is always answered "1", as SendKey reports nothing back.
            if (std::sscanf(line.c_str() + 3, "%u %u %u", &vk, &extended, &up) == 3) {
                sink.SendKey(quint16(vk), extended != 0, up != 0);
                Answer(output, true);
            } else {
                Answer(output, false);
            }
        } else if (line == "end") {
            sink.EndTyping();
            Answer(output, true);
        } else {
            // Unknown lines still get one answer, since the client waits for exactly one per
            // request.
            Answer(output, false);
        }
    }
    // End of input means tesselbox closed the pipe; the sink is destroyed on return.
    return 0;
}

} // namespace PortalKeysProcess

CPortalKeysClient::CPortalKeysClient(QString program, QString token, TokenSaver save)
    : m_program(std::move(program)), m_token(std::move(token)), m_save(std::move(save)) {
    // The helper's messages are the session's log, as tesselbox's own.
    m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

CPortalKeysClient::~CPortalKeysClient() {
    EndHelperProcess(m_helper);
}

QString CPortalKeysClient::Way() const {
    return QStringLiteral("the desktop's RemoteDesktop portal");
}

bool CPortalKeysClient::EnsureHelper() {
    if (m_helper.state() == QProcess::Running)
        return true;
    m_helper.start(m_program, {});
    if (!m_helper.waitForStarted(10000)) {
        std::fprintf(stderr, "tesselbox: password typing: %s did not start\n",
                     qUtf8Printable(m_program));
        return false;
    }
    // Written before any request, as Serve expects it first; m_token holds the newest token, so a
    // restarted helper resumes with it.
    m_helper.write("token " + m_token.toUtf8() + '\n');
    return true;
}

bool CPortalKeysClient::Ask(const QByteArray& request) {
    if (!EnsureHelper())
        return false;
    m_helper.write(request + '\n');
    if (!m_helper.waitForBytesWritten(5000))
        return false;
    for (;;) {
        // A helper that has ended or stays silent for kAnswerWaitMs is killed, leaving it not
        // running so the next Ask starts a fresh one.
        while (!m_helper.canReadLine()) {
            if (m_helper.state() != QProcess::Running ||
                !m_helper.waitForReadyRead(kAnswerWaitMs)) {
                std::fprintf(stderr, "tesselbox: password typing: the portal's helper did not "
                                     "answer\n");
                m_helper.kill();
                m_helper.waitForFinished(2000);
                return false;
            }
        }
        const QByteArray line = m_helper.readLine().trimmed();
        if (line.startsWith("token ")) {
            m_token = QString::fromUtf8(line.mid(6));
            if (m_save)
                m_save(m_token);
            continue;
        }
        // Any line other than "1", "0" included, counts as not done.
        return line == "1";
    }
}

void CPortalKeysClient::SendKey(quint16 virtualKey, bool extended, bool up) {
    Ask("vk " + QByteArray::number(virtualKey) + ' ' + QByteArray::number(extended ? 1 : 0) + ' ' +
        QByteArray::number(up ? 1 : 0));
}

bool CPortalKeysClient::TypeChar(char32_t character) {
    return Ask("char " + QByteArray::number(quint32(character)));
}

void CPortalKeysClient::Pause(int milliseconds) {
    // Only this process sleeps; the helper is not told of the pause.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void CPortalKeysClient::EndTyping() {
    // With no helper running there is no text to end, so "end" does not start one.
    if (m_helper.state() == QProcess::Running)
        Ask("end");
}
