// Feeds arbitrary bytes to the readers of the clipboard and drag-and-drop formats: the private
// bookmark and folder formats (the archive encoding), the URL formats and the URI list.
#include "exchange/TransferFormats.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/HighlightManager.h"
#include "store/TagManager.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CBookmarkUrls index;
    CTagManager tags;
    tags.LoadDefaults();
    CHighlightManager highlights;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    root->SetUrlIndex(&index);
    root->AddBookmark(new CBookmark(QStringLiteral("http://x/"), QStringLiteral("X")));
    CBookmarkTransfer transfer(tags, highlights);
    transfer.ReadItems(bytes, *root, 1);
    if (std::unique_ptr<CFolder> folder = CBookmarkTransfer::ReadFolder(bytes)) {
        index.IndexFolder(folder.get(), true);
        root->AddFolder(folder.release());
    }
    for (const char* format :
         {TransferFormat::MozUrl, TransferFormat::NetscapeUrl, TransferFormat::UriList}) {
        CTransferData offered;
        offered.Set(QString::fromLatin1(format), bytes);
        transfer.Paste(offered, *root, 0);
    }
    root.reset();
    return 0;
}
