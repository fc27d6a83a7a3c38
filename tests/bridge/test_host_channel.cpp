/*
 * Tests the native host that sits between a browser add-on and the app. A CHostChannel runs on its
 * own thread, with pipes in place of the browser's port. An add-on thread reads the host's
 * length-prefixed JSON frames and replies through a callback. CBridgePageSource and
 * CBridgeBookmarkLink reach the host through the Unix socket it creates in a temporary folder.
 * Closing the host's input ends Run, which closes its output so the add-on thread sees end of
 * stream. One test also checks that a host whose connection queue is full does not hold up a
 * bookmark scan.
 */
#include "bridge/HostChannel.h"
#include "bridge/NativeHost.h"
#include "platform/BridgeBookmarkLink.h"
#include "platform/BridgePageSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <cstring>
#include <vector>

using namespace bridge;

namespace {

// Loops because write may send fewer bytes than asked. A zero or negative result fails the test,
// but ASSERT only returns from WriteAll, so the caller carries on.
void WriteAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        ASSERT_GT(n, 0);
        sent += std::size_t(n);
    }
}

// Prefixes the text with its length as four bytes, least significant first: a 5-byte text gets 05
// 00 00 00.
std::string Frame(const std::string& text) {
    const auto n = static_cast<std::uint32_t>(text.size());
    return std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                       char((n >> 24) & 0xFF)} +
           text;
}

// A host on pipes, with a stand-in add-on that answers each page request through answer (an
// empty text: no answer). Requests seen are kept in order.
class HostRun {
public:
    using Answer = std::function<std::string(std::uint32_t id, const std::string& scope)>;

    // The host thread is started first, and get blocks until Run reports its socket path through
    // the callback. That way socketPath is set before any test uses it, and the add-on thread
    // starts only after.
    explicit HostRun(Answer answer) : m_answer(std::move(answer)) {
        folder.setAutoRemove(true);
        EXPECT_EQ(::pipe(m_toHost), 0);
        EXPECT_EQ(::pipe(m_fromHost), 0);
        CHostChannel::Options options;
        options.inFd = m_toHost[0];
        options.outFd = m_fromHost[1];
        options.socketFolder = folder.path();
        options.answerTimeoutMs = 300;
        std::promise<QString> listening;
        auto listeningPath = listening.get_future();
        m_host = std::thread([this, options, &listening] {
            CHostChannel host(options);
            // Closing the host's write end after Run returns is what lets the add-on thread read
            // end of file.
            exitCode = host.Run([&](const QString& path) { listening.set_value(path); });
            ::close(m_fromHost[1]);
        });
        socketPath = listeningPath.get();
        m_addon = std::thread([this] { AddonLoop(); });
    }

    // Closing the input makes Run end, and the host thread then closes its output, which ends the
    // add-on loop. Only then do both joins return and the remaining pipe ends get closed.
    ~HostRun() {
        CloseInput();
        JoinHost();
        JoinAddon();
        ::close(m_toHost[0]);
        ::close(m_fromHost[0]);
    }

    // Writes a frame to the host (nothing once the browser's side was closed: the stand-in
    // add-on may still answer the last requests then).
    void Send(const std::string& text) {
        // The mutex keeps replies from the add-on thread and the test's own Send from interleaving
        // bytes of two frames, and orders both against CloseInput.
        std::lock_guard lock(m_writeMutex);
        if (m_toHost[1] >= 0)
            WriteAll(m_toHost[1], Frame(text));
    }

    void CloseInput() {
        std::lock_guard lock(m_writeMutex);
        // Setting -1 marks the end as closed, so a second call or a later Send does nothing.
        if (m_toHost[1] >= 0) {
            ::close(m_toHost[1]);
            m_toHost[1] = -1;
        }
    }

    void JoinHost() {
        if (m_host.joinable())
            m_host.join();
    }

