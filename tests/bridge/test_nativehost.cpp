/*
 * Exercises the native-messaging bridge in separate pieces. CNativeFrameReader splits a byte
 * stream into length-prefixed texts, and ParseMessage turns one text into a ParsedMessage or
 * refuses it. BuildLaunch then turns the message into the arguments, optional standard input and
 * optional icon list for the launched program. Further tests cover the limits on message size,
 * nesting and icon size, and the manifest folders and JSON written for each browser family. They
 * also cover the check of the calling add-on from the host's own arguments, and PagesAnswerId,
 * which picks out answers to the host's page queries.
 */
#include "bridge/Manifest.h"
#include "bridge/NativeHost.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace bridge;

namespace {

// Prefixes text with its byte count as four bytes, least significant first, which is the framing
// the reader expects; Frame("one") gives 03 00 00 00 followed by "one".
std::string Frame(const std::string& text) {
    const auto n = static_cast<std::uint32_t>(text.size());
    // Each shift takes the next byte up; for a length of 300 (0x12C) the four bytes are 2C 01 00
    // 00.
    std::string f{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF),
                  char((n >> 24) & 0xFF)};
    return f + text;
}

} // namespace

// Each case drives the reader through its pull protocol: Next reports End, NeedMore, Dropped or a
// finished text, and the loop answers NeedMore by feeding the next slice or, once the input is
// used up, by calling FeedEnd.
TEST(BridgeFrames, ReadsFramesUntilTheInputEnds) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> messages; // "<dropped>" for a skipped frame
    };
    // The prefix announces 9 bytes and exactly 9 follow, one more than the cap of 8 the reader is
    // built with, so the reader must skip the whole body to find the "next" frame behind it.
    const std::string huge = std::string("\x09\x00\x00\x00", 4) + "123456789";
    // Frame("abc").substr(0, 5) keeps the prefix and one letter, so the announced 3 bytes never
    // arrive and the reader yields nothing rather than a partial text; a zero-length frame ends
    // reading even with frames behind it.
    const Case cases[] = {
        {"closed at once", "", {}},
        {"two frames", Frame("one") + Frame("two"), {"one", "two"}},
        {"length 0 ends even with more frames", Frame("a") + Frame("") + Frame("b"), {"a"}},
        {"zero byte cuts the text", Frame(std::string("ab\0cd", 5)), {"ab"}},
        {"text shorter than announced", Frame("abc").substr(0, 5), {}},
        {"prefix cut short", std::string("\x03\x00", 2), {}},
        {"over the cap is skipped", huge + Frame("next"), {"<dropped>", "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and a byte at a time as a pipe may deliver it.
        for (const std::size_t chunk : {c.input.size() + 1, std::size_t(1)}) {
            // A fresh reader for each pass; its argument is the per-frame cap that the huge case
            // exceeds.
            CNativeFrameReader reader(8);
            std::vector<std::string> got;
            std::string text;
            std::size_t fed = 0;
            for (;;) {
                const FrameResult r = reader.Next(text);
                if (r == FrameResult::End)
                    break;
                if (r == FrameResult::NeedMore) {
                    // FeedEnd comes only after the last byte is fed, so a cut-short frame is
                    // judged as ended input rather than as still waiting; without it the loop
                    // would never see End.
                    if (fed >= c.input.size()) {
                        reader.FeedEnd();
                    } else {
                        // With chunk = size + 1 the first call feeds the whole input; with chunk =
                        // 1 a 7-byte frame takes seven Feed calls, so even the prefix arrives
                        // split.
                        const std::size_t n = std::min(chunk, c.input.size() - fed);
                        reader.Feed(c.input.data() + fed, n);
                        fed += n;
                    }
                    continue;
                }
                // A Dropped frame is recorded as "<dropped>" so the expected list also checks
                // where the skip happened.
                got.push_back(r == FrameResult::Dropped ? "<dropped>" : text);
            }
            // The chunk size goes into the failure message so the whole-input and byte-at-a-time
            // passes can be told apart.
            EXPECT_EQ(got, c.messages) << "chunk " << chunk;
        }
    }
}

// Every parsed case here is short and carries no icons, so BuildLaunch must put the list in the
// arguments and leave both input and icons empty.
TEST(BridgeMessages, ParsesCommandsAndBuildsArguments) {
    struct Case {
        const char* name;
        std::string json;
        bool parsed;
        std::vector<std::string> args;
    };
    // The addurls argument joins url and title of each page in order with commas, escaping commas
    // and backslashes with a backslash; a refused case gives no message at all, never a partial
    // one.
    const Case cases[] = {
        {"show", R"({"command":"show"})", true, {"/show"}},
        {"letter case counts", R"({"command":"Show"})", false, {}},
        {"unknown command starts nothing", R"({"command":"open"})", false, {}},
        {"an answer to a page query starts nothing", R"({"command":"pages","id":1})", false, {}},
        {"lone surrogates become U+FFFD, the rest is kept",
         R"({"command":"addurls","urls":[{"url":"u1","title":"a\ud800b\udc00"},)"
         R"({"url":"u2","title":"\ud83d\ude00"}]})",
         true,
         {"/addurls", "u1,a\xEF\xBF\xBD"
                      "b\xEF\xBF\xBD,u2,\xF0\x9F\x98\x80"}},
        {"a title that is not a text",
         R"({"command":"addurls","urls":[{"url":"u","title":5}]})",
         false,
         {}},
        {"nested deeper than any message of the add-on",
         R"({"command":"show","x":[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]})",
         false,
         {}},
        {"brackets inside texts do not count",
         R"({"command":"addurls","urls":[{"url":"u","title":"[[[[[[[[[[[[[[[[[[[[\"{{{{"}]})",
         true,
         {"/addurls", "u,[[[[[[[[[[[[[[[[[[[[\"{{{{"}},
        {"addurls one page",
         R"({"command":"addurls","urls":[{"url":"http://a/","title":"A"}]})",
         true,
         {"/addurls", "http://a/,A"}},
        {"addurls two pages, order kept",
         R"({"command":"addurls","urls":[{"url":"u1","title":"t1"},{"url":"u2","title":"t2"}]})",
         true,
         {"/addurls", "u1,t1,u2,t2"}},
        {"empty urls", R"({"command":"addurls","urls":[]})", true, {"/addurls", ""}},
        {"escapes commas and backslashes, not quotes",
         R"({"command":"addurls","urls":[{"url":"http://a/?x=1,2","title":"a \"b\" c\\d,e"}]})",
         true,
         {"/addurls", R"(http://a/?x=1\,2,a "b" c\\d\,e)"}},
        {"empty last title keeps its comma",
         R"({"command":"addurls","urls":[{"url":"u1","title":"t1"},{"url":"u2","title":""}]})",
         true,
         {"/addurls", "u1,t1,u2,,"}},
        {"non-ASCII passes as UTF-8",
         R"({"command":"addurls","urls":[{"url":"http://x/\u00e9","title":"\u65e5\u672c"}]})",
         true,
         {"/addurls", "http://x/\xC3\xA9,\xE6\x97\xA5\xE6\x9C\xAC"}},
        {"other members ignored", R"({"x":1,"command":"show","urls":5})", true, {"/show"}},
        {"not JSON", "show", false, {}},
        {"no command", R"({"urls":[]})", false, {}},
        {"addurls without urls", R"({"command":"addurls"})", false, {}},
        {"page without title", R"({"command":"addurls","urls":[{"url":"u"}]})", false, {}},
        {"zero character in a field",
         R"({"command":"addurls","urls":[{"url":"u","title":"a\u0000b"}]})",
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = ParseMessage(c.json);
        // The assert stops a case whose parse result is wrong, so BuildLaunch is only reached for
        // messages expected to parse.
        ASSERT_EQ(message.has_value(), c.parsed);
        if (message) {
            const HostLaunch launch = BuildLaunch(*message);
            EXPECT_EQ(launch.args, c.args);
            EXPECT_FALSE(launch.input);
            EXPECT_FALSE(launch.icons);
        }
    }
}

// A page may bring its tab's icon (base64): kept within kMaxIconBytes and handed to tesselbox on
// descriptor 3 after "/siteiconsinput". Any other icon is dropped and its page added all the
// same.
TEST(BridgeMessages, TabIconsWithinTheBoundGoAlongOnTheirOwnDescriptor) {
    // A short byte string whose base64 form is sent; the decoded bytes must come back unchanged.
    const std::string png = "\x89PNG\r\n\x1a\n-icon-bytes";
    const std::string base64 = QByteArray::fromStdString(png).toBase64().toStdString();
    // kMaxIconBytes bytes decode to exactly the bound and must be kept, while the next line's
    // single extra byte puts its icon over the bound so it is dropped.
    const std::string atBound = QByteArray(int(kMaxIconBytes), 'i').toBase64().toStdString();
    const std::string overBound = QByteArray(int(kMaxIconBytes) + 1, 'o').toBase64().toStdString();
    // Six pages: a good icon, one over the bound, text that is not base64, an object, none, and
    // one at the bound; only the first and last icons should survive.
    const std::string json = R"({"command":"addurls","urls":[)"
                             R"({"url":"https://a/","title":"A","icon":")" +
                             base64 +
                             R"("},)"
                             R"({"url":"https://b/","title":"B","icon":")" +
                             overBound +
                             R"("},)"
                             R"({"url":"https://c/","title":"C","icon":"not base64!"},)"
                             R"({"url":"https://d/","title":"D","icon":{"x":1}},)"
                             R"({"url":"https://e/","title":"E"},)"
                             R"({"url":"https://f/","title":"F","icon":")" +
                             atBound + R"("}]})";
    const auto message = ParseMessage(json);
    ASSERT_TRUE(message);
    ASSERT_EQ(message->pages.size(), 6u);
    EXPECT_EQ(message->pages[0].icon, png);
    // Pages 1 to 4 keep their url and title but end with an empty icon.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(message->pages[i].icon.empty()) << message->pages[i].url;
    EXPECT_EQ(message->pages[5].icon.size(), kMaxIconBytes);

    const HostLaunch launch = BuildLaunch(*message);
    // Every page stays in the list whatever became of its icon, and "/siteiconsinput" follows
    // because at least one icon was kept.
    EXPECT_EQ(launch.args, (std::vector<std::string>{"/addurls",
                                                     "https://a/,A,https://b/,B,https://c/,C,"
                                                     "https://d/,D,https://e/,E,https://f/,F",
                                                     "/siteiconsinput"}));
    EXPECT_FALSE(launch.input);
    ASSERT_TRUE(launch.icons);
    // The icon list is a JSON object whose "icons" array holds url and base64 data for each kept
    // icon in page order, so entries 0 and 1 are pages a and f.
    const QJsonObject list =
        QJsonDocument::fromJson(QByteArray::fromStdString(*launch.icons)).object();
    const QJsonArray icons = list.value(QStringLiteral("icons")).toArray();
    ASSERT_EQ(icons.size(), 2);
    EXPECT_EQ(icons[0].toObject().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://a/"));
    EXPECT_EQ(QByteArray::fromBase64(
                  icons[0].toObject().value(QStringLiteral("data")).toString().toLatin1()),
              QByteArray::fromStdString(png));
    EXPECT_EQ(icons[1].toObject().value(QStringLiteral("url")).toString(),
              QStringLiteral("https://f/"));

    // A long list still goes on standard input, the icons beside it.
    ParsedMessage many;
    many.addUrls = true;
    // 2000 pages push the list over kMaxUrlListArgument, so the list moves to standard input while
    // "/siteiconsinput" still follows it.
    for (int i = 0; i < 2000; ++i)
        many.pages.push_back({"https://example.org/tab/" + std::to_string(i),
                              "Tab " + std::to_string(i) + " with a title of some length",
                              i == 7 ? png : std::string()});
    const HostLaunch manyLaunch = BuildLaunch(many);
    EXPECT_EQ(manyLaunch.args, (std::vector<std::string>{"/addurlsinput", "/siteiconsinput"}));
    EXPECT_TRUE(manyLaunch.input);
    ASSERT_TRUE(manyLaunch.icons);
    // The closing quote makes the match exact: tab/7 followed by a quote cannot be tab/70 or
    // tab/700.
    EXPECT_NE(manyLaunch.icons->find("https://example.org/tab/7\""), std::string::npos);
}

// Messages an attacker could send: each is refused or read within a small cost, and never
// crashes the host.
TEST(BridgeMessages, HostileMessagesAreRefusedBeforeTheyAreParsed) {
    // Deep nesting is refused outright: 75000 opening brackets here, and 100000 unclosed braces
    // after an otherwise valid start on the next line.
    EXPECT_FALSE(ParseMessage(std::string(75000, '[')));
    EXPECT_FALSE(ParseMessage(R"({"command":"show","x":)" + std::string(100000, '{')));
    // A string member padded with kMaxMessageBytes letters puts the whole text over the size cap
    // even though its nesting is harmless.
    std::string oversized = R"({"command":"show","x":")";
    oversized.append(kMaxMessageBytes, 'a');
    oversized += "\"}";
    EXPECT_FALSE(ParseMessage(oversized));
    // A long flat array within the cap is read.
    std::string flat = R"({"command":"addurls","urls":[)";
    // Each element adds 24 bytes, so the loop stops at most 23 bytes past kMaxMessageBytes - 64;
    // the final 28-byte element and closing brackets then still leave the text 13 or more bytes
    // under the cap.
    while (flat.size() < kMaxMessageBytes - 64)
        flat += R"({"url":"u","title":"t"},)";
    flat += R"({"url":"last","title":"t"}]})";
    const auto message = ParseMessage(flat);
    ASSERT_TRUE(message);
    // Reaching the last element shows a long flat array within the cap is read to its end.
    EXPECT_EQ(message->pages.back().url, "last");
}

// Lists too long for one argument (Linux takes 128 KiB) go to tesselbox's standard input.
TEST(BridgeMessages, LongListsAreHandedOverOnStandardInput) {
    ParsedMessage message;
    message.addUrls = true;
    // Each URL carries a comma and a backslash, so the text on standard input must hold the same
    // escaping BuildUrlList applies.
    for (int i = 0; i < 2000; ++i)
        message.pages.push_back({"https://example.org/tab/" + std::to_string(i) + "?q=-,\\",
                                 "Tab " + std::to_string(i) + " with a title of some length"});
    const HostLaunch launch = BuildLaunch(message);
    // With the list on standard input the argument vector holds only "/addurlsinput" and no list.
    EXPECT_EQ(launch.args, std::vector<std::string>{"/addurlsinput"});
    ASSERT_TRUE(launch.input);
    EXPECT_GT(launch.input->size(), kMaxUrlListArgument);
    EXPECT_EQ(*launch.input, BuildUrlList(message.pages));

    // Ten pages fit in one argument, so the list is back inline as the second argument and no
    // input is prepared.
    message.pages.resize(10);
    const HostLaunch shortList = BuildLaunch(message);
    ASSERT_EQ(shortList.args.size(), 2u);
    EXPECT_EQ(shortList.args[0], "/addurls");
    EXPECT_FALSE(shortList.input);
}

// ManifestTargets takes a browser name, the home folder, a config folder that replaces
// home/.config when given, and an optional profile folder, and returns the folders where a
// manifest goes.
TEST(BridgeManifest, NamesTheHostThePathAndOnlyTheGivenAddon) {
    std::vector<std::string> folders;
    // "all" lists every Chromium-family folder under the config folder, then the Firefox folder
    // under home.
    for (const ManifestTarget& t : ManifestTargets("all", "/home/u", ""))
        folders.push_back(t.folder);
    EXPECT_EQ(folders, (std::vector<std::string>{
                           "/home/u/.config/chromium/NativeMessagingHosts",
                           "/home/u/.config/google-chrome/NativeMessagingHosts",
                           "/home/u/.config/BraveSoftware/Brave-Browser/NativeMessagingHosts",
                           "/home/u/.config/microsoft-edge/NativeMessagingHosts",
                           "/home/u/.config/vivaldi/NativeMessagingHosts",
                           "/home/u/.mozilla/native-messaging-hosts",
                       }));
    EXPECT_EQ(ManifestTargets("chrome", "/h", "/cfg")[0].folder,
              "/cfg/google-chrome/NativeMessagingHosts");
    // An unknown browser name gives no targets rather than a default.
    EXPECT_TRUE(ManifestTargets("safari", "/h", "").empty());
    // One profile folder of a Chromium-family browser; Firefox has no such folder.
    const auto profile = ManifestTargets("all", "/h", "", "/tmp/p");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].folder, "/tmp/p/NativeMessagingHosts");
    EXPECT_EQ(ManifestTargets("brave", "/h", "", "/tmp/p")[0].folder,
              "/tmp/p/NativeMessagingHosts");
    EXPECT_TRUE(ManifestTargets("firefox", "/h", "", "/tmp/p").empty());

    // The path holds quotes to check they are escaped inside the JSON string.
    const std::string chrome = ManifestJson(BrowserFamily::Chrome, "/opt/t \"x\"/tesselbridge",
                                            "abcdefghijklmnopabcdefghijklmnop");
    EXPECT_NE(chrome.find(R"("name": "org.ombrix.tessel")"), std::string::npos);
    EXPECT_NE(chrome.find(R"("path": "/opt/t \"x\"/tesselbridge")"), std::string::npos);
    // Chromium-family manifests list the add-on as an origin with scheme and trailing slash, while
    // Firefox manifests list the bare id under allowed_extensions.
    EXPECT_NE(chrome.find(
                  R"("allowed_origins": ["chrome-extension://abcdefghijklmnopabcdefghijklmnop/"])"),
              std::string::npos);
    const std::string firefox = ManifestJson(BrowserFamily::Firefox, "/b", "tessel@ombrix.org");
    EXPECT_NE(firefox.find(R"("allowed_extensions": ["tessel@ombrix.org"])"), std::string::npos);
}

// IsAllowedCaller reads the arguments the browser starts the host with and accepts them only if
// they name one of the given ids in the form that browser family uses.
TEST(BridgeCallers, OnlyOurAddonsAreServed) {
    const std::vector<std::string> ids{kDefaultChromiumAddonId, kDefaultFirefoxAddonId,
                                       "abcdefghijklmnopabcdefghijklmnop"};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool allowed;
    };
    const std::string ours = std::string("chrome-extension://") + kDefaultChromiumAddonId + "/";
    // A Chromium-family caller is matched on its first argument as an exact origin with trailing
    // slash, and arguments after it are ignored; a Firefox caller passes a manifest path first and
    // the id second, so an id alone in first place is refused, as is an empty list.
    const Case cases[] = {
        {"our Chromium add-on", {ours}, true},
        {"Chromium on another platform adds a window argument", {ours, "--parent-window=0"}, true},
        {"an id given at install", {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}, true},
        {"another add-on", {"chrome-extension://pppppppppppppppppppppppppppppppp/"}, false},
        {"origin without its slash", {ours.substr(0, ours.size() - 1)}, false},
        {"Firefox: manifest path, then our id",
         {"/home/u/.mozilla/native-messaging-hosts/org.ombrix.tessel.json", "tessel@ombrix.org"},
         true},
        {"Firefox: another add-on", {"/m.json", "evil@example.org"}, false},
        {"Firefox id in the first place is a path, not an id", {"tessel@ombrix.org"}, false},
        {"started by hand", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsAllowedCaller(c.args, ids), c.allowed);
    }
}

// PagesAnswerId gives the id only when command is "pages" and id is a number; a text id, another
// command or text that is not JSON give no value.
TEST(BridgeMessages, TellsTheAddonsAnswersFromItsRequests) {
    EXPECT_EQ(PagesAnswerId(R"({"command":"pages","id":7,"pages":[]})"), 7u);
    EXPECT_EQ(PagesAnswerId(R"({"command":"pages","id":"x"})"), std::nullopt);
    EXPECT_EQ(PagesAnswerId(R"({"command":"addurls","id":7,"urls":[]})"), std::nullopt);
    EXPECT_EQ(PagesAnswerId("pages"), std::nullopt);
}
