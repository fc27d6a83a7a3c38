// Feeds arbitrary bytes to the reader of Chromium's "Bookmarks" JSON and merges what it reads.
#include "exchange/BrowserStores.h"
#include "exchange/ImportExportBookmarks.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/TagManager.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

// The bytes go to the Chromium reader once; only a read whose Ok flag is set goes on to the merge,
// so most mutated inputs end at the reader itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SBrowserStoreRead read = BrowserStores::ReadChromiumBookmarks(bytes);
    if (!read.Ok)
        return 0;
    CBookmarkUrls index;
    CTagManager tags;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    // The index is set on the root before AddEntries, so the merged entries are added to a folder
    // that already has its URL index.
    root->SetUrlIndex(&index);
    CImportExportBookmarks io;
    BrowserStores::AddEntries(io, root.get(), read.Roots, &tags);
    // The tree is freed explicitly while the index, the tag manager and io it was built with are
    // still alive.
    root.reset();
    return 0;
}
