#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

// The processes of this user, from /proc: where a Wayland session shows no other program's
// windows, the browser monitor knows browsers by their programs.
namespace OwnProcesses {

struct SProcess {
    pid_t pid = 0;
    // The file name of the process's executable ("chromium", "firefox-esr"), without a
    // " (deleted)" mark; the kernel's 15-character command name when the link is unreadable.
    std::string name;
};

// The live processes of the real user of this process (zombies left out), in /proc's order.
// procRoot: the /proc folder (tests give another).
std::vector<SProcess> List(const std::string& procRoot = "/proc");

} // namespace OwnProcesses

// Tells at once when watched processes end, through a pidfd each (Linux 5.3 on); a process
// whose pidfd cannot be had is seen ending only by the next scan.
class CProcessEndWatch {
public:
    using Handler = std::function<void(pid_t)>;
    explicit CProcessEndWatch(Handler onEnd);
    ~CProcessEndWatch();
    CProcessEndWatch(const CProcessEndWatch&) = delete;
    CProcessEndWatch& operator=(const CProcessEndWatch&) = delete;

    // Watches exactly these processes from now on (new ones added, others dropped).
    void WatchOnly(const std::vector<pid_t>& pids);
    std::size_t Watched() const { return m_watched.size(); }

    static constexpr std::size_t kMaxWatched = 256;

private:
    struct Entry;
    void Drop(pid_t pid);

    Handler m_onEnd;
    std::map<pid_t, std::unique_ptr<Entry>> m_watched;
    QObject m_context;
};
