// tesselbox in a Wayland session, as programs under a headless sway: running natively, it types
// a bookmark's log-on details into a native Wayland window on a hot key action started by its
// command line (as a desktop shortcut runs it), through the compositor's virtual keyboard.

#include "ProgramTest.h"
#include "SwaySession.h"
#include "Waiting.h"

#include "app/IniSettingsStore.h"
#include "security/Blowfish.h"
#include "store/RodoRuveDoc.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using programs::WaitFor;

struct FormState {
    QString user;
    QString password;
    int enters = -1;
};

FormState ReadForm(QProcess& form) {
    FormState s;
    form.write("text\n");
    form.waitForBytesWritten(1000);
    if (!form.waitForReadyRead(3000))
        return s;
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

// A bookmark file with one log-on (user name, Tab, password), and the settings of a quiet start
// that types the selected bookmark's details.
bool WriteLogonFile(const QString& file, const QString& configDir, const QString& user,
                    const QString& password) {
    CRodoRuveDoc doc;
    doc.OnNewDocument();
    auto* folder = new CRodoRuveFolder(QStringLiteral("Log-ons"));
    doc.FirstRoot()->AddFolder(folder);
    auto* b = new CRodoRuveItem(QStringLiteral("https://login.example.com/"),
                                QStringLiteral("Log-on of ") + user);
    b->UserName = user;
    b->Security = 0;
    b->SetFlag(CRodoRuveItem::SendPasswordAfterUserName, true);
    b->TabCount = 1;
    const CBlowfish unused;
    if (!b->EncodeField(password, &unused, b->PasswordData))
        return false;
    folder->AddBookmark(b);
    doc.SetCurrentFolder(folder);
    QString error;
    if (!doc.WriteFile(file, 1, error))
        return false;
    const QString settings = configDir + QStringLiteral("/Ombrix/Tessel/settings.ini");
    QDir().mkpath(configDir + QStringLiteral("/Ombrix/Tessel"));
    programs::WriteQuietStart(settings);
    CIniSettingsStore store(settings);
    store.WriteInt(QStringLiteral("Settings"), QStringLiteral("PwdFallbackSelected"), 1);
    // No find bar: Tab goes from the folder tree to the bookmark list.
    store.WriteInt(QStringLiteral("FrmWnd"), QStringLiteral("VisBars"), 31 & ~8);
    return true;
}

bool InstanceListens(const QString& runtime) {
    return !QDir(runtime + QStringLiteral("/tessel"))
                .entryList({QStringLiteral("Tessel.*")}, QDir::System)
                .isEmpty();
}

} // namespace

TEST(WaylandPrograms, HotKeyCommandTypesTheSelectedLogonIntoANativeWaylandWindow) {
    programs::EnsureCoreApplication();
    QTemporaryDir temp;
    programs::SwaySession sway(temp.path());
    if (!sway.Missing().isEmpty())
        GTEST_SKIP() << sway.Missing().toStdString();

    const QString user = QStringLiteral("alice");
    const QString password = QStringLiteral("Pa$$ w\u00F6rd!7\u20AC");
    const QString file = sway.dir + QStringLiteral("/logons.tsb");
    ASSERT_TRUE(WriteLogonFile(file, sway.config, user, password));
    sway.GiveToUser(sway.dir);
    const QProcessEnvironment env = sway.Environment();

    QProcess box;
    box.setProcessChannelMode(QProcess::MergedChannels);
    sway.Start(box, programs::Program(QStringLiteral("tesselbox")), {file}, env);
    ASSERT_TRUE(box.waitForStarted(20000));
    ASSERT_TRUE(sway.WaitForWindow(QStringLiteral("logons.tsb - Tessel")))
        << "tesselbox showed no window";
    ASSERT_TRUE(WaitFor([&] { return InstanceListens(sway.runtime); }, 30000));
    // Native, and the ways it takes are said in its log.
    QByteArray log;
    WaitFor(
        [&] {
            box.waitForReadyRead(100);
            log += box.readAll();
            return log.contains("password typing:") && log.contains("hot keys:");
        },
        10000);
    EXPECT_TRUE(log.contains("password typing: the Wayland virtual keyboard")) << log.constData();
    EXPECT_TRUE(log.contains("hot keys: the desktop's own keyboard shortcuts")) << log.constData();

    // Select the bookmark: Tab to the list, select all (its only bookmark).
    ASSERT_EQ(sway.Run(programs::Program(QStringLiteral("wayland_keys")),
                       {QStringLiteral("{TAB}"), QStringLiteral("{CTRL}a")}, env),
              0);

    // The form gets the keyboard as the newest window.
    QProcess form;
    sway.Start(form, programs::Program(QStringLiteral("logon_form")), {}, env);
    ASSERT_TRUE(form.waitForStarted(10000));
    ASSERT_TRUE(form.waitForReadyRead(30000));
    ASSERT_EQ(form.readLine().trimmed(), "ready");

    // What a desktop shortcut bound to "Type the user name" runs: the user name, a Tab, the
    // password, handed to the running instance at once.
    EXPECT_EQ(sway.Run(programs::Program(QStringLiteral("tesselbox")),
                       {QStringLiteral("/hotkey"), QStringLiteral("type-user-name")}, env),
              0);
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

    // A picture of the session for whoever looks (TESSEL_WAYLAND_SCREENSHOT names the file).
    const QString shot = qEnvironmentVariable("TESSEL_WAYLAND_SCREENSHOT");
    if (!shot.isEmpty()) {
        sway.Message({QStringLiteral("[title=\"Tessel\"]"), QStringLiteral("focus")});
        QThread::msleep(500);
        const QString inside = sway.dir + QStringLiteral("/shot.png");
        if (sway.Run(QStringLiteral("grim"), {inside}, env) == 0) {
            QFile::remove(shot);
            QFile::copy(inside, shot);
        }
    }

    form.closeWriteChannel();
    if (!form.waitForFinished(10000))
        form.kill();
    EXPECT_EQ(
        sway.Run(programs::Program(QStringLiteral("tesselbox")), {QStringLiteral("/exit")}, env),
        0);
    EXPECT_TRUE(box.waitForFinished(30000));
    programs::EndProcess(box);
}
