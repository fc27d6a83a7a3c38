#include "bridge/HostChannel.h"
#include "bridge/Manifest.h"
#include "platform/InstanceChannel.h"
#include "platform/ProcessStart.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

char g_socketPath[4096];

// The browser ends a host that does not leave when asked: the live socket goes with it.
void OnTerminate(int) {
    if (g_socketPath[0])
        ::unlink(g_socketPath);
    ::_exit(0);
}

} // namespace

// Started by the browser with arguments of its own: the add-on's origin
// ("chrome-extension://<id>/") from the Chromium family, the manifest path and the add-on id from
// Firefox. Only an add-on we know is served. "--install" and "--uninstall" as the first argument
// are ours.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--install" || args[0] == "--uninstall")) {
        const std::string dir = ProcessStart::SelfDirectory();
        return bridge::RunManifestCommand(args, dir + "/tesselbridge");
    }
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::vector<std::string> allowed =
        bridge::AllowedAddonIds(home ? home : "", configHome ? configHome : "");
    if (!bridge::IsAllowedCaller(args, allowed)) {
        std::fputs("tesselbridge: not started by the Tessel add-on; nothing is served\n", stderr);
        return 1;
    }
    // Started programs are not waited for; ignoring SIGCHLD lets the system reap them. A
    // browser that closed the pipe makes a write fail instead of ending the host before it
    // removed its socket.
    std::signal(SIGCHLD, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    bridge::CHostChannel::Options options;
    options.programPath = ProcessStart::FindProgram("tesselbox", ProcessStart::SelfDirectory());
    // Not found: the start beside this program fails, and says so on standard error.
    if (options.programPath.empty())
        options.programPath = ProcessStart::SelfDirectory() + "/tesselbox";
    options.socketFolder = InstanceChannel::Folder();
    bridge::CHostChannel host(options);
    // Set before the socket exists, so a signal in between finds an empty path.
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    return host.Run([](const QString& path) {
        const QByteArray encoded = QFile::encodeName(path);
        std::strncpy(g_socketPath, encoded.constData(), sizeof g_socketPath - 1);
    });
}
