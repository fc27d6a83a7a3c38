/*
 * Turns edits to a bookmark document into journal records and plays them back. Capture writes an
 * edit count and a kind byte, followed by either the whole archive or a delta: folder entries with
 * their ordered child ids, then bookmark entries with their fields. Replay builds an id-keyed map
 * of entries (CEntries) from the document the first time it meets a delta, folds every later delta
 * into it, and rebuilds the document from the map once at the end. A whole record replaces the
 * document outright and throws away the pending map.
 */
#include "store/journal/JournalRecord.h"

#include "store/BookmarkDocument.h"
#include "store/merge/DocumentTree.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QVariant>

#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace JournalRecord {
namespace {

// The kind byte that follows the edit count in each record.
constexpr quint8 kDelta = 1;
constexpr quint8 kWhole = 2;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

// Deleted Bookmarks goes by TrashId rather than by its Uid, so records name it the same way
// whatever its Uid is.
quint64 FolderId(const CBookmarkDocument& doc, const CFolder* folder) {
    return folder == &doc.Trash() ? TrashId : folder->Uid;
}

// Walks every folder of the document and writes only the folders and bookmarks named in the
// changes, so an entry the document no longer holds is never written.
class CCapture {
public:
    CCapture(const CBookmarkDocument& doc, const CChanges& changes, QDataStream& out)
        : m_doc(doc), m_changes(changes), m_out(out) {}

    void Run() {
        // The top entry has no fields; its children are the roots in order, then Deleted
        // Bookmarks, all marked as folders.
        if (m_changes.Folders.contains(TopId)) {
            QList<quint64> ids;
            QByteArray kinds;
            for (const CFolder* root : m_doc.Roots()) {
                ids.append(root->Uid);
                kinds.append('f');
            }
            ids.append(TrashId);
            kinds.append('f');
            m_folders.push_back({TopId, {}, ids, kinds});
        }
        // Roots are pushed in reverse, so they pop in document order. Deleted Bookmarks is pushed
        // last, so it is visited first; subfolders follow depth-first.
        std::vector<const CFolder*> stack;
        for (qsizetype i = m_doc.Roots().size(); i-- > 0;)
            stack.push_back(m_doc.Roots().at(i));
        stack.push_back(&m_doc.Trash());
        while (!stack.empty()) {
            const CFolder* folder = stack.back();
            stack.pop_back();
            Visit(*folder);
            for (qsizetype i = folder->Folders.size(); i-- > 0;)
                stack.push_back(folder->Folders.at(i));
        }
        // The folder count comes first, then each folder, then the bookmark count and each
        // bookmark. ApplyDelta reads them back in this order.
        m_out << quint32(m_folders.size());
        for (const CFolderEntry& f : m_folders)
            m_out << f.Id << f.Values << f.Children << f.Kinds;
        m_out << quint32(m_bookmarks.size());
        for (const auto& [id, values] : m_bookmarks)
            m_out << id << values;
    }

private:
    struct CFolderEntry {
        quint64 Id;
        QList<QVariant> Values;
        QList<quint64> Children;
        QByteArray Kinds; // 'b' a bookmark, 'f' a folder
    };

    void Visit(const CFolder& folder) {
        const quint64 id = FolderId(m_doc, &folder);
        if (m_changes.Folders.contains(id)) {
            CFolderEntry entry{id, Merge::ValuesOf(m_doc, folder), {}, {}};
            entry.Children.reserve(folder.Bookmarks.size() + folder.Folders.size());
            for (const CBookmark* b : folder.Bookmarks) {
                entry.Children.append(b->Uid);
                entry.Kinds.append('b');
            }
            for (const CFolder* f : folder.Folders) {
                entry.Children.append(f->Uid);
                entry.Kinds.append('f');
            }
            m_folders.push_back(std::move(entry));
        }
        // Skips scanning the bookmarks of every folder when the record names none.
        if (m_changes.Bookmarks.isEmpty())
            return;
        for (const CBookmark* b : folder.Bookmarks)
            if (m_changes.Bookmarks.contains(b->Uid))
                m_bookmarks.emplace_back(b->Uid, Merge::ValuesOf(m_doc, *b));
    }

    const CBookmarkDocument& m_doc;
    const CChanges& m_changes;
    QDataStream& m_out;
    std::vector<CFolderEntry> m_folders;
    std::vector<std::pair<quint64, QList<QVariant>>> m_bookmarks;
};

// The tree as entries by id, each folder with its list of entries.
struct CEntry {
    bool Folder = false;
    QList<QVariant> Values;
    QList<quint64> Children;
};

class CEntries {
public:
    // The tree's top node is keyed as TopId. Children are stored by id rather than by node index,
    // so later deltas can change them without touching the tree.
    explicit CEntries(const Merge::CTree& tree) {
        m_entries.reserve(tree.Size());
        for (int i = 0; i < tree.Size(); ++i) {
            const Merge::CNode& n = tree.At(i);
            const quint64 id = i == tree.Top() ? TopId : n.Id;
            CEntry& e = m_entries[id];
            e.Folder = i == tree.Top() || n.Folder;
            e.Values = n.Values;
            e.Children.reserve(n.Children.size());
            for (int c : n.Children)
                e.Children.append(tree.At(c).Id);
        }
    }

