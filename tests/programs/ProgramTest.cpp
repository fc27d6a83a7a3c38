/*
 * Helpers the program tests use to run the built programs and prepare what surrounds them: finding
 * binaries through TESSEL_BIN_DIR, making per-test settings and runtime folders, writing fixture
 * files and settings, and building a child's environment. StopBox, FinishProgram, EndProcess and
 * CloseLineProgram each make a bounded wait before killing the process. ReadAnswerLine and
 * CloseLineProgram work as a pair for programs driven by lines: the first waits for one answer
 * line, and the second sends the close command through the caller's callback and then closes the
 * program's input.
 */
#include "ProgramTest.h"

#include <algorithm>

#include "app/IniSettingsStore.h"
#include "common/CommandIds.h"
#include "platform/InstanceClient.h"
#include "platform/X11WindowList.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"

#include "Waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace programs {

QString BinDir() {
    return qEnvironmentVariable("TESSEL_BIN_DIR");
}

QString Program(const QString& name) {
    // With TESSEL_BIN_DIR unset, BinDir is empty and the result is rooted at "/", e.g.
    // "/tesselbox".
    return BinDir() + u'/' + name;
}

UserFolders MakeUserFolders(const QString& dir) {
    // Both folders are siblings below dir: "/tmp/x" gives "/tmp/x/config" and "/tmp/x/run".
    UserFolders f{dir + QStringLiteral("/config"), dir + QStringLiteral("/run")};
    // mkpath makes every missing level, so the program's settings folder exists before the program
    // first runs.
    QDir().mkpath(f.config + QStringLiteral("/Ombrix/Tessel"));
    QDir().mkpath(f.runtime);
    // The runtime folder is owner-only, as the XDG base directory rules expect of XDG_RUNTIME_DIR.
    QFile(f.runtime).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return f;
}

bool WriteBookmarkFile(const QString& path) {
    CBookmarkDocument doc;
    doc.NewFile();
    doc.CurrentFolder()->AddBookmark(
        new CBookmark(QStringLiteral("https://example.org/"), QStringLiteral("Example")));
    QString error;
    // The error text is dropped; callers only learn whether the write worked.
    return doc.WriteFile(path, 1, error);
}

bool WriteScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    // Truncate keeps an older, longer script from leaving its tail behind the new body.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(body);
    f.close();
    // The returned result is that of the permission change, which leaves the script executable by
    // its owner only.
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList WaitForFiles(const QString& folder, const QString& pattern, int count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QStringList names;
    for (;;) {
        // The folder is listed afresh on each pass, sorted by name.
        names = QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
        // On timeout the names found so far come back, possibly fewer than count: with count 3 and
        // two files after timeoutMs, both are returned, so callers must check the size.
        if (names.size() >= count || timer.elapsed() > timeoutMs)
            return names;
        QThread::msleep(20);
    }
}

QProcessEnvironment DesktopEnvironment(const QString& display, const QString& config,
                                       const QString& runtime, const QString& home) {
    // The test's own environment is the base, so PATH and the rest are inherited before the
    // overrides.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // Forcing xcb makes Qt use the X display given above instead of any other platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("HOME"), home);
    // The journals of edits under the test's home, whatever the machine's own state folder is.
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    return env;
}

void EnsureCoreApplication() {
    // Static, because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_programs";
    static char* argv[] = {name, nullptr};
    // The instance check makes repeated calls harmless; the object is never deleted and lives
    // until the test program ends.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QString ProbePluginDir() {
    const QString dir = BinDir() + QStringLiteral("/testplugins");
    // The folder counts as built only when its "generic" subfolder exists; the parent is returned
    // because that is what QT_PLUGIN_PATH takes.
    return QDir(dir + QStringLiteral("/generic")).exists() ? dir : QString();
}

QString WindowProbeMissing(const QString& display) {
    if (display.isEmpty())
        return QStringLiteral("Xvfb is not available");
    if (ProbePluginDir().isEmpty())
        return QStringLiteral("the probe plugin is not built");
    return {};
}

void WriteQuietStart(const QString& settingsFile) {
    CIniSettingsStore store(settingsFile);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("SetupWiz"), 0);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("Splash"), 0);
}

void WriteRecentFileStart(const QString& settingsFile, const QString& file) {
    // The quiet-start keys are written first; a second store on the same file then adds saving on
    // exit and the first recent file.
    WriteQuietStart(settingsFile);
    CIniSettingsStore store(settingsFile);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("SaveOnExit"), 1);
    store.WriteText(QStringLiteral("Recent File List"), QStringLiteral("File1"), file);
}

void StopBox(QProcess& box, const QString& runtime) {
    if (box.state() == QProcess::NotRunning)
        return;
    // The running instances are looked up through the "tessel" folder below the runtime folder
    // given to the box.
    CSocketRunningInstances instances(runtime + QStringLiteral("/tessel"));
    const auto found = instances.FindAll();
    // Only the first instance found is sent Exit; with none found the code goes straight to
    // waiting.
    if (!found.empty())
        instances.SendCommand(found.front(), Cmd::Exit);
    // After 30 s without an end the box is killed, and a further 5 s lets it be reaped.
    if (!box.waitForFinished(30000)) {
        box.kill();
        box.waitForFinished(5000);
    }
}

ProgramResult FinishProgram(QProcess& process, int timeoutMs) {
    ProgramResult r;
    // A timeout or a crash returns code -1 with empty output; nothing the program wrote is read.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = process.exitCode();
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

void EndProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    // A last wait after terminate or kill lets the ended process be reaped.
    process.waitForFinished(5000);
}

unsigned long WaitForTopWindow(CX11WindowList& windows, const std::string& title, int timeoutMs) {
    unsigned long id = 0;
    WaitFor(
        [&] {
            // The lambda is the condition handed to WaitFor; it records the id as a side effect,
            // so the id stays 0 when no pass matched.
            const auto list = windows.VisibleTopLevelWindows();
            if (list)
                for (const X11TopWindow& w : *list)
                    if (w.title == title)
                        id = w.id;
            return id != 0;
        },
        timeoutMs);
    return id;
}

QString ReadAnswerLine(QProcess& process, int timeoutMs, const QString& noAnswer) {
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine()) {
        // The time left is recomputed each pass; each wait lasts at most a second, so an ended
        // process is noticed within a second. With timeoutMs 2500 and 2000 ms gone, the wait is at
        // most 500 ms.
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || process.state() == QProcess::NotRunning)
            return noAnswer;
        process.waitForReadyRead(std::min(left, 1000));
    }
    // readLine keeps the line break; trimmed removes it and any surrounding spaces.
    return QString::fromUtf8(process.readLine()).trimmed();
}

bool CloseLineProgram(QProcess& process, const std::function<QString()>& sayClose, int waitMs) {
    // Only an answer of exactly "ok" counts as a closing that was agreed to.
    bool closed = sayClose() == QLatin1String("ok");
    // Closing the input lets a program that reads until end of input finish by itself.
    process.closeWriteChannel();
    if (!process.waitForFinished(waitMs)) {
        closed = false;
        process.kill();
        process.waitForFinished(5000);
    }
    // A kill forces the result to false, whatever exit code the process reports.
    return closed && process.exitCode() == 0;
}

} // namespace programs
