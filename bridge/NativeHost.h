#pragma once

// tesselbridge: the native messaging host that the browser add-on starts. It reads framed
// messages from standard input and starts tesselbox for each one; it never answers the browser.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bridge {

// Frames announcing more than this are not read into memory: their bytes are skipped and the
// message is dropped (the browsers themselves send at most 4 GiB; a page list never needs more).
constexpr std::uint32_t kMaxMessageBytes = 64u * 1024u * 1024u;

enum class FrameResult {
    Message, // text holds the message, cut at its first zero byte
    Dropped, // the frame was too long and was skipped; read the next one
    End,     // input ended, a frame was cut short, or it announced length 0
};

// Reads one frame: a 32-bit little-endian length, then that many bytes.
FrameResult ReadFrame(std::FILE* in, std::string& text, std::uint32_t maxBytes = kMaxMessageBytes);

struct Page {
    std::string url;   // UTF-8
    std::string title; // UTF-8
};

struct ParsedMessage {
    bool show = false;
    bool addUrls = false;
    std::vector<Page> pages;
};

// Parses the JSON text of one message. Returns nothing for a message the host cannot act on:
// not JSON, no "command", an "addurls" message without "urls", a page without "url" or "title",
// or a field holding a zero character (an argument cannot carry it).
std::optional<ParsedMessage> ParseMessage(const std::string& text);

// One field of the URL list text: backslash and comma escaped. Arguments travel as a vector, so
// double quotes need no escaping (nothing splits the command line again).
std::string EscapeField(const std::string& field);

// The URL list text handed to tesselbox after "/addurls".
std::string BuildUrlList(const std::vector<Page>& pages);

// The arguments (without the program name) tesselbox is started with for a message.
std::vector<std::string> BuildArguments(const ParsedMessage& message);

// Runs the host on the given input until it ends. Returns the exit code.
int RunHost(std::FILE* in, const std::string& programPath);

} // namespace bridge
