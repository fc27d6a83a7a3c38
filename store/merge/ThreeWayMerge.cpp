/*
 * Merges two edited versions of a bookmark tree, ours and theirs, against the base they both came
 * from, and records each change and conflict in the result. Match pairs each side's nodes with
 * base nodes, first by id and then by looser keys. CMerger turns those pairs into one item per
 * entry, and Run calls its steps in a fixed order: match, decide, revive parents, break cycles,
 * add conflict copies, order, emit. Each step reads the Alive, Parent, Values and Children fields
 * that earlier steps set, so the order must not change.
 */
#include "store/merge/MergeTree.h"

#include <QHash>
#include <QMultiHash>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace Merge {
namespace {

// Which node of the base each node of a side is.
struct CMatching {
    // Base index of each side node, or -1 while unmatched.
    std::vector<int> ToBase;   // per node of the side
    // Side index of each base node, or -1 while unmatched; Link keeps this and ToBase mirrored.
    std::vector<int> FromBase; // per node of the base
    void Link(int side, int base) {
        ToBase[side] = base;
        FromBase[base] = side;
    }
};

// Key for a node by parent index, kind (F for a folder, B for a bookmark), name and address,
// joined with a separator. For example, a bookmark under parent 3 gives "3", separator, "B", name,
// separator, address.
QString PlaceKey(int parent, const CNode& n) {
    return QString::number(parent) + QChar(0x1f) + (n.Folder ? u'F' : u'B') + n.Name() +
           QChar(0x1f) + n.Url();
}

// Links unmatched side nodes to unmatched base nodes that give the same key; nodes without a
// key (empty) take no part.
void LinkByKey(const CTree& base, const CTree& side, CMatching& m,
               const std::function<QString(const CTree&, int, const std::vector<int>*)>& key) {
    // Candidate base nodes by key; only base nodes still unmatched are listed, and the root (index
    // 0) is never listed.
    QMultiHash<QString, int> open;
    for (int b = 1; b < base.Size(); ++b)
        if (m.FromBase[b] < 0)
            if (QString k = key(base, b, nullptr); !k.isEmpty())
                open.insert(k, b);
    // With no candidates there is nothing to link, so the side is not scanned.
    if (open.isEmpty())
        return;
    for (int s = 1; s < side.Size(); ++s) {
        if (m.ToBase[s] >= 0)
            continue;
        // The side key gets ToBase so that parent indices are turned into base indices; a side
        // node whose parent is still unmatched gets an empty key and waits for a later pass or
        // round.
        const QString k = key(side, s, &m.ToBase);
        if (k.isEmpty())
            continue;
        // The first entry of the base with this key (QMultiHash gives the last inserted first).
        auto it = open.find(k);
        auto pick = open.end();
        for (; it != open.end() && it.key() == k; ++it)
            if (m.FromBase[it.value()] < 0)
                pick = it;
        if (pick == open.end())
            continue;
        m.Link(s, pick.value());
        // Removing the pick means each base node is linked at most once per pass.
        open.erase(pick);
    }
}

// Links by id first, then runs the key passes for up to three rounds; matching a folder in one
// round can give its children a known base parent in the next.
CMatching Match(const CTree& base, const CTree& side) {
    CMatching m;
    m.ToBase.assign(side.Size(), -1);
    m.FromBase.assign(base.Size(), -1);
    // The two roots are always matched to each other.
    m.Link(0, 0);
    QHash<quint64, int> byId;
    byId.reserve(base.Size());
    // When several base nodes share an id, the first one keeps it and the others can match only by
    // key.
    for (int b = 1; b < base.Size(); ++b)
        if (const quint64 id = base.At(b).Id; id != 0 && !byId.contains(id))
            byId.insert(id, b);
    for (int s = 1; s < side.Size(); ++s) {
        const CNode& n = side.At(s);
        if (n.Id == 0)
            continue;
        const auto it = byId.constFind(n.Id);
        // An id match also needs a free base node of the same kind, so a bookmark never takes the
        // place of a folder.
        if (it != byId.cend() && m.FromBase[*it] < 0 && base.At(*it).Folder == n.Folder)
            m.Link(s, *it);
    }
    // The parent of a node as base index: itself for the base, through the matching for a side.
    auto parentOf = [](const CTree& t, int i, const std::vector<int>* toBase) {
        const int p = t.At(i).Parent;
        // A parent that is not yet matched gives -1, and each key lambda turns that into an empty
        // key.
        return toBase ? (*toBase)[p] : p;
    };
    for (int round = 0; round < 3; ++round) {
        // In the same folder with the same name and address.
        LinkByKey(base, side, m, [&](const CTree& t, int i, const std::vector<int>* tb) {
            const int p = parentOf(t, i, tb);
            return p < 0 ? QString() : PlaceKey(p, t.At(i));
        });
        // A bookmark moved: the same name and address anywhere.
        LinkByKey(base, side, m, [](const CTree& t, int i, const std::vector<int>*) {
            const CNode& n = t.At(i);
            return n.Folder || n.Url().isEmpty() ? QString() : n.Name() + QChar(0x1f) + n.Url();
        });
        // A bookmark renamed: the same address in the same folder.
        LinkByKey(base, side, m, [&](const CTree& t, int i, const std::vector<int>* tb) {
            const CNode& n = t.At(i);
            const int p = parentOf(t, i, tb);
            return n.Folder || n.Url().isEmpty() || p < 0
                       ? QString()
                       : QString::number(p) + QChar(0x1f) + n.Url();
        });
        // A bookmark whose address changed: the same name in the same folder.
        LinkByKey(base, side, m, [&](const CTree& t, int i, const std::vector<int>* tb) {
            const CNode& n = t.At(i);
            const int p = parentOf(t, i, tb);
            return n.Folder || p < 0 ? QString() : QString::number(p) + QChar(0x1e) + n.Name();
        });
        // A folder renamed or moved: the folder of the base that most of its entries came from.
        bool linked = false;
        for (int s = 1; s < side.Size(); ++s) {
            const CNode& n = side.At(s);
            if (!n.Folder || m.ToBase[s] >= 0)
                continue;
            // Each matched child votes for its base parent, but only if that parent is an
            // unmatched folder below the root.
            QHash<int, int> votes;
            for (int c : n.Children)
                if (const int b = m.ToBase[c]; b >= 0)
                    if (const int bp = base.At(b).Parent; bp > 0 && m.FromBase[bp] < 0)
                        ++votes[bp];
            int best = -1;
            int most = 0;
            for (auto it = votes.cbegin(); it != votes.cend(); ++it)
                if (it.value() > most || (it.value() == most && it.key() < best))
                    best = it.key(), most = it.value();
            if (best > 0) {
                m.Link(s, best);
                linked = true;
            }
        }
        // A folder moved: a name that only one unmatched folder has on each side.
        QHash<QString, int> baseNames;
        QHash<QString, int> sideNames;
        for (int b = 1; b < base.Size(); ++b)
            if (base.At(b).Folder && m.FromBase[b] < 0)
                baseNames[base.At(b).Name()] = baseNames.contains(base.At(b).Name()) ? -1 : b;
        for (int s = 1; s < side.Size(); ++s)
            if (side.At(s).Folder && m.ToBase[s] < 0)
                sideNames[side.At(s).Name()] = sideNames.contains(side.At(s).Name()) ? -1 : s;
        for (auto it = sideNames.cbegin(); it != sideNames.cend(); ++it) {
            const int b = baseNames.value(it.key(), -1);
            // Linked only when the name is unique among the unmatched folders on both sides.
            if (it.value() > 0 && b > 0) {
                m.Link(it.value(), b);
                linked = true;
            }
        }
        // A folder renamed in place (an empty one has nothing else to go by): the unmatched
        // folder at the same place among the folders of the same parent.
        LinkByKey(base, side, m, [&](const CTree& t, int i, const std::vector<int>* tb) {
            const CNode& n = t.At(i);
            const int p = parentOf(t, i, tb);
            if (!n.Folder || p < 0)
                return QString();
            // Counts the folders ahead of this one under its own parent in its own tree. For
            // example, a folder after two folders and any number of bookmarks has place 2.
            int place = 0;
            for (int c : t.At(n.Parent).Children) {
                if (c == i)
                    break;
                place += t.At(c).Folder ? 1 : 0;
            }
            return QString::number(p) + QChar(0x1d) + QString::number(place);
        });
        // Only the two folder passes above set linked; a round that links no folder that way ends
        // the loop.
        if (!linked)
            break;
    }
    return m;
}

// Scrambles a 64-bit value; any result below 16 is raised by 16, so the function never returns a
// value under 16.
quint64 Mix(quint64 x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x < 16 ? x + 16 : x;
}

// Runs one three-way merge. It holds the three trees, schema and policy by reference, so they must
// outlive the merger. Run may be called only once, because it moves the result out.
class CMerger {
public:
    CMerger(const CTree& base, const CTree& ours, const CTree& theirs, const CSchema& schema,
            const CPolicy& policy)
        : B(base), O(ours), T(theirs), S(schema), P(policy) {}

