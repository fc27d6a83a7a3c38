/*
 * Handles the native-messaging wire format and the add-on's JSON. CNativeFrameReader turns input
 * bytes into messages, each a 4-byte little-endian length followed by the text, and skips frames
 * over its limit; WriteFrame writes the same format. ReadAddonMessage sorts a message into a pages
 * answer, a bookmark message or a show/addurls command. BuildLaunch turns a command into program
 * arguments plus optional input text and icon JSON.
 */
#include "bridge/NativeHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace bridge {

// While an oversized frame is being skipped, incoming bytes count down m_skipLeft first and only
// the remainder is buffered. Example: 10 bytes with m_skipLeft 4 discard 4 and buffer 6.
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

// Each call yields one result: Message with text set, Dropped once per skipped frame, NeedMore, or
// End. A zero length prefix ends the stream for good.
FrameResult CNativeFrameReader::Next(std::string& text) {
    if (m_ended)
        return FrameResult::End;
    // Not a whole frame (or skip) yet: more input, or the end when none will come.
    const auto waitForInput = [this] {
        m_ended = m_inputEnded;
        return m_ended ? FrameResult::End : FrameResult::NeedMore;
    };
    if (m_skipping) {
        // Dropped comes only after every byte of the oversized frame has passed, so the next
        // prefix is read where it begins.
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
    // An oversized frame is never buffered. Example: m_maxBytes 100, length 300, 150 bytes
    // present: all 150 are erased, m_skipLeft becomes 150, and the recursive call waits for input.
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
    // The text is cut at the first zero byte, so nothing after it reaches the JSON parser.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return FrameResult::Message;
}

bool WriteFrame(int fd, const std::string& text) {
    // A text over the cap writes nothing. Short writes and EINTR are retried; any other failure or
    // a zero-byte write returns false, possibly after part of the frame went out.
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

// Whether the JSON text nests arrays and objects at most maxDepth deep (strings skipped). Checked
// before the text is parsed, so a message of nothing but brackets costs no more than a scan.
bool NestingWithin(const std::string& text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    // A backslash in a string skips the next character, so an escaped quote does not end the
    // string. Closers are not matched to openers; only the depth reached is limited.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// UTF-8 of a decoded JSON string; a lone surrogate (an escape such as "\\ud800" without its
// pair) becomes U+FFFD instead of spoiling the text.
std::string Utf8Of(const QString& text) {
    // Only text with an unpaired surrogate is rebuilt one unit at a time; proper high-low pairs
    // are kept.
    if (QStringView(text).isValidUtf16())
        return text.toStdString();
    QString sound;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            sound += c;
            sound += text[++i];
        } else if (c.isSurrogate()) {
            sound += QChar(QChar::ReplacementCharacter);
        } else {
            sound += c;
        }
    }
    return sound.toStdString();
}

// A string member, or nothing when it is missing, not a string or holds a zero character (an
// argument cannot carry it).
std::optional<std::string> StringMember(const QJsonObject& object, QLatin1StringView name) {
    const QJsonValue value = object.value(name);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.contains(QChar(0)))
        return std::nullopt;
    return Utf8Of(text);
}

// The bytes of a page's icon: base64 within kMaxIconBytes once decoded, else nothing.
std::string IconOf(const QJsonValue& value) {
    if (!value.isString())
        return {};
    const QString text = value.toString();
    // Four characters of base64 for three bytes; a longer text cannot be within the cap.
    if (text.isEmpty() || std::size_t(text.size()) > (kMaxIconBytes + 2) / 3 * 4)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() ||
        std::size_t(decoded.decoded.size()) > kMaxIconBytes)
        return {};
    return decoded.decoded.toStdString();
}

