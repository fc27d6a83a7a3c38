// The first-run setup wizard of the real tesselbox for a new user: on a private X server,
// with an empty settings folder, the wizard comes up once; keys typed with XTest step through
// its pages and change two answers; the answers land in the settings file and the bookmark
// file is made in the Documents folder; a second start goes straight to the window. A test
// plugin loaded into tesselbox (tests/helpers/ui_probe_plugin.cpp) reports what it shows.

#include "ProgramTest.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"

#include "platform/InstanceClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using programs::WaitFor;

constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kAlt = 0xffe9;

// What the probe last wrote.
struct Shown {
    QString folder;
    QString page;               // the wizard's page, empty without a wizard
    QMap<QString, bool> checks; // the page's check boxes
};

Shown ReadShown(const QString& file) {
    Shown shown;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return shown;
    for (const QString& line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        const QStringList parts = line.split(u'\t');
        if (parts.value(0) == QLatin1String("folder"))
            shown.folder = parts.value(1);
        else if (parts.value(0) == QLatin1String("wizard"))
            shown.page = parts.value(1);
        else if (parts.value(0) == QLatin1String("check"))
            shown.checks[parts.value(1)] = parts.value(2) == QLatin1String("1");
    }
    return shown;
}

QString SettingsText(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

// One value of the settings file, read as the program writes it ("Name=value" lines).
QString Value(const QString& text, const QString& section, const QString& name) {
    bool inSection = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'['))
            inSection = line == u'[' + section + u']';
        else if (inSection && line.startsWith(name + u'='))
            return line.mid(name.size() + 1);
    }
    return QString();
}

class WizardProgram : public testing::Test {
protected:
    void SetUp() override { programs::EnsureCoreApplication(); }

    QProcess* Start(const QProcessEnvironment& env) {
        box = std::make_unique<QProcess>();
        box->setProcessEnvironment(env);
        box->setProcessChannelMode(QProcess::ForwardedChannels);
        box->start(programs::Program(QStringLiteral("tesselbox")), {});
        EXPECT_TRUE(box->waitForStarted(20000));
        return box.get();
    }

    void Stop(const QString& runtime) {
        if (box)
            programs::StopBox(*box, runtime);
    }

    std::unique_ptr<QProcess> box;
};

} // namespace

TEST_F(WizardProgram, FirstStartShowsTheWizardOnceAndKeepsItsAnswers) {
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString probeDir = programs::ProbePluginDir();
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    ASSERT_TRUE(QDir(config).entryList(QDir::Files).isEmpty());
    const QString settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
    const QString probe = dir.path() + QStringLiteral("/shown.txt");

    QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, dir.path());
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), probeDir);
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);

    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    Start(env);
    Shown shown;
    const auto waitPage = [&](const char* page) {
        const bool there = WaitFor(
            [&] {
                shown = ReadShown(probe);
                return shown.page == QLatin1String(page);
            },
            30000);
        EXPECT_TRUE(there) << "waiting for " << page << ", shown: " << shown.page.toStdString();
        return there;
    };
    const auto next = [&] {
        QThread::msleep(100);
        keys.Chord({kReturn});
    };

    // Welcome, the file (Documents), hot keys, browser and imports as proposed.
    bool ok = waitPage("pageWelcome");
    for (const char* page :
         {"pageFile", "pageHotKey", "pageBrowser", "pageImport", "pageStartup"}) {
        if (!ok)
            break;
        next();
        ok = waitPage(page);
    }
    if (ok) {
        EXPECT_TRUE(shown.checks.value("startWithLogin"));
        // No notification area on this desktop: a hidden start is not proposed.
        EXPECT_FALSE(shown.checks.value("startMinimized"));
        EXPECT_TRUE(shown.checks.value("startWithBrowser"));
        EXPECT_FALSE(shown.checks.value("exitWithBrowser"));
        // Not with the browser.
        keys.Chord({kAlt, 't'});
        ok = WaitFor(
            [&] {
                shown = ReadShown(probe);
                return !shown.checks.value("startWithBrowser", true) &&
                       !shown.checks.value("startMinimized", true);
            },
            20000);
        EXPECT_TRUE(ok) << "the start boxes did not change";
    }
    if (ok) {
        next();
        ok = waitPage("pageComplete");
    }
    const QString bookmarkFile =
        dir.path() + QStringLiteral("/Documents/Tessel/TesselBookmarks.tsb");
    if (ok) {
        next(); // Finish
        ok = WaitFor(
            [&] {
                shown = ReadShown(probe);
                return shown.page.isEmpty() && QFile::exists(bookmarkFile) &&
                       Value(SettingsText(settings), "Settings", "StartMin") == QLatin1String("0");
            },
            30000);
        EXPECT_TRUE(ok) << "after Finish, shown page: " << shown.page.toStdString();
    }
    Stop(runtime);
    ASSERT_TRUE(ok);

    const QString text = SettingsText(settings);
    EXPECT_EQ(Value(text, "Settings", "SetupWiz"), "0");
    EXPECT_EQ(Value(text, "Settings", "StartMin"), "0");
    EXPECT_EQ(Value(text, "Settings", "StartWithBrowser"), "0");
    EXPECT_EQ(Value(text, "Settings", "ExitWithBrowser"), "0");
    EXPECT_EQ(Value(text, "Settings", "StartWithWindows"), "1");
    EXPECT_EQ(Value(text, "Settings", "HKAddBookmark"), QString::number(0x70041));
    EXPECT_TRUE(text.contains(bookmarkFile)) << "the recent file list names the new file";
    // Applied: the log-in start entry exists.
    EXPECT_TRUE(QFile::exists(config + QStringLiteral("/autostart/Tessel.desktop")));

    // A second start: no wizard; the window shows the new file once start-up is over.
    QFile::remove(probe);
    Start(env);
    const bool up = WaitFor(
        [&] {
            shown = ReadShown(probe);
            return !CSocketRunningInstances(runtime + QStringLiteral("/tessel"))
                        .FindAll()
                        .empty() &&
                   shown.folder == QLatin1String("My Bookmarks");
        },
        30000);
    shown = ReadShown(probe);
    Stop(runtime);
    EXPECT_TRUE(up);
    EXPECT_TRUE(shown.page.isEmpty()) << shown.page.toStdString();
    EXPECT_EQ(Value(SettingsText(settings), "Settings", "SetupWiz"), "0");
}
