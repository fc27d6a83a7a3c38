// Feeds arbitrary bytes to tesselbridge's readers of what the browser writes: the frame reader
// (the input split at a point the first byte chooses, as a pipe may deliver it), the JSON reader
// of each message (answer id and command) with the arguments it makes, and tesselbox's reading
// of the add-on's page list.
#include "bridge/NativeHost.h"
#include "platform/BridgePageSource.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::size_t split = size ? std::size_t(data[0]) % (size + 1) : 0;
    bridge::CNativeFrameReader reader(4096);
    reader.Feed(bytes, split);
    bool fedRest = false;
    std::string text;
    for (;;) {
        const bridge::FrameResult r = reader.Next(text);
        if (r == bridge::FrameResult::End)
            break;
        if (r == bridge::FrameResult::NeedMore) {
            if (fedRest) {
                reader.FeedEnd();
            } else {
                reader.Feed(bytes + split, size - split);
                fedRest = true;
            }
            continue;
        }
        if (r == bridge::FrameResult::Message) {
            // As the host reads a message: once, for the answer id and the command.
            const bridge::AddonMessage read = bridge::ReadAddonMessage(text);
            if (read.message)
                (void)bridge::BuildLaunch(*read.message);
        }
    }
    (void)CBridgePageSource::ParsePageList(QByteArray(bytes, static_cast<qsizetype>(size)));
    return 0;
}
