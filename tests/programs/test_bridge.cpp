#include "ProgramTest.h"

#include "app/UrlListText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <sys/resource.h>

using namespace programs;

namespace {

// The id the Chromium family gives the add-on (from the public key in its manifest).
constexpr char kAddonId[] = "cfamephakmcmmgcbeilkkibmkoiilica";

// Native messaging framing: a 32-bit length in little-endian byte order, then the text. An 18-byte
// message gets the prefix 0x12 0x00 0x00 0x00. The bytes are built one by one, so the result does
// not depend on the host's byte order.
QByteArray Frame(const QByteArray& text) {
    const auto n = static_cast<quint32>(text.size());
    QByteArray f;
    f.append(char(n & 0xFF)).append(char((n >> 8) & 0xFF));
    f.append(char((n >> 16) & 0xFF)).append(char((n >> 24) & 0xFF));
    return f + text;
}

// A copy of the real tesselbridge beside a stand-in tesselbox that records each argument vector
// (NUL-separated) in a file of its own.
class BridgeRun {
public:
    BridgeRun() {
        bin = dir.path() + QStringLiteral("/bin");
        records = dir.path() + QStringLiteral("/records");
        QDir().mkpath(bin);
        QDir().mkpath(records);
        QFile::copy(Program(QStringLiteral("tesselbridge")), bin + QStringLiteral("/tesselbridge"));
        // $$ is the script's own process id, so concurrent starts never share files. Standard
        // input goes to .input, and the arguments are written to .part, each ending in a NUL, then
        // renamed to .rec. A reader that sees a .rec file therefore sees a complete record.
        WriteScript(bin + QStringLiteral("/tesselbox"),
                    "#!/bin/sh\n"
                    "out=\"$TESSEL_RECORDS/call.$$\"\n"
                    "cat > \"$out.input\"\n"
                    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
                    "mv \"$out.part\" \"$out.rec\"\n");
    }

    // Runs the bridge on the input, started as the browser starts it for the add-on; returns its
    // exit code.
    int Run(const QByteArray& input,
            const QStringList& args = {QStringLiteral("chrome-extension://%1/").arg(kAddonId)},
            const std::function<void()>& inChild = {}) {
        QProcess p;
        // The modifier runs in the child between fork and exec, so a limit it sets applies to the
        // bridge alone and not to the test.
        if (inChild)
            p.setChildProcessModifier(inChild);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSEL_RECORDS"), records);
        // The runtime folder and home point into the temporary folder, and XDG_CONFIG_HOME is
        // dropped, so configuration resolves under this home's .config and not the user's.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("HOME"), dir.path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        p.setProcessEnvironment(env);
        p.start(bin + QStringLiteral("/tesselbridge"), args);
        if (!p.waitForStarted())
            return -1;
        // All the input is written before the channel is closed, and the close is what the bridge
        // sees as the end of input. With empty input, the bridge sees end of input at once.
        p.write(input);
        p.closeWriteChannel();
        // Negative results (-1 not started, -2 timed out, -3 crashed) cannot collide with a normal
        // exit code.
        if (!p.waitForFinished(10000))
            return -2;
        stdoutBytes = p.readAllStandardOutput();
        stderrBytes = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }

    // The recorded argument vectors, once count of them are there.
    QList<QStringList> Calls(int count) {
        QList<QStringList> calls;
        // Waits up to 5000 ms for count finished records, then parses each file found.
        for (const QString& name : WaitForFiles(records, QStringLiteral("*.rec"), count, 5000)) {
            QFile f(records + u'/' + name);
            f.open(QIODevice::ReadOnly);
            QStringList args;
            const QList<QByteArray> parts = f.readAll().split('\0');
            // Every argument ends with a NUL, so the split leaves one empty last part, which is
            // skipped. "a\0b\0" splits into "a", "b", "" and gives two arguments; an empty record
            // gives none.
            for (int i = 0; i + 1 < parts.size(); ++i)
                args << QString::fromUtf8(parts[i]);
            calls << args;
        }
        return calls;
    }

    QTemporaryDir dir;
    QString bin;
    QString records;
    QByteArray stdoutBytes;
    QByteArray stderrBytes;
};

} // namespace

