// Feeds arbitrary bytes to the reader of the tab icon list that tesselbridge hands tesselbox:
// whatever it keeps names a page and carries an icon within the size the add-on may send.
#include "siteicons/TabIcons.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const TabIcons::STabIcon& icon : TabIcons::Read(bytes)) {
        if (icon.Url.isEmpty() || icon.Url != icon.Url.trimmed() || icon.Bytes.isEmpty() ||
            icon.Bytes.size() > TabIcons::MaxIconBytes)
            __builtin_trap();
    }
    return 0;
}