    CResult Run();

private:
    // One entry of the merged tree, with its node index in base, ours and theirs, each -1 where
    // absent. Items 0 to B.Size()-1 stand for the base nodes in base order.
    struct CItem {
        int b = -1, o = -1, t = -1;
        bool Folder = false;
        bool Alive = false;
        // The parent as an item index; it stays -1 until Decide or KeepParents sets it.
        int Parent = -1; // item index
        QList<QVariant> Values;
        QStringList Notes;               // losing values, noted in the comment
        const CTree* CopyFrom = nullptr; // the losing version kept as a copy
        int CopyNode = -1;
        quint64 CopyOf = 0; // a conflict copy: the id of the entry it is a copy of
        // Child items in output order, filled only by Order.
        std::vector<int> Children;
    };

    // Prefers the ours node, then theirs, then base.
    const CNode& NodeOf(const CItem& item) const {
        return item.o >= 0 ? O.At(item.o) : item.t >= 0 ? T.At(item.t) : B.At(item.b);
    }
    // The item index of the node's parent, looked up through that side's node-to-item map.
    int ParentIn(const CTree& tree, const std::vector<int>& items, int node) const {
        return items[tree.At(node).Parent];
    }
    // Builds a change from the given node of the given tree; each Conflict also adds one to the
    // result's conflict count.
    void Record(CChange::Kind what, Side side, const CTree& tree, int node, QString field = {},
                QString lost = {}) {
        CChange c;
        c.What = what;
        c.Side = side;
        c.Id = tree.At(node).Id;
        c.Folder = tree.At(node).Folder;
        c.Name = tree.At(node).Name();
        c.Path = tree.PathOf(node);
        c.Field = std::move(field);
        c.Lost = std::move(lost);
        if (what == CChange::Kind::Conflict)
            ++m_result.Conflicts;
        m_result.Changes.append(std::move(c));
    }
    // The newer side decides conflicts; LoserLabel names the other side in notes.
    const CTree& Newer() const { return P.TheirsNewer ? T : O; }
    const QString& LoserLabel() const { return P.TheirsNewer ? P.OursLabel : P.TheirsLabel; }

