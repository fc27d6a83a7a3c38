#include "cli/CheckLinksCommand.h"

#include <QTextStream>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int) {
    g_interrupted.store(true);
}

// Installs the Ctrl+C handler for its lifetime and restores the previous one.
class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted.store(false);
        struct sigaction action = {};
        action.sa_handler = &OnInterrupt;
        sigemptyset(&action.sa_mask);
        m_installed = ::sigaction(SIGINT, &action, &m_previous) == 0;
    }
    ~InterruptGuard() {
        if (m_installed)
            ::sigaction(SIGINT, &m_previous, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_previous = {};
    bool m_installed = false;
};

} // namespace

int RunCheckLinksCommand(const QStringList& args, const LinkCheckLoadFunc& load,
                         const LinkCheckSaveFunc& save) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    InterruptGuard guard;
    CLinkCheckCommandEnv env;
    env.out = &out;
    env.err = &err;
    env.showProgress = ::isatty(STDERR_FILENO) == 1;
    env.interrupted = &g_interrupted;
    return RunLinkCheckCommand(args, load, save, env);
}
