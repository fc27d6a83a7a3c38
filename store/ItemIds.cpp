/*
 * Saves and restores the 64-bit ids of bookmarks and folders as one prefixed base64 text. Collect
 * walks the tree in a fixed order, Encode packs the ids and Decode unpacks them. Apply either
 * hands the decoded ids back out in the same walk or, when they do not fit, derives ids by hashing
 * each entry's place, name and URL. CollectFolder, CountContents and CAssign must visit entries in
 * the same order, or ids land on the wrong entries.
 */
#include "store/ItemIds.h"

#include "store/Folder.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

namespace ItemIds {
namespace {

const QString kPrefix = QStringLiteral("TesselIds/1:");
// The parents of the derived ids of roots and of Deleted Bookmarks' contents.
constexpr quint64 kTopParent = 1;
// Both parents are below FirstFree, so they never equal a real entry's id, and roots and Deleted
// Bookmarks' contents hash under different parents.
constexpr quint64 kTrashParent = 2;

void CollectFolder(const CFolder& folder, QList<quint64>& ids) {
    ids.append(folder.Uid);
    for (const CBookmark* b : folder.Bookmarks)
        ids.append(b->Uid);
    for (const CFolder* f : folder.Folders)
        CollectFolder(*f, ids);
}

// Unlike CollectFolder, this leaves out the folder's own id; Deleted Bookmarks is written this
// way.
void CollectContents(const CFolder& folder, QList<quint64>& ids) {
    for (const CBookmark* b : folder.Bookmarks)
        ids.append(b->Uid);
    for (const CFolder* f : folder.Folders)
        CollectFolder(*f, ids);
}

// Counts entries below a folder, not the folder itself: 2 bookmarks plus one subfolder holding 3
// bookmarks gives 2 + 1 + 3 = 6.
qsizetype CountContents(const CFolder& folder) {
    qsizetype n = folder.Bookmarks.size();
    for (const CFolder* f : folder.Folders)
        n += 1 + CountContents(*f);
    return n;
}

// Hands out Ids in sequence through the cursor At. Apply checks the count first, so At stays in
// range.
struct CAssign {
    const QList<quint64>& Ids;
    qsizetype At = 0;
    void Folder(CFolder& folder) {
        folder.Uid = Ids.at(At++);
        Contents(folder);
    }
    void Contents(CFolder& folder) {
        for (CBookmark* b : folder.Bookmarks)
            b->Uid = Ids.at(At++);
        for (CFolder* f : folder.Folders)
            Folder(*f);
    }
};

// Bookmarks and folders are numbered separately from 0. Each subfolder's derived id becomes the
// parent of its children, so an id depends on the whole path.
void DeriveContents(CFolder& folder, quint64 parent) {
    for (qsizetype i = 0; i < folder.Bookmarks.size(); ++i) {
        CBookmark* b = folder.Bookmarks.at(i);
        b->Uid = Derived(parent, false, i, b->Name, b->Url());
    }
    for (qsizetype i = 0; i < folder.Folders.size(); ++i) {
        CFolder* f = folder.Folders.at(i);
        f->Uid = Derived(parent, true, i, f->Name, {});
        DeriveContents(*f, f->Uid);
    }
}

} // namespace

quint64 NewId() {
    quint64 id = 0;
    // Draws below FirstFree are repeated, so the result is never 0 or a merge node id.
    while (id < FirstFree)
        id = QRandomGenerator::global()->generate64();
    return id;
}

QList<quint64> Collect(const QList<CFolder*>& roots, const CFolder& trash) {
    QList<quint64> ids;
    for (const CFolder* root : roots)
        CollectFolder(*root, ids);
    CollectContents(trash, ids);
    return ids;
}

QString Encode(const QList<quint64>& ids) {
    // Example: 3 ids make 24 bytes, which base64 without padding turns into 32 characters after
    // the prefix.
    QByteArray bytes(ids.size() * 8, Qt::Uninitialized);
    for (qsizetype i = 0; i < ids.size(); ++i)
        qToLittleEndian<quint64>(ids.at(i), bytes.data() + i * 8);
    return kPrefix + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding |
                                                        QByteArray::OmitTrailingEquals));
}

QList<quint64> Decode(const QString& text) {
    if (!text.startsWith(kPrefix))
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(
        text.mid(kPrefix.size()).toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Invalid base64, or a length that is not a whole number of ids, yields the empty list, which
    // Apply treats as not fitting.
    if (!decoded || decoded.decoded.size() % 8 != 0)
        return {};
    QList<quint64> ids;
    ids.reserve(decoded.decoded.size() / 8);
    for (qsizetype at = 0; at < decoded.decoded.size(); at += 8)
        ids.append(qFromLittleEndian<quint64>(decoded.decoded.constData() + at));
    return ids;
}

bool Apply(const QList<CFolder*>& roots, CFolder& trash, const QString& text) {
    const QList<quint64> ids = Decode(text);
    qsizetype count = CountContents(trash);
    for (const CFolder* root : roots)
        count += 1 + CountContents(*root);
    // Each root adds one for its own id, matching CollectFolder. Every decoded id must also be at
    // least FirstFree.
    const bool fits =
        !ids.isEmpty() && ids.size() == count &&
        std::all_of(ids.begin(), ids.end(), [](quint64 id) { return id >= FirstFree; });
    if (fits) {
        CAssign assign{ids};
        for (CFolder* root : roots)
            assign.Folder(*root);
        assign.Contents(trash);
        return true;
    }
    // Roots are numbered by position under kTopParent. Deleted Bookmarks itself gets no id here.
    for (qsizetype i = 0; i < roots.size(); ++i) {
        CFolder* root = roots.at(i);
        root->Uid = Derived(kTopParent, true, i, root->Name, {});
        DeriveContents(*root, root->Uid);
    }
    DeriveContents(trash, kTrashParent);
    return false;
}

quint64 Derived(quint64 parent, bool folder, qsizetype index, const QString& name,
                const QString& url) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char head[17];
    qToLittleEndian<quint64>(parent, head);
    qToLittleEndian<quint64>(static_cast<quint64>(index), head + 8);
    // The kind byte makes a bookmark and a folder with the same parent and index hash differently.
    head[16] = folder ? 'F' : 'B';
    hash.addData(QByteArrayView(head, sizeof head));
    hash.addData(name.toUtf8());
    // The zero byte separates name from URL, so name "ab" with URL "c" and name "a" with URL "bc"
    // hash differently.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(url.toUtf8());
    const quint64 id = qFromLittleEndian<quint64>(hash.resultView().constData());
    // Values below FirstFree are moved up by FirstFree, so derived ids keep the same lower bound
    // as random ones.
    return id < FirstFree ? id + FirstFree : id;
}

} // namespace ItemIds
