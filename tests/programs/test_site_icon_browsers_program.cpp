// Site icons from real browsers, as programs: a page served on loopback whose icon is a file served
// on loopback, shown in headless Chromium (and Firefox ESR) with our add-on.
// - The add-on's toolbar action adds the page with its tab's icon (Chromium's stored icon,
//   Firefox's data: address; never a second request for it): tesselbridge hands the icon to
//   tesselbox, which keeps it in the site icon cache as the browser's; the page is added. The
//   hot key's way, tesselbox asking the add-on for the active tab, brings the icon as well.
// - The icon databases the browsers write for the pages they showed (Chromium's "Favicons",
//   Firefox's "favicons.sqlite") give the icon to `tesselcli icons --import-browser`.
// Skips with a line saying why when Node.js, the driver's modules or a browser is missing.

#include "BrowserDriver.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"
#include "../support/HttpTestServer.h"

#include "common/CommandIds.h"
#include "platform/InstanceClient.h"
#include "siteicons/SiteIconCache.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using programs::BridgeSockets;
using programs::BrowserCase;
using programs::BrowserDriver;
using programs::ReadShown;
using programs::Shown;
using programs::WaitFor;

// The icon's colour: no browser or decoder default looks like it.
const QColor kIconColour(0x1e, 0x8c, 0x5a);

