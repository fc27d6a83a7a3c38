// Undo and Restore in the real tesselbox under Xvfb, driven by the keyboard as a user would: a
// bookmark deleted with the Delete key comes back to its row with Ctrl+Z, and one restored from
// Deleted Bookmarks through the list's menu goes back to its folder and place; each is saved
// with Ctrl+S and read back by tesselcli. The test plugin loaded into tesselbox
// (tests/helpers/ui_probe_plugin.cpp) reports what the window shows.
//
// TESSEL_SCREENSHOT_DIR, when set, receives a screenshot of the Deleted Bookmarks menu.

#include "Desk.h"
#include "KeyboardWindow.h"
#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "app/IniSettingsStore.h"
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

using programs::ReadShown;
using programs::Shown;
using programs::WaitFor;

// Rows in the form the probe reports and Rows builds, "name<TAB>url", in the order Alpha, Beta,
// Gamma that SetUp gives them; tests compare whole lists, so order counts as much as content.
const QStringList kAll = {QStringLiteral("Alpha\thttps://example.org/a"),
                          QStringLiteral("Beta\thttps://example.org/b"),
                          QStringLiteral("Gamma\thttps://example.org/c")};
// Beta, the middle row, taken out; Alpha and Gamma keep their relative order, which is what the
// list should show after the delete.
const QStringList kWithoutBeta = {kAll.at(0), kAll.at(2)};

// The saved file as tesselcli dumps it: "name<TAB>url" of My Bookmarks and of Deleted
// Bookmarks, in the order the file holds them.
struct Saved {
    QStringList mine;
    QStringList trash;
};

// One "Name<TAB>Url" string per bookmark, in the JSON array's order; a bookmark missing either key
// still yields a row, with an empty part on that side of the tab.
QStringList Rows(const QJsonObject& folder) {
    QStringList rows;
    for (const QJsonValue& b : folder.value(QLatin1String("bookmarks")).toArray())
        rows << b.toObject().value(QLatin1String("Name")).toString() + u'\t' +
                    b.toObject().value(QLatin1String("Url")).toString();
    return rows;
}

// Runs tesselcli synchronously; on a 30 s timeout it ends the process and returns an empty Saved,
// which no predicate in this file accepts, so SaveAndDump keeps polling. Output that is not JSON
// also leaves both lists empty.
Saved Dump(const QString& file, const QProcessEnvironment& env) {
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(programs::Program(QStringLiteral("tesselcli")), {QStringLiteral("dump"), file});
    if (!cli.waitForFinished(30000)) {
        programs::EndProcess(cli);
        return {};
    }
    const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    Saved saved;
    // Every root's subfolders are searched for "My Bookmarks"; if several match, the last one read
    // wins.
    for (const QJsonValue& root : doc.value(QLatin1String("roots")).toArray())
        for (const QJsonValue& sub : root.toObject().value(QLatin1String("folders")).toArray())
            if (sub.toObject().value(QLatin1String("name")).toString() ==
                QLatin1String("My Bookmarks"))
                saved.mine = Rows(sub.toObject());
    // Deleted Bookmarks comes from the top-level "trash" object, not from any root.
    saved.trash = Rows(doc.value(QLatin1String("trash")).toObject());
    return saved;
}

