// The browsers' pages asked of every add-on host at once: stand-in hosts listen on bridge
// sockets in a folder of their own and answer, stay silent, hang up or answer nonsense; the
// query gathers what comes by its one deadline, however many hosts there are.

#include "platform/BridgePageSource.h"
#include "platform/InstanceChannel.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace InstanceChannel;
using namespace Qt::StringLiterals;

namespace {

enum class Behaviour {
    Answer,  // reads the query, waits, answers with its pages for the scope asked
    Silent,  // listens, never accepts a connection
    HangUp,  // accepts and closes at once
    Garbage, // answers bytes that are no frame
};

// How many queries stand-in hosts hold unanswered at one time, and the most there were.
struct InFlight {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
};

// One stand-in host on "TesselBridge.<pid>" in the folder, served by a thread of its own.
class StandInHost {
public:
    StandInHost(const QString& folder, qint64 pid, Behaviour behaviour, int delayMs = 0,
                QString name = {}, std::shared_ptr<InFlight> inFlight = nullptr)
        : m_behaviour(behaviour), m_delayMs(delayMs), m_name(std::move(name)),
          m_inFlight(inFlight ? std::move(inFlight) : std::make_shared<InFlight>()) {
        m_listener = ListenSocket(folder, BridgeSocketName(pid));
        EXPECT_GE(m_listener, 0);
        if (m_behaviour != Behaviour::Silent)
            m_thread = std::thread([this] { Serve(); });
    }
    ~StandInHost() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    int Queries() const { return m_queries; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Each connection is answered on its own, as the real host does.
            m_peers.emplace_back([this, fd] { Answer(fd); });
        }
        for (std::thread& peer : m_peers)
            peer.join();
    }

