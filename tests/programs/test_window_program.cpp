// tesselbox for real: its window on a private X server, found by its title over X11, closed
// with Exit over the instance socket; the bookmark file and the settings are then written.

#include "ProgramTest.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "app/IniSettingsStore.h"
#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/InstanceClient.h"
#include "platform/X11WindowList.h"
#include "store/BookmarkDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

using programs::WaitFor;

TEST(WindowProgram, OpensTheFileShowsItsWindowAndSavesOnExit) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());

    // A bookmark file with a bookmark in Deleted Bookmarks; emptied on exit, so the exit
    // sequence has a change to save.
    const QString file = dir.path() + QStringLiteral("/my bookmarks.tsb");
    {
        CBookmarkDocument doc;
        doc.NewFile();
        auto* kept = new CBookmark;
        kept->Name = QStringLiteral("Kept");
        kept->SetUrl(QStringLiteral("https://example.org/kept"));
        doc.CurrentFolder()->AddBookmark(kept);
        auto* gone = new CBookmark;
        gone->Name = QStringLiteral("Gone");
        gone->SetUrl(QStringLiteral("https://example.org/gone"));
        doc.Trash().AddBookmark(gone);
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    const QString settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
    {
        programs::WriteQuietStart(settings);
        CIniSettingsStore store(settings);
        store.WriteInt(QStringLiteral("Settings"), QStringLiteral("EmptyTrashOnExit"), 1);
        store.WriteText(QStringLiteral("FrmWnd"), QStringLiteral("Split"),
                        QStringLiteral("210 500"));
    }

    QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, dir.path());
    QProcess box;
    box.setProcessEnvironment(env);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(programs::Program(QStringLiteral("tesselbox")), {file});
    ASSERT_TRUE(box.waitForStarted(20000));

    // The window appears with the file's path in its title.
    const std::string title = (file + QStringLiteral(" - Tessel")).toStdString();
    CX11WindowList windows(x.display.toLocal8Bit().constData());
    ASSERT_TRUE(windows.Connected());
    const bool shown = programs::WaitForTopWindow(windows, title) != 0;
    EXPECT_TRUE(shown) << "no window titled " << title;

    // Exit over the instance socket.
    const QString folder = runtime + QStringLiteral("/tessel");
    ASSERT_TRUE(WaitFor([&] { return !CSocketRunningInstances(folder).FindAll().empty(); }, 20000));
    CSocketRunningInstances instances(folder);
    const auto found = instances.FindAll();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(instances.SendCommand(found.front(), Cmd::Exit), 1);
    ASSERT_TRUE(box.waitForFinished(30000));
    EXPECT_EQ(box.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(box.exitCode(), 0);

    // The file was saved with Deleted Bookmarks emptied; the bookmark is still there.
    CBookmarkDocument reread;
    QString error;
    ASSERT_TRUE(reread.ReadFile(file, nullptr, nullptr, error)) << error.toStdString();
    EXPECT_TRUE(reread.Trash().Bookmarks.isEmpty());
    EXPECT_EQ(reread.Urls().GetBookmarkCount(), 1);

    // The window's placement, split and bars are in the settings.
    CIniSettingsStore store(settings);
    const QStringList rect =
        store.GetText(QStringLiteral("FrmWnd"), QStringLiteral("Rect")).split(QLatin1Char(' '));
    EXPECT_EQ(rect.size(), 4);
    const QStringList split =
        store.GetText(QStringLiteral("FrmWnd"), QStringLiteral("Split")).split(QLatin1Char(' '));
    ASSERT_EQ(split.size(), 2);
    EXPECT_NEAR(split[0].toInt(), 210, 10);
    EXPECT_EQ(store.GetInt(QStringLiteral("FrmWnd"), QStringLiteral("VisBars"), -1), 31);
    EXPECT_EQ(store.GetInt(QStringLiteral("FrmWnd"), QStringLiteral("BarsMask"), -1), 31);
    EXPECT_EQ(store.GetText(QStringLiteral("Recent File List"), QStringLiteral("File1")), file);
    // The instance socket is gone.
    EXPECT_TRUE(CSocketRunningInstances(folder).FindAll().empty());
}

} // namespace