    // Waits until the stand-in add-on has read everything the ended host wrote.
    void JoinAddon() {
        if (m_addon.joinable())
            m_addon.join();
    }

    QTemporaryDir folder;
    QString socketPath;
    std::atomic<int> exitCode{-1};
    std::vector<std::string> requests; // read after JoinHost and JoinAddon

private:
    // Feeds what the host wrote into the frame reader until a whole frame is ready; a read of 0 or
    // an error becomes FeedEnd, after which Next reports End and the loop returns. Each frame is
    // recorded and its id and scope are read as JSON. Any non-empty reply from the callback is
    // sent back.
    void AddonLoop() {
        CNativeFrameReader reader;
        char chunk[4096];
        for (;;) {
            std::string text;
            FrameResult r = reader.Next(text);
            if (r == FrameResult::NeedMore) {
                const ssize_t n = ::read(m_fromHost[0], chunk, sizeof chunk);
                if (n <= 0)
                    reader.FeedEnd();
                else
                    reader.Feed(chunk, std::size_t(n));
                continue;
            }
            if (r == FrameResult::End)
                return;
            requests.push_back(text);
            const QJsonObject request =
                QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
            const std::string reply = m_answer(std::uint32_t(request.value("id").toInt()),
                                               request.value("scope").toString().toStdString());
            if (!reply.empty())
                Send(reply);
        }
    }

    Answer m_answer;
    int m_toHost[2] = {-1, -1};
    int m_fromHost[2] = {-1, -1};
    std::mutex m_writeMutex;
    std::thread m_host;
    std::thread m_addon;
};

// pagesJson is pasted in as is, so it must already be JSON array text.
std::string PagesAnswer(std::uint32_t id, const std::string& pagesJson) {
    return R"({"command":"pages","id":)" + std::to_string(id) + R"(,"pages":)" + pagesJson + "}";
}

} // namespace

// The add-on lists the focused page second, yet ActivePages returns it first. AllPages gets the
// answer meant for a scope other than "active".
TEST(BridgeHostChannel, PassesPageQueriesToTheAddonAndItsAnswersBack) {
    HostRun run([](std::uint32_t id, const std::string& scope) {
        if (scope == "active")
            return PagesAnswer(id,
                               R"([{"url":"http://a/","title":"A","windowTitle":"","focused":false},
                                       {"url":"http://b/","title":"B \u00e9","windowTitle":"B - Browser","focused":true}])");
        return PagesAnswer(id, R"([{"url":"http://c/","title":"C","focused":false}])");
    });
    ASSERT_TRUE(QFile::exists(run.socketPath));
    // The socket is named TesselBridge.<pid> inside the socket folder.
    EXPECT_TRUE(run.socketPath.endsWith(QStringLiteral("/TesselBridge.%1").arg(::getpid())));

    CBridgePageSource source(run.folder.path(), 2000);
    const auto active = source.ActivePages();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].Url, "http://b/"); // the focused window's page first
    EXPECT_EQ(active[0].Title, QStringLiteral("B \u00e9"));
    EXPECT_EQ(active[0].WindowTitle, "B - Browser");
    EXPECT_TRUE(active[0].Focused);
    EXPECT_EQ(active[1].Url, "http://a/");
    const auto all = source.AllPages();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Url, "http://c/");

    // The browser closes the port: the host ends and its socket goes.
    run.CloseInput();
    run.JoinHost();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(QFile::exists(run.socketPath));
    // Once the host has ended, a query yields no pages rather than an error.
    EXPECT_TRUE(source.ActivePages().empty());
}

