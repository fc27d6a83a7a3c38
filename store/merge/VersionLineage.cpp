#include "store/merge/VersionLineage.h"

#include "store/ItemIds.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>

namespace VersionLineage {
namespace {

const QString kPrefix = QStringLiteral("TesselVersions/1:");
const QString kIdsPrefix = QStringLiteral("TesselIds/1:");

struct CTable {
    QMutex Lock;
    QHash<const CRodoRuveDoc*, QList<quint64>> Lineages;
};

CTable& Table() {
    static CTable table;
    return table;
}

} // namespace

QString Encode(const QList<quint64>& ids) {
    if (ids.isEmpty())
        return {};
    // The id list's form, under this text's own name.
    return kPrefix + ItemIds::Encode(ids.mid(0, MaxIds)).mid(kIdsPrefix.size());
}

QList<quint64> Decode(const QString& text) {
    if (!text.startsWith(kPrefix))
        return {};
    QList<quint64> ids = ItemIds::Decode(kIdsPrefix + text.mid(kPrefix.size()));
    if (ids.size() > MaxIds)
        ids.resize(MaxIds);
    return ids;
}

QList<quint64> Of(const CRodoRuveDoc& doc) {
    CTable& table = Table();
    QMutexLocker lock(&table.Lock);
    return table.Lineages.value(&doc);
}

void Set(const CRodoRuveDoc& doc, QList<quint64> ids) {
    CTable& table = Table();
    QMutexLocker lock(&table.Lock);
    if (ids.isEmpty())
        table.Lineages.remove(&doc);
    else
        table.Lineages.insert(&doc, std::move(ids));
}

void Forget(const CRodoRuveDoc& doc) {
    Set(doc, {});
}

QList<quint64> StartVersion(const CRodoRuveDoc& doc) {
    const QList<quint64> before = Of(doc);
    QList<quint64> ids = before;
    ids.prepend(ItemIds::NewId());
    if (ids.size() > MaxIds)
        ids.resize(MaxIds);
    Set(doc, std::move(ids));
    return before;
}

quint64 CommonAncestor(const QList<quint64>& ours, const QList<quint64>& theirs) {
    const QSet<quint64> other(theirs.begin(), theirs.end());
    for (quint64 id : ours)
        if (other.contains(id))
            return id;
    return 0;
}

QList<quint64> Joined(const QList<quint64>& ours, const QList<quint64>& theirs) {
    QList<quint64> ids;
    QSet<quint64> seen;
    for (qsizetype i = 0; i < std::max(ours.size(), theirs.size()) && ids.size() < MaxIds; ++i)
        for (const QList<quint64>* side : {&ours, &theirs})
            if (i < side->size() && ids.size() < MaxIds && !seen.contains(side->at(i))) {
                seen.insert(side->at(i));
                ids.append(side->at(i));
            }
    return ids;
}

} // namespace VersionLineage
