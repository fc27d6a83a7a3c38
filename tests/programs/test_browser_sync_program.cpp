// Two-way sync of a Tessel folder with the browser's bookmark bar, in real browsers: our add-on
// in headless Chromium and Firefox ESR (addon/test/browser-driver.mjs), the real tesselbridge
// started by the browser, and tesselbox under Xvfb with the pair kept beside its settings.
// - The first sync ("merge both") puts each side's bookmark on the other.
// - Added, renamed, moved and removed in the browser, and (Firefox) a folder sorted in one
//   change: so in Tessel's saved file (tesselcli dump).
// - Added in Tessel (the add-on's toolbar button and the add dialog): so in the browser's tree.
// - Renamed, moved and removed in the real window with the keyboard: so in the browser's tree.
// - Apart: with Tessel closed the browser adds one and removes one that Tessel renames; after
//   both start again both sides hold both, the renamed one kept, nothing twice.
// Prints how long a change in the browser took to reach Tessel's file.

#include "BrowserDriver.h"
#include "Desk.h"
#include "KeyboardWindow.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "sync/SyncPairs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using programs::BridgeSockets;
using programs::BrowserCase;
using programs::BrowserDriver;
using programs::DumpedFolder;
using programs::ReadShown;
using programs::Shown;
using programs::WaitFor;

// The JSON after "ok " of a driver answer.
QJsonValue Answer(const QString& line) {
    // A line that does not start with "ok " yields an undefined value, so the callers' toArray,
    // toObject or toString come out empty instead of failing.
    if (!line.startsWith(QLatin1String("ok ")))
        return {};
    // Wrapping the text in brackets lets QJsonDocument parse a bare scalar, which it will not take
    // at top level; for example `ok "12"` becomes `["12"]` and at(0) is the string "12".
    const QByteArray text = "[" + line.mid(3).toUtf8() + "]";
    return QJsonDocument::fromJson(text).array().at(0);
}

