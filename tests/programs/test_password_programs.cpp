// The master password and password typing as programs: a file whose master password was changed
// reads back with "tesselcli dump" and the new password; tesselbox types a bookmark's log-on
// details into another program's form on its hot keys, on a private X server: the selected
// bookmark's, and the one whose URL a browser shows (told by our add-on, real or stand-in) but
// only into that browser's window.

#include "BrowserDriver.h"
#include "Desk.h"
#include "ProgramTest.h"
#include "Waiting.h"
#include "XvfbServer.h"

#include "app/IniSettingsStore.h"
#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/DesktopTestSupport.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"
#include "platform/X11WindowList.h"
#include "security/Blowfish.h"
#include "store/Authenticator.h"
#include "store/BookmarkDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using programs::WaitFor;

constexpr std::uint32_t kControl = 0xffe3;
constexpr std::uint32_t kShift = 0xffe1;
constexpr std::uint32_t kTab = 0xff09;
constexpr std::uint32_t kF1 = 0xffbe;
constexpr std::uint32_t kF2 = 0xffbf;

void EnsureApp() {
    programs::EnsureCoreApplication();
}

bool WriteSecretFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(text.toUtf8() + '\n') > 0;
}

struct DumpResult {
    int code = -1;
    QJsonObject json;
};

DumpResult Dump(const QString& file, const QString& passwordFile, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("TESSEL_PASSWORD_FILE"));
    p.setProcessEnvironment(env);
    p.start(programs::Program(QStringLiteral("tesselcli")),
            {QStringLiteral("dump"), file, QStringLiteral("--password-file"), passwordFile});
    DumpResult r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return r;
}

void CollectBookmarks(const QJsonObject& folder, QList<QJsonObject>& out) {
    for (const QJsonValue& b : folder.value(QStringLiteral("bookmarks")).toArray())
        out.push_back(b.toObject());
    for (const QJsonValue& f : folder.value(QStringLiteral("folders")).toArray())
        CollectBookmarks(f.toObject(), out);
}

TEST(PasswordPrograms, ChangedMasterPasswordReadsBackWithTheNewOne) {
    EnsureApp();
    QTemporaryDir dir;
    const QString oldPassword = QStringLiteral("first phrase");
    const QString newPassword = QStringLiteral("second phrase");
    const QString file = dir.filePath(QStringLiteral("logons.tsb"));
    struct Row {
        const char* url;
        int security;
        QString password;
        QString custom;
    };
    const std::vector<Row> rows = {
        {"https://a.example/", 0, QStringLiteral("zero-level"), QStringLiteral("c-zero")},
        {"https://b.example/", 1, QStringLiteral("low \u00E9 level"), QStringLiteral("c-one")},
        {"https://c.example/", 2, QStringLiteral("high-level"), QStringLiteral("c-two")},
        {"https://d.example/", 1, QStringLiteral("in the bin"), QString()},
    };
    {
        CBookmarkDocument doc;
        doc.NewFile();
        CAuthenticator auth(doc);
        ASSERT_TRUE(auth.Change(QString(), oldPassword));
        ASSERT_TRUE(auth.SignIn(oldPassword, CSignInChoices()));
        auto* folder = new CFolder(QStringLiteral("Sites"));
        doc.FirstRoot()->AddFolder(folder);
        for (const Row& r : rows) {
            auto* b = new CBookmark(QString::fromLatin1(r.url), QString::fromLatin1(r.url));
            b->Security = r.security;
            ASSERT_TRUE(b->EncodeField(r.password, auth.SignedInKey(), b->PasswordData));
            ASSERT_TRUE(b->EncodeField(r.custom, auth.SignedInKey(), b->CustomTextData));
            folder->AddBookmark(b);
        }
        // The last one goes to Deleted Bookmarks, which is re-encoded as well.
        ASSERT_TRUE(folder->RemoveBookmarks(folder->Bookmarks.size() - 1, 1, &doc.Trash()));
        ASSERT_TRUE(auth.Change(oldPassword, newPassword));
        doc.SetProtected(true);
        QString error;
        ASSERT_TRUE(doc.WriteFile(file, 1, error)) << error.toStdString();
    }
    const QString oldFile = dir.filePath(QStringLiteral("old.txt"));
    const QString newFile = dir.filePath(QStringLiteral("new.txt"));
    ASSERT_TRUE(WriteSecretFile(oldFile, oldPassword));
    ASSERT_TRUE(WriteSecretFile(newFile, newPassword));

    EXPECT_NE(Dump(file, oldFile, dir.path()).code, 0);
    const DumpResult dumped = Dump(file, newFile, dir.path());
    ASSERT_EQ(dumped.code, 0);
    EXPECT_TRUE(dumped.json.value(QStringLiteral("protected")).toBool());
    QList<QJsonObject> bookmarks;
    for (const QJsonValue& root : dumped.json.value(QStringLiteral("roots")).toArray())
        CollectBookmarks(root.toObject(), bookmarks);
    CollectBookmarks(dumped.json.value(QStringLiteral("trash")).toObject(), bookmarks);
    ASSERT_EQ(bookmarks.size(), static_cast<qsizetype>(rows.size()));

    const CBlowfish newKey(newPassword);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.url);
        const auto found = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const auto& b) {
            return b.value(QStringLiteral("Url")).toString() == QLatin1String(r.url);
        });
        ASSERT_NE(found, bookmarks.end());
        CBookmark item;
        item.Security = found->value(QStringLiteral("Security")).toInt();
        const QByteArray password =
            QByteArray::fromHex(found->value(QStringLiteral("PasswordData")).toString().toLatin1());
        const QByteArray custom = QByteArray::fromHex(
            found->value(QStringLiteral("CustomTextData")).toString().toLatin1());
        QString text;
        ASSERT_TRUE(item.DecodeField(password, &newKey, text));
        EXPECT_EQ(text, r.password);
        ASSERT_TRUE(item.DecodeField(custom, &newKey, text));
        EXPECT_EQ(text, r.custom);
    }
}

