/*
 * Tests the Unix-socket channel between instances: the frame format, the folder and socket-name
 * rules, and a CInstanceServer reached through CSocketRunningInstances or raw sockets. Client
 * calls block, so RunPeer runs them on another thread while the test thread serves the Qt event
 * loop on which the server answers. The fixture makes a private folder and listens there on the
 * name derived from this process's pid. Its Handler records commands and state calls and passes
 * hand-over records to a RecordingTarget. Malformed, oversized, idle and foreign-user peers must
 * be answered 0 or dropped, and a good request must still be served afterwards.
 */
#include "../helpers/UnixConnect.h"
#include "app/InstanceCheck.h"
#include "common/CommandIds.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceClient.h"
#include "platform/InstanceServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace InstanceChannel;
using UrlListText::Pair;

namespace {

// Makes one QCoreApplication for the whole test binary on first use, and reuses an existing one.
// argc and argv are static because the application keeps referring to them for its lifetime.
void EnsureApp() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    (void)app;
}

// Runs work on another thread while this thread serves the event loop, as a second process
// would talk to the running instance.
template <typename F> auto RunPeer(F work) {
    using R = decltype(work());
    // result and done are shared with the peer thread. done is atomic so the loop below sees it,
    // and the join before returning makes the peer's write to result complete.
    std::atomic<bool> done{false};
    R result{};
    std::thread peer([&] {
        result = work();
        done = true;
    });
    // The loop is served in slices of up to 20 ms; a server on this thread answers only while it
    // runs.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    peer.join();
    return result;
}

// Serves the event loop until the condition holds (generous limit so a stuck test ends).
template <typename F> bool ServeUntil(F condition) {
    // Gives up after 30 s and returns the condition once more, so a condition that turns true at
    // the limit still counts.
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Counts BringToFront calls and keeps each AddUrls batch, in order.
struct RecordingTarget final : IAddUrlsTarget {
    void BringToFront() override { ++broughtToFront; }
    void AddUrls(const std::vector<Pair>& p) override { added.push_back(p); }
    int broughtToFront = 0;
    std::vector<std::vector<Pair>> added;
};

// Exit answers 1 and any other command 7, so a test can tell which command reached it. Hand-over
// records go through ReceiveHandOver into the recording target.
struct Handler final : IInstanceRequestHandler {
    int OnWindowCommand(int command) override {
        commands.push_back(command);
        return command == Cmd::Exit ? 1 : 7;
    }
    int OnCopyData(const CCopyDataRecord& record) override {
        return ReceiveHandOver(record, target);
    }
    bool IsMinimized() override { return minimized; }
    bool IsEnabled() override { return enabled; }
    void Restore() override { calls.append(u"restore"_s); }
    void BringToForeground() override { calls.append(u"foreground"_s); }
    void BringPopupToForeground() override { calls.append(u"popup"_s); }

    std::vector<int> commands;
    QStringList calls;
    bool minimized = false;
    bool enabled = true;
    RecordingTarget target;
};

// Sends raw bytes, optionally closes the sending side, and returns what comes back until the
// server closes the connection.
QByteArray RawExchange(const QString& path, const QByteArray& bytes, bool closeAfterSending) {
    // "connect failed" keeps a failed connection from looking like the empty answer that the drop
    // tests expect.
    const int fd = ConnectUnix(path);
    if (fd < 0)
        return "connect failed";
    if (!bytes.isEmpty())
        (void)::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
    // Shutting down the write side tells the server that no more bytes will come, while the reply
    // can still be read.
    if (closeAfterSending)
        ::shutdown(fd, SHUT_WR);
    QByteArray answer;
    char chunk[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Each wait for data lasts up to 30 s. The server's close makes recv return 0, which ends
        // the loop.
        if (::poll(&p, 1, 30000) <= 0)
            break;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        answer.append(chunk, n);
    }
    ::close(fd);
    return answer;
}

class InstanceChannelTest : public ::testing::Test {
protected:
    // The server listens on InstanceSocketName of this pid inside the new folder, for example
    // "Tessel.4242".
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u"/tessel"_s;
        ASSERT_TRUE(EnsureFolder(folder));
        server = std::make_unique<CInstanceServer>(handler);
        QString error;
        ASSERT_TRUE(server->Listen(folder, InstanceSocketName(::getpid()), &error))
            << error.toStdString();
    }

    // The path is read here, so the peer thread is handed only the string and the 30000 ms
    // timeout.
    std::optional<qint32> Ask(MessageType type, const QByteArray& payload = {}) {
        const QString path = server->Path();
        return RunPeer(
            [&] { return CSocketRunningInstances::Request(path, type, payload, 30000); });
    }

    QTemporaryDir dir;
    QString folder;
    Handler handler;
    std::unique_ptr<CInstanceServer> server;
};

} // namespace

