// Feeds arbitrary bytes to the Netscape bookmark file reader: once as they are (the first-line
// test), once behind a DOCTYPE line so that the entry parser always runs, and through the
// entity decoder. Then writes the tree and reads it back.
#include "exchange/ImportExportBookmarks.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CBookmarkUrls index;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    root->SetUrlIndex(&index);
    CImportExportBookmarks io(nullptr, size % 2 == 0);
    io.ImportNetscapeData(root.get(), bytes);
    io.ImportNetscapeData(root.get(), "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" + bytes);

    QString text = QString::fromUtf8(bytes);
    CImportExportBookmarks::DecodeEntities(text);

    auto again = std::make_unique<CFolder>(QStringLiteral("Again"));
    CBookmarkUrls againIndex;
    again->SetUrlIndex(&againIndex);
    io.ReadNetscapeEntries(again.get(), io.NetscapeFileText(root.get()));
    (void)io.HtmlPageText(root.get());
    again.reset();
    root.reset();
    return 0;
}