// --- typing into another program ---

// One tesselbox with bookmarks that have log-on details, shown in the list.
struct Logon {
    QString url;
    QString user;
    QString password;
};

class Box {
public:
    Box(const QString& display, const QString& dir, const QString& user, const QString& password)
        : Box(display, dir, {{QStringLiteral("https://login.example.com/"), user, password}}) {}

    // fallbackSelected: the setting that types the selected bookmark's details when no
    // bookmark matches the browser's page.
    Box(const QString& display, const QString& dir, const std::vector<Logon>& logons,
        bool fallbackSelected = true)
        : file(dir + QStringLiteral("/logons.tsb")) {
        const programs::UserFolders folders = programs::MakeUserFolders(dir);
        runtime = folders.runtime;
        {
            CBookmarkDocument doc;
            doc.NewFile();
            auto* folder = new CFolder(QStringLiteral("Log-ons"));
            doc.FirstRoot()->AddFolder(folder);
            ok = true;
            for (const Logon& logon : logons) {
                auto* b = new CBookmark(logon.url, QStringLiteral("Log-on of ") + logon.user);
                b->UserName = logon.user;
                b->Security = 0; // typed without signing in
                b->SetFlag(CBookmark::SendPasswordAfterUserName, true);
                b->TabCount = 1;
                const CBlowfish unused;
                ok = ok && b->EncodeField(logon.password, &unused, b->PasswordData);
                folder->AddBookmark(b);
            }
            doc.SetCurrentFolder(folder);
            QString error;
            ok = ok && doc.WriteFile(file, 1, error);
        }
        {
            const QString settings = folders.config + QStringLiteral("/Ombrix/Tessel/settings.ini");
            programs::WriteQuietStart(settings);
            CIniSettingsStore store(settings);
            store.WriteInt(QStringLiteral("Settings"), QStringLiteral("PwdFallbackSelected"),
                           fallbackSelected ? 1 : 0);
            // No find bar: Tab goes from the folder tree to the bookmark list.
            store.WriteInt(QStringLiteral("FrmWnd"), QStringLiteral("VisBars"), 31 & ~8);
        }
        env = programs::DesktopEnvironment(display, folders.config, runtime, dir);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (ok) {
            process.start(programs::Program(QStringLiteral("tesselbox")), {file});
            ok = process.waitForStarted(20000);
        }
    }
    ~Box() { programs::EndProcess(process); }

