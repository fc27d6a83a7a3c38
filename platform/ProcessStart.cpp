#include "platform/ProcessStart.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace ProcessStart {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// An anonymous in-memory file holding the text, at its start, closed on exec (a dup2 onto a
// descriptor of the started program clears that); -1 with errno and the step in why.
int InMemoryFile(const std::string& text, std::string& why) {
    const int made = ::memfd_create("tessel-input", MFD_CLOEXEC);
    if (made < 0) {
        why = "memfd_create";
        return -1;
    }
    // Above the descriptors the program is given (0 to 3), so that no dup2 maps one onto itself.
    const int fd = ::fcntl(made, F_DUPFD_CLOEXEC, 10);
    const int code = errno;
    ::close(made);
    if (fd < 0) {
        errno = code;
        why = "fcntl";
        return -1;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            ::close(fd);
            errno = code;
            why = "write";
            return -1;
        }
        written += std::size_t(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

std::string SelfDirectory() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FindProgram(const std::string& name, const std::string& selfDir) {
    if (!selfDir.empty() && IsExecutableFile(selfDir + "/" + name))
        return selfDir + "/" + name;
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // An empty PATH entry means the current folder; only absolute folders are searched.
        if (!folder.empty() && folder[0] == '/' && IsExecutableFile(folder + "/" + name))
            return folder + "/" + name;
        start = end + 1;
    }
    return {};
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args, int* pid) {
    return StartDetached(program, args, StartStreams{}, pid);
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const StartStreams& streams, int* pid, std::string* error) {
    const auto fail = [error](int code, const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(code);
        return false;
    };
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The input texts in anonymous files, read from their start by the program.
    int inputFd = -1;
    int extraFd = -1;
    const auto closeInputs = [&] {
        if (inputFd >= 0)
            ::close(inputFd);
        if (extraFd >= 0)
            ::close(extraFd);
    };
    if (streams.input) {
        std::string why;
        inputFd = InMemoryFile(*streams.input, why);
        if (inputFd < 0)
            return fail(errno, why.c_str());
    }
    if (streams.extraInput) {
        std::string why;
        extraFd = InMemoryFile(*streams.extraInput, why);
        if (extraFd < 0) {
            const int code = errno;
            closeInputs();
            return fail(code, why.c_str());
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    else if (streams.detachInputOutput)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (inputFd >= 0 || streams.detachInputOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        closeInputs();
        return fail(ENOMEM, "posix_spawnattr_init");
    }
    // Its own session, so that it outlives the browser's process group; the default SIGCHLD
    // handling for it even though the host ignores SIGCHLD to leave no zombies behind.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t started = 0;
    const int rc = posix_spawn(&started, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    closeInputs();
    if (rc != 0)
        return fail(rc, "posix_spawn");
    if (pid)
        *pid = static_cast<int>(started);
    return true;
}

} // namespace ProcessStart
