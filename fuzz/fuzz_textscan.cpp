// Feeds arbitrary bytes to the text-file scan as the file it reads (any encoding the import
// recognises), without fetching pages: every address found must be a URL once. The results are
// then imported as the dialog imports them.
#include "exchange/TextFileScan.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include "FuzzSupport.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Runs the scan's body on the calling thread.
class CScan : public CImportTextFileThread {
public:
    int RunHere() { return Run(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::CMemoryFile file;
    CScan scan;
    scan.SetPath(file.Hold(reinterpret_cast<const char*>(data), size));
    scan.SetFetchChoices(0);
    (void)scan.RunHere();
    QSet<QString> seen;
    for (const CImportTextFileThread::UrlInfo& info : scan.Results()) {
        if (!CImportTextFileThread::IsUrl(info.Url) || seen.contains(info.Url))
            std::abort();
        seen.insert(info.Url);
    }
    CBookmarkUrls index;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    root->SetUrlIndex(&index);
    CImportExportBookmarks io;
    (void)io.AddTextFileResults(root.get(), scan.Results());
    root.reset();
    return 0;
}
