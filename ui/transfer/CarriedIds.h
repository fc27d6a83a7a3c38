#pragma once

#include <QByteArray>
#include <QList>

class CBookmarkDocument;
class CFolder;
class CBookmark;

// The ids of what is copied or cut travel with it (store/ItemIds.h), so that a move by cut
// and paste or by drag and drop keeps the identity of the entries moved, by which a merge with
// another machine's version of the file matches them. The pasted entries take the ids only
// when the originals are gone from the document (a cut, a move); a copy beside its original
// gets new ones, and so does a second paste of the same data.
namespace CarriedIds {

// The format: the ids as ItemIds::Encode writes them, in tree order (a folder, its bookmarks,
// then each subfolder the same way; bookmarks in the order of the data).
constexpr char Format[] = "application/x-tessel-ids";

QByteArray Of(const CFolder& folder);
QByteArray Of(const QList<CBookmark*>& bookmarks);

} // namespace CarriedIds

// The entries pasted last and the ids their data carried, until the originals are gone: a
// drop is pasted before the drag's source removes the originals of a move.
class CCarriedIds {
public:
    // Entries just pasted from data with these ids: they take them at once when the originals
    // are gone, else they wait for Claim.
    void Pasted(const CBookmarkDocument& doc, const QByteArray& ids, CFolder* folder);
    void Pasted(const CBookmarkDocument& doc, const QByteArray& ids,
                const QList<CBookmark*>& bookmarks);
    // After the source of a move removed the originals: the entries pasted last take the ids.
    // Whether they did. Only right after the drop of a drag Forget began with.
    bool Claim(const CBookmarkDocument& doc);
    void Forget();

private:
    bool Apply(const CBookmarkDocument& doc);

    QList<quint64> m_ids;
    CFolder* m_folder = nullptr;
    QList<CBookmark*> m_bookmarks;
};
