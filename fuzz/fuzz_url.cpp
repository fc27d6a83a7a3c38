// Feeds arbitrary bytes to the readers of Internet Shortcut files (".url"): the favorites import
// reads a folder holding the bytes as a shortcut file, and the writer, which keeps the other
// lines of a file that exists, sets the URL of a copy, after which the reader must find it.
#include "exchange/Favorites.h"
#include "exchange/InternetShortcut.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    static const QDir scratch = [] {
        QDir dir = fuzzsupport::ScratchFolder();
        if (!dir.mkpath(QStringLiteral("Favorites/Sub")) || !dir.mkpath(QStringLiteral("Write")))
            std::abort();
        return dir;
    }();
    const QString favorites = scratch.filePath(QStringLiteral("Favorites"));
    fuzzsupport::WriteFile(favorites + QStringLiteral("/Sub/Page.url"), bytes, size);

    CBookmarkUrls index;
    auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    root->SetUrlIndex(&index);
    CFavoritesExchange exchange;
    if (!exchange.ImportFavorites(root.get(), favorites, true))
        std::abort();
    root.reset();

    const QString copy = scratch.filePath(QStringLiteral("Write/Page.url"));
    fuzzsupport::WriteFile(copy, bytes, size);
    const QString url = QStringLiteral("http://example.org/new");
    if (InternetShortcut::WriteShortcutUrl(copy, url)) {
        QString read;
        if (!InternetShortcut::ReadShortcutUrl(copy, read) || read != url)
            std::abort(); // the writer set a URL the reader does not find
    }
    return 0;
}
