// Feeds arbitrary bytes to the reader of the proprietary export file (".tpf") as the import
// command reads a file, into a folder that already holds a bookmark (so that the merge runs).
// What was read is exported again and must import again.
#include "exchange/Tpf.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/HighlightManager.h"
#include "store/TagManager.h"
#include "store/archive/ArchiveException.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct CTree {
    CBookmarkUrls urls;
    CTagManager tags;
    CHighlightManager highlights;
    std::unique_ptr<CFolder> root = std::make_unique<CFolder>(QStringLiteral("B"));
    CTpfExchange tpf{tags, highlights};

    CTree() {
        tags.LoadDefaults();
        root->SetUrlIndex(&urls);
    }
    ~CTree() { root.reset(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::CMemoryFile file;
    CTree tree;
    tree.root->AddBookmark(new CBookmark(QStringLiteral("http://a/"), QStringLiteral("A")));
    const QString path = file.Hold(reinterpret_cast<const char*>(data), size);
    if (tree.tpf.ImportProprietaryFile(tree.root.get(), path) == CTpfExchange::Result::CannotOpen)
        std::abort();

    CTree copy;
    try {
        copy.tpf.ImportBytes(copy.root.get(), tree.tpf.ExportBytes(tree.root.get()));
    } catch (const CArchiveException&) {
        std::abort(); // what the export writes the import must read
    }
    return 0;
}