// The value goes into a one-element array, so the id "1" is sent as `["1"]` and an object as
// `[{...}]`, the same argument-array form the hand-written update, move and removeTree commands
// below use; Compact keeps it on one line.
QString Json(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// The browser folder's children: "name<TAB>url" for bookmarks, "name/" for folders.
QStringList BrowserFolder(BrowserDriver& driver, const QString& id) {
    // getSubTree answers an array whose first element is the folder itself, so its children are
    // the rows.
    const QJsonArray tree =
        Answer(driver.Command(QStringLiteral("bookmarks getSubTree ") + Json(id))).toArray();
    QStringList rows;
    for (const QJsonValue& child :
         tree.at(0).toObject().value(QLatin1String("children")).toArray()) {
        const QJsonObject c = child.toObject();
        rows << (c.contains(QLatin1String("url"))
                     ? c.value(QLatin1String("title")).toString() + u'\t' +
                           c.value(QLatin1String("url")).toString()
                     : c.value(QLatin1String("title")).toString() + u'/');
    }
    return rows;
}

// Looks only at the direct children of parent and returns the id of the first one with that title,
// or an empty string if none matches.
QString BrowserId(BrowserDriver& driver, const QString& parent, const QString& title) {
    const QJsonArray tree =
        Answer(driver.Command(QStringLiteral("bookmarks getSubTree ") + Json(parent))).toArray();
    for (const QJsonValue& child : tree.at(0).toObject().value(QLatin1String("children")).toArray())
        if (child.toObject().value(QLatin1String("title")).toString() == title)
            return child.toObject().value(QLatin1String("id")).toString();
    return {};
}

// Returns the new node's id, or an empty string when the driver did not answer "ok", which the
// ASSERT_FALSE(...isEmpty()) checks use as the success test.
QString Create(BrowserDriver& driver, const QJsonObject& details) {
    return Answer(driver.Command(QStringLiteral("bookmarks create ") + Json(details)))
        .toObject()
        .value(QLatin1String("id"))
        .toString();
}

// Depth first, with a folder's own bookmarks before its subfolders; returns the first name match
// anywhere below folder, or nullptr.
CBookmark* FindBookmark(CFolder& folder, const QString& name) {
    for (CBookmark* b : folder.Bookmarks)
        if (b->Name == name)
            return b;
    for (CFolder* sub : folder.Folders)
        if (CBookmark* b = FindBookmark(*sub, name))
            return b;
    return nullptr;
}

// Run once per BrowserCase given in the INSTANTIATE_TEST_SUITE_P at the end.
class BrowserSyncProgram : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(BrowserSyncProgram, ChangesOnEitherSideReachTheOtherAndApartEditsMerge) {
    const BrowserCase& browser = GetParam();
    // Skips, rather than fails, when this browser is not available on the machine.
    if (const QString missing = programs::BrowserMissing(browser); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString probeDir = programs::ProbePluginDir();

    // Every file the test makes (user folders, home, profile, the Tessel file, the page and the
    // probe output) lives under this one temporary folder.
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString profile = dir.path() + QStringLiteral("/profile");
    QDir().mkpath(home);
    QDir().mkpath(profile);
    const QString settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");

    // The file: "Bar" with one bookmark, preselected (the add dialog adds there).
    const QString file = dir.path() + QStringLiteral("/sync.tsb");
    // Keeps the Uid of Bar so the pair can name the Tessel side by id.
    quint64 barId = 0;
    {
        CBookmarkDocument doc;
        doc.NewFile();
        auto* bar = new CFolder(QStringLiteral("Bar"));
        doc.CurrentFolder()->AddFolder(bar);
        bar->AddBookmark(new CBookmark(QStringLiteral("https://tessel.example/one"),
                                       QStringLiteral("Tessel one")));
        // startBox later waits for the probe to report Bar as the shown folder, so the file must
        // open on Bar.
        doc.SetCurrentFolder(bar);
        doc.SetPreselectedFolder(bar);
        barId = bar->Uid;
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    programs::WriteRecentFileStart(settings, file);
    const QString page = dir.path() + QStringLiteral("/page.html");
    // The page's title, "Added in Tessel", becomes the name of the bookmark the add dialog makes,
    // as checked against the browser's tree further down.
    ASSERT_TRUE(programs::WritePage(page, QStringLiteral("Added in Tessel")));
    const QString pageUrl = QUrl::fromLocalFile(page).toString();

    // The same environment serves the browser, the host installation and the tesselcli dumps; only
    // tesselbox gets the probe settings added on top.
    const QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, home);
    QString error;
    // Installs the host into this profile so the browser can start tesselbridge for the add-on.
    ASSERT_TRUE(programs::InstallHostFor(browser, profile, env, &error)) << error.toStdString();
    const QString folder = runtime + QStringLiteral("/tessel");
    const bool chromium = QLatin1String(browser.name) == QLatin1String("chromium");
    // Each browser's own id for its bookmark bar: "1" in Chromium, "toolbar_____" in Firefox.
    const QString barInBrowser = chromium ? QStringLiteral("1") : QStringLiteral("toolbar_____");

    auto driver = std::make_unique<BrowserDriver>();
    QString answer;
    ASSERT_TRUE(driver->Start(browser, profile, env, answer)) << answer.toStdString();
    // Exactly one bridge socket in the instance folder means the add-on's host is up and
    // listening.
    ASSERT_TRUE(WaitFor([&] { return BridgeSockets(folder).size() == 1; }, 30000))
        << "the add-on's host never listened";
    // The browser's profile id goes into the pair so that Tessel syncs with this profile.
    const QString profileId = Answer(driver->Command(QStringLiteral("profile"))).toString();
    ASSERT_FALSE(profileId.isEmpty());
    // Made before tesselbox starts, so the first sync finds one bookmark on each side.
    ASSERT_FALSE(Create(*driver, {{"parentId", barInBrowser},
                                  {"title", "Browser one"},
                                  {"url", "https://browser.example/one"}})
                     .isEmpty());

    // The pair, as "Sync with browser..." leaves it: "merge both", not yet run.
    BrowserSync::SPair pair;
    pair.Id = QStringLiteral("pair-1");
    pair.TesselFolder = barId;
    pair.TesselPath = QStringLiteral("/Bar");
    pair.Profile = profileId;
    pair.BrowserFolder = barInBrowser;
    pair.BrowserPath = QStringLiteral("Bookmarks bar");
    // Saved beside settings.ini before tesselbox starts, so the pair is there when the program
    // starts.
    ASSERT_TRUE(BrowserSync::SavePairs(BrowserSync::PairsFileBeside(settings), {pair}));

    const QString probe = dir.path() + QStringLiteral("/shown.txt");
    QProcessEnvironment boxEnv = env;
    boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), probeDir);
    // The probe plugin loaded into tesselbox writes what is shown (folder, modal title) to the
    // probe file that ReadShown reads.
    boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);
    auto box = std::make_unique<QProcess>();
    // Builds a fresh QProcess each time so tesselbox can be started twice, before and after the
    // apart phase; succeeds only if it starts within 20 s and shows Bar within 30 s.
    const auto startBox = [&] {
        box = std::make_unique<QProcess>();
        box->setProcessEnvironment(boxEnv);
        box->setProcessChannelMode(QProcess::ForwardedChannels);
        box->start(programs::Program(QStringLiteral("tesselbox")), {});
        return box->waitForStarted(20000) &&
               WaitFor([&] { return ReadShown(probe).folder == QLatin1String("Bar"); }, 30000);
    };
    // Its destructor runs on every way out of the test, ASSERT returns included; the stop lambda
    // dereferences box when called, so it ends whichever process startBox made last.
    struct StopAtEnd {
        std::function<void()> stop;
        ~StopAtEnd() { stop(); }
    } stopAtEnd{[&] { programs::StopBox(*box, runtime); }};
    ASSERT_TRUE(startBox()) << "tesselbox did not show its file";

    // Reads Tessel's saved file through tesselcli, so the checks see what reached the disk, not
    // what the window shows.
    const auto dumped = [&](const QString& name) { return DumpedFolder(file, name, env); };
    // The first sync: each side's bookmark on the other, nothing twice.
    EXPECT_TRUE(WaitFor(
        [&] {
            // Done only when the browser holds Tessel's bookmark and the file's Bar holds two rows
            // (its own and the browser's).
            return BrowserFolder(*driver, barInBrowser)
                       .contains(QStringLiteral("Tessel one\thttps://tessel.example/one")) &&
                   dumped(QStringLiteral("Bar")).size() == 2;
        },
        20000))
        << BrowserFolder(*driver, barInBrowser).join(u'|').toStdString() << " / "
        << dumped(QStringLiteral("Bar")).join(u'|').toStdString();
    // Merged, the browser's order first.
    EXPECT_EQ(dumped(QStringLiteral("Bar")),
              (QStringList{QStringLiteral("Browser one\thttps://browser.example/one"),
                           QStringLiteral("Tessel one\thttps://tessel.example/one")}));

    // Firefox's Library sort reorders the toolbar in one change (onChildrenReordered): so in
    // Tessel's file.
    if (!chromium) {
        const QString one = BrowserId(*driver, barInBrowser, QStringLiteral("Browser one"));
        const QString two = BrowserId(*driver, barInBrowser, QStringLiteral("Tessel one"));
        // The ids are given in their new order, Tessel one first, so the bar is reversed in one
        // change.
        const QString sorted = driver->Command(
            QStringLiteral("reorder %1 [\"%2\",\"%3\"]").arg(barInBrowser, two, one));
        EXPECT_TRUE(sorted.startsWith(QLatin1String("ok"))) << sorted.toStdString();
        const QStringList reversed{QStringLiteral("Tessel one\thttps://tessel.example/one"),
                                   QStringLiteral("Browser one\thttps://browser.example/one")};
        // The file has to follow the reversed order exactly, not just hold the same rows.
        EXPECT_TRUE(WaitFor([&] { return dumped(QStringLiteral("Bar")) == reversed; }, 20000))
            << dumped(QStringLiteral("Bar")).join(u'|').toStdString();
    }

    // In the browser: added, renamed, moved into a new folder, removed.
    QElapsedTimer clock;
    // Times only the first change, from creating "Added" to its row in the file; the figure is
    // printed below.
    clock.start();
    const QString added = Create(
        *driver,
        {{"parentId", barInBrowser}, {"title", "Added"}, {"url", "https://browser.example/added"}});
    // ASSERT, because the rename, move and remove that follow need "Added" to be known on both
    // sides.
    ASSERT_TRUE(WaitFor(
        [&] {
            return dumped(QStringLiteral("Bar"))
                .contains(QStringLiteral("Added\thttps://browser.example/added"));
        },
        20000));
    std::printf(
        "[ figures ] %s: a bookmark added in the browser was in Tessel's file after %lld ms\n",
        browser.test, static_cast<long long>(clock.elapsed()));
    // The driver's answers to these four changes are not checked; the wait below checks what they
    // lead to in the file.
    driver->Command(QStringLiteral("bookmarks update [\"%1\",{\"title\":\"Renamed\"}]")
                        .arg(BrowserId(*driver, barInBrowser, QStringLiteral("Browser one"))));
    // Created without a url, so the browser makes a folder; its id is the parentId for the move.
    const QString sub = Create(*driver, {{"parentId", barInBrowser}, {"title", "Sub"}});
    driver->Command(
        QStringLiteral("bookmarks move [\"%1\",{\"parentId\":\"%2\"}]").arg(added, sub));
    driver->Command(QStringLiteral("bookmarks removeTree [\"%1\"]")
                        .arg(BrowserId(*driver, barInBrowser, QStringLiteral("Tessel one"))));
    // The dump of Bar lists no row for the Sub folder, so after all four changes Bar holds only
    // "Renamed", and Sub is checked by its own name.
    EXPECT_TRUE(WaitFor(
        [&] {
            return dumped(QStringLiteral("Bar")) ==
                       QStringList{QStringLiteral("Renamed\thttps://browser.example/one")} &&
                   dumped(QStringLiteral("Sub")) ==
                       QStringList{QStringLiteral("Added\thttps://browser.example/added")};
        },
        20000))
        << dumped(QStringLiteral("Bar")).join(u'|').toStdString();

    // In Tessel: the add-on's toolbar button and the add dialog add a page to Bar.
    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    EXPECT_TRUE(driver->Command(QStringLiteral("open ") + pageUrl).startsWith(QLatin1String("ok")));
    // "action" presses the add-on's toolbar button with the page open, which brings up Tessel's
    // add dialog.
    EXPECT_EQ(driver->Command(QStringLiteral("action")), QStringLiteral("ok"));
    ASSERT_TRUE(WaitFor(
        [&] { return ReadShown(probe).modal.startsWith(QLatin1String("Add Bookmark")); }, 30000));
    // Presses Return while any modal is still shown, at most five times, waiting up to 4 s after
    // each press for it to close.
    for (int attempt = 0; attempt < 5 && !ReadShown(probe).modal.isEmpty(); ++attempt) {
        keys.Chord({0xff0d}); // Return
        WaitFor([&] { return ReadShown(probe).modal.isEmpty(); }, 4000);
    }
    // The new bookmark goes to Bar, the preselected folder, and from there to the browser's bar.
    EXPECT_TRUE(WaitFor(
        [&] {
            return BrowserFolder(*driver, barInBrowser)
                .contains(QStringLiteral("Added in Tessel\t") + pageUrl);
        },
        20000))
        << BrowserFolder(*driver, barInBrowser).join(u'|').toStdString();

    // Apart: Tessel closes; the browser adds one and removes "Renamed"; then it closes too, and
    // Tessel's file renames "Renamed" (deleted on one side, changed on the other) and "Added".
    stopAtEnd.stop();
    // Made while tesselbox is stopped, so only the add-on can record it until the next start.
    ASSERT_FALSE(Create(*driver, {{"parentId", barInBrowser},
                                  {"title", "While closed"},
                                  {"url", "https://browser.example/closed"}})
                     .isEmpty());
    driver->Command(QStringLiteral("bookmarks removeTree [\"%1\"]")
                        .arg(BrowserId(*driver, barInBrowser, QStringLiteral("Renamed"))));
    // The browser closes too, so both sides come back from what they saved.
    EXPECT_TRUE(driver->Close());
    {
        CBookmarkDocument doc;
        ASSERT_TRUE(doc.Open(file));
        // Searches from the first root down, so "Added", which now lives in Sub, is found as well.
        CBookmark* renamed = FindBookmark(*doc.FirstRoot(), QStringLiteral("Renamed"));
        CBookmark* movedOne = FindBookmark(*doc.FirstRoot(), QStringLiteral("Added"));
        ASSERT_TRUE(renamed && movedOne);
        // "Renamed" was removed in the browser and is renamed here; the expected result keeps it
        // under the new name.
        renamed->Name = QStringLiteral("Renamed in Tessel");
        movedOne->Name = QStringLiteral("Added renamed");
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    // A new driver on the same profile, so the browser keeps the bookmarks it saved before
    // closing.
    driver = std::make_unique<BrowserDriver>();
    ASSERT_TRUE(driver->Start(browser, profile, env, answer)) << answer.toStdString();
    ASSERT_TRUE(startBox());
    // Sorted by name: "Added…", "Renamed…", "While closed…"; the merge's order is not checked
    // here.
    const QStringList bar{QStringLiteral("Added in Tessel\t") + pageUrl,
                          QStringLiteral("Renamed in Tessel\thttps://browser.example/one"),
                          QStringLiteral("While closed\thttps://browser.example/closed")};
    EXPECT_TRUE(WaitFor(
        [&] {
            QStringList rows = dumped(QStringLiteral("Bar"));
            rows.sort();
            return rows == bar;
        },
        30000))
        << dumped(QStringLiteral("Bar")).join(u'|').toStdString();
    EXPECT_EQ(dumped(QStringLiteral("Sub")),
              QStringList{QStringLiteral("Added renamed\thttps://browser.example/added")});
    EXPECT_TRUE(WaitFor(
        [&] {
            QStringList rows = BrowserFolder(*driver, barInBrowser);
            rows.sort();
            // Sorted, the browser's bar reads A, R, S, W: the three bookmarks with the "Sub/"
            // folder between the second and third.
            return rows == QStringList{bar[0], bar[1], QStringLiteral("Sub/"), bar[2]};
        },
        20000))
        << BrowserFolder(*driver, barInBrowser).join(u'|').toStdString();
    // Sub's id is looked up by title in order to list its children.
    EXPECT_EQ(BrowserFolder(*driver, BrowserId(*driver, barInBrowser, QStringLiteral("Sub"))),
              QStringList{QStringLiteral("Added renamed\thttps://browser.example/added")});

    // In Tessel, with the keyboard: renamed (F2), moved into Sub (cut and paste) and removed
    // (Delete); each so in the browser's tree.
    programs::Desk desk(x.display);
    const unsigned long window = programs::WaitForTopWindow(
        desk.windows, (file + QStringLiteral(" - Tessel")).toStdString());
    ASSERT_NE(window, 0u);
    programs::KeyboardWindow win(desk, window, probe);
    using K = programs::KeyboardWindow;
    ASSERT_TRUE(win.Focus());
    // Each step below is checked through the probe; on failure Report shows the window's state.
    ASSERT_TRUE(win.FocusPane(QStringLiteral("list"))) << win.Report();
    ASSERT_TRUE(win.SelectRow(QStringLiteral("Renamed in Tessel"))) << win.Report();
    win.RenameSelected(QStringLiteral("Renamed again"));
    EXPECT_TRUE(WaitFor(
        [&] {
            return BrowserFolder(*driver, barInBrowser)
                .contains(QStringLiteral("Renamed again\thttps://browser.example/one"));
        },
        20000))
        << BrowserFolder(*driver, barInBrowser).join(u'|').toStdString();
    ASSERT_TRUE(win.SelectRow(QStringLiteral("While closed"))) << win.Report();
    // Cut in the list, then paste with Sub chosen in the tree pane.
    win.Press({K::Control, 'x'});
    ASSERT_TRUE(win.FocusPane(QStringLiteral("tree"))) << win.Report();
    ASSERT_TRUE(win.SelectFolder(QStringLiteral("Sub"))) << win.Report();
    win.Press({K::Control, 'v'});
    // Back to Bar in the tree so that the list shows Bar's rows again before "Added in Tessel" is
    // chosen.
    ASSERT_TRUE(win.FocusPane(QStringLiteral("tree"))) << win.Report();
    ASSERT_TRUE(win.SelectFolder(QStringLiteral("Bar"))) << win.Report();
    ASSERT_TRUE(win.FocusPane(QStringLiteral("list"))) << win.Report();
    ASSERT_TRUE(win.SelectRow(QStringLiteral("Added in Tessel"))) << win.Report();
    win.Press({K::Delete});
    // Answers the question that Delete brings up before the bookmark goes.
    win.AnswerQuestion();
    // The browser's bar must end with only the renamed bookmark and Sub: the paste moved "While
    // closed" out, and the delete removed "Added in Tessel".
    EXPECT_TRUE(WaitFor(
        [&] {
            QStringList rows = BrowserFolder(*driver, barInBrowser);
            rows.sort();
            return rows == QStringList{QStringLiteral("Renamed again\thttps://browser.example/one"),
                                       QStringLiteral("Sub/")};
        },
        20000))
        << BrowserFolder(*driver, barInBrowser).join(u'|').toStdString() << "\n"
        << win.Report();
    // Sub in the browser holds the earlier moved bookmark and the one pasted into it.
    EXPECT_TRUE(WaitFor(
        [&] {
            QStringList rows =
                BrowserFolder(*driver, BrowserId(*driver, barInBrowser, QStringLiteral("Sub")));
            rows.sort();
            return rows ==
                   QStringList{QStringLiteral("Added renamed\thttps://browser.example/added"),
                               QStringLiteral("While closed\thttps://browser.example/closed")};
        },
        20000))
        << BrowserFolder(*driver, BrowserId(*driver, barInBrowser, QStringLiteral("Sub")))
               .join(u'|')
               .toStdString();
    stopAtEnd.stop();
    // After stopping here, the destructor's stop becomes a no-op, so tesselbox is not stopped a
    // second time.
    stopAtEnd.stop = [] {};
    EXPECT_TRUE(driver->Close());
}

// Test names come from each case's second field: "chromium" and "firefox".
INSTANTIATE_TEST_SUITE_P(
    Browsers, BrowserSyncProgram,
    ::testing::Values(BrowserCase{"chromium", "chromium", "/usr/lib/chromium/chromium", false},
                      BrowserCase{"firefox", "firefox", "/usr/bin/firefox-esr", false}),
    [](const auto& info) { return std::string(info.param.test); });

} // namespace