class UndoProgram : public testing::Test {
protected:
    // The order matters: the display must exist before the probe check, the file must be written
    // before tesselbox opens it, and the X window is looked up only once the probe shows all three
    // rows, so the title search does not start before the window is up.
    void SetUp() override {
        programs::EnsureCoreApplication();
        x = std::make_unique<programs::Xvfb>(QStringLiteral("1024x768x24"));
        if (const QString missing = programs::WindowProbeMissing(x->display); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        const auto folders = programs::MakeUserFolders(dir.path());
        runtime = folders.runtime;
        file = dir.path() + QStringLiteral("/undo.tsb");
        {
            CBookmarkDocument doc;
            doc.NewFile();
            CFolder* mine = doc.CurrentFolder();
            // Guards the name that Dump looks for and that the tests expect the window to show.
            ASSERT_EQ(mine->Name, QStringLiteral("My Bookmarks"));
            int order = 0;
            for (const QString& row : kAll) {
                auto* b = new CBookmark(row.section(u'\t', 1), row.section(u'\t', 0, 0));
                // CustomOrder 0, 1, 2 fixes the shown order to match kAll.
                b->CustomOrder = order++;
                mine->AddBookmark(b);
            }
            QString error;
            ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
        }
        const QString settings = folders.config + QStringLiteral("/Ombrix/Tessel/settings.ini");
        programs::WriteQuietStart(settings);
        {
            CIniSettingsStore store(settings);
            // No find bar: Tab goes from the folder tree to the bookmark list.
            store.WriteInt(QStringLiteral("FrmWnd"), QStringLiteral("VisBars"), 31 & ~8);
        }
        probe = dir.path() + QStringLiteral("/shown.txt");
        env = programs::DesktopEnvironment(x->display, folders.config, runtime, dir.path());
        QProcessEnvironment boxEnv = env;
        boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), programs::ProbePluginDir());
        boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                      QStringLiteral("tesselprobe:") + probe);
        box.setProcessEnvironment(boxEnv);
        box.setProcessChannelMode(QProcess::ForwardedChannels);
        box.start(programs::Program(QStringLiteral("tesselbox")), {file});
        ASSERT_TRUE(box.waitForStarted(20000));
        // Set only after the process started, so TearDown never stops a box that failed to start
        // or was skipped before.
        started = true;
        // The failure message appends the probe file's raw text, so a wrong folder or wrong rows
        // can be told apart.
        ASSERT_TRUE(WaitFor(
            [&] {
                const Shown s = ReadShown(probe);
                return s.folder == QLatin1String("My Bookmarks") && s.rows == kAll;
            },
            30000))
            << "the window never showed My Bookmarks: " << ReadShown(probe).folder.toStdString()
            << "\n"
            << [&] {
                   QFile f(probe);
                   return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
               }();
        desk = std::make_unique<programs::Desk>(x->display);
        // The title is the file path as passed to tesselbox followed by " - Tessel"; zero means no
        // such window appeared.
        window = programs::WaitForTopWindow(desk->windows,
                                            (file + QStringLiteral(" - Tessel")).toStdString());
        ASSERT_NE(window, 0u);
        win = std::make_unique<programs::KeyboardWindow>(*desk, window, probe);
        ASSERT_TRUE(win->Focus());
    }
    void TearDown() override {
        if (started)
            programs::StopBox(box, runtime);
    }

    using K = programs::KeyboardWindow;
    // Presses Delete on the selected row, answering a confirmation with Enter.
    void DeleteSelected() {
        win->Press({K::Delete});
        win->AnswerQuestion();
    }
    // Ctrl+S, then what tesselcli reads once the file holds what the test expects.
    Saved SaveAndDump(const std::function<bool(const Saved&)>& wanted) {
        win->Press({K::Control, 's'});
        Saved saved;
        WaitFor(
            [&] {
                saved = Dump(file, env);
                return wanted(saved);
            },
            15000);
        if (!wanted(saved))
            ADD_FAILURE() << "after Ctrl+S the window shows:\n" << win->Report();
        return saved;
    }

    QTemporaryDir dir;
    std::unique_ptr<programs::Xvfb> x;
    std::unique_ptr<programs::Desk> desk;
    std::unique_ptr<programs::KeyboardWindow> win;
    QString runtime, file, probe;
    QProcessEnvironment env;
    QProcess box;
    bool started = false;
    unsigned long window = 0;
};