// The message as the host acts on it: "show", or "addurls" with its pages.
std::optional<ParsedMessage> ReadCommand(const QJsonObject& object) {
    // An entry that is not an object, or lacks a string url or title, rejects the whole message; a
    // bad icon only drops that page's icon.
    const QJsonValue command = object.value(QLatin1StringView("command"));
    ParsedMessage message;
    if (command == QLatin1StringView("show")) {
        message.show = true;
        return message;
    }
    if (command != QLatin1StringView("addurls"))
        return std::nullopt;
    const QJsonValue urls = object.value(QLatin1StringView("urls"));
    if (!urls.isArray())
        return std::nullopt;
    message.addUrls = true;
    const QJsonArray list = urls.toArray();
    message.pages.reserve(std::size_t(list.size()));
    for (const QJsonValue entry : list) {
        const QJsonObject page = entry.toObject();
        std::optional<std::string> url = StringMember(page, QLatin1StringView("url"));
        std::optional<std::string> title = StringMember(page, QLatin1StringView("title"));
        if (!url || !title)
            return std::nullopt;
        message.pages.push_back(Page{std::move(*url), std::move(*title),
                                     IconOf(page.value(QLatin1StringView("icon")))});
    }
    return message;
}

} // namespace

// Size and nesting are checked before parsing, so a large or deeply nested text is refused
// cheaply. A pages message gets answerId only for a whole number from 0 to 4294967295: id 7 gives
// 7, while 7.5 or -1 gives none. A pages message is never read as a command.
AddonMessage ReadAddonMessage(const std::string& text) {
    AddonMessage read;
    if (text.size() > kMaxMessageBytes || !NestingWithin(text, kMaxNesting))
        return read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), qsizetype(text.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return read;
    const QJsonObject object = document.object();
    if (object.value(QLatin1StringView("command")) == QLatin1StringView("pages")) {
        const QJsonValue id = object.value(QLatin1StringView("id"));
        const double number = id.toDouble(-1);
        if (id.isDouble() && number >= 0 && number <= 4294967295.0 &&
            number == double(qint64(number)))
            read.answerId = std::uint32_t(number);
        return read;
    }
    // A bookmark message is only marked here; its text is passed on as it came.
    if (object.value(QLatin1StringView("command")).toString().startsWith(u"bookmarks-")) {
        read.bookmarks = true;
        return read;
    }
    read.message = ReadCommand(object);
    return read;
}

// Accepts any JSON object whose request member starts with "bookmarks-"; other members are not
// checked.
bool IsBookmarkRequest(const std::string& text) {
    if (text.size() > kMaxOutgoingBytes || !NestingWithin(text, kMaxNesting))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), qsizetype(text.size())), &error);
    return error.error == QJsonParseError::NoError && document.isObject() &&
           document.object()
               .value(QLatin1StringView("request"))
               .toString()
               .startsWith(u"bookmarks-");
}

std::optional<ParsedMessage> ParseMessage(const std::string& text) {
    return ReadAddonMessage(text).message;
}

// Example: a,b\c becomes a\,b\\c, so a comma inside a URL or title does not split a field.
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

// Example: pages (u1, "T") and (u2, "") give "u1,T,u2,", the final comma kept because the last
// title is empty.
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

// Only pages with an icon are listed; with none the result is empty, and BuildLaunch then passes
// no icon input.
std::string BuildIconList(const std::vector<Page>& pages) {
    QJsonArray icons;
    for (const Page& page : pages) {
        if (page.icon.empty())
            continue;
        QJsonObject entry;
        entry.insert(QLatin1StringView("url"), QString::fromStdString(page.url));
        entry.insert(QLatin1StringView("data"),
                     QString::fromLatin1(QByteArray::fromStdString(page.icon).toBase64()));
        icons.append(entry);
    }
    if (icons.isEmpty())
        return {};
    QJsonObject list;
    list.insert(QLatin1StringView("icons"), icons);
    return QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();
}

// show takes precedence over addurls, and a message with neither gives an empty launch. A list
// over kMaxUrlListArgument goes to the program's input instead of its arguments.
HostLaunch BuildLaunch(const ParsedMessage& message) {
    if (message.show)
        return {{"/show"}, std::nullopt, std::nullopt};
    if (!message.addUrls)
        return {};
    HostLaunch launch;
    std::string list = BuildUrlList(message.pages);
    if (list.size() <= kMaxUrlListArgument) {
        launch.args = {"/addurls", std::move(list)};
    } else {
        launch.args = {"/addurlsinput"};
        launch.input = std::move(list);
    }
    if (std::string icons = BuildIconList(message.pages); !icons.empty()) {
        launch.args.push_back("/siteiconsinput");
        launch.icons = std::move(icons);
    }
    return launch;
}

std::optional<std::uint32_t> PagesAnswerId(const std::string& text) {
    return ReadAddonMessage(text).answerId;
}

} // namespace bridge
