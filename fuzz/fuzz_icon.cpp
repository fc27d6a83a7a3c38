// Feeds arbitrary bytes to the site icon decoder: the checks before decoding, Qt's image readers
// within their limits, and the scaling of what they read.
#include "iconimage/QtIconDecoder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const CQtIconDecoder decoder;
    if (const auto images = decoder.Decode(bytes)) {
        // What the decoder gives is read back as the lists read it.
        if (images->Png16.isEmpty() || images->Png32.isEmpty())
            __builtin_trap();
    }
    return 0;
}
