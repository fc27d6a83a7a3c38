// Feeds arbitrary bytes to the reader of the URL list text (as UTF-8 and as UTF-16, the form a
// hand-over record carries). The pairs read are written again and must read back the same.
#include "app/UrlListText.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Read(const QString& text) {
    (void)UrlListText::SplitFields(text);
    std::vector<UrlListText::Pair> pairs;
    if (!UrlListText::Split(text, pairs))
        return;
    std::vector<UrlListText::Pair> again;
    if (!pairs.empty() && (!UrlListText::Split(UrlListText::Join(pairs), again) || again != pairs))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    Read(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    std::vector<char16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    Read(QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())));
    return 0;
}
