/*
 * Records the ids of copied entries and later hands them to the entries pasted from that data.
 * Collect and Assign walk a subtree in the same order: the folder, its bookmarks, then each
 * subfolder recursively. Because of that, the i-th encoded id matches the i-th pasted entry.
 * CCarriedIds keeps the decoded ids and the pasted entries. Pasted tries to apply them at once and
 * forgets them on success; otherwise they wait for Claim, which tries once more and then always
 * forgets.
 */
#include "ui/transfer/CarriedIds.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "store/ItemIds.h"

#include <QSet>

namespace {

// Pre-order walk. A folder with two bookmarks and one subfolder yields its id, the two bookmark
// ids, then the subfolder's subtree.
void Collect(const CFolder& folder, QList<quint64>& ids) {
    ids.append(folder.Uid);
    for (const CBookmark* b : folder.Bookmarks)
        ids.append(b->Uid);
    for (const CFolder* f : folder.Folders)
        Collect(*f, ids);
}

// Gives the folder's subtree the ids in Collect's order.
void Assign(CFolder& folder, const QList<quint64>& ids, qsizetype& at) {
    folder.Uid = ids.at(at++);
    for (CBookmark* b : folder.Bookmarks)
        b->Uid = ids.at(at++);
    for (CFolder* f : folder.Folders)
        Assign(*f, ids, at);
}

} // namespace

namespace CarriedIds {

QByteArray Of(const CFolder& folder) {
    QList<quint64> ids;
    Collect(folder, ids);
    return ItemIds::Encode(ids).toLatin1();
}

QByteArray Of(const QList<CBookmark*>& bookmarks) {
    QList<quint64> ids;
    for (const CBookmark* b : bookmarks)
        ids.append(b->Uid);
    return ItemIds::Encode(ids).toLatin1();
}

} // namespace CarriedIds

void CCarriedIds::Pasted(const CBookmarkDocument& doc, const QByteArray& ids, CFolder* folder) {
    m_ids = ItemIds::Decode(QString::fromLatin1(ids));
    m_folder = folder;
    m_bookmarks.clear();
    // Succeeds at once when the originals are already gone, as after a cut. Forgetting then keeps
    // a later Claim from applying anything.
    if (Apply(doc))
        Forget();
}

void CCarriedIds::Pasted(const CBookmarkDocument& doc, const QByteArray& ids,
                         const QList<CBookmark*>& bookmarks) {
    m_ids = ItemIds::Decode(QString::fromLatin1(ids));
    m_folder = nullptr;
    m_bookmarks = bookmarks;
    if (Apply(doc))
        Forget();
}

bool CCarriedIds::Claim(const CBookmarkDocument& doc) {
    const bool applied = Apply(doc);
    // Forgets even when applying fails, so the ids can be applied at most once.
    Forget();
    return applied;
}

void CCarriedIds::Forget() {
    m_ids.clear();
    m_folder = nullptr;
    m_bookmarks.clear();
}

bool CCarriedIds::Apply(const CBookmarkDocument& doc) {
    if (m_ids.isEmpty())
        return false;
    // Every id still in the document, trash included.
    const QList<quint64> tree = ItemIds::Collect(doc.Roots(), doc.Trash());
    const QSet<quint64> live(tree.begin(), tree.end());
    // The pasted entries must still be in the document, and no original may be.
    QList<quint64> pasted;
    if (m_folder)
        Collect(*m_folder, pasted);
    for (const CBookmark* b : m_bookmarks)
        pasted.append(b->Uid);
    // A pasted tree of a different size cannot be matched entry by entry.
    if (pasted.size() != m_ids.size())
        return false;
    // Each pasted entry must still exist, and each carried id must be either gone or already that
    // entry's own id. A copy beside its original fails here because the original's id is still
    // live, so the copies keep their new ids.
    for (qsizetype i = 0; i < pasted.size(); ++i)
        if (!live.contains(pasted.at(i)) ||
            (live.contains(m_ids.at(i)) && m_ids.at(i) != pasted.at(i)))
            return false;
    if (m_folder) {
        qsizetype at = 0;
        Assign(*m_folder, m_ids, at);
    }
    for (qsizetype i = 0; i < m_bookmarks.size(); ++i)
        m_bookmarks.at(i)->Uid = m_ids.at(i);
    return true;
}
