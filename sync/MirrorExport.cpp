/*
 * Rebuilds a mirror's folder as a separate CFolder tree and hands it to the Netscape exporter,
 * then names the backup file. The tree has its own address index, so the open document is neither
 * read nor changed.
 */
#include "sync/MirrorExport.h"

#include "exchange/ImportExportBookmarks.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "sync/BrowserMirror.h"

#include <QDateTime>
#include <QRegularExpression>

#include <functional>

namespace BrowserSync {

bool ExportMirror(const CBrowserMirror& mirror, const QString& path) {
    const SBrowserNode* root = mirror.Find(mirror.RootId());
    if (!root)
        return false;
    // A tree of its own, with its own address index: the document is not touched.
    CBookmarkUrls urls;
    CFolder top(root->Title);
    top.SetUrlIndex(&urls);
    // Children are taken in the mirror's order. A child id the mirror cannot find is skipped, so a
    // dangling reference drops that one entry and the export goes on.
    std::function<void(const SBrowserNode&, CFolder&)> fill = [&](const SBrowserNode& n,
                                                                  CFolder& into) {
        for (const QString& id : n.Children) {
            const SBrowserNode* child = mirror.Find(id);
            if (!child)
                continue;
            if (child->Folder) {
                auto* sub = new CFolder(child->Title);
                into.AddFolder(sub);
                fill(*child, *sub);
            } else {
                into.AddBookmark(new CBookmark(child->Url, child->Title));
            }
        }
    };
    fill(*root, top);
    CImportExportBookmarks exporter(&urls);
    return exporter.ExportNetscapeFile(&top, path);
}

QString MirrorBackupName(const QString& browser, const QString& folder, const QDateTime& when) {
    QString name = browser + u' ' + folder + u' ' +
                   when.toString(QStringLiteral("yyyy-MM-dd HHmmss")) + QStringLiteral(".html");
    // Characters that file names may not hold become "-", so a folder "Bar/News" gives "Bar-News"
    // in the name.
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("-"));
    return name;
}

} // namespace BrowserSync
