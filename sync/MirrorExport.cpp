#include "sync/MirrorExport.h"

#include "exchange/ImportExportBookmarks.h"
#include "store/BookmarkUrls.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"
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
    CRodoRuveFolder top(root->Title);
    top.SetUrlIndex(&urls);
    std::function<void(const SBrowserNode&, CRodoRuveFolder&)> fill = [&](const SBrowserNode& n,
                                                                          CRodoRuveFolder& into) {
        for (const QString& id : n.Children) {
            const SBrowserNode* child = mirror.Find(id);
            if (!child)
                continue;
            if (child->Folder) {
                auto* sub = new CRodoRuveFolder(child->Title);
                into.AddFolder(sub);
                fill(*child, *sub);
            } else {
                into.AddBookmark(new CRodoRuveItem(child->Url, child->Title));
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
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("-"));
    return name;
}

} // namespace BrowserSync
