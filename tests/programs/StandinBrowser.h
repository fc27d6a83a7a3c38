#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A stand-in Chromium for the program tests (addon/test/standin-browser.mjs): our real add-on
// over a fake bookmarks API, its native messaging port a real tesselbridge, its bookmarks kept
// in a file of the profile folder so that they outlive the stand-in.
namespace programs {

// Why the stand-in cannot run here (empty when it can): Node.js missing.
QString StandinBrowserMissing();

class StandinBrowser {
public:
    ~StandinBrowser();

    // Writes the host's manifest into the profile folder (tesselbridge --install) and starts the
    // stand-in on it; whether it said it was ready.
    bool Start(const QString& profile, const QProcessEnvironment& env, QString& answer);
    // One command line; its answer line.
    QString Command(const QString& line, int timeoutMs = 30000);
    // The JSON after "ok " of the answer to the command; undefined for an error.
    QJsonValue Call(const QString& line);
    // chrome.bookmarks.<method>(...arguments), as the user's own edit.
    QJsonValue Bookmarks(const QString& method, const QJsonArray& arguments);
    // The profile id the add-on reports.
    QString Profile();
    // The folder with its whole subtree (getSubTree), null when it is missing.
    QJsonObject SubTree(const QString& id);
    // Closes the port and the stand-in; whether it said so and ended.
    bool Close();

private:
    QString ReadLine(int timeoutMs);

    QProcess m_process;
    bool m_closed = false;
};

} // namespace programs
