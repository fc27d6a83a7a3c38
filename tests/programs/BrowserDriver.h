#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <iosfwd>

// Real browsers with our add-on for the program tests, through addon/test/browser-driver.mjs.
namespace programs {

struct BrowserCase {
    const char* test;    // the test's name
    const char* name;    // the driver's --browser: "chromium" or "firefox"
    const char* program; // the browser's program, which must be installed
    bool window;         // a real window on the test's X display instead of headless
};
void PrintTo(const BrowserCase& c, std::ostream* os);

// Why the browser's tests cannot run here (empty when they can): Node.js, the driver's modules
// or the browser missing (addon/test/setup.sh installs them).
QString BrowserMissing(const BrowserCase& browser);

// Writes the host's manifest where the driver's browser looks for it: Chromium's into the
// profile folder, Firefox's under the profile folder as its home. Whether tesselbridge did.
bool InstallHostFor(const BrowserCase& browser, const QString& profile,
                    const QProcessEnvironment& env, QString* error);

// The "TesselBridge.<pid>" sockets of the instance folder: the hosts that listen.
QStringList BridgeSockets(const QString& folder);

// A small page with the title.
bool WritePage(const QString& path, const QString& title);

// The Node.js driver of one browser: line commands in, one answer line each out.
class BrowserDriver {
public:
    ~BrowserDriver();

    // Starts the browser with the add-on and a fresh profile in the folder; the first line is
    // "ready <add-on id>", given in answer.
    bool Start(const BrowserCase& browser, const QString& profile, const QProcessEnvironment& env,
               QString& answer);
    QString Command(const QString& line, int timeoutMs = 60000);
    // The driver's process (the browser runs below it).
    qint64 ProcessId() const { return m_process.processId(); }
    // Closes the browser; true when the driver said so and ended.
    bool Close();

private:
    QString ReadLine(int timeoutMs);

    QProcess m_process;
    bool m_closed = false;
};

} // namespace programs
