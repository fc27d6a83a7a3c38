// Feeds arbitrary bytes to the import of the standard bookmark set as the "stock.dat" beside the
// program, into a new document's root folder.
#include "exchange/ImportExportBookmarks.h"
#include "exchange/StockSet.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = fuzzsupport::ScratchFolder().path();
    fuzzsupport::WriteFile(StockSet::StockFilePath(folder), reinterpret_cast<const char*>(data),
                           size);
    CBookmarkUrls index;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    root->SetUrlIndex(&index);
    CImportExportBookmarks io;
    if (!StockSet::ImportStandardSet(io, root.get(), folder))
        std::abort();
    root.reset();
    return 0;
}
