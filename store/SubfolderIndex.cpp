#include "store/SubfolderIndex.h"

#include "store/Bookmark.h"
#include "store/Folder.h"

CSubfolderIndex::Names& CSubfolderIndex::NamesOf(CFolder* parent) {
    auto found = m_names.find(parent);
    if (found != m_names.end())
        return found->second;
    Names& names = m_names[parent];
    // The first of several equal names wins, as in a walk over the list.
    for (CFolder* sub : std::as_const(parent->Folders))
        names.emplace(CBookmark::TextSortKey(sub->Name), sub);
    return names;
}

CFolder* CSubfolderIndex::Find(CFolder* parent, const QString& name) {
    if (!parent)
        return nullptr;
    // A handful of subfolders is searched directly: cheaper than making their keys.
    if (parent->Folders.size() < 8 && !m_names.count(parent))
        return parent->FindSubfolder(name);
    const Names& names = NamesOf(parent);
    auto it = names.find(CBookmark::TextSortKey(name));
    return it == names.end() ? nullptr : it->second;
}

void CSubfolderIndex::Add(CFolder* parent, CFolder* subfolder) {
    if (!parent || !subfolder)
        return;
    parent->AddFolder(subfolder);
    auto found = m_names.find(parent);
    if (found != m_names.end())
        found->second.emplace(CBookmark::TextSortKey(subfolder->Name), subfolder);
}
