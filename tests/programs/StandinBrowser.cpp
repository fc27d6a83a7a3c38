#include "StandinBrowser.h"

#include "ProgramTest.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace programs {

namespace {

QString AddonDir() {
    // TESSEL_TEST_SOURCE_DIR is a string-literal macro joined to "/addon" at compile time.
    return QStringLiteral(TESSEL_TEST_SOURCE_DIR "/addon");
}

QString Node() {
    // Empty when no node executable is on PATH, which StandinBrowserMissing reports.
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

QString Compact(const QJsonArray& value) {
    // Compact JSON keeps the arguments on one line, since each command must be a single line.
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

} // namespace

QString StandinBrowserMissing() {
    if (Node().isEmpty())
        return QStringLiteral("Node.js is not installed (addon/test/setup.sh installs it)");
    return {};
}

StandinBrowser::~StandinBrowser() {
    Close();
}

bool StandinBrowser::Start(const QString& profile, const QProcessEnvironment& env,
                           QString& answer) {
    // Chromium's way with one profile folder: the manifest in <profile>/NativeMessagingHosts.
    QProcess install;
    install.setProcessEnvironment(env);
    install.start(Program(QStringLiteral("tesselbridge")),
                  {QStringLiteral("--install"), QStringLiteral("--browser"),
                   QStringLiteral("chromium"), QStringLiteral("--user-data-dir"), profile});
    // A timeout, a crash or a nonzero exit all fail; the installer's standard error becomes the
    // answer.
    if (!install.waitForFinished(10000) || install.exitStatus() != QProcess::NormalExit ||
        install.exitCode() != 0) {
        answer = QString::fromLocal8Bit(install.readAllStandardError());
        return false;
    }
    m_process.setProcessEnvironment(env);
    // Separate channels with standard output as the read channel keep diagnostics out of the
    // answer lines.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { std::fputs(m_process.readAllStandardError().constData(), stderr); });
    m_process.start(Node(),
                    {AddonDir() + QStringLiteral("/test/standin-browser.mjs"),
                     QStringLiteral("--user-data-dir"), profile, QStringLiteral("--extension"),
                     AddonDir() + QStringLiteral("/extension")});
    if (!m_process.waitForStarted(10000))
        return false;
    m_closed = false;
    answer = ReadLine(30000);
    return answer.startsWith(QLatin1String("ready"));
}

QString StandinBrowser::Command(const QString& line, int timeoutMs) {
    // The newline ends the command; the answer is then awaited up to timeoutMs.
    m_process.write((line + u'\n').toUtf8());
    return ReadLine(timeoutMs);
}

QJsonValue StandinBrowser::Call(const QString& line) {
    const QString answer = Command(line);
    if (!answer.startsWith(QLatin1String("ok ")))
        return QJsonValue(QJsonValue::Undefined);
    // Wrapping the answer in brackets makes any JSON value parse as an array element, even a bare
    // string: `ok "abc"` becomes `["abc"]` and yields "abc".
    const QByteArray text = "[" + answer.mid(3).toUtf8() + "]";
    return QJsonDocument::fromJson(text).array().at(0);
}

QJsonValue StandinBrowser::Bookmarks(const QString& method, const QJsonArray& arguments) {
    return Call(QStringLiteral("bookmarks ") + method + u' ' + Compact(arguments));
}

QString StandinBrowser::Profile() {
    return Call(QStringLiteral("profile")).toString();
}

QJsonObject StandinBrowser::SubTree(const QString& id) {
    // getSubTree answers with an array; a missing first element gives an empty object.
    return Bookmarks(QStringLiteral("getSubTree"), {id}).toArray().at(0).toObject();
}

bool StandinBrowser::Close() {
    if (m_process.state() == QProcess::NotRunning)
        return m_closed;
    m_closed = CloseLineProgram(
        m_process, [this] { return Command(QStringLiteral("close")); }, 30000);
    return m_closed;
}

QString StandinBrowser::ReadLine(int timeoutMs) {
    return ReadAnswerLine(m_process, timeoutMs,
                          QStringLiteral("error: no answer from the stand-in browser"));
}

} // namespace programs
