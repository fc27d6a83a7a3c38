/*
 * Lists this user's live processes from /proc and reports when chosen processes end. List keeps
 * numeric folders owned by the real user id, skips zombies, and names each process from its exe
 * link, falling back to comm. CProcessEndWatch holds one pidfd per watched pid with a read
 * notifier. When a notifier fires, it is disabled, and both the removal of the entry and the
 * handler call are queued on the event loop through m_context.
 */
#include "platform/OwnProcesses.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace OwnProcesses {
namespace {

// An empty name fails, and so does any name with a non-digit, so only folders like "1234" pass and
// "self" or ".." do not.
bool IsNumber(const char* s) {
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// The state letter of /proc/PID/stat (after the command name in parentheses).
char State(const std::string& folder) {
    std::ifstream in(folder + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name may itself hold ')' or spaces, so the last ')' is taken and the state sits
    // two characters after it. Example: "12 (a) b) S 1" has its last ')' at 8, giving 'S' at 10. A
    // short or unreadable line gives '?'.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

std::string NameOf(const std::string& folder) {
    char buffer[4096];
    const ssize_t n = ::readlink((folder + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string path(buffer, std::size_t(n));
        const std::string deleted = " (deleted)";
        // Strips the mark the kernel adds to an unlinked executable, so "/opt/x/foo (deleted)"
        // gives "foo".
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::ifstream in(folder + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

std::vector<SProcess> List(const std::string& procRoot) {
    std::vector<SProcess> found;
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir)
        return found;
    const uid_t me = ::getuid();
    while (const dirent* e = ::readdir(dir)) {
        if (!IsNumber(e->d_name))
            continue;
        const std::string folder = procRoot + '/' + e->d_name;
        struct stat st {};
        // The folder's owner is compared with the real user id. A process that ends between
        // readdir and stat fails the stat and is skipped.
        if (::stat(folder.c_str(), &st) != 0 || st.st_uid != me)
            continue;
        if (State(folder) == 'Z')
            continue;
        SProcess p;
        p.pid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
        p.name = NameOf(folder);
        if (!p.name.empty())
            found.push_back(std::move(p));
    }
    ::closedir(dir);
    return found;
}

} // namespace OwnProcesses

struct CProcessEndWatch::Entry {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    // The notifier goes first, so it never watches a closed descriptor.
    ~Entry() {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

CProcessEndWatch::CProcessEndWatch(Handler onEnd) : m_onEnd(std::move(onEnd)) {}

CProcessEndWatch::~CProcessEndWatch() = default;

void CProcessEndWatch::WatchOnly(const std::vector<pid_t>& pids) {
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        if (std::find(pids.begin(), pids.end(), it->first) == pids.end())
            it = m_watched.erase(it);
        else
            ++it;
    }
    for (pid_t pid : pids) {
        // A pid already watched keeps its entry, and once kMaxWatched entries exist the remaining
        // pids stay unwatched.
        if (m_watched.count(pid) || m_watched.size() >= kMaxWatched)
            continue;
        const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0)
            continue; // gone already, or no pidfd here: the next scan tells
        auto entry = std::make_unique<Entry>();
        entry->fd = fd;
        entry->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(entry->notifier.get(), &QSocketNotifier::activated, &m_context,
                         [this, pid] {
                             // Readable: the process has ended. The handler runs after this
                             // notifier is gone.
                             if (auto it = m_watched.find(pid); it != m_watched.end())
                                 it->second->notifier->setEnabled(false);
                             // Deferred because Drop destroys the notifier whose activated signal
                             // is still running. The zero timer also does nothing once m_context
                             // is gone.
                             QTimer::singleShot(0, &m_context, [this, pid] {
                                 Drop(pid);
                                 if (m_onEnd)
                                     m_onEnd(pid);
                             });
                         });
        m_watched[pid] = std::move(entry);
    }
}

void CProcessEndWatch::Drop(pid_t pid) {
    m_watched.erase(pid);
}
