// The find box of the real tesselbox on a private X server: words typed with XTest, and the
// Search Results folder then lists exactly what "tesselcli find" lists for the same words. A
// test plugin loaded into tesselbox (tests/helpers/ui_probe_plugin.cpp) reports what the
// window shows.

#include "ProgramTest.h"
#include "ShownWindow.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "../platform/DesktopTestSupport.h"

#include "app/IniSettingsStore.h"
#include "platform/InstanceClient.h"
#include "store/BookmarkDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using programs::WaitFor;

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// What the probe last wrote, its rows sorted as the command line lists them.
programs::Shown ReadShown(const QString& file) {
    programs::Shown shown = programs::ReadShown(file);
    shown.rows.sort();
    return shown;
}

// "tesselcli find FILE WORDS...": "name<TAB>url" of each match, sorted.
QStringList CliFind(const QString& file, const QStringList& words, const QProcessEnvironment& env) {
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(programs::Program(QStringLiteral("tesselcli")),
              QStringList{QStringLiteral("find"), file} + words);
    if (!cli.waitForFinished(30000))
        return {QStringLiteral("tesselcli did not finish")};
    QStringList rows;
    for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n')) {
        if (!line.isEmpty())
            rows << line.section(u'\t', 1, 2);
    }
    return Sorted(rows);
}

CBookmark* Add(CFolder* folder, const char* name, const char* url) {
    auto* b = new CBookmark;
    b->Name = QString::fromUtf8(name);
    b->SetUrl(QString::fromUtf8(url));
    folder->AddBookmark(b);
    return b;
}

// Keysyms of the characters typed (Latin-1 letters, digits and the space are their own code).
void Type(desktoptest::XClient& x, const QString& text) {
    for (QChar c : text) {
        x.Chord({std::uint32_t(c.unicode())});
        QThread::msleep(30);
    }
}

TEST(SearchProgram, TypedWordsListWhatTheCommandLineFinds) {
    programs::EnsureCoreApplication();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (const QString missing = programs::WindowProbeMissing(x.display); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const QString probeDir = programs::ProbePluginDir();
    QTemporaryDir dir;
    const auto [config, runtime] = programs::MakeUserFolders(dir.path());

    // Matches in names, URLs, comments, a subfolder's path and Deleted Bookmarks; words in
    // other letter case; bookmarks that match one word only.
    const QString file = dir.path() + QStringLiteral("/search.tsb");
    {
        CBookmarkDocument doc;
        doc.NewFile();
        CFolder* mine = doc.CurrentFolder();
        auto* garden = new CFolder(QStringLiteral("Garden"));
        mine->AddFolder(garden);
        auto* kitchen = new CFolder(QStringLiteral("Kitchen"));
        mine->AddFolder(kitchen);
        Add(mine, "Garden tools", "https://example.org/tools");
        Add(mine, "News", "https://news.example.org/");
        Add(garden, "Roses", "https://example.org/roses")->Comment = QStringLiteral("pruning");
        Add(garden, "Seed tools", "https://example.org/seeds");
        Add(kitchen, "Herbs", "https://gardening.example.org/herbs");
        Add(kitchen, "Knives and TOOLS", "https://example.org/knives");
        doc.Trash().AddBookmark(new CBookmark(QStringLiteral("https://example.org/old"),
                                              QStringLiteral("Old garden tool")));
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    const QString settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
    programs::WriteQuietStart(settings);
    {
        CIniSettingsStore store(settings);
        const QString s = QStringLiteral("Settings");
        store.WriteInt(s, QStringLiteral("FindBarAutoFind"), 1);
        store.WriteInt(s, QStringLiteral("FindBarFocus"), 1);
        store.WriteInt(s, QStringLiteral("FindBarBeep"), 0);
    }

    const QString probe = dir.path() + QStringLiteral("/shown.txt");
    QProcessEnvironment env = programs::DesktopEnvironment(x.display, config, runtime, dir.path());
    QProcessEnvironment boxEnv = env;
    boxEnv.insert(QStringLiteral("QT_PLUGIN_PATH"), probeDir);
    boxEnv.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tesselprobe:") + probe);
    QProcess box;
    box.setProcessEnvironment(boxEnv);
    box.setProcessChannelMode(QProcess::ForwardedChannels);
    box.start(programs::Program(QStringLiteral("tesselbox")), {file});
    ASSERT_TRUE(box.waitForStarted(20000));
    const auto stop = [&] { programs::StopBox(box, runtime); };

    // The window is up with the find box focused (FindBarFocus) and shows My Bookmarks.
    const bool up =
        WaitFor([&] { return ReadShown(probe).folder == QLatin1String("My Bookmarks"); }, 30000);
    if (!up)
        stop();
    ASSERT_TRUE(up) << "the window never showed My Bookmarks";
    // The instance socket exists once start-up is over.
    WaitFor(
        [&] {
            return !CSocketRunningInstances(runtime + QStringLiteral("/tessel")).FindAll().empty();
        },
        20000);

    desktoptest::XClient keys(x.display.toLocal8Bit());
    ASSERT_TRUE(keys.Connected());
    struct Step {
        const char* typed; // typed now
        QStringList words; // the whole text for tesselcli
        int count;         // what the file holds for them
    };
    const Step steps[] = {
        // A name, two bookmarks of the folder Garden, a URL, Deleted Bookmarks.
        {"garden", {"garden"}, 5},
        // Both words in one bookmark's fields or its folder's path.
        {" tool", {"garden", "tool"}, 3},
    };
    QString boxText;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        Type(keys, QString::fromLatin1(step.typed));
        boxText += QString::fromLatin1(step.typed);
        const QStringList expected = CliFind(file, step.words, env);
        ASSERT_EQ(expected.size(), step.count) << expected.join(u'\n').toStdString();
        programs::Shown shown;
        const bool listed = WaitFor(
            [&] {
                shown = ReadShown(probe);
                return shown.box == boxText && shown.folder == QLatin1String("Search Results") &&
                       shown.rows == expected;
            },
            20000);
        EXPECT_TRUE(listed) << "box: " << shown.box.toStdString()
                            << "\nfolder: " << shown.folder.toStdString() << "\nshown:\n"
                            << shown.rows.join(u'\n').toStdString() << "\nexpected:\n"
                            << expected.join(u'\n').toStdString();
    }
    stop();
    EXPECT_EQ(box.exitStatus(), QProcess::NormalExit);
}

} // namespace