TEST(InstanceFrames, EncodeAndDecode) {
    const QByteArray frame = EncodeFrame(MessageType::SendCommand, EncodeU32(32774));
    // "TSSL" comes first. Then type 2 in two little-endian bytes, two zero bytes of the reserved
    // field, and the payload length 4 in four little-endian bytes. Last comes the payload: 32774
    // is 0x8006, written little-endian.
    EXPECT_EQ(frame, QByteArray("TSSL\x02\0\0\0\x04\0\0\0\x06\x80\0\0", 16));
    Frame decoded;
    EXPECT_EQ(DecodeFrame(frame, decoded), DecodeStatus::Ready);
    EXPECT_EQ(decoded.type, 2);
    quint32 command = 0;
    EXPECT_TRUE(DecodeU32(decoded.payload, command));
    EXPECT_EQ(command, 32774u);

    struct Case {
        const char* name;
        QByteArray bytes;
        DecodeStatus status;
    };
    // Byte 10 is the third byte of the little-endian length, so 0x20 there gives 0x200000, which
    // is 2 MiB.
    QByteArray oversized = EncodeFrame(MessageType::SendCommand, {});
    oversized[10] = 0x20; // length 2 MiB
    QByteArray largeHandOver = EncodeFrame(MessageType::CopyData, {});
    largeHandOver[10] = 0x20; // 2 MiB: a hand-over record may carry up to 17 MiB
    QByteArray oversizedHandOver = EncodeFrame(MessageType::CopyData, {});
    // Byte 11 as 0x02 gives 0x02000000, which is 32 MiB, over even the hand-over cap.
    oversizedHandOver[11] = 0x02; // 32 MiB
    // Any prefix of a valid frame needs more bytes. Bytes that cannot begin a frame are invalid
    // from the first byte on, and so is a length over the type's cap. A 2 MiB CopyData frame is
    // still only waiting for its payload.
    const Case cases[] = {
        {"empty", {}, DecodeStatus::NeedMore},
        {"part of the magic", "TS", DecodeStatus::NeedMore},
        {"part of the header", frame.left(7), DecodeStatus::NeedMore},
        {"part of the payload", frame.left(14), DecodeStatus::NeedMore},
        {"garbage", "GET / HTTP/1.0\r\n", DecodeStatus::Invalid},
        {"garbage in the first byte", "X", DecodeStatus::Invalid},
        {"oversized length", oversized, DecodeStatus::Invalid},
        {"large hand-over record", largeHandOver, DecodeStatus::NeedMore},
        {"oversized hand-over record", oversizedHandOver, DecodeStatus::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        EXPECT_EQ(DecodeFrame(c.bytes, f), c.status);
    }
}

TEST(InstanceFrames, CopyDataRoundTripAndMalformedPayloads) {
    const CCopyDataRecord record = HandOverRecord::Make(33570, u"http://a/,A"_s);
    CCopyDataRecord back;
    ASSERT_TRUE(DecodeCopyData(EncodeCopyData(record), back));
    EXPECT_EQ(back.marker, record.marker);
    EXPECT_EQ(back.dwData, 33570u);
    EXPECT_EQ(back.data, record.data);

    // The first two bytes are the marker length, little-endian, so 0x02 and 0x01 give 0x0102,
    // which is 258.
    const QByteArray good = EncodeCopyData(record);
    QByteArray longMarker = good;
    longMarker[0] = 0x02;
    longMarker[1] = 0x01; // 258 bytes
    // Each of these must fail to decode: empty, the first 3 bytes, one byte short, one byte extra,
    // and the 258-byte marker length.
    for (const QByteArray& bad :
         {QByteArray(), good.left(3), good.left(good.size() - 1), good + "x", longMarker})
        EXPECT_FALSE(DecodeCopyData(bad, back));
}

TEST(InstanceFolder, CreatedPrivateAndRefusedWhenOpenOrForeign) {
    QTemporaryDir dir;
    const QString created = dir.path() + u"/tessel"_s;
    ASSERT_TRUE(EnsureFolder(created));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(created).constData(), &st), 0);
    // The folder must be created with mode exactly 0700, and a second call on it succeeds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(EnsureFolder(created)); // already there

    // A folder others can read (0755) is refused with an error text. The chmod sets the mode
    // exactly, whatever the umask did to the mkdir.
    const QString open = dir.path() + u"/open"_s;
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    QString error;
    EXPECT_FALSE(EnsureFolder(open, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString link = dir.path() + u"/link"_s;
    ASSERT_TRUE(QFile::link(created, link));
    // A symbolic link to a valid private folder is refused, as are a plain file and a path whose
    // parent is missing.
    EXPECT_FALSE(EnsureFolder(link));

    const QString file = dir.path() + u"/file"_s;
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(EnsureFolder(file));

    EXPECT_FALSE(EnsureFolder(dir.path() + u"/missing/parent"_s));
}

TEST(InstanceFolder, RuntimeFolderAndFallback) {
    QTemporaryDir dir;
    // The old value is kept and restored at the end; a null value means the variable was unset.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(DefaultFolder(), dir.path() + u"/tessel"_s);
    EXPECT_EQ(Folder(), dir.path() + u"/tessel"_s);
    EXPECT_EQ(MonitorSocketPath(Folder()), dir.path() + u"/tessel/TesselMonitor"_s);
    qunsetenv("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, or with a relative one, the folder falls back to /tmp/tessel-<uid>.
    EXPECT_EQ(DefaultFolder(), u"/tmp/tessel-%1"_s.arg(::getuid()));
    qputenv("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_EQ(DefaultFolder(), u"/tmp/tessel-%1"_s.arg(::getuid()));
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(InstanceFolder, SocketNames) {
    EXPECT_EQ(InstanceSocketName(4242), u"Tessel.4242"_s);
    for (const char* name : {"Tessel.1", "Tessel.4242"})
        EXPECT_TRUE(IsInstanceSocketName(QString::fromLatin1(name))) << name;
    // Rejected: an empty number, trailing text, the monitor's name, another letter case, a
    // non-digit in the number, and a leading character.
    for (const char* name :
         {"Tessel.", "Tessel.12.new", "TesselMonitor", "tessel.12", "Tessel.1x", "xTessel.1"})
        EXPECT_FALSE(IsInstanceSocketName(QString::fromLatin1(name))) << name;
}

TEST_F(InstanceChannelTest, HandOverIsExecutedAndAnswered) {
    CSocketRunningInstances instances(folder);
    const auto found = RunPeer([&] { return instances.FindAll(); });
    ASSERT_EQ(found, std::vector<InstanceId>{server->Path()});
    // In the record text, commas separate fields and a backslash escapes a comma. The text
    // therefore yields two url and title pairs, and the first url keeps its comma.
    const int answer = RunPeer([&] {
        return instances.SendCopyData(found[0],
                                      HandOverRecord::Make(33570, u"http://a/?x=1\\,2,A,u2,T2"_s));
    });
    // A taken hand-over answers 1 and brings the window to the front once.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(handler.target.broughtToFront, 1);
    ASSERT_EQ(handler.target.added.size(), 1u);
    EXPECT_EQ(handler.target.added[0],
              (std::vector<Pair>{{u"http://a/?x=1,2"_s, u"A"_s}, {u"u2"_s, u"T2"_s}}));
}

TEST_F(InstanceChannelTest, LargeHandOverArrivesWhole) {
    // 4000 pairs with commas and backslashes come to over 150000 characters. They must arrive as
    // one batch, equal to the pairs sent.
    std::vector<Pair> pairs;
    for (int i = 0; i < 4000; ++i)
        pairs.push_back({u"http://example.com/page/%1?a=b,c"_s.arg(i), u"Title \\ %1"_s.arg(i)});
    const QString text = UrlListText::Join(pairs);
    ASSERT_GT(text.size(), 150000);
    CSocketRunningInstances instances(folder);
    const InstanceId id = server->Path();
    EXPECT_EQ(
        RunPeer([&] { return instances.SendCopyData(id, HandOverRecord::Make(33570, text)); }), 1);
    ASSERT_EQ(handler.target.added.size(), 1u);
    EXPECT_EQ(handler.target.added[0], pairs);

    // Over the frame cap the sender gives up without troubling the instance.
    const QString huge(static_cast<qsizetype>(kMaxCopyDataPayload / 2), u'x');
    // The oversized record is not sent: SendCopyData returns 0 and the target gets no second
    // batch.
    EXPECT_EQ(
        RunPeer([&] { return instances.SendCopyData(id, HandOverRecord::Make(33570, huge)); }), 0);
    EXPECT_EQ(handler.target.added.size(), 1u);
}

TEST_F(InstanceChannelTest, RefusedHandOversAnswerZero) {
    struct Case {
        const char* name;
        CCopyDataRecord record;
    };
    // The three refusals are a marker other than the hand-over marker, dwData 33571 instead of
    // 33570, and three fields, which leaves a url without a title.
    CCopyDataRecord wrongMarker = HandOverRecord::Make(33570, u"u,t"_s);
    wrongMarker.marker = u"{11111111-2222-3333-4444-555555555555}"_s;
    const Case cases[] = {
        {"wrong marker", wrongMarker},
        {"other dwData", HandOverRecord::Make(33571, u"u,t"_s)},
        {"odd field count", HandOverRecord::Make(33570, u"u,t,v"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = Ask(MessageType::CopyData, EncodeCopyData(c.record));
        EXPECT_EQ(answer, std::optional<qint32>(0));
    }
    // A payload that cannot be decoded as a hand-over record is also answered 0.
    EXPECT_EQ(Ask(MessageType::CopyData, "\x05\0\0\0abc"), std::optional<qint32>(0));
    EXPECT_EQ(handler.target.broughtToFront, 0);
    EXPECT_TRUE(handler.target.added.empty());
}

TEST_F(InstanceChannelTest, WindowCommandsAndState) {
    // A sent command is answered with the handler's return value, which is 7 for anything but
    // Exit.
    EXPECT_EQ(Ask(MessageType::SendCommand, EncodeU32(Cmd::AddFromBrowser)),
              std::optional<qint32>(7));
    EXPECT_EQ(handler.commands, std::vector<int>{Cmd::AddFromBrowser});

    // A posted command is answered before it runs.
    EXPECT_EQ(Ask(MessageType::PostCommand, EncodeU32(Cmd::OpenTessel)), std::optional<qint32>(1));
    // The posted command runs later, on the event loop that ServeUntil serves.
    EXPECT_TRUE(ServeUntil([&] { return handler.commands.size() == 2; }));
    EXPECT_EQ(handler.commands.back(), Cmd::OpenTessel);

    handler.minimized = true;
    handler.enabled = false;
    CSocketRunningInstances instances(folder);
    const InstanceId id = server->Path();
    // The state queries read the handler's flags at the time of each request, so changing them
    // changes the next answer.
    EXPECT_TRUE(RunPeer([&] { return instances.IsMinimized(id); }));
    EXPECT_FALSE(RunPeer([&] { return instances.IsEnabled(id); }));
    handler.minimized = false;
    handler.enabled = true;
    EXPECT_FALSE(RunPeer([&] { return instances.IsMinimized(id); }));
    EXPECT_TRUE(RunPeer([&] { return instances.IsEnabled(id); }));
    RunPeer([&] {
        instances.Restore(id);
        instances.BringToForeground(id);
        instances.BringPopupToForeground(id);
        return 0;
    });
    EXPECT_EQ(handler.calls, (QStringList{u"restore"_s, u"foreground"_s, u"popup"_s}));
    // A command payload of two bytes instead of four, and an unknown type 99, are both answered 0.
    EXPECT_EQ(Ask(MessageType::SendCommand, "ab"), std::optional<qint32>(0));
    EXPECT_EQ(Ask(static_cast<MessageType>(99)), std::optional<qint32>(0));
}

// Requests that carry what does not belong to them are answered 0 and change nothing.
TEST_F(InstanceChannelTest, MalformedRequestsAnswerZero) {
    struct Case {
        const char* name;
        QByteArray frame;
    };
    QByteArray reserved = EncodeFrame(MessageType::SendCommand, EncodeU32(Cmd::Exit));
    // Bytes 6 and 7 are the reserved field. Setting either gets the request answered 0, even
    // though type and payload are otherwise valid.
    reserved[6] = 0x01;
    QByteArray reservedRestore = EncodeFrame(MessageType::Restore, {});
    reservedRestore[7] = 0x7F;
    const Case cases[] = {
        {"restore with a payload", EncodeFrame(MessageType::Restore, "x")},
        {"activate with a payload", EncodeFrame(MessageType::Activate, EncodeU32(1))},
        {"popup with a payload", EncodeFrame(MessageType::ActivatePopup, "zz")},
        {"query with a payload", EncodeFrame(MessageType::QueryState, "q")},
        {"a command with the reserved field set", reserved},
        {"restore with the reserved field set", reservedRestore},
    };
    const QString path = server->Path();
    // The whole byte stream until the server closes is compared with one Reply frame carrying 0,
    // so nothing else may be sent.
    const QByteArray zero = EncodeFrame(MessageType::Reply, EncodeU32(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunPeer([&] { return RawExchange(path, c.frame, false); }), zero);
    }
    EXPECT_TRUE(handler.calls.isEmpty());
    EXPECT_TRUE(handler.commands.empty());
}

// Idle connections beyond the cap make room for new ones, so a real request still gets in.
TEST_F(InstanceChannelTest, IdlePeersAreCappedAndARealRequestGetsIn) {
    std::vector<int> idle;
    const QString path = server->Path();
    // Opens 3 × kMaxPeers non-blocking connections that send nothing. While a connect fails,
    // events are served so that the server can accept or drop pending peers, and each success is
    // followed by one more round of events.
    for (int i = 0; i < 3 * CInstanceServer::kMaxPeers; ++i) {
        int fd = -1;
        while ((fd = ConnectUnix(path, SOCK_NONBLOCK)) < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        idle.push_back(fd);
        QCoreApplication::processEvents();
    }
    // At most kMaxPeers stay open, and at least kMaxPeers of the others were dropped.
    EXPECT_LE(server->OpenConnections(), CInstanceServer::kMaxPeers);
    EXPECT_GE(server->DroppedConnections(), CInstanceServer::kMaxPeers);
    // The real request is still served, and OpenTessel gives the handler's 7.
    EXPECT_EQ(Ask(MessageType::SendCommand, EncodeU32(Cmd::OpenTessel)), std::optional<qint32>(7));
    for (int fd : idle)
        ::close(fd);
}

// Out of file descriptors, the server pauses accepting instead of spinning on the pending
// connection, and serves it once descriptors are free again.
TEST_F(InstanceChannelTest, OutOfDescriptorsPausesInsteadOfSpinning) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own checks need file descriptors this test takes away";
#endif
    // The current limits are kept so they can be restored after the test.
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    const QString path = server->Path();
    // The peer connects while no descriptor is left for the server to accept it with.
    int highest = ::dup(0);
    ::close(highest);
    // dup(0) returned the lowest free descriptor, and closing it freed it again. The peer's socket
    // is expected to take it, so with the limit at that number plus one no descriptor is left for
    // accept.
    const rlimit none{static_cast<rlim_t>(highest + 1), own.rlim_max};
    {
        // The peer's own socket is made before the limit falls.
        const int fd = ConnectUnix(path);
        ASSERT_GE(fd, 0);
        const QByteArray frame = EncodeFrame(MessageType::SendCommand, EncodeU32(Cmd::Exit));
        ASSERT_EQ(::send(fd, frame.constData(), frame.size(), MSG_NOSIGNAL), frame.size());
        // The limit falls only after the request is sent, so the pending connection already has
        // data waiting.
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        // RUSAGE_THREAD measures only this thread, the one that runs the event loop, over the one
        // second below.
        rusage start{};
        ::getrusage(RUSAGE_THREAD, &start);
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        // The limit is restored straight after the second is measured, before any check can end
        // the test.
        rusage end{};
        ::getrusage(RUSAGE_THREAD, &end);
        ::setrlimit(RLIMIT_NOFILE, &own);
        const auto micros = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
        const long long used = micros(end.ru_utime) + micros(end.ru_stime) -
                               micros(start.ru_utime) - micros(start.ru_stime);
        // Spinning would take the whole second.
        EXPECT_LT(used, 300000) << "microseconds of processor time in one second";
        EXPECT_TRUE(handler.commands.empty());
        // With descriptors free again, the waiting request is served.
        EXPECT_TRUE(ServeUntil([&] { return !handler.commands.empty(); }));
        pollfd p{fd, POLLIN, 0};
        ServeUntil([&] { return ::poll(&p, 1, 0) > 0; });
        char reply[16];
        // The reply is one whole frame: kHeaderSize plus a 4-byte value.
        EXPECT_EQ(::recv(fd, reply, sizeof reply, 0), kHeaderSize + 4);
        ::close(fd);
    }
}

TEST_F(InstanceChannelTest, PeerOfAnotherUserIsAnsweredZero) {
    // The allowed uid is one that this test's peers do not have, so every request, state queries
    // included, is answered 0 and none reaches the handler.
    server->SetAllowedUid(::getuid() + 1);
    EXPECT_EQ(Ask(MessageType::SendCommand, EncodeU32(Cmd::Exit)), std::optional<qint32>(0));
    EXPECT_EQ(Ask(MessageType::CopyData, EncodeCopyData(HandOverRecord::Make(33570, u"u,t"_s))),
              std::optional<qint32>(0));
    EXPECT_EQ(Ask(MessageType::QueryState), std::optional<qint32>(0));
    EXPECT_TRUE(handler.commands.empty());
    EXPECT_TRUE(handler.target.added.empty());
}

TEST_F(InstanceChannelTest, BrokenPeersAreDroppedWithoutAnswer) {
    // A 200 ms timeout drops silent and truncated peers quickly.
    server->SetRequestTimeout(200);
    QByteArray oversized = EncodeFrame(MessageType::CopyData, {});
    oversized[11] = 0x02; // 32 MiB
    QByteArray oversizedCommand = EncodeFrame(MessageType::SendCommand, {});
    oversizedCommand[10] = 0x20; // 2 MiB
    const QByteArray whole = EncodeFrame(MessageType::SendCommand, EncodeU32(Cmd::Exit));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool closeAfterSending;
    };
    // Each case must get no bytes at all and raise DroppedConnections by exactly one, leaving no
    // connection open.
    const Case cases[] = {
        {"garbage", QByteArray(4096, 'G'), false},
        {"oversized frame", oversized + QByteArray(1000, '\0'), false},
        {"oversized command", oversizedCommand + QByteArray(1000, '\0'), false},
        {"truncated frame", whole.left(whole.size() - 2), true},
        {"truncated header", whole.left(6), true},
        {"silent client", {}, false},
        {"connects and leaves", {}, true},
    };
    int dropped = 0;
    const QString path = server->Path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer =
            RunPeer([&] { return RawExchange(path, c.bytes, c.closeAfterSending); });
        EXPECT_TRUE(answer.isEmpty()) << answer.toHex().toStdString();
        ++dropped;
        // dropped counts across the cases, so each case must add exactly one.
        EXPECT_TRUE(ServeUntil([&] { return server->DroppedConnections() == dropped; }));
        EXPECT_EQ(server->OpenConnections(), 0);
    }
    EXPECT_TRUE(handler.commands.empty());
    // The server still serves a good request afterwards.
    EXPECT_EQ(Ask(MessageType::SendCommand, EncodeU32(Cmd::Exit)), std::optional<qint32>(1));
}

TEST_F(InstanceChannelTest, StaleSocketsAreRemovedAndCloseUnlinks) {
    // A socket whose process is gone: bound, never listening.
    const QString stale = folder + u"/Tessel.999999"_s;
    {
        // Binding creates the socket file. Closing without listen leaves the file in place, with
        // nothing accepting on it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(stale);
        std::memcpy(address.sun_path, encoded.constData(), encoded.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // "Tessel.notes" is not an instance name and "Tessel.123" is not a socket, so FindAll must
    // leave both files alone.
    QFile other(folder + u"/Tessel.notes"_s);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    QFile plain(folder + u"/Tessel.123"_s); // not a socket
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    CSocketRunningInstances instances(folder);
    EXPECT_EQ(RunPeer([&] { return instances.FindAll(); }),
              std::vector<InstanceId>{server->Path()});
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(other.fileName()));
    EXPECT_TRUE(QFileInfo::exists(plain.fileName()));

    // Close removes the socket file. FindAll then finds nothing, and a command to the old path is
    // answered 0.
    server->Close();
    EXPECT_FALSE(QFileInfo::exists(folder + u"/Tessel.%1"_s.arg(::getpid())));
    EXPECT_TRUE(RunPeer([&] { return instances.FindAll(); }).empty());
    EXPECT_EQ(RunPeer([&] { return instances.SendCommand(server->Path(), Cmd::Exit); }), 0);
}

TEST_F(InstanceChannelTest, CheckAlgorithmOverTheSockets) {
    Handler second;
    CInstanceServer secondServer(second);
    // A second server in the same folder, on "Tessel.1", so that FindAll lists two instances.
    ASSERT_TRUE(secondServer.Listen(folder, u"Tessel.1"_s));
    CSocketRunningInstances instances(folder);
    const auto found = RunPeer([&] { return instances.FindAll(); });
    ASSERT_EQ(found.size(), 2u);

    CAppCommandLineInfo info;
    info.ParseCommandLine({u"/addurls"_s, u"http://x/,X"_s});
    // Run returns false here, and the URL goes to the instance that FindAll listed first,
    // whichever server that is.
    EXPECT_FALSE(RunPeer([&] { return CInstanceCheck(instances).Run(info); }));
    RecordingTarget& first = found[0] == server->Path() ? handler.target : second.target;
    ASSERT_EQ(first.added.size(), 1u);
    EXPECT_EQ(first.added[0], (std::vector<Pair>{{u"http://x/"_s, u"X"_s}}));
}

TEST(InstanceClient, EmptyFolderFindsNothing) {
    // An empty folder finds no instances, and requests to a path that does not exist answer 0.
    CSocketRunningInstances instances{QString()};
    EXPECT_TRUE(instances.FindAll().empty());
    EXPECT_EQ(instances.SendCommand(u"/nonexistent/Tessel.1"_s, Cmd::Exit), 0);
    EXPECT_EQ(
        instances.SendCopyData(u"/nonexistent/Tessel.1"_s, HandOverRecord::Make(33570, u"u,t"_s)),
        0);
}

namespace {

// A handler that shows a "modal dialog" (a nested event loop) while it handles a sent command.
struct ModalHandler final : IInstanceRequestHandler {
    // Runs a nested event loop until IsEnabled has been asked at least once, or for 30 s, and then
    // answers 5. While the loop runs, IsEnabled answers false.
    int OnWindowCommand(int) override {
        inModal = true;
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        while (stateQueries == 0 && clock.elapsed() < 30000)
            loop.processEvents(QEventLoop::AllEvents, 20);
        inModal = false;
        return 5;
    }
    int OnCopyData(const CCopyDataRecord&) override { return 0; }
    bool IsMinimized() override { return false; }
    bool IsEnabled() override {
        ++stateQueries;
        return !inModal;
    }
    void Restore() override {}
    void BringToForeground() override {}
    void BringPopupToForeground() override {}

    // Both are atomic because the asker thread reads inModal while the test thread writes it.
    std::atomic<bool> inModal{false};
    std::atomic<int> stateQueries{0};
};

} // namespace

TEST(InstanceServer, ServesOtherPeersWhileAHandlerShowsADialog) {
    EnsureApp();
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/tessel"_s;
    ASSERT_TRUE(EnsureFolder(folder));
    ModalHandler handler;
    CInstanceServer server(handler);
    ASSERT_TRUE(server.Listen(folder, u"Tessel.7"_s));
    const QString path = server.Path();

    std::atomic<int> sendAnswer{-1};
    // The sender blocks on its own thread. sendAnswer stays -1 until Request returns, and becomes
    // -2 if Request returns no value.
    std::thread sender([&] {
        sendAnswer = CSocketRunningInstances::Request(path, MessageType::SendCommand,
                                                      EncodeU32(Cmd::AddFromBrowser), 30000)
                         .value_or(-2);
    });
    // The second peer asks while the handler's own loop runs; that loop serves it.
    CSocketRunningInstances instances(folder);
    std::atomic<bool> enabled{true};
    // The asker waits until the handler's nested loop has started, then asks IsEnabled. Only that
    // nested loop can answer, and the answer ends the loop.
    std::thread asker([&] {
        while (!handler.inModal)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        enabled = instances.IsEnabled(path);
    });
    // The outer loop served here hands control to the nested loop while the command runs. The
    // expected results are enabled false and the sent command's answer 5.
    EXPECT_TRUE(ServeUntil([&] { return sendAnswer != -1; }));
    sender.join();
    asker.join();
    EXPECT_FALSE(enabled);
    EXPECT_EQ(sendAnswer, 5);
}
