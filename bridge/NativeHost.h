#pragma once

// tesselbridge: the native messaging host that the browser add-on starts. It reads framed
// messages from standard input and starts tesselbox for "show" and "addurls". While the add-on
// keeps its port open the host also serves tesselbox's page queries (see HostChannel.h): those
// are the only messages it writes to the browser.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bridge {

// Frames announcing more than this are not kept: their bytes are skipped as they arrive and the
// message is dropped. The add-on's messages are small (a list of 10,000 tabs takes about 2 MiB);
// the cap bounds what one message can cost the host to keep and parse.
constexpr std::uint32_t kMaxMessageBytes = 8u * 1024u * 1024u;

// Messages nesting arrays and objects deeper than this are dropped before they are parsed (the
// add-on's nest three deep).
constexpr int kMaxNesting = 16;

// The longest URL list handed to tesselbox as an argument: Linux takes at most 128 KiB in one
// argument. A longer list is given on tesselbox's standard input ("/addurlsinput").
constexpr std::size_t kMaxUrlListArgument = 96u * 1024u;

// A site icon that the add-on sends with a page is at most this large (decoded); a larger one is
// dropped and the page added without it.
constexpr std::size_t kMaxIconBytes = 64u * 1024u;

// The browsers take at most this much from a host in one message.
constexpr std::uint32_t kMaxOutgoingBytes = 1024u * 1024u;

enum class FrameResult {
    Message,  // text holds the message, cut at its first zero byte
    Dropped,  // the frame was too long and was skipped; read the next one
    End,      // input ended, a frame was cut short, or it announced length 0
    NeedMore, // no whole frame yet: feed more input
};

// Splits the bytes of standard input into frames: a 32-bit little-endian length, then that many
// bytes. Bytes are fed as they arrive; an oversized frame is skipped without being kept.
class CNativeFrameReader {
public:
    explicit CNativeFrameReader(std::uint32_t maxBytes = kMaxMessageBytes) : m_maxBytes(maxBytes) {}
    void Feed(const char* data, std::size_t size);
    // The input has ended: what is left can only give whole frames, then End.
    void FeedEnd() { m_inputEnded = true; }
    FrameResult Next(std::string& text);

private:
    std::uint32_t m_maxBytes;
    std::string m_buffer;
    std::uint64_t m_skipLeft = 0;
    bool m_skipping = false;
    bool m_inputEnded = false;
    bool m_ended = false;
};

// Writes one frame; false when the text is over kMaxOutgoingBytes (nothing is written) or the
// write failed.
bool WriteFrame(int fd, const std::string& text);

struct Page {
    std::string url;   // UTF-8
    std::string title; // UTF-8
    std::string icon;  // the tab's site icon as the browser had it (bytes, not decoded), or empty
};

struct ParsedMessage {
    bool show = false;
    bool addUrls = false;
    std::vector<Page> pages;
};

// Parses the JSON text of one message. Returns nothing for a message the host cannot act on:
// not JSON, nested too deep, over kMaxMessageBytes, a "command" other than "show" and "addurls",
// an "addurls" message without "urls", a page without "url" or "title" strings, or a field
// holding a zero character (an argument cannot carry it). A lone surrogate escape in a text
// becomes U+FFFD; the rest of the message is kept. A page's "icon" (base64) is kept when it
// decodes to at most kMaxIconBytes; any other icon is dropped and the page kept.
std::optional<ParsedMessage> ParseMessage(const std::string& text);

// One field of the URL list text: backslash and comma escaped. Arguments travel as a vector, so
// double quotes need no escaping (nothing splits the command line again).
std::string EscapeField(const std::string& field);

// The URL list text handed to tesselbox after "/addurls".
std::string BuildUrlList(const std::vector<Page>& pages);

// The site icons of the pages as tesselbox reads them after "/siteiconsinput" (from file
// descriptor 3): {"icons":[{"url":"...","data":"<base64>"}, ...]}, pages without an icon left out.
std::string BuildIconList(const std::vector<Page>& pages);

// How tesselbox is started for a message: its arguments (without the program name), the text
// for its standard input when the URL list is too long for an argument, and the icon list for
// its file descriptor 3 when a page came with its icon (tesselbox decodes and keeps them).
struct HostLaunch {
    std::vector<std::string> args;
    std::optional<std::string> input;
    std::optional<std::string> icons;
};
HostLaunch BuildLaunch(const ParsedMessage& message);

// One message of the add-on, read once: the id when it answers a page query
// ({"command": "pages", "id": N, ...}), and the message as ParseMessage reads it.
struct AddonMessage {
    std::optional<std::uint32_t> answerId;
    bool bookmarks = false; // a bookmark synchronization message ("command": "bookmarks-...")
    std::optional<ParsedMessage> message;
};
AddonMessage ReadAddonMessage(const std::string& text);

// Whether the text is a bookmark synchronization request that tesselbox may pass to the add-on:
// a JSON object within the caps (kMaxOutgoingBytes, kMaxNesting) whose "request" begins with
// "bookmarks-".
bool IsBookmarkRequest(const std::string& text);

// The id of a message answering a page query, or nothing for any other message.
std::optional<std::uint32_t> PagesAnswerId(const std::string& text);

} // namespace bridge