    void Answer(int fd) {
        if (m_behaviour == Behaviour::HangUp) {
            ::close(fd);
            return;
        }
        QByteArray in;
        Frame query;
        while (DecodeFrame(in, query) == DecodeStatus::NeedMore && !m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            in.append(chunk, n);
        }
        quint32 scope = 99;
        const bool asked =
            query.type == quint16(MessageType::PageQuery) && DecodeU32(query.payload, scope);
        if (asked) {
            ++m_queries;
            const int now = ++m_inFlight->now;
            int most = m_inFlight->most;
            while (now > most && !m_inFlight->most.compare_exchange_weak(most, now)) {
            }
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delayMs);
        while (!m_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QByteArray reply;
        if (m_behaviour == Behaviour::Garbage) {
            reply = QByteArray("not a frame at all, not a frame at all");
        } else {
            const QString scopeName = scope == 0 ? QStringLiteral("active") : QStringLiteral("all");
            const QString json =
                QStringLiteral(R"({"pages":[{"url":"http://%1/%2/other","title":"%1 other"},)"
                               R"({"url":"http://%1/%2/focused","title":"%1","focused":true}]})")
                    .arg(m_name, scopeName);
            reply = EncodeFrame(MessageType::PageList, json.toUtf8());
        }
        if (asked)
            --m_inFlight->now;
        if (!m_stop)
            (void)::send(fd, reply.constData(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
    }

    Behaviour m_behaviour;
    int m_delayMs;
    QString m_name;
    std::shared_ptr<InFlight> m_inFlight;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0};
    std::thread m_thread;
    std::vector<std::thread> m_peers;
};

QStringList Urls(const std::vector<SBrowserPage>& pages) {
    QStringList urls;
    for (const SBrowserPage& page : pages)
        urls << page.Url;
    return urls;
}

} // namespace

// Hosts of every kind together; each host is asked once per list, all at once, and the
// answers of those that answer come back, focused pages first, hosts oldest first.
TEST(BridgePageSource, GathersTheAnswersOfEveryHostWithinOneDeadline) {
    struct Case {
        const char* name;
        int answering;
        int silent;
        int hangUp;
        int garbage;
        int answerDelayMs;
        int deadlineMs;
    };
    // Three answering hosts that take 600 ms each would take 1.8 s asked in turn, over the
    // deadline; ten silent hosts would take ten deadlines.
    const Case cases[] = {
        {"answering only", 3, 0, 0, 0, 600, 1500},
        {"answering among silent, closing and broken", 3, 10, 2, 1, 600, 1500},
        {"silent only", 0, 10, 0, 0, 0, 800},
        {"nobody", 0, 0, 0, 0, 0, 800},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir folder;
        std::vector<std::unique_ptr<StandInHost>> hosts;
        qint64 pid = 1000;
        const auto add = [&](int count, Behaviour behaviour, const char* prefix) {
            for (int i = 0; i < count; ++i)
                hosts.push_back(std::make_unique<StandInHost>(
                    folder.path(), pid++, behaviour, k.answerDelayMs,
                    QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i)));
        };
        // Interleaved so that the answering hosts are not simply the first ones.
        add(k.silent / 2, Behaviour::Silent, "s");
        add(k.answering, Behaviour::Answer, "a");
        add(k.hangUp, Behaviour::HangUp, "h");
        add(k.garbage, Behaviour::Garbage, "g");
        add(k.silent - k.silent / 2, Behaviour::Silent, "t");

        std::atomic<bool> cancel{false};
        QElapsedTimer clock;
        clock.start();
        const SBrowserPageLists lists =
            CBridgePageSource::Ask(folder.path(), true, true, k.deadlineMs, &cancel);
        const qint64 took = clock.elapsed();

        QStringList active, all;
        for (int i = 0; i < k.answering; ++i) {
            active << QStringLiteral("http://a%1/active/focused").arg(i);
            all << QStringLiteral("http://a%1/all/focused").arg(i);
        }
        for (int i = 0; i < k.answering; ++i) {
            active << QStringLiteral("http://a%1/active/other").arg(i);
            all << QStringLiteral("http://a%1/all/other").arg(i);
        }
        // Hosts in the order their sockets appeared (names in the same order break ties).
        EXPECT_EQ(Urls(lists.Active), active);
        EXPECT_EQ(Urls(lists.All), all);
        // One deadline for the whole query, not one per host (with some room for a busy
        // machine).
        EXPECT_LT(took, k.deadlineMs + 700);
        if (k.silent == 0) {
            EXPECT_LT(took, k.answerDelayMs + 700) << "waited on although every host answered";
        }
    }
}

TEST(BridgePageSource, EachHostIsAskedForBothListsAtOnce) {
    QTemporaryDir folder;
    auto inFlight = std::make_shared<InFlight>();
    StandInHost one(folder.path(), 41, Behaviour::Answer, 700, u"one"_s, inFlight);
    StandInHost two(folder.path(), 42, Behaviour::Answer, 700, u"two"_s, inFlight);
    CBridgePageSource source(folder.path(), 1200);
    const IBrowserPageSource::DetachedQuery query = source.Detached();
    ASSERT_TRUE(query);
    std::atomic<bool> cancel{false};
    const SBrowserPageLists lists = query(cancel);
    EXPECT_EQ(lists.Active.size(), 4u);
    EXPECT_EQ(lists.All.size(), 4u);
    EXPECT_EQ(one.Queries(), 2);
    EXPECT_EQ(two.Queries(), 2);
    // Both hosts held both questions together.
    EXPECT_EQ(inFlight->most.load(), 4);
    // The blocking calls ask for one list each, of every host at once.
    inFlight->most = 0;
    EXPECT_EQ(source.ActivePages().size(), 4u);
    EXPECT_EQ(one.Queries(), 3);
    EXPECT_EQ(inFlight->most.load(), 2);
    EXPECT_EQ(source.AllPages().size(), 4u);
    EXPECT_EQ(two.Queries(), 4);
}

TEST(BridgePageSource, ACancelledQueryEndsSoonWithTheAnswersSoFar) {
    QTemporaryDir folder;
    StandInHost quick(folder.path(), 51, Behaviour::Answer, 0, QStringLiteral("quick"));
    std::vector<std::unique_ptr<StandInHost>> silent;
    for (int i = 0; i < 5; ++i)
        silent.push_back(std::make_unique<StandInHost>(folder.path(), 60 + i, Behaviour::Silent));
    CBridgePageSource source(folder.path(), 20000);
    const IBrowserPageSource::DetachedQuery query = source.Detached();
    std::atomic<bool> cancel{false};
    SBrowserPageLists lists;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] { lists = query(cancel); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    cancel = true;
    worker.join();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(Urls(lists.Active),
              (QStringList{u"http://quick/active/focused"_s, u"http://quick/active/other"_s}));
}

TEST(BridgePageSource, NoFolderOrNoHostsFindNothingAtOnce) {
    std::atomic<bool> cancel{false};
    const SBrowserPageLists none = CBridgePageSource::Ask(QString(), true, true, 5000, &cancel);
    EXPECT_TRUE(none.Active.empty());
    EXPECT_TRUE(none.All.empty());
    // A socket whose listener is gone is no host (and is cleared away).
    QTemporaryDir folder;
    const int gone = ListenSocket(folder.path(), BridgeSocketName(77));
    ASSERT_GE(gone, 0);
    ::close(gone);
    EXPECT_TRUE(CBridgePageSource(folder.path(), 5000).ActivePages().empty());
    EXPECT_FALSE(QFile::exists(folder.filePath(BridgeSocketName(77))));
}

namespace {

// The add-on's answer may carry each page's site icon (base64): kept within 64 KiB, otherwise
// dropped with the page kept.
TEST(BridgePageSource, PagesKeepTheirIconsWithinTheBound) {
    const QByteArray icon("\x89PNG\r\n\x1a\n-icon", 13);
    const QByteArray over(64 * 1024 + 1, 'o');
    const QByteArray json = R"({"command":"pages","id":1,"pages":[)"
                            R"({"url":"https://a/","title":"A","focused":true,"icon":")" +
                            icon.toBase64() +
                            R"("},)"
                            R"({"url":"https://b/","title":"B","icon":")" +
                            over.toBase64() +
                            R"("},)"
                            R"({"url":"https://c/","title":"C","icon":"not base64!"},)"
                            R"({"url":"https://d/","title":"D","icon":7}]})";
    const std::vector<SBrowserPage> pages = CBridgePageSource::ParsePageList(json);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].Url, QStringLiteral("https://a/"));
    EXPECT_EQ(pages[0].Icon, icon);
    for (std::size_t i = 1; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i].Icon.isEmpty()) << pages[i].Url.toStdString();
}

} // namespace
