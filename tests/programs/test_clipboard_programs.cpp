// The clipboard between programs, on a private X server with the real X selections: a folder
// copied in one tesselbox and pasted in another, bookmarks copied and pasted as text into
// another program's text field, and a URI list offered by another program pasted as bookmarks
// (typed, or handed over by "tesselbox -addclipboard").
// Keys are typed with XTest into the window that has the input focus.

#include "Desk.h"
#include "ProgramTest.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "app/IniSettingsStore.h"
#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/DesktopTestSupport.h"
#include "platform/InstanceClient.h"
#include "platform/X11WindowList.h"
#include "store/BookmarkDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using programs::WaitFor;

constexpr std::uint32_t kControl = 0xffe3;
constexpr std::uint32_t kTab = 0xff09;

void EnsureApp() {
    programs::EnsureCoreApplication();
}

CFolder* FindFolder(CFolder* folder, const QString& name) {
    if (folder->Name == name)
        return folder;
    for (CFolder* sub : folder->Folders)
        if (CFolder* found = FindFolder(sub, name))
            return found;
    return nullptr;
}

// One tesselbox on the display with its own settings, runtime folder and bookmark file.
class Box {
public:
    Box(const QString& display, const QString& dir,
        const std::function<void(CBookmarkDocument&)>& fill)
        : m_dir(dir), file(dir + QStringLiteral("/bookmarks.tsb")) {
        const programs::UserFolders folders = programs::MakeUserFolders(dir);
        const QString& config = folders.config;
        runtime = folders.runtime;
        {
            CBookmarkDocument doc;
            doc.NewFile();
            fill(doc);
            QString error;
            ok = doc.WriteFile(file, 1, error);
        }
        {
            const QString settings = config + QStringLiteral("/Ombrix/Tessel/settings.ini");
            programs::WriteQuietStart(settings);
            CIniSettingsStore store(settings);
            // No find bar: Tab goes from the folder tree to the bookmark list.
            store.WriteInt(QStringLiteral("FrmWnd"), QStringLiteral("VisBars"), 31 & ~8);
        }
        QProcessEnvironment env = programs::DesktopEnvironment(display, config, runtime, dir);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (ok) {
            process.start(programs::Program(QStringLiteral("tesselbox")), {file});
            ok = process.waitForStarted(20000);
        }
    }
    ~Box() { programs::EndProcess(process); }

    // The window's id once it is shown with the file's title; 0 when it does not appear.
    unsigned long WaitForWindow(CX11WindowList& windows) {
        return programs::WaitForTopWindow(windows,
                                          (file + QStringLiteral(" - Tessel")).toStdString());
    }

    // Exit over the instance socket; whether the program ended normally.
    bool Exit() {
        const QString folder = runtime + QStringLiteral("/tessel");
        if (!WaitFor([&] { return !CSocketRunningInstances(folder).FindAll().empty(); }, 20000))
            return false;
        CSocketRunningInstances instances(folder);
        const auto found = instances.FindAll();
        if (found.size() != 1 || instances.SendCommand(found.front(), Cmd::Exit) != 1)
            return false;
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // Reads the file as saved now (false while it cannot be read).
    bool Read(CBookmarkDocument& doc) const {
        QString error;
        return doc.ReadFile(file, nullptr, nullptr, error);
    }

    bool ok = false;
    QString m_dir;
    QString file;
    QString runtime;
    QProcess process;
};

// The X side of the test: focus, keys, the clipboard's owner.
// The test's X server, with a watch on the clipboard's owner.
class Desk : public programs::Desk {
public:
    explicit Desk(const QString& display) : programs::Desk(display) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 9, "CLIPBOARD"), nullptr);
        clipboard = reply ? reply->atom : XCB_NONE;
        std::free(reply);
    }

    xcb_window_t ClipboardOwner() {
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        const xcb_window_t w = r ? r->owner : XCB_NONE;
        std::free(r);
        return w;
    }

    xcb_atom_t clipboard = XCB_NONE;
};

struct Screen {
    Screen() : x(QStringLiteral("1024x768x24")) { EnsureApp(); }
    programs::Xvfb x;
    QTemporaryDir dir;
};