TEST(BridgeProgram, StartsTheProgramOncePerMessageWithExactArguments) {
    struct Case {
        const char* name;
        QByteArray input;
        QList<QStringList> calls; // compared without regard to order: starts are not waited for
    };
    const QByteArray addTwo = Frame(
        R"({"command":"addurls","urls":[{"url":"http://a/?q=1,2","title":"Say \"hi\", C:\\dir"},)"
        R"({"url":"http://b/","title":"\u00c9t\u00e9 \u65e5\u672c"}]})");
    const Case cases[] = {
        {"input closed at once", {}, {}},
        {"show, then unknown commands start nothing",
         Frame(R"({"command":"show"})") + Frame(R"({"command":"Show"})") +
             Frame(R"({"command":"open"})"),
         {{"/show"}}},
        {"a list whose first URL starts with a dash",
         Frame(R"({"command":"addurls","urls":[{"url":"-x","title":"/show"}]})"),
         {{"/addurls", "-x,/show"}}},
        {"a lone surrogate keeps the message",
         Frame(R"({"command":"addurls","urls":[{"url":"u","title":"a\udc00"}]})"),
         {{"/addurls", QString::fromUtf8("u,a\xEF\xBF\xBD")}}},
        {"length zero ends the host", Frame("") + Frame(R"({"command":"show"})"), {}},
        {"garbage is dropped, the next message still runs",
         Frame("not json") + Frame(R"({"command":"show"})"),
         {{"/show"}}},
        {"commas, quotes, backslashes and non-ASCII",
         addTwo,
         {{"/addurls", QString::fromUtf8("http://a/?q=1\\,2,Say \"hi\"\\, C:\\\\dir,http://b/,"
                                         "\xC3\x89t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC")}}},
        {"empty last title",
         Frame(R"({"command":"addurls","urls":[{"url":"http://a/","title":""}]})"),
         {{"/addurls", "http://a/,,"}}},
        {"two addurls in a row",
         Frame(R"({"command":"addurls","urls":[{"url":"u1","title":"t1"}]})") +
             Frame(R"({"command":"addurls","urls":[{"url":"u2","title":"t2"}]})"),
         {{"/addurls", "u1,t1"}, {"/addurls", "u2,t2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRun run;
        // The bridge writes nothing back to the browser for these messages, so its standard output
        // stays empty.
        EXPECT_EQ(run.Run(c.input), 0);
        EXPECT_TRUE(run.stdoutBytes.isEmpty());
        QList<QStringList> got = run.Calls(int(c.calls.size()));
        QList<QStringList> want = c.calls;
        // Starts may finish in any order, so both lists are sorted.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// The first argument is what the browser passes: a Chromium origin, or for Firefox the manifest
// path followed by the add-on id. A refused caller exits with 1 and starts nothing.
TEST(BridgeProgram, ServesOnlyTheTesselAddon) {
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        int starts;
    };
    const Case cases[] = {
        {"started by hand", {}, 1, 0},
        {"another Chromium add-on", {"chrome-extension://pppppppppppppppppppppppppppppppp/"}, 1, 0},
        {"another Firefox add-on", {"/m/org.ombrix.tessel.json", "other@example.org"}, 1, 0},
        {"our Firefox add-on", {"/m/org.ombrix.tessel.json", "tessel@ombrix.org"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRun run;
        EXPECT_EQ(run.Run(Frame(R"({"command":"show"})"), c.args), c.exitCode);
        EXPECT_EQ(run.Calls(c.starts).size(), c.starts);
        // Calls may return before a late start writes its record, so the folder is checked again
        // after a pause.
        if (c.starts == 0) {
            // Nothing started even a moment later.
            QThread::msleep(300);
            EXPECT_TRUE(QDir(run.records).entryList(QDir::Files).isEmpty());
        }
    }
}

// What the program's own reader makes of the list the bridge built: exactly the fields sent.
TEST(BridgeProgram, TheProgramReadsBackExactlyTheFieldsSent) {
    struct Case {
        const char* name;
        std::vector<UrlListText::Pair> pages;
    };
    const Case cases[] = {
        {"commas, quotes, backslashes",
         {{"http://a/?q=1,2&r=\\x", "Say \"hi\", then \\ and \\, and \\\\"}}},
        {"non-ASCII",
         {{QString::fromUtf8("http://b/\xC3\xA9"),
           QString::fromUtf8("\xE6\x97\xA5 \xF0\x9F\x98\x80")}}},
        {"empty last title", {{"http://a/", "A"}, {"http://b/", ""}}},
        {"empty first title", {{"http://a/", ""}, {"http://b/", "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray json = R"({"command":"addurls","urls":[)";
        for (size_t i = 0; i < c.pages.size(); ++i) {
            // Escapes only double quotes and backslashes, byte by byte over the UTF-8 text. Other
            // bytes, non-ASCII included, go into the JSON as they are.
            auto quote = [](const QString& text) {
                QByteArray out = "\"";
                for (char ch : text.toUtf8()) {
                    if (ch == '"' || ch == '\\')
                        out += '\\';
                    out += ch;
                }
                return out + "\"";
            };
            json += (i ? "," : "") + QByteArray("{\"url\":") + quote(c.pages[i].url) +
                    ",\"title\":" + quote(c.pages[i].title) + "}";
        }
        json += "]}";
        BridgeRun run;
        EXPECT_EQ(run.Run(Frame(json)), 0);
        const QList<QStringList> calls = run.Calls(1);
        ASSERT_EQ(calls.size(), 1);
        ASSERT_EQ(calls[0].size(), 2);
        EXPECT_EQ(calls[0][0], "/addurls");
        std::vector<UrlListText::Pair> got;
        // Split must accept the bridge's text and give back the same pairs in the same order,
        // which shows the escaping round-trips.
        EXPECT_TRUE(UrlListText::Split(calls[0][1], got));
        EXPECT_EQ(got, c.pages);
    }
}

TEST(BridgeProgram, InstallsAndRemovesManifests) {
    QTemporaryDir home;
    const QString bridge = Program(QStringLiteral("tesselbridge"));
    const QString firefox = home.path() + "/.mozilla/native-messaging-hosts/org.ombrix.tessel.json";
    const QString chrome =
        home.path() + "/.config/google-chrome/NativeMessagingHosts/org.ombrix.tessel.json";

    // env sets HOME for the child alone. Exit codes seen here are 0 for success, 1 for a refused
    // extension id and 2 for an unknown browser.
    EXPECT_EQ(QProcess::execute(QStringLiteral("env"), {"HOME=" + home.path(), bridge, "--install",
                                                        "--browser", "firefox"}),
              0);
    QFile f(firefox);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("\"allowed_extensions\": [\"tessel@ombrix.org\"]"));
    EXPECT_TRUE(text.contains(
        ("\"path\": \"" + QFileInfo(bridge).absolutePath() + "/tesselbridge\"").toUtf8()));

    // Chrome needs the add-on's id; a wrong one is refused and nothing is written.
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("env"), {"HOME=" + home.path(), bridge, "--install",
                                                  "--browser", "chrome", "--extension-id", "nope"}),
        1);
    EXPECT_FALSE(QFile::exists(chrome));
    EXPECT_EQ(QProcess::execute(QStringLiteral("env"),
                                {"HOME=" + home.path(), bridge, "--install", "--browser", "chrome",
                                 "--extension-id", "abcdefghijklmnopabcdefghijklmnop"}),
              0);
    EXPECT_TRUE(QFile::exists(chrome));
    // The host serves that add-on from now on.
    QFile allowed(home.path() + "/.config/Ombrix/Tessel/bridge-addons");
    ASSERT_TRUE(allowed.open(QIODevice::ReadOnly));
    // A Chrome install with an explicit id also records that id, one per line, in the bridge's
    // list of served add-ons.
    EXPECT_EQ(allowed.readAll(), "abcdefghijklmnopabcdefghijklmnop\n");

    EXPECT_EQ(
        QProcess::execute(QStringLiteral("env"), {"HOME=" + home.path(), bridge, "--uninstall"}),
        0);
    EXPECT_FALSE(QFile::exists(firefox));
    EXPECT_FALSE(QFile::exists(chrome));
    EXPECT_EQ(QProcess::execute(QStringLiteral("env"),
                                {"HOME=" + home.path(), bridge, "--install", "--browser", "opera"}),
              2);

    // Without arguments: every browser, our add-on's ids.
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("env"), {"HOME=" + home.path(), bridge, "--install"}), 0);
    // Without --browser, an install writes a manifest into every folder listed here, each allowing
    // the built-in add-on id, and also writes the Firefox manifest.
    for (const char* folder :
         {"/.config/chromium/NativeMessagingHosts", "/.config/google-chrome/NativeMessagingHosts",
          "/.config/BraveSoftware/Brave-Browser/NativeMessagingHosts",
          "/.config/microsoft-edge/NativeMessagingHosts",
          "/.config/vivaldi/NativeMessagingHosts"}) {
        QFile manifest(home.path() + folder + "/org.ombrix.tessel.json");
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly)) << folder;
        EXPECT_TRUE(manifest.readAll().contains(
            QByteArray("\"allowed_origins\": [\"chrome-extension://") + kAddonId + "/\"]"));
    }
    EXPECT_TRUE(QFile::exists(firefox));

    // One profile folder: nothing else is touched.
    QTemporaryDir profile;
    EXPECT_EQ(QProcess::execute(QStringLiteral("env"),
                                {"HOME=" + home.path(), bridge, "--install", "--browser",
                                 "chromium", "--user-data-dir", profile.path()}),
              0);
    // With --user-data-dir, only NativeMessagingHosts is created inside the given folder.
    EXPECT_EQ(QDir(profile.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"NativeMessagingHosts"});
    EXPECT_TRUE(QFile::exists(profile.path() + "/NativeMessagingHosts/org.ombrix.tessel.json"));
}

// Messages an attacker could send through the browser: the host answers each without crashing,
// within a bound on its memory, and goes on serving. A list too long for an argument reaches
// the program on its standard input, and nothing of the browser's pipe is handed on.
TEST(BridgeProgram, HostileAndHugeMessagesAreSurvived) {
    // About 7 MiB of bare numbers where page objects belong; the final call count shows it starts
    // nothing.
    QByteArray flat = R"({"command":"addurls","urls":[)";
    while (flat.size() < 7 * 1024 * 1024)
        flat += "0,";
    flat += "0]}";
    QByteArray longList = R"({"command":"addurls","urls":[)";
    QByteArray expected;
    // 2000 pages whose joined text, built just as the bridge joins it, is expected on the
    // program's standard input.
    for (int i = 0; i < 2000; ++i) {
        const QByteArray url = "https://example.org/" + QByteArray::number(i);
        const QByteArray title =
            "Tab " + QByteArray::number(i) + " of a browser window with very many tabs";
        longList += (i ? "," : "") + ("{\"url\":\"" + url + "\",\"title\":\"" + title + "\"}");
        expected += (i ? "," : "") + url + "," + title;
    }
    longList += "]}";
    // More than the 128 KiB Linux allows for a single argument string, so this list cannot be
    // passed as an argument.
    ASSERT_GT(expected.size(), 128 * 1024);
    QByteArray oversized = R"({"command":"show","x":")" + QByteArray(9 * 1024 * 1024, 'a') + "\"}";
    // 75000 nested brackets, a 9 MiB "show" and the flat list start nothing. Only the long list
    // and the final "show" do, so exactly two records are expected.
    const QByteArray input = Frame(QByteArray(75000, '[')) + Frame(oversized) + Frame(flat) +
                             Frame(longList) + Frame(R"({"command":"show"})");
    BridgeRun run;
    // 512 MiB of address space in all: the host, Qt and every message must fit.
    const int code = run.Run(input, {QStringLiteral("chrome-extension://%1/").arg(kAddonId)}, [] {
        // 512u << 20 is 536870912 bytes, used as both the soft and the hard limit on address
        // space.
        const rlimit bound{512u << 20, 512u << 20};
        ::setrlimit(RLIMIT_AS, &bound);
    });
    EXPECT_EQ(code, 0);
    QList<QStringList> calls = run.Calls(2);
    std::sort(calls.begin(), calls.end());
    ASSERT_EQ(calls.size(), 2);
    // A list sent on standard input is marked by the single argument "/addurlsinput" instead of
    // "/addurls" and the text.
    EXPECT_EQ(calls[0], QStringList{"/addurlsinput"});
    EXPECT_EQ(calls[1], QStringList{"/show"});
    // What each start read on its standard input: the list, and nothing for "show".
    QStringList inputs;
    for (const QString& name : QDir(run.records).entryList({"*.input"}, QDir::Files)) {
        QFile f(run.records + u'/' + name);
        f.open(QIODevice::ReadOnly);
        inputs << QString::fromUtf8(f.readAll());
    }
    std::sort(inputs.begin(), inputs.end());
    // The empty input of the "show" start sorts before the list.
    EXPECT_EQ(inputs, (QStringList{QString(), QString::fromUtf8(expected)}));
}

// A program that cannot be started is reported on standard error; the host goes on.
TEST(BridgeProgram, AFailedStartIsReported) {
    BridgeRun run;
    ASSERT_TRUE(QFile::remove(run.bin + QStringLiteral("/tesselbox")));
    EXPECT_EQ(run.Run(Frame(R"({"command":"show"})") + Frame(R"({"command":"show"})")), 0);
    // One report per message that failed to start, so two here.
    EXPECT_EQ(run.stderrBytes.count("tesselbridge: could not start"), 2) << run.stderrBytes.data();
    EXPECT_TRUE(run.stderrBytes.contains("tesselbox")) << run.stderrBytes.data();
}