std::string IconPng() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(kIconColour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

// A page with its icon, and the icon, on the server.
QString ServePageWithIcon(CHttpTestServer& server, const char* title) {
    server.AddRoute("/tab-icon.png", 200, {{"Content-Type", "image/png"}}, IconPng());
    for (const char* page : {"/page.html", "/second.html"})
        server.AddRoute(page, 200, {{"Content-Type", "text/html; charset=utf-8"}},
                        std::string("<!DOCTYPE html><html><head><title>") + title +
                            "</title><link rel=\"icon\" type=\"image/png\" "
                            "href=\"/tab-icon.png\"></head><body><p>A page with an icon.</p>"
                            "</body></html>");
    return server.Url("/page.html");
}

// Whether the cache holds the page's icon from that source, and its pixels are the icon's.
::testing::AssertionResult CacheHoldsIcon(const QString& cachePath, const QString& page,
                                          ESiteIconSource source) {
    CSiteIconCache cache;
    if (!cache.Open(cachePath))
        return ::testing::AssertionFailure() << "no cache at " << cachePath.toStdString();
    const auto icon = cache.Lookup(page);
    if (!icon)
        return ::testing::AssertionFailure()
               << "no icon for " << page.toStdString() << " among " << cache.Count();
    if (icon->BySite || icon->Source != source)
        return ::testing::AssertionFailure()
               << "by site " << icon->BySite << ", source " << int(icon->Source);
    const QImage small = QImage::fromData(icon->Images.Png16, "png");
    const QImage large = QImage::fromData(icon->Images.Png32, "png");
    if (small.size() != QSize(16, 16) || large.size() != QSize(32, 32))
        return ::testing::AssertionFailure() << "sizes " << small.width() << ", " << large.width();
    for (const QColor colour : {small.pixelColor(8, 8), large.pixelColor(16, 16)})
        if (colour != kIconColour)
            return ::testing::AssertionFailure() << "colour " << colour.name().toStdString();
    return ::testing::AssertionSuccess();
}

// The browser shows the page and has its icon (the tab's favIconUrl is set).
::testing::AssertionResult ShowPageWithIcon(BrowserDriver& driver, const QString& url,
                                            const char* title) {
    const QString opened = driver.Command(QStringLiteral("open ") + url);
    if (opened != QStringLiteral("ok ") + QLatin1String(title))
        return ::testing::AssertionFailure() << "open: " << opened.toStdString();
    QString favicon;
    if (!WaitFor(
            [&] {
                // Chromium names the icon's address, Firefox gives the icon as a data: address.
                favicon = driver.Command(QStringLiteral("favicon"));
                return favicon.endsWith(QLatin1String("/tab-icon.png")) ||
                       favicon.startsWith(QLatin1String("ok data:image/"));
            },
            20000))
        return ::testing::AssertionFailure() << "the tab got no icon: " << favicon.toStdString();
    return ::testing::AssertionSuccess();
}

class AddonTabIcons : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(AddonTabIcons, ThePageAddedThroughTheAddonBringsItsTabsIcon) {
    const BrowserCase& browser = GetParam();
    if (const QString missing = programs::BrowserMissing(browser); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    const char* title = "Tessel page with an icon";
    const QString url = ServePageWithIcon(server, title);

    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString profile = dir.path() + QStringLiteral("/profile");
    const QString cacheHome = dir.path() + QStringLiteral("/cache");
    QDir().mkpath(home);
    QDir().mkpath(profile);
    const QString file = dir.path() + QStringLiteral("/icons.tsb");
    {
        CBookmarkDocument doc;
        doc.NewFile();
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    programs::WriteRecentFileStart(config + QStringLiteral("/Ombrix/Tessel/settings.ini"), file);
    QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, home);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    const QString cachePath = cacheHome + QStringLiteral("/Ombrix/Tessel/site-icons.sqlite");
    QString error;
    ASSERT_TRUE(programs::InstallHostFor(browser, profile, env, &error)) << error.toStdString();

    const QString probe = dir.path() + QStringLiteral("/shown.txt");
    QProcessEnvironment boxEnv = env;
    boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), programs::ProbePluginDir());
    boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);
    QProcess box;
    box.setProcessEnvironment(boxEnv);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(programs::Program(QStringLiteral("tesselbox")), {});
    ASSERT_TRUE(box.waitForStarted(20000));
    struct StopBox {
        std::function<void()> stop;
        ~StopBox() { stop(); }
    } stopAtEnd{[&] { programs::StopBox(box, runtime); }};
    ASSERT_TRUE(WaitFor([&] { return !ReadShown(probe).folder.isEmpty(); }, 30000))
        << "tesselbox did not show its file";

    BrowserDriver driver;
    QString answer;
    ASSERT_TRUE(driver.Start(browser, profile, env, answer)) << answer.toStdString();
    ASSERT_TRUE(WaitFor(
        [&] { return BridgeSockets(runtime + QStringLiteral("/tessel")).size() == 1; }, 30000))
        << "the add-on's host never listened";
    ASSERT_TRUE(ShowPageWithIcon(driver, url, title));
    server.ClearLog();
    EXPECT_EQ(driver.Command(QStringLiteral("action")), QStringLiteral("ok"));

    // The add dialog comes up once the starting tesselbox handed the page over: the icon was
    // kept before that. Enter adds the page all the same.
    Shown shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = ReadShown(probe);
            return shown.modal.startsWith(QLatin1String("Add Bookmark"));
        },
        30000))
        << "no add dialog; modal: '" << shown.modal.toStdString() << "'";
    EXPECT_TRUE(CacheHoldsIcon(cachePath, url, ESiteIconSource::Browser))
        << driver.Command(QStringLiteral("state")).toStdString();
    // The add-on took the icon the browser had: the site was not asked again.
    for (const CHttpTestServer::Request& request : server.RequestLog())
        EXPECT_NE(request.path, "/tab-icon.png");
    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    const QString row = QString::fromLatin1(title) + u'\t' + url;
    for (int attempt = 0; attempt < 5 && !ReadShown(probe).rows.contains(row); ++attempt) {
        if (!ReadShown(probe).modal.isEmpty())
            keys.Chord({0xff0d}); // Return
        WaitFor([&] { return ReadShown(probe).rows.contains(row); }, 4000);
    }
    EXPECT_TRUE(ReadShown(probe).rows.contains(row))
        << ReadShown(probe).rows.join(u'\n').toStdString();

    // "Add bookmark from the active browser" (its hot key) asks the add-on through the live
    // channel: the active tab's answer brings its icon too.
    const QString second = server.Url("/second.html");
    EXPECT_TRUE(driver.Command(QStringLiteral("tab ") + second).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(ShowPageWithIcon(driver, second, title));
    CSocketRunningInstances instances(runtime + QStringLiteral("/tessel"));
    const auto found = instances.FindAll();
    ASSERT_FALSE(found.empty());
    ASSERT_TRUE(instances.PostCommand(found.front(), Cmd::AddFromBrowser));
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = ReadShown(probe);
            return shown.modal.startsWith(QLatin1String("Add Bookmark"));
        },
        30000))
        << "no add dialog; modal: '" << shown.modal.toStdString() << "'";
    EXPECT_TRUE(CacheHoldsIcon(cachePath, second, ESiteIconSource::Browser));
    keys.Chord({0xff1b}); // Escape
    EXPECT_TRUE(WaitFor([&] { return ReadShown(probe).modal.isEmpty(); }, 10000));
    EXPECT_TRUE(driver.Close());
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, AddonTabIcons,
    ::testing::Values(BrowserCase{"chromium", "chromium", "/usr/lib/chromium/chromium", false},
                      BrowserCase{"firefox", "firefox", "/usr/bin/firefox-esr", false}),
    [](const auto& info) { return std::string(info.param.test); });