    // Each folder entry replaces that folder's field values and its child list. A child the map
    // does not have yet is created with only its folder flag and no values, until a later bookmark
    // or folder entry fills it in.
    bool ApplyDelta(QDataStream& in) {
        quint32 folders = 0;
        in >> folders;
        for (quint32 i = 0; i < folders && in.status() == QDataStream::Ok; ++i) {
            quint64 id = 0;
            QList<QVariant> values;
            QList<quint64> children;
            QByteArray kinds;
            in >> id >> values >> children >> kinds;
            // Every child needs exactly one kind byte, or the record is damaged.
            if (in.status() != QDataStream::Ok || kinds.size() != children.size())
                return false;
            CEntry& e = m_entries[id];
            e.Folder = true;
            // The top entry keeps its values, so a stray value list in the record cannot give it
            // fields.
            if (id != TopId)
                e.Values = std::move(values);
            e.Children = children;
            for (qsizetype c = 0; c < children.size(); ++c) {
                CEntry& child = m_entries[children.at(c)];
                child.Folder = kinds.at(c) == 'f';
            }
        }
        quint32 bookmarks = 0;
        in >> bookmarks;
        // A bookmark entry overwrites the fields of any entry with that id and marks it as a
        // bookmark.
        for (quint32 i = 0; i < bookmarks && in.status() == QDataStream::Ok; ++i) {
            quint64 id = 0;
            QList<QVariant> values;
            in >> id >> values;
            CEntry& e = m_entries[id];
            e.Folder = false;
            e.Values = std::move(values);
        }
        return in.status() == QDataStream::Ok;
    }

    // The tree from the top down; an entry met twice (or its own ancestor) is taken once, an
    // entry without fields is left out and counted.
    Merge::CTree Tree(int& missing) const {
        Merge::CTree tree;
        tree.Reserve(int(m_entries.size()));
        // Tracks every id already placed, so an id listed twice, or a folder that lists one of its
        // ancestors, is added only once; each later listing is counted in missing.
        QSet<quint64> placed{TopId};
        std::deque<std::pair<quint64, int>> queue{{TopId, tree.Top()}};
        while (!queue.empty()) {
            const auto [id, node] = queue.front();
            queue.pop_front();
            const auto it = m_entries.find(id);
            if (it == m_entries.end())
                continue;
            for (quint64 childId : it->second.Children) {
                const auto child = m_entries.find(childId);
                // A child with no values is one that was listed but never described. It is left
                // out, except Deleted Bookmarks.
                if (child == m_entries.end() || placed.contains(childId) ||
                    (child->second.Values.isEmpty() && childId != TrashId)) {
                    ++missing;
                    continue;
                }
                placed.insert(childId);
                const int added =
                    tree.Add(node, childId, child->second.Folder, child->second.Values);
                if (child->second.Folder)
                    queue.emplace_back(childId, added);
            }
        }
        return tree;
    }

private:
    std::unordered_map<quint64, CEntry> m_entries;
};

} // namespace

// The edit count always comes first, so Replay can add it up whatever kind the record is.
QByteArray Capture(const CBookmarkDocument& doc, const CChanges& changes) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << quint32(changes.Edits);
    if (changes.Whole) {
        out << kWhole << doc.WriteArchive();
        return bytes;
    }
    out << kDelta;
    CCapture(doc, changes, out).Run();
    return bytes;
}

// Stops at the first damaged or unknown record. It still reaches the rebuild below, so the deltas
// before that record take effect.
CReplay Replay(CBookmarkDocument& doc, const QList<QByteArray>& records) {
    CReplay result;
    const bool wasProtected = doc.IsProtected();
    const auto modernKey = doc.ModernKey();
    const CDigest digest = doc.MasterDigest();
    // ReadArchive replaces the whole document, so the digest, modern key or protection flag read
    // before the loop are put back afterwards.
    const auto keepProtection = [&] {
        doc.SetMasterDigest(digest);
        if (modernKey)
            doc.SetModernKey(modernKey);
        else
            doc.SetProtected(wasProtected);
    };
    std::optional<CEntries> entries;
    for (const QByteArray& record : records) {
        QDataStream in(record);
        in.setVersion(kStreamVersion);
        quint32 edits = 0;
        quint8 kind = 0;
        in >> edits >> kind;
        if (kind == kWhole) {
            QByteArray archive;
            in >> archive;
            if (in.status() != QDataStream::Ok) {
                // Records counts only the records applied, so adding one gives the 1-based number
                // of the failing record.
                result.Error = QStringLiteral("record %1 is damaged").arg(result.Records + 1);
                break;
            }
            try {
                doc.ReadArchive(archive);
            } catch (const std::exception& e) {
                result.Error = QStringLiteral("record %1 is damaged (%2)")
                                   .arg(result.Records + 1)
                                   .arg(QString::fromUtf8(e.what()));
                break;
            }
            keepProtection();
            // The whole archive already includes everything earlier deltas changed, so the pending
            // map is dropped and the next delta starts from the new document.
            entries.reset();
        } else if (kind == kDelta) {
            // Built only once, from the document as it stands when the first delta since the start
            // or the last whole record arrives.
            if (!entries)
                entries.emplace(Merge::TreeOf(doc));
            if (!entries->ApplyDelta(in)) {
                result.Error = QStringLiteral("record %1 is damaged").arg(result.Records + 1);
                break;
            }
        } else {
            result.Error =
                QStringLiteral("record %1 is of an unknown kind").arg(result.Records + 1);
            break;
        }
        ++result.Records;
        result.Edits += int(edits);
    }
    // Runs only when at least one delta was applied since the last whole record.
    if (entries) // Rebuild keeps the document's protection itself
        Merge::Rebuild(entries->Tree(result.Missing), doc);
    return result;
}

} // namespace JournalRecord