    bool Exit() {
        const QString folder = runtime + QStringLiteral("/tessel");
        CSocketRunningInstances instances(folder);
        const auto found = instances.FindAll();
        if (found.size() != 1 || instances.SendCommand(found.front(), Cmd::Exit) != 1)
            return false;
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // The instance channel answers once start-up is over (the hot keys are registered by then).
    bool WaitUntilRunning() {
        const QString folder = runtime + QStringLiteral("/tessel");
        return WaitFor([&] { return !CSocketRunningInstances(folder).FindAll().empty(); }, 30000);
    }

    bool ok = false;
    QString file;
    QString runtime;
    QProcessEnvironment env;
    QProcess process;
};

using programs::WaitForTopWindow;

struct FormState {
    QString user;
    QString password;
    int enters = -1;
};

// Starts the stand-in log-on form on the display and gives it the keyboard. wmClass and title
// dress it as another program's window (a browser's).
::testing::AssertionResult StartFocusedForm(QProcess& form, const QString& display,
                                            programs::Desk& desk, const QString& wmClass = {},
                                            const QString& title = QStringLiteral("logon_form")) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    form.setProcessEnvironment(env);
    QStringList args{QStringLiteral("--title"), title};
    if (!wmClass.isEmpty())
        args << QStringLiteral("--class") << wmClass;
    form.start(programs::Program(QStringLiteral("logon_form")), args);
    if (!form.waitForStarted(10000) || !form.waitForReadyRead(20000) ||
        form.readLine().trimmed() != "ready")
        return ::testing::AssertionFailure() << "the form did not start";
    const unsigned long window = WaitForTopWindow(desk.windows, title.toStdString());
    if (window == 0)
        return ::testing::AssertionFailure() << "the form's window did not show";
    if (!desk.FocusOn(window))
        return ::testing::AssertionFailure() << "the form did not get the keyboard";
    return ::testing::AssertionSuccess();
}

FormState ReadForm(QProcess& form) {
    FormState s;
    form.write("text\n");
    form.waitForBytesWritten(1000);
    if (!form.waitForReadyRead(3000))
        return s;
    // An empty box gives an empty field: only the line's end is taken off.
    QByteArray line = form.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3)
        return s;
    s.user = QString::fromUtf8(QByteArray::fromBase64(parts[0]));
    s.password = QString::fromUtf8(QByteArray::fromBase64(parts[1]));
    s.enters = parts[2].toInt();
    return s;
}

TEST(PasswordPrograms, HotKeysTypeTheSelectedBookmarksLogonIntoAnotherProgram) {
    EnsureApp();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    QTemporaryDir dir;
    programs::Desk desk(x.display);
    ASSERT_TRUE(desk.keys.Connected());

    // Shifted characters, and one the US layout of the server lacks.
    const QString user = QStringLiteral("alice");
    const QString password = QStringLiteral("Pa$$w0rd!\u00E9{TAB}");
    Box box(x.display, dir.path(), user, password);
    ASSERT_TRUE(box.ok);
    const unsigned long boxWindow =
        WaitForTopWindow(desk.windows, (box.file + QStringLiteral(" - Tessel")).toStdString());
    ASSERT_NE(boxWindow, 0u);
    ASSERT_TRUE(box.WaitUntilRunning());
    // Select the bookmark: Tab to the list, select all (its only bookmark).
    ASSERT_TRUE(desk.FocusOn(boxWindow));
    desk.keys.Chord({kTab});
    QThread::msleep(300);
    desk.keys.Chord({kControl, 'a'});
    QThread::msleep(500);

    QProcess form;
    ASSERT_TRUE(StartFocusedForm(form, x.display, desk));

    // "Send user name:" (Ctrl+Shift+F1): the user name, a Tab, the password.
    desk.keys.Chord({kControl, kShift, kF1});
    FormState state;
    WaitFor(
        [&] {
            state = ReadForm(form);
            return state.password == password;
        },
        20000);
    EXPECT_EQ(state.user, user);
    EXPECT_EQ(state.password, password);
    EXPECT_EQ(state.enters, 0);

    // "Send password:" (Ctrl+Shift+F2) selects the password box's text and types over it.
    desk.keys.Chord({kControl, kShift, kF2});
    QThread::msleep(2000);
    state = ReadForm(form);
    EXPECT_EQ(state.user, user);
    EXPECT_EQ(state.password, password);
    EXPECT_EQ(state.enters, 0);

    // The keyboard mapping is as it was: no keycode keeps the borrowed character.
    desktoptest::XClient after(x.display.toLocal8Bit());
    EXPECT_EQ(after.Keycode(0xE9), 0);

    form.closeWriteChannel();
    if (!form.waitForFinished(10000))
        form.kill();
    EXPECT_TRUE(box.Exit());
}

