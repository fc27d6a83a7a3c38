// Feeds arbitrary bytes to the readers of the instance channel as a running instance and a
// starting process read them: the frame reader (the bytes arrive in pieces whose size the first
// byte chooses, and every frame read is taken off the front), the payload of every request and
// answer, and the hand-over record that a start with /addurls and the like sends, received as
// the running instance receives it (marker, command, URL list text). A record that was read
// must encode to the same record.
#include "app/InstanceCheck.h"
#include "app/UrlListText.h"
#include "platform/BridgePageSource.h"
#include "platform/InstanceChannel.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace InstanceChannel;

class CAddUrlsSink : public IAddUrlsTarget {
public:
    void BringToFront() override {}
    void AddUrls(const std::vector<UrlListText::Pair>& pairs) override {
        if (pairs.empty())
            std::abort(); // never called without pairs
    }
};

void ReadCopyData(const QByteArray& payload) {
    CCopyDataRecord record;
    if (!DecodeCopyData(payload, record))
        return;
    CCopyDataRecord again;
    if (!DecodeCopyData(EncodeCopyData(record), again) || again.marker != record.marker ||
        again.dwData != record.dwData || again.data != record.data)
        std::abort();
    QString text;
    (void)HandOverRecord::Text(record, text);
    CAddUrlsSink sink;
    (void)ReceiveHandOver(record, sink);
}

void Handle(const Frame& frame) {
    quint32 value = 0;
    switch (static_cast<MessageType>(frame.type)) {
    case MessageType::CopyData:
        ReadCopyData(frame.payload);
        break;
    case MessageType::PageList:
        (void)CBridgePageSource::ParsePageList(frame.payload);
        break;
    default:
        (void)DecodeU32(frame.payload, value);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const size_t piece = size ? 1 + data[0] % 64 : 1;
    QByteArray buffer;
    for (size_t at = 0; at < size; at += piece) {
        buffer.append(bytes + at, static_cast<qsizetype>(std::min(piece, size - at)));
        for (;;) {
            Frame frame;
            const DecodeStatus status = DecodeFrame(buffer, frame);
            if (status == DecodeStatus::Invalid)
                return 0; // the connection is dropped
            if (status == DecodeStatus::NeedMore)
                break;
            Handle(frame);
            buffer.remove(0, kHeaderSize + frame.payload.size());
        }
    }
    // A payload on its own, so that the record reader is reached without a frame around it.
    ReadCopyData(QByteArray(bytes, static_cast<qsizetype>(size)));
    return 0;
}