// The callback answers by call count: no reply, an oversized title, a wrong id, then a good
// answer. Each of the first three queries gets no pages, and the fourth still succeeds, so the
// host carries on after each.
TEST(BridgeHostChannel, AQueryWithoutAUsableAnswerGetsNoPagesAndTheHostGoesOn) {
    std::atomic<int> calls{0};
    HostRun run([&](std::uint32_t id, const std::string&) -> std::string {
        switch (calls++) {
        case 0:
            return {}; // the add-on does not answer
        case 1:
            // Over what one answer may carry.
            return PagesAnswer(id, R"([{"url":"http://big/","title":")" +
                                       std::string(1100 * 1024, 'x') + R"("}])");
        case 2:
            // An answer whose id matches no open request is not taken as the answer.
            return PagesAnswer(id + 1000, R"([{"url":"http://wrong-id/","title":"W"}])");
        default:
            return PagesAnswer(id, R"([{"url":"http://late/","title":"L"}])");
        }
    });
    CBridgePageSource source(run.folder.path(), 2000);
    EXPECT_TRUE(source.ActivePages().empty());
    EXPECT_TRUE(source.ActivePages().empty());
    EXPECT_TRUE(source.ActivePages().empty());
    const auto pages = source.ActivePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Url, "http://late/");
}

// The script writes its arguments to a .part file and renames it, so the record appears only when
// complete. The host reads an unrequested pages answer, then "show", then end of input, and Run
// returns 0.
TEST(BridgeHostChannel, MessagesThatAreNotAnswersStillStartTheProgram) {
    QTemporaryDir dir;
    const QString record = dir.path() + "/args";
    const QString program = dir.path() + "/tesselbox";
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record + ".part && mv " + record +
                      ".part " + record + "\n")
                         .toUtf8());
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    CHostChannel::Options options;
    options.inFd = in[0];
    // Nothing here reads the host's output, so it goes to /dev/null.
    options.outFd = ::open("/dev/null", O_WRONLY);
    options.programPath = QFile::encodeName(program).toStdString();
    WriteAll(in[1],
             Frame(R"({"command":"pages","id":1,"pages":[]})") + Frame(R"({"command":"show"})"));
    ::close(in[1]);
    CHostChannel host(options);
    EXPECT_EQ(host.Run(), 0);
    ::close(in[0]);
    ::close(options.outFd);
    // The program may still be running after Run returns, so the test polls for the record for up
    // to 5 seconds (200 × 25 ms).
    for (int i = 0; i < 200 && !QFile::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One start, for "show"; the stray answer started nothing.
    EXPECT_EQ(f.readAll(), "/show\n");
}