// The page shown in the browser chooses whose details are typed: tesselbox asks our add-on, in a
// real headless Chromium, through tesselbridge's live channel. Nothing is selected and the
// selected-bookmark fallback is off, so only the page can have chosen.
TEST(PasswordPrograms, TheBrowsersPageChoosesTheLogonThroughTheAddon) {
    const programs::BrowserCase chromium{"chromium", "chromium", "/usr/lib/chromium/chromium",
                                         false};
    if (const QString missing = programs::BrowserMissing(chromium); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    EnsureApp();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    QTemporaryDir dir;
    programs::Desk desk(x.display);
    ASSERT_TRUE(desk.keys.Connected());

    const QString pageA = dir.path() + QStringLiteral("/a.html");
    const QString pageB = dir.path() + QStringLiteral("/b.html");
    ASSERT_TRUE(programs::WritePage(pageA, QStringLiteral("Sign in to A")));
    ASSERT_TRUE(programs::WritePage(pageB, QStringLiteral("Sign in to B")));
    const QString urlA = QUrl::fromLocalFile(pageA).toString();
    const QString urlB = QUrl::fromLocalFile(pageB).toString();
    Box box(x.display, dir.path(),
            {{urlA, QStringLiteral("alice"), QStringLiteral("A-secret1")},
             {urlB, QStringLiteral("bob"), QStringLiteral("B-secret2")}},
            false);
    ASSERT_TRUE(box.ok);
    ASSERT_TRUE(box.WaitUntilRunning());

    const QString profile = dir.path() + QStringLiteral("/profile");
    QDir().mkpath(profile);
    QString error;
    ASSERT_TRUE(programs::InstallHostFor(chromium, profile, box.env, &error))
        << error.toStdString();
    programs::BrowserDriver driver;
    QString answer;
    ASSERT_TRUE(driver.Start(chromium, profile, box.env, answer)) << answer.toStdString();
    const QString folder = box.runtime + QStringLiteral("/tessel");
    ASSERT_TRUE(WaitFor([&] { return programs::BridgeSockets(folder).size() == 1; }, 30000))
        << "the add-on's host never listened";
    EXPECT_EQ(driver.Command(QStringLiteral("open ") + urlB), QStringLiteral("ok Sign in to B"));

    // The keys must reach the browser's window: the form looks like it (Chromium's class, the
    // page's title followed by the browser's name).
    QProcess form;
    ASSERT_TRUE(StartFocusedForm(form, x.display, desk, QStringLiteral("chromium"),
                                 QStringLiteral("Sign in to B - Chromium")));

    // "Send user name:" (Ctrl+Shift+F1): B's user name, a Tab, B's password.
    desk.keys.Chord({kControl, kShift, kF1});
    FormState state;
    WaitFor(
        [&] {
            state = ReadForm(form);
            return state.password == QLatin1String("B-secret2");
        },
        20000);
    EXPECT_EQ(state.user, QStringLiteral("bob"));
    EXPECT_EQ(state.password, QStringLiteral("B-secret2"));

    form.closeWriteChannel();
    if (!form.waitForFinished(10000))
        form.kill();
    EXPECT_TRUE(driver.Close());
    EXPECT_TRUE(box.Exit());
}

// A stand-in for the live channel of the add-on's host (tesselbridge): listens on
// "TesselBridge.<pid>" in the instance folder and answers every page query with the pages given,
// as the add-on would. Serves on a thread of its own until destroyed.
class StandInAddonChannel {
public:
    StandInAddonChannel(const QString& folder, QByteArray pagesJson)
        : m_json(std::move(pagesJson)) {
        const QString name = InstanceChannel::BridgeSocketName(::getpid());
        m_path = folder + u'/' + name;
        m_listen = InstanceChannel::ListenSocket(folder, name, &error);
        if (m_listen < 0 || ::pipe2(m_stop, O_CLOEXEC) != 0)
            return;
        m_thread = std::thread([this] { Serve(); });
    }
    ~StandInAddonChannel() {
        if (m_thread.joinable()) {
            const char stop = 'x';
            [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &stop, 1);
            m_thread.join();
        }
        for (int fd : {m_listen, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
        if (m_listen >= 0)
            QFile::remove(m_path);
    }
    StandInAddonChannel(const StandInAddonChannel&) = delete;
    StandInAddonChannel& operator=(const StandInAddonChannel&) = delete;

    bool Listening() const { return m_thread.joinable(); }
    // The page queries answered so far.
    int Queries() const { return m_queries.load(); }

    QString error;

private:
    void Serve() {
        for (;;) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            const int peer = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            Answer(peer);
            ::close(peer);
        }
    }

    // One request; a finder that only looks whether the socket listens sends none.
    void Answer(int peer) {
        QByteArray buffer;
        InstanceChannel::Frame frame;
        for (;;) {
            pollfd p{peer, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return;
            char chunk[4096];
            const ssize_t n = ::read(peer, chunk, sizeof chunk);
            if (n <= 0)
                return;
            buffer.append(chunk, n);
            const auto status = InstanceChannel::DecodeFrame(buffer, frame);
            if (status == InstanceChannel::DecodeStatus::Invalid)
                return;
            if (status == InstanceChannel::DecodeStatus::Ready)
                break;
        }
        if (frame.type != static_cast<quint16>(InstanceChannel::MessageType::PageQuery))
            return;
        const QByteArray reply =
            InstanceChannel::EncodeFrame(InstanceChannel::MessageType::PageList, m_json);
        qsizetype sent = 0;
        while (sent < reply.size()) {
            const ssize_t n =
                ::send(peer, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ++m_queries;
    }

    QByteArray m_json;
    QString m_path;
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<int> m_queries{0};
    std::thread m_thread;
};

// A page's log-on goes only into the browser window that shows the page: with Bank's page
// reported as the browser's focused tab, the hot key types nothing into a plain program's window
// that has the keyboard, and Bank's log-on into a window that is that browser's (its class and
// title). Nothing is selected and the selected-bookmark fallback is off.
TEST(PasswordPrograms, APagesLogonIsTypedOnlyIntoItsBrowsersWindow) {
    EnsureApp();
    programs::Xvfb x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    QTemporaryDir dir;
    programs::Desk desk(x.display);
    ASSERT_TRUE(desk.keys.Connected());

    Box box(x.display, dir.path(),
            {{QStringLiteral("https://bank.example/login"), QStringLiteral("banker"),
              QStringLiteral("Bank-secret1")},
             {QStringLiteral("https://mail.example/"), QStringLiteral("mailer"),
              QStringLiteral("Mail-secret2")}},
            false);
    ASSERT_TRUE(box.ok);
    ASSERT_TRUE(box.WaitUntilRunning());
    StandInAddonChannel addon(
        box.runtime + QStringLiteral("/tessel"),
        R"({"pages": [{"url": "https://bank.example/login", "title": "Bank login",)"
        R"( "windowTitle": "", "focused": true},)"
        R"( {"url": "https://mail.example/", "title": "Mail", "windowTitle": "",)"
        R"( "focused": false}]})");
    ASSERT_TRUE(addon.Listening()) << addon.error.toStdString();

    // A plain program's window has the keyboard: both hot keys type nothing there.
    QProcess plain;
    ASSERT_TRUE(StartFocusedForm(plain, x.display, desk));
    int queries = 0;
    for (std::uint32_t key : {kF1, kF2}) {
        desk.keys.Chord({kControl, kShift, key});
        // Once the add-on was asked the typing is decided; give any keys time to arrive.
        EXPECT_TRUE(WaitFor([&] { return addon.Queries() > queries; }, 20000));
        queries = addon.Queries();
        QThread::msleep(1500);
        const FormState state = ReadForm(plain);
        EXPECT_EQ(state.enters, 0);
        EXPECT_EQ(state.user.toStdString(), "");
        EXPECT_EQ(state.password.toStdString(), "");
    }

    // The browser's window showing Bank's page: Bank's user name, a Tab, Bank's password.
    QProcess browser;
    ASSERT_TRUE(StartFocusedForm(browser, x.display, desk, QStringLiteral("chromium"),
                                 QStringLiteral("Bank login - Chromium")));
    desk.keys.Chord({kControl, kShift, kF1});
    FormState state;
    WaitFor(
        [&] {
            state = ReadForm(browser);
            return state.password == QLatin1String("Bank-secret1");
        },
        20000);
    EXPECT_EQ(state.user.toStdString(), "banker");
    EXPECT_EQ(state.password.toStdString(), "Bank-secret1");
    const FormState after = ReadForm(plain);
    EXPECT_EQ(after.enters, 0);
    EXPECT_EQ(after.user.toStdString(), "");
    EXPECT_EQ(after.password.toStdString(), "");

    for (QProcess* form : {&plain, &browser}) {
        form->closeWriteChannel();
        if (!form->waitForFinished(10000))
            form->kill();
    }
    EXPECT_TRUE(box.Exit());
}

} // namespace