void AddTravel(CBookmarkDocument& doc) {
    auto* travel = new CFolder(QStringLiteral("Travel"));
    doc.FirstRoot()->AddFolder(travel);
    for (const char* url : {"https://maps.example.org/", "https://trains.example.net/"}) {
        auto* b = new CBookmark(QString::fromLatin1(url), QString::fromLatin1(url).mid(8, 4));
        travel->AddBookmark(b);
    }
    doc.SetCurrentFolder(travel);
}

TEST(ClipboardPrograms, FolderCopiedInOneTesselboxIsPastedInAnother) {
    Screen s;
    if (s.x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    Desk desk(s.x.display);
    ASSERT_TRUE(desk.keys.Connected());
    QDir().mkpath(s.dir.filePath(QStringLiteral("a")));
    QDir().mkpath(s.dir.filePath(QStringLiteral("b")));
    Box a(s.x.display, s.dir.filePath(QStringLiteral("a")), AddTravel);
    ASSERT_TRUE(a.ok);
    const unsigned long aWindow = a.WaitForWindow(desk.windows);
    ASSERT_NE(aWindow, 0u);
    ASSERT_TRUE(desk.FocusOn(aWindow));
    // The folder tree has the focus with Travel selected: Ctrl+C copies the folder.
    desk.keys.Chord({kControl, 'c'});
    ASSERT_TRUE(WaitFor([&] { return desk.ClipboardOwner() != XCB_NONE; }, 10000));

    Box b(s.x.display, s.dir.filePath(QStringLiteral("b")), [](CBookmarkDocument&) {});
    ASSERT_TRUE(b.ok);
    const unsigned long bWindow = b.WaitForWindow(desk.windows);
    ASSERT_NE(bWindow, 0u);
    ASSERT_TRUE(desk.FocusOn(bWindow));
    desk.keys.Chord({kControl, 'v'});
    desk.keys.Chord({kControl, 's'});
    CBookmarkDocument pasted;
    const bool saved = WaitFor(
        [&] { return b.Read(pasted) && FindFolder(pasted.FirstRoot(), "Travel") != nullptr; },
        20000);
    EXPECT_TRUE(saved) << "no Travel folder in the second file";
    if (saved) {
        const CFolder* travel = FindFolder(pasted.FirstRoot(), QStringLiteral("Travel"));
        ASSERT_EQ(travel->Bookmarks.size(), 2);
        EXPECT_EQ(travel->Bookmarks[0]->Url(), QStringLiteral("https://maps.example.org/"));
        EXPECT_EQ(travel->Bookmarks[1]->Url(), QStringLiteral("https://trains.example.net/"));
    }
    EXPECT_TRUE(b.Exit());
    EXPECT_TRUE(a.Exit());
}

TEST(ClipboardPrograms, BookmarksPastedAsTextIntoAPlainTextField) {
    Screen s;
    if (s.x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    Desk desk(s.x.display);
    ASSERT_TRUE(desk.keys.Connected());
    Box a(s.x.display, s.dir.path(), AddTravel);
    ASSERT_TRUE(a.ok);
    const unsigned long aWindow = a.WaitForWindow(desk.windows);
    ASSERT_NE(aWindow, 0u);
    ASSERT_TRUE(desk.FocusOn(aWindow));
    // Tab to the bookmark list, select all, copy.
    desk.keys.Chord({kTab});
    QThread::msleep(300);
    desk.keys.Chord({kControl, 'a'});
    QThread::msleep(300);
    desk.keys.Chord({kControl, 'c'});
    ASSERT_TRUE(WaitFor([&] { return desk.ClipboardOwner() != XCB_NONE; }, 10000));

    QProcess field;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), s.x.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    field.setProcessEnvironment(env);
    field.start(programs::Program(QStringLiteral("clipboard_peer")), {QStringLiteral("field")});
    ASSERT_TRUE(field.waitForStarted(10000));
    ASSERT_TRUE(field.waitForReadyRead(20000));
    ASSERT_EQ(field.readLine().trimmed(), QByteArray("ready"));
    const unsigned long fieldWindow =
        programs::WaitForTopWindow(desk.windows, "clipboard_peer field", 10000);
    ASSERT_NE(fieldWindow, 0u);
    ASSERT_TRUE(desk.FocusOn(fieldWindow));
    desk.keys.Chord({kControl, 'v'});
    QString text;
    WaitFor(
        [&] {
            field.write("text\n");
            field.waitForBytesWritten(1000);
            if (!field.waitForReadyRead(2000))
                return false;
            text = QString::fromUtf8(QByteArray::fromBase64(field.readLine().trimmed()));
            return !text.isEmpty();
        },
        20000);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.remove(QLatin1Char('\r'));
    EXPECT_EQ(text, QStringLiteral("https://maps.example.org/\nhttps://trains.example.net/"));
    field.closeWriteChannel();
    if (!field.waitForFinished(10000))
        field.kill();
    EXPECT_TRUE(a.Exit());
}

TEST(ClipboardPrograms, UriListOfferedByAnotherProgramIsPasted) {
    Screen s;
    if (s.x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    Desk desk(s.x.display);
    ASSERT_TRUE(desk.keys.Connected());
    const QString listFile = s.dir.filePath(QStringLiteral("list.txt"));
    {
        QFile f(listFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# two pages\r\nhttp://www.example.com/a\r\nhttps://news.test.org/b\r\n");
    }
    QProcess offer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), s.x.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    offer.setProcessEnvironment(env);
    offer.start(programs::Program(QStringLiteral("clipboard_peer")),
                {QStringLiteral("offer"), QStringLiteral("text/uri-list"), listFile});
    ASSERT_TRUE(offer.waitForStarted(10000));
    ASSERT_TRUE(offer.waitForReadyRead(20000));
    ASSERT_EQ(offer.readLine().trimmed(), QByteArray("ready"));
    ASSERT_TRUE(WaitFor([&] { return desk.ClipboardOwner() != XCB_NONE; }, 10000));

    // The paste typed into the window, and the desktop entry's action "Add bookmarks from the
    // clipboard": a second start with -addclipboard that hands the paste to the running window.
    struct Case {
        const char* name;
        bool byStart;
    };
    for (const Case& c : {Case{"Ctrl+V", false}, Case{"tesselbox -addclipboard", true}}) {
        SCOPED_TRACE(c.name);
        const QString dir = s.dir.filePath(QString::fromLatin1(c.byStart ? "start" : "keys"));
        QDir().mkpath(dir);
        Box box(s.x.display, dir, AddTravel);
        ASSERT_TRUE(box.ok);
        const unsigned long window = box.WaitForWindow(desk.windows);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(desk.FocusOn(window));
        // The folder tree has the focus with Travel selected: the pages are added to Travel.
        if (c.byStart) {
            QProcess start;
            start.setProcessEnvironment(box.process.processEnvironment());
            start.start(programs::Program(QStringLiteral("tesselbox")),
                        {QStringLiteral("-addclipboard")});
            ASSERT_TRUE(start.waitForFinished(30000));
            EXPECT_EQ(start.exitCode(), 0);
        } else {
            desk.keys.Chord({kControl, 'v'});
        }
        // Saved until the file holds the pages: a handed-over paste runs when the window reads
        // its socket, which may come after the first Ctrl+S.
        CBookmarkDocument saved;
        const CFolder* travel = nullptr;
        EXPECT_TRUE(WaitFor(
            [&] {
                desk.keys.Chord({kControl, 's'});
                QThread::msleep(200);
                if (!box.Read(saved))
                    return false;
                travel = FindFolder(saved.FirstRoot(), QStringLiteral("Travel"));
                return travel && travel->Bookmarks.size() == 4;
            },
            20000));
        if (travel && travel->Bookmarks.size() == 4) {
            EXPECT_EQ(travel->Bookmarks[2]->Url(), QStringLiteral("http://www.example.com/a"));
            EXPECT_EQ(travel->Bookmarks[2]->Name, QStringLiteral("Example"));
            EXPECT_EQ(travel->Bookmarks[3]->Url(), QStringLiteral("https://news.test.org/b"));
            EXPECT_EQ(travel->Bookmarks[3]->Name, QStringLiteral("Test"));
        }
        EXPECT_TRUE(box.Exit());
    }
    offer.closeWriteChannel();
    if (!offer.waitForFinished(10000))
        offer.kill();
}

} // namespace
