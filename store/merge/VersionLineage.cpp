/*
 * Keeps, for each open bookmark document, its lineage (version ids, newest first, at most MaxIds,
 * plus the time it was saved) and a digest of the archive last read or written. Both live in one
 * process-wide table guarded by a mutex and keyed by the document's address, so an entry stays
 * until Set or Forget removes it. Any Set clears the digest, Kept stores one, and Unchanged
 * compares against it. Encode and Decode turn a lineage into text and back, and CommonAncestor and
 * Joined compare two lineages.
 */
#include "store/merge/VersionLineage.h"

#include "store/ItemIds.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <algorithm>

namespace VersionLineage {
namespace {

// Encode puts this prefix in place of the id list's own prefix, and Decode swaps it back.
const QString kPrefix = QStringLiteral("TesselVersions/1:");
const QString kIdsPrefix = QStringLiteral("TesselIds/1:");

struct CTable {
    QMutex Lock;
    QHash<const CBookmarkDocument*, CLineage> Lineages;
    QHash<const CBookmarkDocument*, QByteArray> Digests; // of the archive last read or written
};

QByteArray DigestOf(const QByteArray& archive) {
    return QCryptographicHash::hash(archive, QCryptographicHash::Md5);
}

// A function-local static, built once on first use.
CTable& Table() {
    static CTable table;
    return table;
}

} // namespace

// An empty lineage gives empty text. Otherwise at most MaxIds ids are written, followed by "@" and
// the save time when that time is positive.
QString Encode(const CLineage& lineage) {
    if (lineage.Ids.isEmpty())
        return {};
    // The id list's form, under this text's own name.
    QString text = kPrefix + ItemIds::Encode(lineage.Ids.mid(0, MaxIds)).mid(kIdsPrefix.size());
    if (lineage.SavedAt > 0)
        text += u'@' + QString::number(lineage.SavedAt);
    return text;
}

CLineage Decode(const QString& text) {
    if (!text.startsWith(kPrefix))
        return {};
    const QString body = text.mid(kPrefix.size());
    const qsizetype at = body.indexOf(u'@');
    CLineage lineage;
    // With no "@", at is -1 and left gives the whole body.
    lineage.Ids = ItemIds::Decode(kIdsPrefix + body.left(at));
    if (lineage.Ids.isEmpty())
        return {};
    if (lineage.Ids.size() > MaxIds)
        lineage.Ids.resize(MaxIds);
    if (at >= 0) {
        bool ok = false;
        const qint64 saved = body.mid(at + 1).toLongLong(&ok);
        // A missing, unreadable or non-positive time becomes 0.
        lineage.SavedAt = ok && saved > 0 ? saved : 0;
    }
    return lineage;
}

CLineage LineageOf(const CBookmarkDocument& doc) {
    CTable& table = Table();
    QMutexLocker lock(&table.Lock);
    return table.Lineages.value(&doc);
}

QList<quint64> Of(const CBookmarkDocument& doc) {
    return LineageOf(doc).Ids;
}

qint64 SavedAt(const CBookmarkDocument& doc) {
    return LineageOf(doc).SavedAt;
}

void Set(const CBookmarkDocument& doc, CLineage lineage) {
    CTable& table = Table();
    QMutexLocker lock(&table.Lock);
    // A new lineage drops the stored digest, so Unchanged stays false until Kept is called again.
    table.Digests.remove(&doc);
    if (lineage.Ids.isEmpty())
        table.Lineages.remove(&doc);
    else
        table.Lineages.insert(&doc, std::move(lineage));
}

void Set(const CBookmarkDocument& doc, QList<quint64> ids) {
    Set(doc, CLineage{std::move(ids), 0});
}

void Forget(const CBookmarkDocument& doc) {
    Set(doc, CLineage{});
}

// Puts a new id at the front, stamps the current time in milliseconds, and returns the lineage as
// it was before.
CLineage StartVersion(const CBookmarkDocument& doc) {
    const CLineage before = LineageOf(doc);
    CLineage next = before;
    next.Ids.prepend(ItemIds::NewId());
    if (next.Ids.size() > MaxIds)
        next.Ids.resize(MaxIds);
    next.SavedAt = QDateTime::currentMSecsSinceEpoch();
    Set(doc, std::move(next));
    return before;
}

void Kept(const CBookmarkDocument& doc, const QByteArray& archive) {
    const QByteArray digest = DigestOf(archive);
    CTable& table = Table();
    QMutexLocker lock(&table.Lock);
    table.Digests.insert(&doc, digest);
}

// False unless the document has both a digest and a lineage. The hash is computed outside the
// lock.
bool Unchanged(const CBookmarkDocument& doc, const QByteArray& archive) {
    CTable& table = Table();
    {
        QMutexLocker lock(&table.Lock);
        if (!table.Digests.contains(&doc) || !table.Lineages.contains(&doc))
            return false;
    }
    const QByteArray digest = DigestOf(archive);
    QMutexLocker lock(&table.Lock);
    return table.Digests.value(&doc) == digest;
}

void Changed(const CBookmarkDocument& doc) {
    CTable& table = Table();
    QMutexLocker lock(&table.Lock);
    table.Digests.remove(&doc);
}

// Returns the first id in ours that theirs also has, or 0 when they share none. For example, [5,
// 3, 1] and [4, 3, 1] give 3.
quint64 CommonAncestor(const QList<quint64>& ours, const QList<quint64>& theirs) {
    const QSet<quint64> other(theirs.begin(), theirs.end());
    for (quint64 id : ours)
        if (other.contains(id))
            return id;
    return 0;
}

// Interleaves the two lists by position, ours first at each position, skipping repeats and
// stopping at MaxIds. For example, [5, 3, 1] and [4, 3, 1] give [5, 4, 3, 1].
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
