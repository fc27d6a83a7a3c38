#pragma once

#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"

#include <QStringList>

// The URLs of every bookmark in the folder and its subfolders, depth first.
inline QStringList AllUrls(const CRodoRuveFolder* folder) {
    QStringList out;
    for (const CRodoRuveItem* b : folder->Bookmarks)
        out << b->Url();
    for (const CRodoRuveFolder* sub : folder->Folders)
        out << AllUrls(sub);
    return out;
}
