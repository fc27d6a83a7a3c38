#pragma once

#include <QList>
#include <QString>

class CFolder;

// The identity of bookmarks and folders across saves, moves and machines.
//
// Every bookmark and folder carries a 64-bit Uid. A new one is random; the bookmark file keeps
// them in the first of the three reserved texts of its document record, which every version
// of the program reads and ignores (and writes empty), so that older versions read the file
// exactly as before. The text is "TesselIds/1:" followed by the ids, 8 bytes each in
// little-endian order, in base64 (URL alphabet, no padding), in tree order: for each root
// folder its id, the ids of its bookmarks, then each subfolder the same way; then the
// bookmarks of Deleted Bookmarks and its subfolders the same way.
//
// A file without the text (written by an older version) or whose count does not match its
// tree gets ids derived from the place, name and URL of every entry, so that two machines
// reading the same such file give its entries the same ids.
namespace ItemIds {

// Ids 0 to 15 are never given out: 0 means none, the merge uses the others for its own nodes.
constexpr quint64 FirstFree = 16;

// A fresh random id.
quint64 NewId();

// The ids in tree order (roots, then Deleted Bookmarks' contents).
QList<quint64> Collect(const QList<CFolder*>& roots, const CFolder& trash);
QString Encode(const QList<quint64>& ids);
// Empty for a text that is no id list of this form.
QList<quint64> Decode(const QString& text);

// Gives the tree the ids of the text, or derived ones when the text does not fit the tree.
// Whether the text's ids were used.
bool Apply(const QList<CFolder*>& roots, CFolder& trash, const QString& text);

// The id of an entry of a file without ids: from its parent's id, its kind and place among
// its siblings, its name and URL.
quint64 Derived(quint64 parent, bool folder, qsizetype index, const QString& name,
                const QString& url);

} // namespace ItemIds