    void MatchItems();
    void Decide();
    bool Differs(const CTree& side, const std::vector<int>& items, int node, int b) const;
    void MergeFields(CItem& item, int itemIndex);
    void MergeParent(CItem& item);
    void KeepParents();
    void BreakCycles();
    void AddConflictCopies();
    void Order();
    std::vector<int> SideSequence(const CTree& tree, const std::vector<int>& items, int node,
                                  int parent) const;
    void Emit(int item, int mergedParent);

    const CTree& B;
    const CTree& O;
    const CTree& T;
    const CSchema& S;
    const CPolicy& P;
    std::vector<CItem> m_items;
    // Indexed by side node; a node matched to the base maps to its base index, because base items
    // keep base indices.
    std::vector<int> m_ofO, m_ofT; // item of each node of ours and theirs
    // Item index of the base's trash folder, or -1 when the base has none.
    int m_trash = -1;
    CResult m_result;
};

// Items for base nodes come first, then one item for each unmatched ours node, then unmatched
// theirs nodes, each either paired with an added ours item or appended.
void CMerger::MatchItems() {
    const CMatching mo = Match(B, O);
    const CMatching mt = Match(B, T);
    m_items.resize(B.Size());
    for (int b = 0; b < B.Size(); ++b) {
        m_items[b].b = b;
        m_items[b].Folder = B.At(b).Folder;
        m_items[b].o = mo.FromBase[b];
        m_items[b].t = mt.FromBase[b];
        if (B.At(b).Id == CTree::TrashId)
            m_trash = b;
    }
    m_ofO.assign(O.Size(), -1);
    m_ofT.assign(T.Size(), -1);
    QHash<quint64, int> newById;
    QMultiHash<QString, int> newByPlace;
    for (int o = 0; o < O.Size(); ++o) {
        if (mo.ToBase[o] >= 0) {
            m_ofO[o] = mo.ToBase[o];
            continue;
        }
        CItem item;
        item.o = o;
        item.Folder = O.At(o).Folder;
        m_ofO[o] = static_cast<int>(m_items.size());
        m_items.push_back(std::move(item));
        if (O.At(o).Id)
            newById.insert(O.At(o).Id, m_ofO[o]);
        // m_ofO for the parent is only set by now when the parent's index in ours is lower than
        // the child's.
        newByPlace.insert(PlaceKey(m_ofO[O.At(o).Parent], O.At(o)), m_ofO[o]);
    }
    for (int t = 0; t < T.Size(); ++t) {
        if (mt.ToBase[t] >= 0) {
            m_ofT[t] = mt.ToBase[t];
            continue;
        }
        const CNode& n = T.At(t);
        // Added on both sides: the same id, or the same place, name and address.
        int pair = n.Id ? newById.value(n.Id, -1) : -1;
        if (pair < 0 || m_items[pair].t >= 0 || m_items[pair].Folder != n.Folder) {
            pair = -1;
            const QString key = PlaceKey(m_ofT[n.Parent], n);
            // The place lookup keeps the last free item it iterates, which is the one inserted
            // earliest, since the multi-hash yields the latest insertion first.
            for (auto it = newByPlace.find(key); it != newByPlace.end() && it.key() == key; ++it)
                if (m_items[it.value()].t < 0)
                    pair = it.value();
        }
        if (pair >= 0) {
            m_items[pair].t = t;
            m_ofT[t] = pair;
            continue;
        }
        CItem item;
        item.t = t;
        item.Folder = n.Folder;
        m_ofT[t] = static_cast<int>(m_items.size());
        m_items.push_back(std::move(item));
    }
}

// True when the side changed the values or the parent. The parent item index can be compared with
// the base parent index because base items share base indices.
bool CMerger::Differs(const CTree& side, const std::vector<int>& items, int node, int b) const {
    return side.At(node).Values != B.At(b).Values || ParentIn(side, items, node) != B.At(b).Parent;
}

// Used only for items on both sides. It merges each field three ways: an equal field stays, a
// field one side left as in the base takes the other side's value, and a field both sides changed
// is settled by the field's rule.
void CMerger::MergeFields(CItem& item, int itemIndex) {
    const QList<CField>& fields = S.Fields(item.Folder);
    const CNode& o = O.At(item.o);
    const CNode& t = T.At(item.t);
    const CNode* b = item.b >= 0 ? &B.At(item.b) : nullptr;
    // Starts from ours, so fields beyond the shorter list keep their ours values.
    item.Values = o.Values;
    const int n = static_cast<int>(std::min(o.Values.size(), t.Values.size()));
    bool copy = false;
    for (int i = 0; i < n; ++i) {
        const QVariant& vo = o.Values.at(i);
        const QVariant& vt = t.Values.at(i);
        if (vo == vt)
            continue;
        const QVariant* vb = b && i < b->Values.size() ? &b->Values.at(i) : nullptr;
        // Fields past the end of the schema are named by their index and fall back to the Text
        // rule.
        const QString name = i < fields.size() ? fields.at(i).Name : QString::number(i);
        if (vb && *vb == vo) {
            item.Values[i] = vt;
            Record(CChange::Kind::Changed, Side::Theirs, T, item.t, name);
            continue;
        }
        if (vb && *vb == vt) {
            Record(CChange::Kind::Changed, Side::Ours, O, item.o, name);
            continue;
        }
        const FieldRule rule = i < fields.size() ? fields.at(i).Rule : FieldRule::Text;
        const QVariant& winner = P.TheirsNewer ? vt : vo;
        const QVariant& loser = P.TheirsNewer ? vo : vt;
        switch (rule) {
        // Counter adds both sides' increments. For example, base 5, ours 7 and theirs 9 give 7 + 9
        // - 5 = 11; without a base, the larger value is taken.
        case FieldRule::Counter:
            item.Values[i] = vb ? QVariant(vo.toLongLong() + vt.toLongLong() - vb->toLongLong())
                                : QVariant(std::max(vo.toLongLong(), vt.toLongLong()));
            // The sum is a qlonglong, so it is converted back to ours' type.
            item.Values[i].convert(vo.metaType());
            Record(CChange::Kind::Changed, Side::Both, O, item.o, name);
            continue;
        case FieldRule::Latest:
            // Latest keeps the larger value as a number; a tie keeps ours.
            item.Values[i] = vo.toDouble() >= vt.toDouble() ? vo : vt;
            Record(CChange::Kind::Changed, Side::Both, O, item.o, name);
            continue;
        // Quiet takes the newer side's value and records nothing.
        case FieldRule::Quiet:
            item.Values[i] = winner;
            continue;
        case FieldRule::Text:
            item.Values[i] = winner;
            if (!ValueText(loser).isEmpty())
                item.Notes.append(
                    QStringLiteral("%1 on %2: %3").arg(name, LoserLabel(), ValueText(loser)));
            break;
        case FieldRule::Copy:
            item.Values[i] = winner;
            copy = true;
            break;
        }
        // Only Text and Copy reach this point; the other rules continue past it. The lost value is
        // left blank for Copy because the loser is kept whole as a copy.
        Record(CChange::Kind::Conflict, Side::Both, Newer(), P.TheirsNewer ? item.t : item.o, name,
               rule == FieldRule::Copy ? QString() : ValueText(loser));
    }
    // The whole losing node is copied later by AddConflictCopies.
    if (copy) {
        item.CopyFrom = P.TheirsNewer ? &O : &T;
        item.CopyNode = P.TheirsNewer ? item.o : item.t;
    }
    Q_UNUSED(itemIndex);
}

// Chooses the parent of an item on both sides from the two sides' parents and the base's.
void CMerger::MergeParent(CItem& item) {
    const int po = ParentIn(O, m_ofO, item.o);
    const int pt = ParentIn(T, m_ofT, item.t);
    const int pb = item.b >= 0 ? B.At(item.b).Parent : -1;
    if (po == pt) {
        item.Parent = po;
        return;
    }
    // Into Deleted Bookmarks on one side, changed or moved elsewhere on the other: kept.
    const bool oursTrashed = pb >= 0 && m_trash >= 0 && po == m_trash && pb != m_trash;
    const bool theirsTrashed = pb >= 0 && m_trash >= 0 && pt == m_trash && pb != m_trash;
    if (oursTrashed && (pt != pb || T.At(item.t).Values != B.At(item.b).Values)) {
        item.Parent = pt;
        Record(CChange::Kind::Kept, Side::Ours, T, item.t);
        return;
    }
    if (theirsTrashed && (po != pb || O.At(item.o).Values != B.At(item.b).Values)) {
        item.Parent = po;
        Record(CChange::Kind::Kept, Side::Theirs, O, item.o);
        return;
    }
    // If one side kept the base parent, the other side's move wins. For example, pb 2, po 2 and pt
    // 5 give parent 5, recorded as moved by theirs.
    if (po == pb) {
        item.Parent = pt;
        Record(CChange::Kind::Moved, Side::Theirs, T, item.t);
    } else if (pt == pb) {
        item.Parent = po;
        Record(CChange::Kind::Moved, Side::Ours, O, item.o);
    } else {
        // When both sides moved the item to different folders, the newer side wins, and the
        // loser's path and name are recorded as lost.
        item.Parent = P.TheirsNewer ? pt : po;
        Record(CChange::Kind::Conflict, Side::Both, Newer(), P.TheirsNewer ? item.t : item.o,
               QStringLiteral("Folder"),
               P.TheirsNewer ? O.PathOf(item.o) + QLatin1Char('/') + O.At(item.o).Name()
                             : T.PathOf(item.t) + QLatin1Char('/') + T.At(item.t).Name());
    }
}

void CMerger::Decide() {
    // The root is always kept, with the base's values.
    m_items[0].Alive = true;
    m_items[0].Values = B.At(0).Values;
    for (int i = 1; i < static_cast<int>(m_items.size()); ++i) {
        CItem& item = m_items[i];
        if (item.o >= 0 && item.t >= 0) {
            item.Alive = true;
            MergeFields(item, i);
            MergeParent(item);
            if (item.b < 0)
                Record(CChange::Kind::Added, Side::Both, O, item.o);
        } else if (item.o >= 0) {
            item.Alive = true;
            item.Values = O.At(item.o).Values;
            item.Parent = ParentIn(O, m_ofO, item.o);
            if (item.b < 0) {
                Record(CChange::Kind::Added, Side::Ours, O, item.o);
            } else if (Differs(O, m_ofO, item.o, item.b)) {
                Record(CChange::Kind::Kept, Side::Theirs, O, item.o);
            } else {
                // The other side deleted it and this side left it as in the base, so the delete
                // stands.
                item.Alive = false;
                Record(CChange::Kind::Deleted, Side::Theirs, B, item.b);
            }
        } else if (item.t >= 0) {
            item.Alive = true;
            item.Values = T.At(item.t).Values;
            item.Parent = ParentIn(T, m_ofT, item.t);
            if (item.b < 0) {
                Record(CChange::Kind::Added, Side::Theirs, T, item.t);
            } else if (Differs(T, m_ofT, item.t, item.b)) {
                Record(CChange::Kind::Kept, Side::Ours, T, item.t);
            } else {
                item.Alive = false;
                Record(CChange::Kind::Deleted, Side::Ours, B, item.b);
            }
        } else {
            // Absent on both sides, the item stays not Alive and is left out of the output.
            Record(CChange::Kind::Deleted, Side::Both, B, item.b);
        }
    }
}

// An entry kept in a folder that a side deleted keeps that folder too.
void CMerger::KeepParents() {
    // Walks up from every alive item. Each dead parent is revived from its newest copy (ours, then
    // theirs, then base) and queued, so its own parents are revived too.
    std::vector<int> work;
    for (int i = 1; i < static_cast<int>(m_items.size()); ++i)
        if (m_items[i].Alive)
            work.push_back(i);
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        const int p = m_items[i].Parent;
        // An item with no known parent goes to the top level.
        if (p < 0) {
            m_items[i].Parent = 0;
            continue;
        }
        CItem& parent = m_items[p];
        if (parent.Alive)
            continue;
        // Set before the parent is queued, so each parent is revived at most once.
        parent.Alive = true;
        const CTree& from = parent.o >= 0 ? O : parent.t >= 0 ? T : B;
        const int node = parent.o >= 0 ? parent.o : parent.t >= 0 ? parent.t : parent.b;
        parent.Values = from.At(node).Values;
        parent.Parent = parent.o >= 0   ? ParentIn(O, m_ofO, parent.o)
                        : parent.t >= 0 ? ParentIn(T, m_ofT, parent.t)
                                        : B.At(parent.b).Parent;
        // It was counted as deleted: now it is kept.
        Record(CChange::Kind::Kept, parent.o >= 0 ? Side::Theirs : Side::Ours, from, node);
        work.push_back(p);
    }
}

