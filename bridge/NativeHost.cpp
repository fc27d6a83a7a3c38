#include "bridge/NativeHost.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <climits>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace bridge {

namespace {

bool ReadExactly(std::FILE* in, char* buffer, std::size_t size) {
    return std::fread(buffer, 1, size, in) == size;
}

bool SkipExactly(std::FILE* in, std::uint64_t size) {
    char chunk[65536];
    while (size > 0) {
        const std::size_t n = size < sizeof chunk ? static_cast<std::size_t>(size) : sizeof chunk;
        if (!ReadExactly(in, chunk, n))
            return false;
        size -= n;
    }
    return true;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

FrameResult ReadFrame(std::FILE* in, std::string& text, std::uint32_t maxBytes) {
    unsigned char prefix[4];
    if (!ReadExactly(in, reinterpret_cast<char*>(prefix), sizeof prefix))
        return FrameResult::End;
    const std::uint32_t length = std::uint32_t(prefix[0]) | std::uint32_t(prefix[1]) << 8 |
                                 std::uint32_t(prefix[2]) << 16 | std::uint32_t(prefix[3]) << 24;
    if (length == 0)
        return FrameResult::End;
    if (length > maxBytes)
        return SkipExactly(in, length) ? FrameResult::Dropped : FrameResult::End;
    text.assign(length, '\0');
    if (!ReadExactly(in, text.data(), length))
        return FrameResult::End;
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return FrameResult::Message;
}

std::optional<ParsedMessage> ParseMessage(const std::string& text) {
    namespace pt = boost::property_tree;
    pt::ptree tree;
    try {
        std::istringstream stream(text);
        pt::read_json(stream, tree);
        ParsedMessage message;
        const std::string command = tree.get<std::string>("command");
        if (command == "show") {
            message.show = true;
        } else if (command == "addurls") {
            message.addUrls = true;
            for (const auto& child : tree.get_child("urls")) {
                Page page{child.second.get<std::string>("url"),
                          child.second.get<std::string>("title")};
                if (page.url.find('\0') != std::string::npos ||
                    page.title.find('\0') != std::string::npos)
                    return std::nullopt;
                message.pages.push_back(std::move(page));
            }
        }
        return message;
    } catch (const pt::ptree_error&) {
        return std::nullopt;
    }
}

std::string EscapeField(const std::string& field) {
    std::string out;
    out.reserve(field.size() + 8);
    for (char c : field) {
        if (c == '\\' || c == ',')
            out += '\\';
        out += c;
    }
    return out;
}

std::string BuildUrlList(const std::vector<Page>& pages) {
    std::string text;
    for (const Page& page : pages) {
        text += EscapeField(page.url);
        text += ',';
        text += EscapeField(page.title);
        text += ',';
    }
    // The comma after the last title is dropped, except when that title is empty: the reader
    // takes a comma at the very end as closing the last field, so "url," would lose the empty
    // title and make the field count odd, refusing the whole list.
    if (!text.empty() && !pages.back().title.empty())
        text.pop_back();
    return text;
}

std::vector<std::string> BuildArguments(const ParsedMessage& message) {
    if (message.show)
        return {"/show"};
    if (message.addUrls)
        return {"/addurls", BuildUrlList(message.pages)};
    return {};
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

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return false;
    // Its own session, so that it outlives the browser's process group; the default SIGCHLD
    // handling for it even though the host ignores SIGCHLD to leave no zombies behind.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

std::string SelfDirectory() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int RunHost(std::FILE* in, const std::string& programPath) {
    // Started programs are not waited for; ignoring SIGCHLD lets the system reap them.
    std::signal(SIGCHLD, SIG_IGN);
    std::string text;
    for (;;) {
        const FrameResult result = ReadFrame(in, text);
        if (result == FrameResult::End)
            break;
        if (result == FrameResult::Dropped)
            continue;
        const std::optional<ParsedMessage> message = ParseMessage(text);
        if (!message || programPath.empty())
            continue;
        StartDetached(programPath, BuildArguments(*message));
    }
    return 0;
}

} // namespace bridge
