#include "bridge/NativeHost.h"

#include "platform/ProcessStart.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <climits>
#include <csignal>
#include <cstring>
#include <sstream>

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
        ProcessStart::StartDetached(programPath, BuildArguments(*message));
    }
    return 0;
}

} // namespace bridge
