#pragma once

#include <QCollatorSortKey>
#include <QString>

#include <map>
#include <unordered_map>

class CFolder;

// Finds subfolders by name as CFolder::FindSubfolder does (the first subfolder whose
// name compares equal as text), for readers that look up and add many folders in a row: each
// folder's subfolders are kept by collation key, so a lookup among a thousand subfolders costs
// a few key comparisons instead of a thousand collations. The folders must not change behind
// the index's back while it is in use; a folder added through Add is found from then on.
class CSubfolderIndex {
public:
    CFolder* Find(CFolder* parent, const QString& name);
    // Adds the new subfolder to the parent and enters it.
    void Add(CFolder* parent, CFolder* subfolder);

private:
    struct KeyLess {
        bool operator()(const QCollatorSortKey& a, const QCollatorSortKey& b) const {
            return a.compare(b) < 0;
        }
    };
    using Names = std::map<QCollatorSortKey, CFolder*, KeyLess>;

    Names& NamesOf(CFolder* parent);

    std::unordered_map<const CFolder*, Names> m_names;
};
