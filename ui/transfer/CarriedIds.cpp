#include "ui/transfer/CarriedIds.h"

#include "store/ItemIds.h"
#include "store/RodoRuveDoc.h"
#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"

#include <QSet>

namespace {

void Collect(const CRodoRuveFolder& folder, QList<quint64>& ids) {
    ids.append(folder.Uid);
    for (const CRodoRuveItem* b : folder.Bookmarks)
        ids.append(b->Uid);
    for (const CRodoRuveFolder* f : folder.Folders)
        Collect(*f, ids);
}

// Gives the folder's subtree the ids in Collect's order.
void Assign(CRodoRuveFolder& folder, const QList<quint64>& ids, qsizetype& at) {
    folder.Uid = ids.at(at++);
    for (CRodoRuveItem* b : folder.Bookmarks)
        b->Uid = ids.at(at++);
    for (CRodoRuveFolder* f : folder.Folders)
        Assign(*f, ids, at);
}

} // namespace

namespace CarriedIds {

QByteArray Of(const CRodoRuveFolder& folder) {
    QList<quint64> ids;
    Collect(folder, ids);
    return ItemIds::Encode(ids).toLatin1();
}

QByteArray Of(const QList<CRodoRuveItem*>& bookmarks) {
    QList<quint64> ids;
    for (const CRodoRuveItem* b : bookmarks)
        ids.append(b->Uid);
    return ItemIds::Encode(ids).toLatin1();
}

} // namespace CarriedIds

void CCarriedIds::Pasted(const CRodoRuveDoc& doc, const QByteArray& ids, CRodoRuveFolder* folder) {
    m_ids = ItemIds::Decode(QString::fromLatin1(ids));
    m_folder = folder;
    m_bookmarks.clear();
    if (Apply(doc))
        Forget();
}

void CCarriedIds::Pasted(const CRodoRuveDoc& doc, const QByteArray& ids,
                         const QList<CRodoRuveItem*>& bookmarks) {
    m_ids = ItemIds::Decode(QString::fromLatin1(ids));
    m_folder = nullptr;
    m_bookmarks = bookmarks;
    if (Apply(doc))
        Forget();
}

bool CCarriedIds::Claim(const CRodoRuveDoc& doc) {
    const bool applied = Apply(doc);
    Forget();
    return applied;
}

void CCarriedIds::Forget() {
    m_ids.clear();
    m_folder = nullptr;
    m_bookmarks.clear();
}

bool CCarriedIds::Apply(const CRodoRuveDoc& doc) {
    if (m_ids.isEmpty())
        return false;
    const QList<quint64> tree = ItemIds::Collect(doc.Roots(), doc.Trash());
    const QSet<quint64> live(tree.begin(), tree.end());
    // The pasted entries must still be in the document, and no original may be.
    QList<quint64> pasted;
    if (m_folder)
        Collect(*m_folder, pasted);
    for (const CRodoRuveItem* b : m_bookmarks)
        pasted.append(b->Uid);
    if (pasted.size() != m_ids.size())
        return false;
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
