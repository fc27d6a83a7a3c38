#include "cli/FolderPath.h"

#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"

CRodoRuveFolder* ResolveFolderPath(CRodoRuveFolder* root, const QString& path) {
    if (!root)
        return nullptr;
    const QStringList names = path.split(u'/', Qt::SkipEmptyParts);
    CRodoRuveFolder* folder = root;
    for (qsizetype i = 0; i < names.size(); ++i) {
        CRodoRuveFolder* next = folder->FindSubfolder(names[i]);
        if (!next && i == 0 && CRodoRuveItem::CompareText(names[i], root->Name) == 0)
            continue;
        if (!next)
            return nullptr;
        folder = next;
    }
    return folder;
}