// Two moves that each were fine may together put a folder inside itself: such a folder stays
// where the base had it (or goes to the top).
void CMerger::BreakCycles() {
    for (int i = 1; i < static_cast<int>(m_items.size()); ++i) {
        CItem& item = m_items[i];
        if (!item.Alive || !item.Folder)
            continue;
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool cycle = false;
            int steps = 0;
            // The walk stops at the root; taking more steps than there are items means the chain
            // loops without passing through this folder.
            for (int p = item.Parent; p > 0; p = m_items[p].Parent)
                if (p == i || ++steps > static_cast<int>(m_items.size())) {
                    cycle = true;
                    break;
                }
            if (!cycle)
                break;
            const int pb = item.b >= 0 ? B.At(item.b).Parent : 0;
            // The first attempt falls back to the base parent if it is alive; the second puts the
            // folder at the top level.
            item.Parent = attempt == 0 && pb >= 0 && m_items[pb].Alive ? pb : 0;
        }
    }
}

void CMerger::AddConflictCopies() {
    // The first root folder (the first folder at the top that is not the trash).
    int root = -1;
    // Without such a root folder, no conflict copies are made.
    for (int i = 1; i < static_cast<int>(m_items.size()) && root < 0; ++i)
        if (m_items[i].Alive && m_items[i].Parent == 0 && m_items[i].Folder && i != m_trash)
            root = i;
    int folder = -1;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        CItem& item = m_items[i];
        if (!item.Alive || !item.CopyFrom || root < 0)
            continue;
        if (folder < 0) {
            // Reuses a folder under the root that already has the conflicts folder's name.
            for (int f = 1; f < static_cast<int>(m_items.size()) && folder < 0; ++f)
                if (m_items[f].Alive && m_items[f].Folder && m_items[f].Parent == root &&
                    m_items[f].Values.value(CSchema::NameField).toString() == P.ConflictsFolder)
                    folder = f;
        }
        if (folder < 0) {
            CItem f;
            f.Folder = true;
            f.Alive = true;
            f.Parent = root;
            // Takes the root's value types, with each value reset to an empty one of the same
            // type, and then sets only the name.
            f.Values = NodeOf(m_items[root]).Values;
            for (QVariant& v : f.Values)
                v = QVariant(v.metaType());
            f.Values[CSchema::NameField] = P.ConflictsFolder;
            folder = static_cast<int>(m_items.size());
            m_items.push_back(std::move(f));
        }
        CItem copy;
        copy.Folder = false;
        copy.Alive = true;
        copy.Parent = folder;
        // The copy takes the losing side's values and is always a bookmark.
        copy.Values = item.CopyFrom->At(item.CopyNode).Values;
        copy.CopyOf = item.CopyFrom->At(item.CopyNode).Id;
        if (copy.CopyOf == 0)
            copy.CopyOf = Mix(static_cast<quint64>(m_items.size()));
        m_items.push_back(std::move(copy));
    }
}

