// Pages handed to tesselbox with "/addurls", as tesselbridge starts it: on a first start and
// handed over to the running instance. The add-bookmark dialog opens with the page; Enter
// presses Add; the bookmark lands in the folder the dialog chose and the saved file has it (read
// back with "tesselcli dump"). A test plugin loaded into tesselbox reports what it shows.

#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"

#include "store/BookmarkDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using programs::WaitFor;

using programs::DumpedFolder;
using programs::ReadShown;
using programs::Shown;

TEST(AddUrlsProgram, HandedOverPagesAreAddedToTheChosenFolderAndSaved) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString probeDir = programs::ProbePluginDir();
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());

    // The file's preselected folder is Garden, where the dialog then starts; the most recent
    // file is opened because the bridge names no file.
    const QString file = dir.path() + QStringLiteral("/add.tsb");
    {
        CBookmarkDocument doc;
        doc.NewFile();
        auto* garden = new CFolder(QStringLiteral("Garden"));
        doc.CurrentFolder()->AddFolder(garden);
        doc.CurrentFolder()->AddFolder(new CFolder(QStringLiteral("Kitchen")));
        doc.SetCurrentFolder(garden);
        doc.SetPreselectedFolder(garden);
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    programs::WriteRecentFileStart(config + QStringLiteral("/Ombrix/Tessel/settings.ini"), file);

    const QString probe = dir.path() + QStringLiteral("/shown.txt");
    QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, dir.path());
    QProcessEnvironment boxEnv = env;
    boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), probeDir);
    boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);

    QProcess box;
    box.setProcessEnvironment(boxEnv);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(
        programs::Program(QStringLiteral("tesselbox")),
        {QStringLiteral("/addurls"), QStringLiteral("https://first.example/a\\,b,First page")});
    ASSERT_TRUE(box.waitForStarted(20000));
    const auto stop = [&] { programs::StopBox(box, runtime); };
    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    constexpr std::uint32_t kReturn = 0xff0d;

    struct Step {
        const char* name;
        QString handedOver; // empty: the first start's own page
        QString row;
        QStringList garden;
    };
    const Step steps[] = {
        {"first start",
         {},
         QStringLiteral("First page\thttps://first.example/a,b"),
         {QStringLiteral("First page\thttps://first.example/a,b")}},
        {"handed to the running instance",
         QStringLiteral("https://second.example/,Second page,"),
         QStringLiteral("Second page\thttps://second.example/"),
         {QStringLiteral("First page\thttps://first.example/a,b"),
          QStringLiteral("Second page\thttps://second.example/")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.handedOver.isEmpty()) {
            // tesselbridge's way: another tesselbox with the switch, which hands over and ends.
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(programs::Program(QStringLiteral("tesselbox")),
                         {QStringLiteral("/addurls"), step.handedOver});
            ASSERT_TRUE(second.waitForFinished(30000));
            EXPECT_EQ(second.exitCode(), 0);
        }
        Shown shown;
        const bool asked = WaitFor(
            [&] {
                shown = ReadShown(probe);
                return shown.modal == QLatin1String("Add Bookmark 1 of 1 (0 Added) to Tessel");
            },
            30000);
        if (!asked)
            stop();
        ASSERT_TRUE(asked) << "modal: " << shown.modal.toStdString();
        // Enter presses Add, the default button.
        bool added = false;
        for (int attempt = 0; attempt < 5 && !added; ++attempt) {
            // Only while the dialog is up: Enter must not reach the main window.
            if (!ReadShown(probe).modal.isEmpty())
                keys.Chord({kReturn});
            added = WaitFor(
                [&] {
                    shown = ReadShown(probe);
                    return shown.modal.isEmpty() && shown.rows.contains(step.row);
                },
                4000);
        }
        if (!added)
            stop();
        ASSERT_TRUE(added) << "modal: " << shown.modal.toStdString() << "\nrows:\n"
                           << shown.rows.join(u'\n').toStdString();
        EXPECT_EQ(shown.folder, QStringLiteral("Garden"));
    }

    stop();
    EXPECT_EQ(box.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(box.exitCode(), 0);
    EXPECT_EQ(DumpedFolder(file, QStringLiteral("Garden"), env),
              (QStringList{QStringLiteral("First page\thttps://first.example/a,b"),
                           QStringLiteral("Second page\thttps://second.example/")}));
    EXPECT_TRUE(DumpedFolder(file, QStringLiteral("Kitchen"), env).isEmpty());
}

} // namespace
