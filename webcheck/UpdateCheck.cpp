/*
 * Runs the update check. Run tests for a network connection, posts the version to the update
 * server's object, and turns the reply into a result that OutcomeTextId maps to one of the
 * window's texts. CUpdateCheck gives each Start a new thread running Run and keeps every thread
 * until its destructor joins them. Each worker stores its outcome in two atomic flags before
 * posting the caller's completion, so a handler reads what its own check wrote unless a later
 * check has overwritten it since.
 */
#include "webcheck/UpdateCheck.h"

#include "webcheck/HttpClient.h"
#include "webcheck/MakerHosts.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#ifndef TESSEL_VERSION
#define TESSEL_VERSION ""
#endif

namespace UpdateCheck {

QString VersionText(const QString& version) {
    // Anchored at both ends, so "1.2.3-beta" gives empty; a fourth number is accepted and dropped.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)(\\.\\d+)?$"));
    const QRegularExpressionMatch match = pattern.match(version.trimmed());
    if (!match.hasMatch())
        return {};
    QStringList parts;
    for (int i = 1; i <= 3; ++i) {
        bool ok = false;
        const int number = match.captured(i).toInt(&ok);
        if (!ok)
            return {};
        parts << QString::number(number);
    }
    return parts.join(u'.');
}

QString ProgramVersion() {
    return VersionText(QStringLiteral(TESSEL_VERSION));
}

QByteArray RequestBody(const QString& version) {
    return QByteArray("p=qv&v=") + version.toLatin1();
}

CUpdateCheckResult ReadReply(const QByteArray& reply) {
    // What one read of ReplyBytes gives, ended by a zero byte.
    char buffer[ReplyBytes + 1] = {};
    // At most ReplyBytes go into a zeroed buffer one byte longer, so it stays terminated; strlen
    // then stops at the first zero byte, and "10" followed by zero bytes still counts as two
    // characters.
    const qsizetype size = std::min<qsizetype>(reply.size(), ReplyBytes);
    std::memcpy(buffer, reply.constData(), static_cast<std::size_t>(size));
    buffer[size] = '\0';

    CUpdateCheckResult result;
    result.valid = std::strlen(buffer) == 2;
    if (result.valid) {
        unsigned first = 0;
        unsigned second = 0;
        (void)std::sscanf(buffer, "%01X%01X", &first, &second);
        result.updateAvailable = second != 0;
    }
    return result;
}

int OutcomeTextId(const CUpdateCheckResult& result) {
    if (!result.valid)
        return UpdateCheckText::Unreachable;
    return result.updateAvailable ? UpdateCheckText::Available : UpdateCheckText::Latest;
}

bool HasNetworkConnection() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        // The loop ends at the first interface that is up, running, not loopback and has an IPv4
        // or IPv6 address.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) ||
            !(a->ifa_flags & IFF_RUNNING))
            continue;
        const int family = a->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}

CUpdateCheckResult Run(const CUpdateCheckConfig& config) {
    const bool connected = config.isConnected ? config.isConnected() : HasNetworkConnection();
    if (!connected)
        return {};

    QString server = config.server.isEmpty() ? CurrentMakerHosts().updateServer : config.server;
    while (server.endsWith(u'/'))
        server.chop(1);

    CHttpRequest request;
    request.url = server + QString::fromLatin1(Object);
    request.method = CHttpRequest::Method::Post;
    request.userAgent = QString::fromLatin1(AgentName);
    request.headers = {QByteArray(ContentType)};
    request.body = RequestBody(config.version.isEmpty() ? ProgramVersion() : config.version);
    request.followRedirects = false;
    request.connectTimeoutMs = config.connectTimeoutMs;
    request.stallTimeoutSec = config.stallTimeoutSec;
    request.maxBodyBytes = ReplyBytes;
    request.truncateBody = true;

    const CHttpResponse response = HttpClient::Perform(request);
    // An unfinished transfer or any status outside 200 to 299, a 3xx included, gives the invalid
    // default result.
    if (!response.completed || response.status < 200 || response.status > 299)
        return {};
    return ReadReply(response.body);
}

} // namespace UpdateCheck

CUpdateCheck::CUpdateCheck(INotifier& notifier, CUpdateCheckConfig config)
    : m_notifier(notifier), m_config(std::move(config)) {}

CUpdateCheck::~CUpdateCheck() {
    // Threads are moved out under the lock and joined after it is released, so the lock is not
    // held during the waits.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_workersLock);
        workers.swap(m_workers);
    }
    for (std::thread& worker : workers)
        worker.join();
}

void CUpdateCheck::Start(std::function<void()> onDone) {
    m_valid = false;
    std::lock_guard lock(m_workersLock);
    m_workers.emplace_back(&CUpdateCheck::Work, this, std::move(onDone));
}

void CUpdateCheck::Work(std::function<void()> onDone) {
    m_valid = false;
    const CUpdateCheckResult result = UpdateCheck::Run(m_config);
    // The flags are written before the completion is posted.
    m_updateAvailable = result.updateAvailable;
    m_valid = result.valid;
    m_notifier.Post(std::move(onDone));
}
