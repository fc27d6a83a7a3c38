#include "bridge/NativeHost.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace bridge {

void CNativeFrameReader::Feed(const char* data, std::size_t size) {
    if (m_ended)
        return;
    if (m_skipping) {
        const std::size_t skipped = size < m_skipLeft ? size : std::size_t(m_skipLeft);
        m_skipLeft -= skipped;
        data += skipped;
        size -= skipped;
    }
    m_buffer.append(data, size);
}

FrameResult CNativeFrameReader::Next(std::string& text) {
    if (m_ended)
        return FrameResult::End;
    // Not a whole frame (or skip) yet: more input, or the end when none will come.
    const auto waitForInput = [this] {
        m_ended = m_inputEnded;
        return m_ended ? FrameResult::End : FrameResult::NeedMore;
    };
    if (m_skipping) {
        if (m_skipLeft == 0) {
            m_skipping = false;
            return FrameResult::Dropped;
        }
        return waitForInput();
    }
    if (m_buffer.size() < 4)
        return waitForInput();
    const auto* prefix = reinterpret_cast<const unsigned char*>(m_buffer.data());
    const std::uint32_t length = std::uint32_t(prefix[0]) | std::uint32_t(prefix[1]) << 8 |
                                 std::uint32_t(prefix[2]) << 16 | std::uint32_t(prefix[3]) << 24;
    if (length == 0) {
        m_ended = true;
        return FrameResult::End;
    }
    if (length > m_maxBytes) {
        const std::size_t have = m_buffer.size() - 4;
        const std::size_t skipped = have < length ? have : length;
        m_buffer.erase(0, 4 + skipped);
        m_skipLeft = length - skipped;
        m_skipping = true;
        return Next(text);
    }
    if (m_buffer.size() - 4 < length)
        return waitForInput();
    text.assign(m_buffer, 4, length);
    m_buffer.erase(0, 4 + std::size_t(length));
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return FrameResult::Message;
}

bool WriteFrame(int fd, const std::string& text) {
    if (text.size() > kMaxOutgoingBytes)
        return false;
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string frame{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                      char((n >> 24) & 0xFF)};
    frame += text;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t written = ::write(fd, frame.data() + sent, frame.size() - sent);
        if (written > 0)
            sent += std::size_t(written);
        else if (written < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

namespace {

namespace pt = boost::property_tree;

// The message as the host acts on it; throws pt::ptree_error for one it cannot act on.
ParsedMessage ReadCommand(const pt::ptree& tree) {
    ParsedMessage message;
    const std::string command = tree.get<std::string>("command");
    if (command == "show") {
        message.show = true;
    } else if (command == "addurls") {
        message.addUrls = true;
        for (const auto& child : tree.get_child("urls")) {
            Page page{child.second.get<std::string>("url"), child.second.get<std::string>("title")};
            if (page.url.find('\0') != std::string::npos ||
                page.title.find('\0') != std::string::npos)
                throw pt::ptree_error("a field holds a zero character");
            message.pages.push_back(std::move(page));
        }
    }
    return message;
}

} // namespace

AddonMessage ReadAddonMessage(const std::string& text) {
    AddonMessage read;
    pt::ptree tree;
    try {
        std::istringstream stream(text);
        pt::read_json(stream, tree);
    } catch (const pt::ptree_error&) {
        return read;
    }
    if (tree.get<std::string>("command", "") == "pages")
        if (const boost::optional<std::uint32_t> id = tree.get_optional<std::uint32_t>("id"))
            read.answerId = *id;
    try {
        read.message = ReadCommand(tree);
    } catch (const pt::ptree_error&) {
    }
    return read;
}

std::optional<ParsedMessage> ParseMessage(const std::string& text) {
    return ReadAddonMessage(text).message;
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

std::optional<std::uint32_t> PagesAnswerId(const std::string& text) {
    return ReadAddonMessage(text).answerId;
}

} // namespace bridge
