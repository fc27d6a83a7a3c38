/*
 * Runs real browsers with the add-on for the program tests, through a Node.js driver script. Free
 * helpers say why a browser case must be skipped, install the native host's manifest with
 * tesselbridge, list listening bridge sockets and write a test page. BrowserDriver starts node
 * with the script and waits for its "ready" line. After that each Command writes one line and
 * reads one answer line. Close sends "close" once the driver runs and remembers the result, and
 * the destructor calls Close, so a driver is always closed.
 */
#include "BrowserDriver.h"

#include "ProgramTest.h"

#include "platform/InstanceChannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace programs {

namespace {

QString AddonDir() {
    // The source folder comes from the build as a string literal, joined to "/addon" at compile
    // time.
    return QStringLiteral(TESSEL_TEST_SOURCE_DIR "/addon");
}

QString Node() {
    // Empty when node is not on the PATH; BrowserMissing checks this first.
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

} // namespace

void PrintTo(const BrowserCase& c, std::ostream* os) {
    *os << c.test;
}

// The checks run in order: node, then the driver's modules, then the browser. Only the first thing
// missing is named.
QString BrowserMissing(const BrowserCase& browser) {
    if (Node().isEmpty())
        return QStringLiteral("Node.js is not installed (addon/test/setup.sh installs it)");
    if (!QDir(AddonDir() + QStringLiteral("/test/node_modules")).exists())
        return QStringLiteral("the browser driver's modules are missing: run addon/test/setup.sh");
    if (!QFileInfo(QString::fromLatin1(browser.program)).isExecutable())
        return QStringLiteral("%1 is not installed at %2 (addon/test/setup.sh installs it)")
            .arg(QLatin1String(browser.name), QLatin1String(browser.program));
    return {};
}

bool InstallHostFor(const BrowserCase& browser, const QString& profile,
                    const QProcessEnvironment& env, QString* error) {
    QStringList args{QStringLiteral("--install"), QStringLiteral("--browser")};
    QProcessEnvironment installEnv = env;
    // Chromium takes the profile as its data folder. For Firefox the profile becomes HOME, so the
    // manifest is written under it.
    if (QLatin1String(browser.name) == QLatin1String("chromium")) {
        args << QStringLiteral("chromium") << QStringLiteral("--user-data-dir") << profile;
    } else {
        args << QStringLiteral("firefox");
        installEnv.insert(QStringLiteral("HOME"), profile);
    }
    QProcess bridge;
    bridge.setProcessEnvironment(installEnv);
    bridge.start(Program(QStringLiteral("tesselbridge")), args);
    // Success needs the bridge to finish within 10 s with a normal exit and code 0. A timeout, a
    // crash or a nonzero code fails.
    const bool done = bridge.waitForFinished(10000) &&
                      bridge.exitStatus() == QProcess::NormalExit && bridge.exitCode() == 0;
    // Its stderr is copied only when the caller passed an error string.
    if (!done && error)
        *error = QString::fromLocal8Bit(bridge.readAllStandardError());
    return done;
}

QStringList BridgeSockets(const QString& folder) {
    QStringList sockets;
    // QDir::System is needed because sockets are not regular files and QDir::Files alone would not
    // list them.
    for (const QString& name : QDir(folder).entryList(QDir::System | QDir::Files))
        if (InstanceChannel::IsBridgeSocketName(name))
            sockets << name;
    return sockets;
}

bool WritePage(const QString& path, const QString& title) {
    QFile page(path);
    // write returns -1 on failure, so only a positive byte count counts as written.
    return page.open(QIODevice::WriteOnly) &&
           page.write(("<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head><body><p>" + title + "</p></body></html>")
                          .toUtf8()) > 0;
}

BrowserDriver::~BrowserDriver() {
    Close();
}

bool BrowserDriver::Start(const BrowserCase& browser, const QString& profile,
                          const QProcessEnvironment& env, QString& answer) {
    // The environment must be set before start to reach node and the browser below it.
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Answers are read from stdout alone. Stderr is kept separate so log output can never be taken
    // for an answer line.
    m_process.setReadChannel(QProcess::StandardOutput);
    // Driver diagnostics are copied to the test's stderr as they arrive.
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { std::fputs(m_process.readAllStandardError().constData(), stderr); });
    QStringList args{AddonDir() + QStringLiteral("/test/browser-driver.mjs"),
                     QStringLiteral("--browser"),
                     QString::fromLatin1(browser.name),
                     QStringLiteral("--profile"),
                     profile,
                     QStringLiteral("--extension"),
                     AddonDir() + QStringLiteral("/extension"),
                     QStringLiteral("--binary"),
                     QString::fromLatin1(browser.program)};
    if (browser.window)
        args << QStringLiteral("--window");
    m_process.start(Node(), args);
    if (!m_process.waitForStarted(10000))
        return false;
    // The browser gets up to 120 s to start. Any first line that is not "ready …" fails Start, and
    // that line stays in answer.
    answer = ReadLine(120000);
    return answer.startsWith(QLatin1String("ready"));
}

QString BrowserDriver::Command(const QString& line, int timeoutMs) {
    // The protocol is one line per command, so the newline ends the command.
    m_process.write((line + u'\n').toUtf8());
    return ReadLine(timeoutMs);
}

bool BrowserDriver::Close() {
    // After the driver has ended, the earlier result is returned, so the destructor's call after
    // an explicit Close gives the same answer. A driver that never started gives false.
    if (m_process.state() == QProcess::NotRunning)
        return m_closed;
    // The close command goes to CloseLineProgram as a callable, with a 60 s limit.
    m_closed = CloseLineProgram(
        m_process, [this] { return Command(QStringLiteral("close")); }, 60000);
    return m_closed;
}

QString BrowserDriver::ReadLine(int timeoutMs) {
    // The driver's stdout is read with the given limit; the text passed in is used when no line
    // comes.
    return ReadAnswerLine(m_process, timeoutMs, QStringLiteral("error: no answer from the driver"));
}

} // namespace programs