namespace {

// Runs the event loop until done() or the time is up.
bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    // Each pass processes events for up to 20 ms so socket signals queued on this thread get
    // delivered; done is checked once more at the end so a late success still counts.
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Returns nullptr when an application already exists, leaving that instance in use. argc and argv
// are static because QCoreApplication keeps referring to them for as long as it lives.
std::unique_ptr<QCoreApplication> EnsureApplication() {
    static int argc = 1;
    static char name[] = "test_bridge";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

TEST(BridgeHostChannel, BookmarkRequestsReachTheAddonAndItsBookmarkMessagesTheListener) {
    const auto app = EnsureApplication();
    // Every request is answered with a bookmarks-hello naming Chromium and profile p1; that answer
    // to Scan is what makes the profile handler report Chromium/p1 as up.
    HostRun run([](std::uint32_t id, const std::string&) {
        return R"({"command":"bookmarks-hello","id":)" + std::to_string(id) +
               R"(,"browser":"Chromium","profile":"p1"})";
    });
    CBridgeBookmarkLink link(run.folder.path(), 0);
    std::vector<std::pair<QString, bool>> profiles;
    std::vector<QJsonObject> messages;
    link.SetHandlers({[&](const SBrowserProfile& p, bool up) {
                          profiles.emplace_back(p.Browser + "/" + p.Profile, up);
                      },
                      [&](const QString& profile, const QJsonObject& message) {
                          EXPECT_EQ(profile, "p1");
                          messages.push_back(message);
                      }});
    link.Scan();
    ASSERT_TRUE(RunUntil([&] { return !profiles.empty(); }));
    EXPECT_EQ(profiles[0], std::make_pair(QStringLiteral("Chromium/p1"), true));
    ASSERT_EQ(link.Profiles().size(), 1u);

    // A request goes to the add-on with its id; the add-on's events reach the listener.
    EXPECT_GT(link.Send("p1", {{"request", "bookmarks-tree"}, {"folder", "1"}}), 0);
    // Send returns a positive id for a known profile and 0 for an unknown one.
    EXPECT_EQ(link.Send("nobody", {{"request", "bookmarks-tree"}}), 0);
    run.Send(
        R"({"command":"bookmarks-changed","profile":"p1","events":[{"type":"removed","id":"7"}]})");
    // This command does not start with bookmarks-, and the loop after the wait checks that it
    // never reached the message handler.
    run.Send(R"({"command":"show-not-for-listeners"})");
    ASSERT_TRUE(RunUntil([&] {
        return std::any_of(messages.begin(), messages.end(), [](const QJsonObject& m) {
            return m.value("command") == "bookmarks-changed";
        });
    }));
    for (const QJsonObject& m : messages)
        EXPECT_TRUE(m.value("command").toString().startsWith("bookmarks-"));

    // A request of another kind ends the connection: the profile is gone.
    EXPECT_GT(link.Send("p1", {{"request", "pages"}}), 0);
    ASSERT_TRUE(RunUntil([&] { return profiles.size() == 2; }));
    EXPECT_EQ(profiles[1], std::make_pair(QStringLiteral("Chromium/p1"), false));
    EXPECT_TRUE(link.Profiles().empty());

    // requests is read only after both threads have ended. The bookmarks-tree request with folder
    // 1 must be there, and the pages request must never have reached the add-on.
    run.CloseInput();
    run.JoinHost();
    run.JoinAddon();
    bool sawTree = false;
    for (const std::string& request : run.requests)
        sawTree = sawTree || (request.find(R"("request":"bookmarks-tree")") != std::string::npos &&
                              request.find(R"("folder":"1")") != std::string::npos);
    EXPECT_TRUE(sawTree);
    for (const std::string& request : run.requests)
        EXPECT_EQ(request.find(R"("request":"pages")"), std::string::npos) << request;
}

// A host whose queue of connections is full (it accepts nothing) does not hold the window: the
// scan goes on at once and tries it again later. A blocking connect waited as long as the queue
// stayed full.
TEST(BridgeBookmarkLink, AHostWithAFullQueueDoesNotHoldTheScan) {
    const auto app = EnsureApplication();
    QTemporaryDir folder;
    // The socket is named like a host's, so the scan treats it as one.
    const QByteArray path = QFile::encodeName(folder.filePath("TesselBridge.4242"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Backlog 0, then non-blocking connects that are never accepted, up to 64 and stopping at the
    // first refused, fill the queue.
    ASSERT_EQ(::listen(listener, 0), 0);
    // Fill the queue: connects that are never accepted, until one is refused.
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_FALSE(queued.empty());
    std::atomic<bool> scanned{false};
    // The scan runs on its own thread so that one stuck on the queue cannot hang the test before
    // the queue is let go.
    std::thread scan([&] {
        CBridgeBookmarkLink link(folder.path(), 0);
        link.Scan();
        EXPECT_TRUE(link.Profiles().empty());
        scanned = true;
    });
    // Not a measure of speed: a scan that waits for the queue never ends while it is full.
    for (int i = 0; i < 500 && !scanned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // ended records whether the scan finished within the 5 seconds (500 × 10 ms) before the queue
    // was released; it is checked after join so the thread never outlives the test.
    const bool ended = scanned;
    // Whatever happened, the queue is let go so that the scan ends and its thread is joined.
    for (int fd : queued)
        ::close(fd);
    ::close(listener);
    scan.join();
    EXPECT_TRUE(ended) << "the scan waited on the host's full queue";
}
