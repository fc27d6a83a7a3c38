#pragma once

#include <QProcess>
#include <functional>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

class CX11WindowList;

// Helpers for tests that run the built programs.
namespace programs {

// Folder of the built programs (CTest sets TESSEL_BIN_DIR).
QString BinDir();
QString Program(const QString& name);

// Writes a bookmark file with one bookmark ("Example", https://example.org/).
bool WriteBookmarkFile(const QString& path);

// Writes an executable shell script.
bool WriteScript(const QString& path, const QByteArray& body);

// Waits until the folder holds at least count files matching the pattern (or timeoutMs passed)
// and returns their names, sorted.
QStringList WaitForFiles(const QString& folder, const QString& pattern, int count, int timeoutMs);

// A user's own settings and runtime folders below dir ("config" with the program's settings
// folder, "run" open to its owner only), for XDG_CONFIG_HOME and XDG_RUNTIME_DIR.
struct UserFolders {
    QString config;
    QString runtime;
};
UserFolders MakeUserFolders(const QString& dir);

// The environment of a desktop program run by a test: this one's, with the X display, the xcb
// platform and the user's settings, runtime and home folders.
QProcessEnvironment DesktopEnvironment(const QString& display, const QString& config,
                                       const QString& runtime, const QString& home);

// The QCoreApplication the program tests need (made once, kept for the test program's life).
void EnsureCoreApplication();

// The folder of the test-only Qt plugin that reads the real window (for QT_PLUGIN_PATH); empty
// when it is not built.
QString ProbePluginDir();

// Writes the settings that let tesselbox start straight into its window: no setup wizard, no
// splash screen.
void WriteQuietStart(const QString& settingsFile);

// The quiet start, and the file tesselbox opens when the command line names none (the most
// recent one), saved on exit.
void WriteRecentFileStart(const QString& settingsFile, const QString& file);

// Asks the tesselbox listening in runtime's instance folder to exit and waits for box to end;
// kills it after 30 s. Does nothing when box has ended.
void StopBox(QProcess& box, const QString& runtime);

// The id of the top-level window with that title once it shows (0 when it does not within
// timeoutMs).
unsigned long WaitForTopWindow(CX11WindowList& windows, const std::string& title,
                               int timeoutMs = 30000);

// What a program gave once it finished: its exit code (-1 when it did not end normally within
// timeoutMs), its standard output and its standard error.
struct ProgramResult {
    int code = -1;
    QByteArray out;
    QByteArray err;
};
ProgramResult FinishProgram(QProcess& process, int timeoutMs = 120000);

// Ends a program a test started and left running: terminated, killed after 10 s.
void EndProcess(QProcess& process);

// Why a test of the real window cannot run (empty when it can): no X server started for it
// (display empty), or no probe plugin.
QString WindowProbeMissing(const QString& display);

// A helper program driven by lines (a browser driver, the stand-in browser): its next answer
// line, or the given text when none comes within the time or the program ended.
QString ReadAnswerLine(QProcess& process, int timeoutMs, const QString& noAnswer);
// Ends such a program: the "close" command (answered "ok"), its input closed, then a wait of
// waitMs (killed after it). True when it closed as asked and exited with 0.
bool CloseLineProgram(QProcess& process, const std::function<QString()>& sayClose, int waitMs);

} // namespace programs
