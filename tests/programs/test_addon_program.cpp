// The whole road from a browser to Tessel, in real browsers: our add-on loaded into headless
// Chromium and Firefox ESR (driven by addon/test/browser-driver.mjs), the real tesselbridge started
// by the browser through its native messaging manifest, and a running tesselbox under Xvfb.
// - The add-on's toolbar action adds the page shown: the add-bookmark dialog opens in tesselbox,
//   Enter adds it, and the saved file has it.
// - The link entry of the context menu adds the link; "all tabs" offers every tab in the chooser.
// - tesselbox's "Add bookmark from the active browser" gets the tab's URL and title through the
//   host's live channel.
// - Closing the browser drops the channel: the host ends, its socket goes, and the command then
//   finds no browser page.
// Skips with a line saying why when Node.js, the driver's modules or a browser is missing (set up
// by addon/test/setup.sh).

#include "BrowserDriver.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"

#include "common/CommandIds.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"
#include "platform/X11BrowserWindowSource.h"
#include "store/BookmarkDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using programs::DumpedFolder;
using programs::ReadShown;
using programs::Shown;
using programs::WaitFor;

using programs::BridgeSockets;
using programs::BrowserCase;
using programs::BrowserDriver;

class AddonProgram : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(AddonProgram, PagesReachTesselThroughTheAddonAndTheLiveChannel) {
    const BrowserCase& browser = GetParam();
    if (const QString missing = programs::BrowserMissing(browser); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString probeDir = programs::ProbePluginDir();

    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString profile = dir.path() + QStringLiteral("/profile");
    QDir().mkpath(home);
    QDir().mkpath(profile);

    // A file whose preselected folder is Garden, opened as the most recent file.
    const QString file = dir.path() + QStringLiteral("/addon.tsb");
    {
        CBookmarkDocument doc;
        doc.NewFile();
        auto* garden = new CFolder(QStringLiteral("Garden"));
        doc.CurrentFolder()->AddFolder(garden);
        doc.SetCurrentFolder(garden);
        doc.SetPreselectedFolder(garden);
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    programs::WriteRecentFileStart(config + QStringLiteral("/Ombrix/Tessel/settings.ini"), file);
    const QString pageOne = dir.path() + QStringLiteral("/one.html");
    const QString pageTwo = dir.path() + QStringLiteral("/two.html");
    ASSERT_TRUE(programs::WritePage(pageOne, QStringLiteral("Tessel page one")));
    ASSERT_TRUE(programs::WritePage(pageTwo, QStringLiteral("Tessel page two \u00e9t\u00e9")));
    const QString pageThree = dir.path() + QStringLiteral("/three.html");
    ASSERT_TRUE(programs::WritePage(pageThree, QStringLiteral("Tessel page three")));
    const QString urlThree = QUrl::fromLocalFile(pageThree).toString();
    const QString urlOne = QUrl::fromLocalFile(pageOne).toString();
    const QString urlTwo = QUrl::fromLocalFile(pageTwo).toString();

    const QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, home);

    QString error;
    ASSERT_TRUE(programs::InstallHostFor(browser, profile, env, &error)) << error.toStdString();

    const QString probe = dir.path() + QStringLiteral("/shown.txt");
    QProcessEnvironment boxEnv = env;
    boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), probeDir);
    boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);
    const QString folder = runtime + QStringLiteral("/tessel");
    QProcess box;
    box.setProcessEnvironment(boxEnv);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(programs::Program(QStringLiteral("tesselbox")), {});
    ASSERT_TRUE(box.waitForStarted(20000));
    CSocketRunningInstances instances(folder);
    const auto stop = [&] { programs::StopBox(box, runtime); };
    const auto postToBox = [&](int command) {
        const auto found = instances.FindAll();
        return !found.empty() && instances.PostCommand(found.front(), command);
    };
    struct StopBox {
        std::function<void()> stop;
        ~StopBox() { stop(); }
    } stopAtEnd{stop};
    ASSERT_TRUE(WaitFor([&] { return ReadShown(probe).folder == QLatin1String("Garden"); }, 30000))
        << "tesselbox did not show its file";

    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    constexpr std::uint32_t kReturn = 0xff0d;
    constexpr std::uint32_t kEscape = 0xff1b;
    // The add-bookmark dialog comes up; Enter presses Add; the row is then in the list.
    const auto addThroughDialog = [&](const QString& row) {
        Shown shown;
        if (!WaitFor(
                [&] {
                    shown = ReadShown(probe);
                    return shown.modal == QLatin1String("Add Bookmark 1 of 1 (0 Added) to Tessel");
                },
                30000))
            return ::testing::AssertionFailure()
                   << "no add dialog; modal: '" << shown.modal.toStdString() << "'";
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!ReadShown(probe).modal.isEmpty())
                keys.Chord({kReturn});
            if (WaitFor(
                    [&] {
                        shown = ReadShown(probe);
                        return shown.modal.isEmpty() && shown.rows.contains(row);
                    },
                    4000))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "not added; rows:\n"
                                             << shown.rows.join(u'\n').toStdString();
    };

    BrowserDriver driver;
    QString answer;
    ASSERT_TRUE(driver.Start(browser, profile, env, answer)) << answer.toStdString();
    // The add-on keeps its port open: the host listens.
    ASSERT_TRUE(WaitFor([&] { return BridgeSockets(folder).size() == 1; }, 30000))
        << "the add-on's host never listened";

    // The toolbar button adds the page shown.
    EXPECT_EQ(driver.Command(QStringLiteral("open ") + urlOne),
              QStringLiteral("ok Tessel page one"));
    EXPECT_EQ(driver.Command(QStringLiteral("action")), QStringLiteral("ok"));
    EXPECT_TRUE(addThroughDialog(QStringLiteral("Tessel page one\t") + urlOne));

    // The link entry of the context menu adds the link, named by its text.
    EXPECT_EQ(driver.Command(QStringLiteral("menu link https://linked.example/a Linked page")),
              QStringLiteral("ok"));
    EXPECT_TRUE(addThroughDialog(QStringLiteral("Linked page\thttps://linked.example/a")));

    // "Add bookmark from the active browser" asks the add-on through the live channel and takes
    // the active tab alone: with a window on screen, the browser window's title names it;
    // headless, the add-on's focused window does.
    EXPECT_TRUE(driver.Command(QStringLiteral("tab ") + urlTwo).startsWith(QLatin1String("ok")));
    if (browser.window) {
        ASSERT_TRUE(WaitFor(
            [&] {
                CX11BrowserWindowSource screen(x.display.toLocal8Bit());
                for (const SBrowserWindowInfo& w : screen.VisibleTopLevelWindows())
                    if (w.Title == QStringLiteral("Tessel page two \u00e9t\u00e9 - Chromium"))
                        return true;
                return false;
            },
            20000))
            << "no browser window titled for the page";
    }
    ASSERT_TRUE(postToBox(Cmd::AddFromBrowser));
    EXPECT_TRUE(addThroughDialog(QStringLiteral("Tessel page two \u00e9t\u00e9\t") + urlTwo));

    // "Add all tabs to Tessel": the window's three tabs reach Tessel's chooser (more than one
    // page); Escape cancels it and nothing is added.
    EXPECT_TRUE(driver.Command(QStringLiteral("tab ") + urlThree).startsWith(QLatin1String("ok")));
    EXPECT_EQ(driver.Command(QStringLiteral("menu alltabs")), QStringLiteral("ok"));
    const QLatin1String chooserTitle("Tessel - Add Bookmarks");
    EXPECT_TRUE(WaitFor([&] { return ReadShown(probe).modal == chooserTitle; }, 30000))
        << "no chooser; modal: '" << ReadShown(probe).modal.toStdString() << "'";
    for (int attempt = 0; attempt < 5 && ReadShown(probe).modal == chooserTitle; ++attempt) {
        keys.Chord({kEscape});
        WaitFor([&] { return ReadShown(probe).modal != chooserTitle; }, 2000);
    }
    EXPECT_TRUE(ReadShown(probe).modal.isEmpty());

    // Closing the browser ends the host and removes its socket; the command then finds no page
    // and says so (a message, not the add dialog).
    EXPECT_TRUE(driver.Close());
    EXPECT_TRUE(WaitFor([&] { return BridgeSockets(folder).isEmpty(); }, 20000))
        << "the host's socket stayed: " << BridgeSockets(folder).join(u' ').toStdString();
    ASSERT_TRUE(postToBox(Cmd::AddFromBrowser));
    Shown shown;
    EXPECT_TRUE(WaitFor(
        [&] {
            shown = ReadShown(probe);
            return !shown.modal.isEmpty();
        },
        30000));
    EXPECT_FALSE(shown.modal.startsWith(QLatin1String("Add Bookmark")));
    keys.Chord({kReturn});
    EXPECT_TRUE(WaitFor([&] { return ReadShown(probe).modal.isEmpty(); }, 10000));

    stopAtEnd.stop();
    stopAtEnd.stop = [] {};
    EXPECT_EQ(box.exitCode(), 0);
    EXPECT_EQ(DumpedFolder(file, QStringLiteral("Garden"), env),
              (QStringList{QStringLiteral("Tessel page one\t") + urlOne,
                           QStringLiteral("Linked page\thttps://linked.example/a"),
                           QStringLiteral("Tessel page two \u00e9t\u00e9\t") + urlTwo}));
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, AddonProgram,
    ::testing::Values(BrowserCase{"chromium", "chromium", "/usr/lib/chromium/chromium", false},
                      BrowserCase{"chromium_window", "chromium", "/usr/lib/chromium/chromium",
                                  true},
                      BrowserCase{"firefox", "firefox", "/usr/bin/firefox-esr", false}),
    [](const auto& info) { return std::string(info.param.test); });

} // namespace
