// Feeds arbitrary bytes to the Opera bookmark file reader, as they are and behind a UTF-16
// byte-order mark.
#include "exchange/ImportExportBookmarks.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CBookmarkUrls index;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    root->SetUrlIndex(&index);
    CImportExportBookmarks io;
    io.ImportOperaData(root.get(), bytes);
    io.ImportOperaData(root.get(), QByteArray("\xFF\xFE", 2) + bytes);
    root.reset();
    return 0;
}