// The icon databases the real browsers write for a page they showed.
class BrowserIconDatabases : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(BrowserIconDatabases, TheBrowsersOwnIconDatabaseGivesThePagesIcon) {
    const BrowserCase& browser = GetParam();
    if (const QString missing = programs::BrowserMissing(browser); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    programs::EnsureCoreApplication();
    CHttpTestServer server;
    ASSERT_TRUE(server.Start());
    const char* title = "Tessel page with a stored icon";
    const QString url = ServePageWithIcon(server, title);

    QTemporaryDir dir;
    const QString profile = dir.path() + QStringLiteral("/profile");
    QDir().mkpath(profile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    {
        BrowserDriver driver;
        QString answer;
        ASSERT_TRUE(driver.Start(browser, profile, env, answer)) << answer.toStdString();
        ASSERT_TRUE(ShowPageWithIcon(driver, url, title));
        // Another page, so that the browser is done with the first one's history.
        driver.Command(QStringLiteral("open about:blank"));
        // Closing the browser writes what it keeps in memory.
        ASSERT_TRUE(driver.Close());
    }
    const QString store = QString::fromLatin1(browser.name) == QLatin1String("firefox")
                              ? profile + QStringLiteral("/firefox-profile")
                              : profile + QStringLiteral("/Default");

    // A bookmark file holding the page, and tesselcli taking the icons from the profile.
    const QString file = dir.path() + QStringLiteral("/icons.tsb");
    {
        CBookmarkDocument doc;
        doc.NewFile();
        doc.CurrentFolder()->AddBookmark(new CBookmark(url, QString::fromLatin1(title)));
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    const QString cachePath = dir.path() + QStringLiteral("/site-icons.sqlite");
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(programs::Program(QStringLiteral("tesselcli")),
              {QStringLiteral("icons"), file, QStringLiteral("--import-browser"), store,
               QStringLiteral("--cache"), cachePath});
    const programs::ProgramResult result = programs::FinishProgram(cli);
    EXPECT_EQ(result.code, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(CacheHoldsIcon(cachePath, url, ESiteIconSource::BrowserStore))
        << result.out.toStdString() << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, BrowserIconDatabases,
    ::testing::Values(BrowserCase{"chromium", "chromium", "/usr/lib/chromium/chromium", false},
                      BrowserCase{"firefox", "firefox", "/usr/bin/firefox-esr", false}),
    [](const auto& info) { return std::string(info.param.test); });

} // namespace
