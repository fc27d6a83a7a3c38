#pragma once

#include "common/Notifier.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Asks the maker's update server whether a newer version than the running one exists: one
// HTTP POST of "p=qv&v=<major.minor.patch>" to the object "/check.php"; the reply is two
// hexadecimal digits, the second not 0 meaning that an update is available.

// The numbered texts of the check's window.
namespace UpdateCheckText {
inline constexpr int Checking = 327;
inline constexpr int Available = 328;
inline constexpr int Latest = 329;
inline constexpr int Unreachable = 330;
} // namespace UpdateCheckText

struct CUpdateCheckResult {
    bool valid = false;           // the server was reached and gave a well-formed reply
    bool updateAvailable = false; // meaningful only when valid
};

struct CUpdateCheckConfig {
    // Scheme, host and port of the update server; empty: CurrentMakerHosts().updateServer.
    QString server;
    // The version sent; empty: the running program's (UpdateCheck::ProgramVersion).
    QString version;
    // Whether the computer is connected at all; empty: UpdateCheck::HasNetworkConnection.
    std::function<bool()> isConnected;
    int connectTimeoutMs = 60000;
    int stallTimeoutSec = 60;
};

namespace UpdateCheck {

inline constexpr char AgentName[] = "Ombrix/Tessel";
inline constexpr char Object[] = "/check.php";
inline constexpr char ContentType[] = "Content-Type: application/x-www-form-urlencoded";
// At most this many bytes of the reply are read.
inline constexpr int ReplyBytes = 1024;

// "major.minor.patch" of a version text ("1.2.3" or "1.2.3.4"); empty when the text does not
// start with three numbers.
QString VersionText(const QString& version);
// The running program's version as sent (from the version the build compiled in).
QString ProgramVersion();

// "p=qv&v=" followed by the version (which may be empty).
QByteArray RequestBody(const QString& version);

// Reads a reply body: valid when its first ReplyBytes bytes, counted up to the first zero
// byte, are exactly two characters; the two are read as single hexadecimal digits (a
// character that is none reads as 0), and an update is available when the second is not 0.
CUpdateCheckResult ReadReply(const QByteArray& reply);

// The text to show for a result: Available, Latest or Unreachable.
int OutcomeTextId(const CUpdateCheckResult& result);

// True when an interface other than the loopback one is up and has an address.
bool HasNetworkConnection();

// The worker's whole check, on the calling thread. Only a reply with a 2xx status counts.
CUpdateCheckResult Run(const CUpdateCheckConfig& config);

} // namespace UpdateCheck

// The object that the update window keeps for the whole run: it starts checks on worker
// threads of their own and holds the result of the last one to finish. Checks may overlap;
// each posts its own completion.
class CUpdateCheck {
public:
    explicit CUpdateCheck(INotifier& notifier, CUpdateCheckConfig config = {});
    // Waits for checks still running (their requests end at their time-outs).
    ~CUpdateCheck();
    CUpdateCheck(const CUpdateCheck&) = delete;
    CUpdateCheck& operator=(const CUpdateCheck&) = delete;

    // Clears the result-valid flag and starts a check. When it has stored its result, onDone
    // is posted to the notifier (it runs on the owner's thread).
    void Start(std::function<void()> onDone);

    bool ResultValid() const { return m_valid.load(); }
    bool UpdateAvailable() const { return m_updateAvailable.load(); }
    CUpdateCheckResult Result() const { return {ResultValid(), UpdateAvailable()}; }

private:
    void Work(std::function<void()> onDone);

    INotifier& m_notifier;
    CUpdateCheckConfig m_config;
    std::atomic<bool> m_valid{false};
    std::atomic<bool> m_updateAvailable{false};
    std::mutex m_workersLock;
    std::vector<std::thread> m_workers;
};