// Beta is deleted, saved, undone with Ctrl+Z and saved again; each save is read back to check both
// My Bookmarks and Deleted Bookmarks.
TEST_F(UndoProgram, DeleteThenCtrlZBringsTheBookmarkBackToItsRowAndCtrlSKeepsIt) {
    ASSERT_TRUE(win->FocusPane(QStringLiteral("list"))) << win->Report();
    ASSERT_TRUE(win->SelectRow(QStringLiteral("Beta")));
    DeleteSelected();
    Shown s = win->WaitShown([](const Shown& s) { return s.rows == kWithoutBeta; });
    ASSERT_EQ(s.rows, kWithoutBeta);
    // Saved without it: it is in Deleted Bookmarks.
    Saved saved = SaveAndDump([](const Saved& d) { return d.mine == kWithoutBeta; });
    ASSERT_EQ(saved.mine, kWithoutBeta);
    // The first save must hold exactly the one deleted row in the trash.
    EXPECT_EQ(saved.trash, QStringList{kAll.at(1)});

    win->Press({K::Control, 'z'});
    // Undo must put Beta back between Alpha and Gamma, not just back into the list.
    s = win->WaitShown([](const Shown& s) { return s.rows == kAll; });
    EXPECT_EQ(s.rows, kAll) << "Ctrl+Z did not bring Beta back to its row";
    saved = SaveAndDump([](const Saved& d) { return d.mine == kAll; });
    EXPECT_EQ(saved.mine, kAll);
    // After the undo is saved, Beta must leave the trash, not be copied out of it.
    EXPECT_TRUE(saved.trash.isEmpty()) << saved.trash.join(u' ').toStdString();
}

TEST_F(UndoProgram, RestoreFromTheTrashMenuPutsItBackInItsFolderAndPlace) {
    ASSERT_TRUE(win->FocusPane(QStringLiteral("list"))) << win->Report();
    ASSERT_TRUE(win->SelectRow(QStringLiteral("Beta")));
    DeleteSelected();
    ASSERT_EQ(win->WaitShown([](const Shown& s) { return s.rows == kWithoutBeta; }).rows,
              kWithoutBeta);
    // Waiting on the trash, not on My Bookmarks, makes sure the delete reached the file before the
    // restore is tried.
    Saved saved = SaveAndDump([](const Saved& d) { return d.trash == QStringList{kAll.at(1)}; });
    ASSERT_EQ(saved.trash, QStringList{kAll.at(1)});

    // Deleted Bookmarks is the tree's last folder.
    ASSERT_TRUE(win->FocusPane(QStringLiteral("tree"))) << win->Report();
    // End moves the tree to its last folder, which the check below requires to be Deleted
    // Bookmarks.
    win->Press({K::End});
    ASSERT_EQ(win->WaitShown(
                     [](const Shown& s) { return s.folder == QLatin1String("Deleted Bookmarks"); })
                  .folder,
              QStringLiteral("Deleted Bookmarks"));
    ASSERT_TRUE(win->FocusPane(QStringLiteral("list"))) << win->Report();
    ASSERT_TRUE(win->SelectRow(QStringLiteral("Beta")));
    // The list's menu from the keyboard offers Restore here.
    win->Press({K::Menu});
    const Shown menu =
        win->WaitShown([](const Shown& s) { return s.menu.contains(QStringLiteral("Restore")); });
    ASSERT_TRUE(menu.menu.contains(QStringLiteral("Restore")))
        << menu.menu.join(u'|').toStdString();
    // Only when the variable is set; the screenshot runs with the test's display environment, and
    // its result is not checked.
    if (const char* shots = std::getenv("TESSEL_SCREENSHOT_DIR")) {
        QProcess shot;
        QProcessEnvironment shotEnv = env;
        shot.setProcessEnvironment(shotEnv);
        shot.start(programs::Program(QStringLiteral("x11_screenshot")),
                   {QString::fromLocal8Bit(shots) + QStringLiteral("/trash-menu.png")});
        shot.waitForFinished(20000);
    }
    win->Press({'r'}); // &Restore, the menu's only R
    // Beta was the only deleted bookmark, so once restored the trash folder's rows are empty and
    // the menu has closed.
    EXPECT_TRUE(win->WaitShown([](const Shown& s) { return s.rows.isEmpty() && s.menu.isEmpty(); })
                    .rows.isEmpty())
        << "Beta is still in Deleted Bookmarks";
    // The restored row must be back in its place between Alpha and Gamma, in kAll's order.
    saved = SaveAndDump([](const Saved& d) { return d.mine == kAll; });
    EXPECT_EQ(saved.mine, kAll) << "not back in its folder and place";
    EXPECT_TRUE(saved.trash.isEmpty()) << saved.trash.join(u' ').toStdString();
}

} // namespace