// Returns the node's children in the side's own order, as item indices, keeping only alive items
// that ended up under the given parent. A node of -1 gives an empty list.
std::vector<int> CMerger::SideSequence(const CTree& tree, const std::vector<int>& items, int node,
                                       int parent) const {
    std::vector<int> seq;
    if (node < 0)
        return seq;
    for (int c : tree.At(node).Children) {
        const int i = items[c];
        if (i >= 0 && m_items[i].Alive && m_items[i].Parent == parent)
            seq.push_back(i);
    }
    return seq;
}

void CMerger::Order() {
    // Children are first listed in item-index order; the pass below reorders those of every parent
    // with two or more.
    for (int i = 1; i < static_cast<int>(m_items.size()); ++i)
        if (m_items[i].Alive)
            m_items[m_items[i].Parent].Children.push_back(i);
    std::vector<int> inBase(m_items.size(), -1);
    std::vector<char> placed(m_items.size(), 0);
    std::vector<int> seqIdentity(m_items.size(), -1); // for the base sequence
    std::vector<int> baseIds;
    for (int b = 0; b < B.Size(); ++b)
        baseIds.push_back(b);
    for (int p = 0; p < static_cast<int>(m_items.size()); ++p) {
        CItem& parent = m_items[p];
        if (!parent.Alive || parent.Children.size() < 2)
            continue;
        const std::vector<int> so = SideSequence(O, m_ofO, parent.o, p);
        const std::vector<int> st = SideSequence(T, m_ofT, parent.t, p);
        const std::vector<int> sb = SideSequence(B, baseIds, parent.b, p);
        // inBase holds each shared entry's base position and is reset below, so it is all -1 again
        // before the next parent.
        for (int k = 0; k < static_cast<int>(sb.size()); ++k)
            inBase[sb[k]] = k;
        // Whether a side changed the order of the entries it shares with the base.
        auto reordered = [&](const std::vector<int>& seq) {
            int last = -1;
            for (int i : seq)
                if (inBase[i] >= 0) {
                    if (inBase[i] < last)
                        return true;
                    last = inBase[i];
                }
            return false;
        };
        const bool ro = reordered(so);
        const bool rt = reordered(st);
        for (int i : sb)
            inBase[i] = -1;
        if (ro && rt) {
            Record(CChange::Kind::Conflict, Side::Both, Newer(),
                   P.TheirsNewer ? parent.t : parent.o, QStringLiteral("Order"));
        } else if (ro) {
            Record(CChange::Kind::Reordered, Side::Ours, O, parent.o);
        } else if (rt) {
            Record(CChange::Kind::Reordered, Side::Theirs, T, parent.t);
        }
        // Theirs' order is used when only theirs reordered, when both did and theirs is newer, or
        // when ours has no such folder.
        const bool useTheirs = (rt && (!ro || P.TheirsNewer)) || parent.o < 0;
        const std::vector<int>& primary = useTheirs ? st : so;
        const std::vector<int>& secondary = useTheirs ? so : st;
        // The primary order, then each other entry right after the entry before it in its own
        // side's order (or first, when nothing stood before it there).
        std::unordered_map<int, std::vector<int>> after;
        std::vector<int> front;
        for (int i : primary)
            placed[i] = 1;
        // An entry already placed is skipped but still anchors the entries after it. For example,
        // primary [a, c] and secondary [a, b, c] put b after a.
        auto attach = [&](const std::vector<int>& seq) {
            int before = -1;
            for (int i : seq) {
                if (!placed[i]) {
                    placed[i] = 1;
                    (before < 0 ? front : after[before]).push_back(i);
                }
                before = i;
            }
        };
        attach(secondary);
        attach(sb);
        // Entries missing from all three sequences, such as conflict copies, go last in item
        // order.
        std::vector<int> rest;
        for (int i : parent.Children)
            if (!placed[i])
                rest.push_back(i);
        std::vector<int> out;
        out.reserve(parent.Children.size());
        // Each entry, then what stands after it (and after those, in turn): the chains can be
        // as long as the folder, so they are followed with a stack of our own.
        std::vector<int> pending;
        const auto emit = [&](int first) {
            pending.push_back(first);
            while (!pending.empty()) {
                const int i = pending.back();
                pending.pop_back();
                out.push_back(i);
                if (auto it = after.find(i); it != after.end())
                    pending.insert(pending.end(), it->second.rbegin(), it->second.rend());
            }
        };
        for (int i : front)
            emit(i);
        for (int i : primary)
            emit(i);
        for (int i : rest)
            out.push_back(i);
        // Cleared so the next parent starts with nothing marked as placed.
        for (int i : parent.Children)
            placed[i] = 0;
        parent.Children = std::move(out);
    }
}

// Writes the item and, depth-first, its children into the merged tree. The root (mergedParent -1)
// is not added and stands for node 0.
void CMerger::Emit(int item, int mergedParent) {
    CItem& it = m_items[item];
    quint64 id = 0;
    if (it.CopyOf != 0)
        id = Mix(it.CopyOf ^ 0x636f7079ull); // a conflict copy
    else if (it.b >= 0)
        id = B.At(it.b).Id;
    else if (it.o >= 0)
        id = O.At(it.o).Id;
    else if (it.t >= 0)
        id = T.At(it.t).Id;
    // A new conflicts folder with no id gets one derived from the item count.
    if (id == 0 && it.Folder && it.Values.value(CSchema::NameField) == P.ConflictsFolder)
        id = Mix(m_items.size() ^ 0x6d657267ull);
    QList<QVariant> values = it.Values;
    // Notes are added to the comment field, each on its own line after any existing text.
    if (!it.Notes.isEmpty() && values.size() > CSchema::CommentField) {
        QString comment = values.at(CSchema::CommentField).toString();
        for (const QString& note : it.Notes)
            comment += (comment.isEmpty() ? QString() : QStringLiteral("\n")) + note;
        values[CSchema::CommentField] = comment;
    }
    const int node =
        mergedParent < 0 ? 0 : m_result.Merged.Add(mergedParent, id, it.Folder, std::move(values));
    for (int c : it.Children)
        Emit(c, node);
}

// The steps run in this order because each one reads what the ones before it set.
CResult CMerger::Run() {
    MatchItems();
    Decide();
    KeepParents();
    BreakCycles();
    AddConflictCopies();
    Order();
    m_result.Merged.Reserve(static_cast<int>(m_items.size()));
    Emit(0, -1);
    return std::move(m_result);
}

} // namespace

// The only entry point; it builds a merger and runs it once.
CResult ThreeWay(const CTree& base, const CTree& ours, const CTree& theirs, const CSchema& schema,
                 const CPolicy& policy) {
    CMerger merger(base, ours, theirs, schema, policy);
    return merger.Run();
}

} // namespace Merge
