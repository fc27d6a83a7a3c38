/*
 * Converts both sides of a pair into Merge::CTree form and turns a merged tree back into changes
 * on each side. TesselTree and BrowserTree give matching entries the same identity; the browser
 * side maps bookmark ids through BrowserIds and invents identities for unknown entries.
 * MatchByPlace and Common pair up equal entries and derive a shared base, and Compare counts
 * differences. ApplyToTessel edits the CFolder tree in place. BrowserOps produces add-on
 * operations by simulating them on a copy of the mirror, and ReplayOps applies the add-on's
 * results to the real mirror.
 */
#include "sync/SyncTrees.h"

#include "store/Bookmark.h"
#include "store/Folder.h"
#include "store/ItemIds.h"

#include <QJsonObject>
#include <QSet>

#include <functional>
#include <vector>

namespace BrowserSync {
namespace {

using Merge::CNode;
using Merge::CTree;

// Every node carries three values in the order Schema lists its fields: name, address and comment.
// The comment is always empty here because neither side's tree shares it.
QList<QVariant> Values(const QString& name, const QString& url) {
    return {name, url, QString()};
}

// Maps each node's identity to its index, leaving out the top at index 0. When two nodes share an
// identity, the later index wins.
QHash<quint64, int> IndexById(const CTree& tree) {
    QHash<quint64, int> index;
    index.reserve(tree.Size());
    for (int i = 1; i < tree.Size(); ++i)
        index.insert(tree.At(i).Id, i);
    return index;
}

// Interleaves folders and bookmarks the way this folder's base entry did: each base slot says only
// which kind comes next, and the next unused subfolder (in display order) or bookmark fills it.
// What is left follows, folders first and then bookmarks. For example, base children bookmark,
// folder, bookmark, with folders [X] and bookmarks [a, b, c], give a, X, b, c. A folder missing
// from the base lists all its folders before its bookmarks.
void AddTesselFolder(CTree& tree, int parent, const CFolder& folder, const CTree& base,
                     const QHash<quint64, int>& baseIndex) {
    const int node = tree.Add(parent, folder.Uid, true, Values(folder.Name, QString()));
    const QList<CFolder*> folders = folder.SubfoldersInDisplayOrder(false);
    const QList<CBookmark*>& bookmarks = folder.Bookmarks;
    qsizetype f = 0;
    qsizetype b = 0;
    const auto addBookmark = [&](const CBookmark* item) {
        tree.Add(node, item->Uid, false, Values(item->Name, item->Url()));
    };
    if (const auto at = baseIndex.constFind(folder.Uid); at != baseIndex.cend()) {
        for (int child : base.At(*at).Children) {
            if (base.At(child).Folder && f < folders.size())
                AddTesselFolder(tree, node, *folders[f++], base, baseIndex);
            else if (!base.At(child).Folder && b < bookmarks.size())
                addBookmark(bookmarks[b++]);
        }
    }
    for (; f < folders.size(); ++f)
        AddTesselFolder(tree, node, *folders[f], base, baseIndex);
    for (; b < bookmarks.size(); ++b)
        addBookmark(bookmarks[b]);
}

// The browser folder from the node down, without recursion and each node once: a node listed
// under two parents, or below itself, is taken where it is first met.
void AddBrowserNode(CTree& tree, int parent, const CBrowserMirror& mirror, const SBrowserNode& n,
                    quint64 id, const QHash<QString, quint64>& paired,
                    QHash<QString, quint64>& fresh) {
    // The start node is marked taken, so a child that refers back to it is skipped.
    QSet<QString> taken{n.Id};
    struct CPending {
        int Node;
        const SBrowserNode* Folder;
    };
    // The start node takes the caller's id rather than one looked up in paired or fresh.
    std::vector<CPending> pending{
        {tree.Add(parent, id, n.Folder, Values(n.Title, n.Folder ? QString() : n.Url)), &n}};
    while (!pending.empty()) {
        const CPending at = pending.back();
        pending.pop_back();
        std::vector<CPending> below;
        for (const QString& childId : at.Folder->Children) {
            const SBrowserNode* child = mirror.Find(childId);
            // Separators are left out because the tree holds only folders and bookmarks;
            // BrowserOps keeps them in place on the browser side.
            if (!child || child->Separator || taken.contains(childId))
                continue;
            taken.insert(childId);
            // An identity comes from the pair's mapping first, then from fresh, and only then is a
            // new one made and put in fresh. Since fresh is the caller's map, an unpaired entry
            // keeps one identity for as long as the caller keeps that map.
            quint64 childUid = paired.value(childId);
            if (!childUid) {
                childUid = fresh.value(childId);
                if (!childUid) {
                    childUid = ItemIds::NewId();
                    fresh.insert(childId, childUid);
                }
            }
            const int node = tree.Add(at.Node, childUid, child->Folder,
                                      Values(child->Title, child->Folder ? QString() : child->Url));
            if (child->Folder)
                below.push_back({node, child});
        }
        // Subfolders are pushed in reverse, so the stack pops them in their listed order and the
        // walk goes depth first. Each folder's children are all added before any subfolder is
        // entered.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
}

// "op:N" stands for the entry created by the N-th operation of the list, before the browser has
// given it a real id.
bool IsPlaceholder(const QString& id) {
    return id.startsWith(u"op:");
}
int PlaceholderOp(const QString& id) {
    return id.mid(3).toInt();
}

// A real id goes under key. A placeholder goes under opKey as the operation's index: "op:4" for
// parentId becomes "parentOp": 4, which ReplayOps resolves through the results.
void SetRef(QJsonObject& op, const QString& key, const QString& opKey, const QString& id) {
    if (IsPlaceholder(id))
        op.insert(opKey, PlaceholderOp(id));
    else
        op.insert(key, id);
}

// Moves a subfolder to another parent with the notices of both lists. The folder class takes a
// subfolder out of its list only through its protected RemoveFolderAt; reached here through a
// pointer to that member, named through a derived class as the language allows.
struct CFolderMove : CFolder {
    // A folder that has no parent, or is not found in its parent's list, is left where it is.
    static void Move(CFolder& folder, CFolder& target) {
        CFolder* parent = folder.Parent;
        const qsizetype at = parent ? parent->Folders.indexOf(&folder) : -1;
        if (at < 0)
            return;
        (parent->*(&CFolderMove::RemoveFolderAt))(at);
        target.AddFolder(&folder);
    }
};

} // namespace

// Built once, on first use. Both kinds list Name, URL and Comment in the order of each node's
// three values; a folder's URL takes the same rule as its comment.
const Merge::CSchema& Schema() {
    static const Merge::CSchema schema = [] {
        Merge::CSchema s;
        s.Bookmark = {{QStringLiteral("Name"), Merge::FieldRule::Text},
                      {QStringLiteral("URL"), Merge::FieldRule::Copy},
                      {QStringLiteral("Comment"), Merge::FieldRule::Quiet}};
        s.Folder = {{QStringLiteral("Name"), Merge::FieldRule::Text},
                    {QStringLiteral("URL"), Merge::FieldRule::Quiet},
                    {QStringLiteral("Comment"), Merge::FieldRule::Quiet}};
        return s;
    }();
    return schema;
}

// The folder becomes the top's single child under its own Uid. The base only steers how folders
// and bookmarks interleave.
Merge::CTree TesselTree(const CFolder& folder, const Merge::CTree& base) {
    CTree tree;
    AddTesselFolder(tree, tree.Top(), folder, base, IndexById(base));
    return tree;
}

// The browser root always gets rootId, the Tessel folder's identity. The mapping for rootId is
// left out of paired, so the browser entry it names gets a fresh identity if it shows up again as
// a child, and the root's identity appears once.
Merge::CTree BrowserTree(const CBrowserMirror& mirror, quint64 rootId,
                         const QHash<quint64, QString>& browserIds,
                         QHash<QString, quint64>& fresh) {
    CTree tree;
    const SBrowserNode* root = mirror.Find(mirror.RootId());
    if (!root)
        return tree;
    QHash<QString, quint64> paired;
    paired.reserve(browserIds.size());
    for (auto it = browserIds.begin(); it != browserIds.end(); ++it)
        if (it.key() != rootId)
            paired.insert(it.value(), it.key());
    // One slot more than the mirror, for the top node.
    tree.Reserve(mirror.Size() + 1);
    AddBrowserNode(tree, tree.Top(), mirror, *root, rootId, paired, fresh);
    return tree;
}

// Lets entries that exist on both sides before they were ever paired meet. Each browser entry with
// an invented identity takes the identity of an unclaimed Tessel entry of the same kind, name and
// address in a folder with the same identity. It then leaves fresh and is added to browserIds. For
// example, Tessel folder 7 holds bookmark 9 "A" at "u", and the browser folder mapped to 7 holds
// "A" at "u" with invented identity 42: node 42 becomes 9.
void MatchByPlace(const Merge::CTree& ours, Merge::CTree& theirs, QHash<QString, quint64>& fresh,
                  QHash<quint64, QString>& browserIds) {
    QHash<quint64, QString> freshBrowserId;
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        freshBrowserId.insert(it.value(), it.key());
    QSet<quint64> claimed;
    // Browser identities that are not invented are claimed up front, so a Tessel entry already
    // paired with the browser is never matched again.
    for (int i = 1; i < theirs.Size(); ++i)
        if (!freshBrowserId.contains(theirs.At(i).Id))
            claimed.insert(theirs.At(i).Id);
    // Ours' entries by their folder's id, kind, name and address.
    QMultiHash<QString, quint64> open;
    // Filled from the last index down because QMultiHash::find returns the most recently inserted
    // value first. Equal Tessel entries are therefore offered in forward order, and two identical
    // bookmarks meet their browser twins in turn.
    for (int i = ours.Size() - 1; i >= 1; --i) {
        const CNode& n = ours.At(i);
        // The top and the synced folder itself are never matched by place, since their pairing is
        // fixed by rootId.
        if (n.Parent <= 0 || claimed.contains(n.Id))
            continue;
        open.insert(QString::number(ours.At(n.Parent).Id) + QChar(0x1f) + (n.Folder ? u'F' : u'B') +
                        n.Name() + QChar(0x1f) + n.Url(),
                    n.Id);
    }
    // Nodes are visited by index, and a folder comes before its entries. A folder matched here
    // passes its new identity into its entries' keys, so matching goes down level by level.
    for (int i = 1; i < theirs.Size(); ++i) {
        CNode& n = theirs.At(i);
        const auto browserId = freshBrowserId.constFind(n.Id);
        if (n.Parent <= 0 || browserId == freshBrowserId.cend())
            continue;
        const QString key = QString::number(theirs.At(n.Parent).Id) + QChar(0x1f) +
                            (n.Folder ? u'F' : u'B') + n.Name() + QChar(0x1f) + n.Url();
        auto it = open.find(key);
        while (it != open.end() && it.key() == key && claimed.contains(it.value()))
            ++it;
        if (it == open.end() || it.key() != key)
            continue;
        const quint64 id = it.value();
        open.erase(it);
        claimed.insert(id);
        // The browser id moves from the invented set into the pair's mapping, so later reads take
        // this identity from paired.
        fresh.remove(*browserId);
        browserIds.insert(id, *browserId);
        n.Id = id;
    }
}

// Copies ours' shape and values, keeping only entries whose identity is also in theirs. An entry
// under a dropped folder is dropped with it, even if theirs has it elsewhere.
Merge::CTree Common(const Merge::CTree& ours, const Merge::CTree& theirs) {
    QSet<quint64> theirIds;
    for (int i = 1; i < theirs.Size(); ++i)
        theirIds.insert(theirs.At(i).Id);
    CTree base;
    std::function<void(int, int)> copy = [&](int from, int to) {
        for (int c : ours.At(from).Children) {
            const CNode& n = ours.At(c);
            if (!theirIds.contains(n.Id))
                continue;
            const int node = base.Add(to, n.Id, n.Folder, n.Values);
            if (n.Folder)
                copy(c, node);
        }
    };
    copy(ours.Top(), base.Top());
    return base;
}

// Counts from one tree to the other. An identity found only in to is added, and one found only in
// from is removed. A kept entry counts as changed when its name or address differs and as moved
// when its parent's identity differs, so renaming and moving one bookmark gives Changed 1 and
// Moved 1. Order within a folder is not counted.
SSideChanges Compare(const Merge::CTree& from, const Merge::CTree& to) {
    SSideChanges changes;
    const QHash<quint64, int> fromIndex = IndexById(from);
    const QHash<quint64, int> toIndex = IndexById(to);
    for (int i = 1; i < to.Size(); ++i) {
        const CNode& n = to.At(i);
        const auto at = fromIndex.constFind(n.Id);
        if (at == fromIndex.cend()) {
            ++changes.Added;
            continue;
        }
        const CNode& old = from.At(*at);
        if (old.Name() != n.Name() || old.Url() != n.Url())
            ++changes.Changed;
        if (from.At(old.Parent).Id != to.At(n.Parent).Id)
            ++changes.Moved;
    }
    for (int i = 1; i < from.Size(); ++i)
        if (!toIndex.contains(from.At(i).Id))
            ++changes.Removed;
    return changes;
}

// Makes folder's content match merged's single root, reusing existing folders and bookmarks by
// identity, and returns the number of edits (0 when merged has no root). Everything is indexed
// first, then placed (created, moved, renamed, reordered), then pruned into trash. Placing before
// pruning means an entry that moved elsewhere has already left its old folder when that folder is
// checked.
int ApplyToTessel(const Merge::CTree& merged, CFolder& folder, CFolder* trash) {
    // The root's identity is not compared with folder.Uid; merged's first top child simply stands
    // for folder.
    const int root = merged.At(merged.Top()).Children.value(0, -1);
    if (root < 0)
        return 0;
    QHash<quint64, CFolder*> folders;
    QHash<quint64, CBookmark*> bookmarks;
    std::function<void(CFolder*)> index = [&](CFolder* f) {
        folders.insert(f->Uid, f);
        for (CBookmark* b : std::as_const(f->Bookmarks))
            bookmarks.insert(b->Uid, b);
        for (CFolder* sub : std::as_const(f->Folders))
            index(sub);
    };
    index(&folder);
    int changed = 0;
    QSet<quint64> kept;
    // Appends the merged comment value on its own line unless the comment already contains it, so
    // applying the same merge twice adds nothing. Returns whether the comment changed.
    const auto note = [](QString& comment, const QString& merged) {
        if (merged.isEmpty() || comment.contains(merged))
            return false;
        comment += (comment.isEmpty() ? QString() : QStringLiteral("\n")) + merged;
        return true;
    };
    std::function<void(int, CFolder*)> place = [&](int node, CFolder* target) {
        QList<CBookmark*> order;
        QList<CFolder*> folderOrder;
        for (int c : merged.At(node).Children) {
            const CNode& n = merged.At(c);
            kept.insert(n.Id);
            const QString comment = n.Values.value(Merge::CSchema::CommentField).toString();
            if (n.Folder) {
                CFolder* f = folders.value(n.Id);
                // A new folder with the identity is made when none has it, or when the one found
                // is the synced folder itself or passes folder.IsWithin. Such a folder is never
                // moved under target.
                if (!f || f == &folder || folder.IsWithin(f)) {
                    f = new CFolder(n.Name());
                    f->Uid = n.Id;
                    target->AddFolder(f);
                    // The index now points at the new folder, so later lookups of this identity
                    // find it.
                    folders.insert(n.Id, f);
                    ++changed;
                } else if (f->Parent != target) {
                    CFolderMove::Move(*f, *target);
                    ++changed;
                }
                const bool renamed = f->Name != n.Name();
                if (renamed)
                    f->Name = n.Name();
                // note is evaluated before renamed, so the comment is updated even when the name
                // changed too.
                if (note(f->Comment, comment) || renamed) {
                    f->RaiseFolderChanged();
                    ++changed;
                }
                folderOrder.append(f);
                place(c, f);
                continue;
            }
            CBookmark* b = bookmarks.value(n.Id);
            if (!b) {
                b = new CBookmark(n.Url(), n.Name());
                b->Uid = n.Id;
                note(b->Comment, comment);
                target->AddBookmark(b);
                bookmarks.insert(n.Id, b);
                ++changed;
            } else {
                if (b->Parent != target) {
                    // The bookmark is taken from its old folder and given to target through
                    // RemoveBookmarks' destination argument, the same call prune uses to send
                    // bookmarks to trash.
                    b->Parent->RemoveBookmarks(b->Parent->FindBookmark(b), 1, target);
                    ++changed;
                }
                bool fields = false;
                if (b->Name != n.Name()) {
                    b->Name = n.Name();
                    fields = true;
                }
                if (b->Url() != n.Url()) {
                    b->SetUrl(n.Url());
                    fields = true;
                }
                // note comes first, so it runs whether or not the name or address already changed.
                fields = note(b->Comment, comment) || fields;
                if (fields) {
                    target->RaiseBookmarkChanged(b);
                    ++changed;
                }
            }
            order.append(b);
        }
        // The bookmarks in the merged order, ahead of any that are about to leave.
        for (qsizetype i = 0; i < order.size(); ++i) {
            // Each step puts order[i] at index i, so bookmarks not in order drift to the end, for
            // example [x, a, b] with order [a, b] ends as [a, b, x].
            const qsizetype at = target->FindBookmark(order[i]);
            if (at != i && at >= 0) {
                target->MoveBookmarks(at, 1, i);
                ++changed;
            }
        }
        // Subfolders are ordered by CustomPosition rather than list place. Merged folders take 0
        // to n-1. Only if one of them changed do the others in target, which prune removes next,
        // get the following numbers before RenumberPositions.
        bool reorder = false;
        for (qsizetype i = 0; i < folderOrder.size(); ++i)
            if (folderOrder[i]->CustomPosition != qint32(i)) {
                folderOrder[i]->CustomPosition = qint32(i);
                reorder = true;
            }
        if (reorder) {
            qint32 next = qint32(folderOrder.size());
            for (CFolder* f : std::as_const(target->Folders))
                if (!folderOrder.contains(f))
                    f->CustomPosition = next++;
            target->RenumberPositions(false);
            ++changed;
        }
    };
    place(root, &folder);
    // What merged no longer holds goes to Deleted Bookmarks.
    std::function<void(CFolder*)> prune = [&](CFolder* f) {
        // Walked from the back, so removing a bookmark does not shift the ones still to be
        // checked.
        for (qsizetype i = f->Bookmarks.size() - 1; i >= 0; --i)
            if (!kept.contains(f->Bookmarks[i]->Uid)) {
                f->RemoveBookmarks(i, 1, trash);
                ++changed;
            }
        // The list is copied first, so deleting a subfolder cannot disturb the loop over it.
        const QList<CFolder*> subfolders = f->Folders;
        for (CFolder* sub : subfolders) {
            // kept holds every identity in merged. A kept subfolder is checked in turn; one not
            // kept goes to trash with everything in it.
            if (kept.contains(sub->Uid)) {
                prune(sub);
            } else {
                sub->Delete(trash);
                ++changed;
            }
        }
    };
    prune(&folder);
    return changed;
}

// Builds the add-on operations that make the browser folder match merged. Each operation is
// applied to a copy of the mirror as it is added, so later steps see earlier ones. Three passes
// run in turn: ensure creates, updates and moves entries into their folders top down; the removal
// pass drops what merged lacks; order fixes each folder's order. created gets one value per
// operation: the Tessel identity for a create and 0 otherwise. Nothing is produced when merged has
// no root or the mirror is empty.
QJsonArray BrowserOps(const CBrowserMirror& mirror, const Merge::CTree& merged,
                      const QHash<quint64, QString>& browserIds, QList<quint64>& created) {
    QJsonArray ops;
    created.clear();
    const int root = merged.At(merged.Top()).Children.value(0, -1);
    if (root < 0 || mirror.IsEmpty())
        return ops;
    CBrowserMirror sim = mirror;
    QHash<quint64, QString> simId;
    // Only mappings whose browser entry still exists are kept, so an entry deleted in the browser
    // is created again rather than referenced.
    for (auto it = browserIds.begin(); it != browserIds.end(); ++it)
        if (sim.Find(it.value()))
            simId.insert(it.key(), it.value());
    // The merged root is always the mirror's root, whatever BrowserIds holds for it.
    simId.insert(merged.At(root).Id, mirror.RootId());
    const auto add = [&](const QJsonObject& op, const QJsonObject& event, quint64 made) {
        ops.append(op);
        created.append(made);
        sim.Apply(event);
    };

    // Every entry in its folder, with its name and address.
    std::function<void(int)> ensure = [&](int node) {
        const QString parent = simId.value(merged.At(node).Id);
        for (int c : merged.At(node).Children) {
            const CNode& n = merged.At(c);
            const SBrowserNode* b = simId.contains(n.Id) ? sim.Find(simId.value(n.Id)) : nullptr;
            // A missing entry, or one of the other kind, gets a new entry. The old browser entry
            // then drops out of simId and is removed in the removal pass.
            if (!b || b->Folder != n.Folder) {
                // The placeholder names this operation's own index: after four earlier operations
                // it is "op:4".
                const QString placeholder = QStringLiteral("op:%1").arg(ops.size());
                QJsonObject op{{QStringLiteral("op"), QStringLiteral("create")},
                               {QStringLiteral("title"), n.Name()}};
                QJsonObject event{{QStringLiteral("type"), QStringLiteral("created")},
                                  {QStringLiteral("id"), placeholder},
                                  {QStringLiteral("parentId"), parent},
                                  {QStringLiteral("title"), n.Name()}};
                if (!n.Folder) {
                    op.insert(QStringLiteral("url"), n.Url());
                    event.insert(QStringLiteral("url"), n.Url());
                }
                // The parent may itself be a placeholder when its folder was created earlier in
                // this pass.
                SetRef(op, QStringLiteral("parentId"), QStringLiteral("parentOp"), parent);
                add(op, event, n.Id);
                simId.insert(n.Id, placeholder);
            } else {
                const QString id = b->Id;
                if (b->Title != n.Name() || (!n.Folder && b->Url != n.Url())) {
                    QJsonObject op{{QStringLiteral("op"), QStringLiteral("update")},
                                   {QStringLiteral("id"), id},
                                   {QStringLiteral("title"), n.Name()}};
                    QJsonObject event{{QStringLiteral("type"), QStringLiteral("changed")},
                                      {QStringLiteral("id"), id},
                                      {QStringLiteral("title"), n.Name()}};
                    if (!n.Folder) {
                        op.insert(QStringLiteral("url"), n.Url());
                        event.insert(QStringLiteral("url"), n.Url());
                    }
                    add(op, event, 0);
                }
                // The move is checked against the simulation, which already holds any earlier move
                // of this entry.
                if (sim.Find(id)->ParentId != parent) {
                    QJsonObject op{{QStringLiteral("op"), QStringLiteral("move")},
                                   {QStringLiteral("id"), id}};
                    SetRef(op, QStringLiteral("parentId"), QStringLiteral("parentOp"), parent);
                    add(op,
                        {{QStringLiteral("type"), QStringLiteral("moved")},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("parentId"), parent}},
                        0);
                }
            }
            // The folder exists, at least as a placeholder, before its children refer to it as
            // their parent.
            if (n.Folder)
                ensure(c);
        }
    };
    ensure(root);

    // What merged lacks is removed, each removed tree once.
    QSet<QString> keep;
    for (auto it = simId.begin(); it != simId.end(); ++it)
        keep.insert(it.value());
    QStringList removals;
    // Only entries whose parent is kept are listed, so a removed folder is removed once with its
    // contents rather than entry by entry. Placeholders and separators are never removed.
    for (auto it = sim.Nodes().begin(); it != sim.Nodes().end(); ++it)
        if (!keep.contains(it.key()) && keep.contains(it->ParentId) && !IsPlaceholder(it.key()) &&
            !it->Separator)
            removals.append(it.key());
    // Sorting by id gives the same removal order for the same input.
    removals.sort();
    for (const QString& id : std::as_const(removals))
        add({{QStringLiteral("op"), QStringLiteral("remove")}, {QStringLiteral("id"), id}},
            {{QStringLiteral("type"), QStringLiteral("removed")}, {QStringLiteral("id"), id}}, 0);

    // The order of each folder: entries moved up to their place. Separators (which Tessel does
    // not hold) keep their places among the children; the entries fill the places between.
    std::function<void(int)> order = [&](int node) {
        const QString parent = simId.value(merged.At(node).Id);
        const QList<int>& children = merged.At(node).Children;
        QStringList wanted;
        for (int c : children)
            wanted.append(simId.value(merged.At(c).Id));
        QStringList desired;
        // For example, children [s, a, b] with s a separator and wanted [b, a, c] give desired [s,
        // b, a, c]; wanted entries beyond the current count are appended.
        if (const SBrowserNode* p = sim.Find(parent)) {
            qsizetype next = 0;
            for (const QString& id : p->Children) {
                if (const SBrowserNode* n = sim.Find(id); n && n->Separator)
                    desired.append(id);
                else if (next < wanted.size())
                    desired.append(wanted.at(next++));
            }
            while (next < wanted.size())
                desired.append(wanted.at(next++));
        }
        // Each step moves desired[i] to index i with an indexed move, and the loop stops once the
        // folder matches, so a folder already in order costs no operations. The parent is looked
        // up again each step because every move changes the simulation.
        for (qsizetype i = 0; i < desired.size(); ++i) {
            const SBrowserNode* p = sim.Find(parent);
            if (!p || p->Children == desired)
                break;
            const QString& want = desired.at(i);
            if (i < p->Children.size() && p->Children.at(i) == want)
                continue;
            QJsonObject op{{QStringLiteral("op"), QStringLiteral("move")},
                           {QStringLiteral("index"), int(i)}};
            SetRef(op, QStringLiteral("id"), QStringLiteral("idOp"), want);
            SetRef(op, QStringLiteral("parentId"), QStringLiteral("parentOp"), parent);
            add(op,
                {{QStringLiteral("type"), QStringLiteral("moved")},
                 {QStringLiteral("id"), want},
                 {QStringLiteral("parentId"), parent},
                 {QStringLiteral("index"), int(i)}},
                0);
        }
        // Subfolders are ordered after their parent, top down.
        for (int c : children)
            if (merged.At(c).Folder)
                order(c);
    };
    order(root);
    return ops;
}

// Replays the add-on's answers onto the mirror as the events the browser would report, using the
// real ids from results, and records browser ids for created entries. results is read by position,
// one per operation. A result with an error or no id, including a missing result, skips that
// operation and makes the return false, while the others still apply.
bool ReplayOps(CBrowserMirror& mirror, const QJsonArray& ops, const QJsonArray& results,
               const QList<quint64>& created, QHash<quint64, QString>& browserIds) {
    bool ok = true;
    QStringList real;
    const auto resolve = [&](const QJsonObject& op, const QString& key, const QString& opKey) {
        // A placeholder reference is resolved through the ids returned so far: "parentOp": 2 gets
        // the id of the third result.
        if (op.contains(opKey))
            return real.value(op.value(opKey).toInt());
        return op.value(key).toString();
    };
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const QJsonObject op = ops.at(i).toObject();
        const QJsonObject result = results.at(i).toObject();
        const QString id = result.value(u"id").toString();
        // Appended even for failures, so positions keep matching operation indexes; a failed
        // create leaves an empty id in its place.
        real.append(id);
        if (result.contains(u"error") || id.isEmpty()) {
            ok = false;
            continue;
        }
        const QString kind = op.value(u"op").toString();
        QJsonObject event{{QStringLiteral("id"), id}};
        if (kind == u"create") {
            event.insert(QStringLiteral("type"), QStringLiteral("created"));
            event.insert(QStringLiteral("parentId"),
                         resolve(op, QStringLiteral("parentId"), QStringLiteral("parentOp")));
            event.insert(QStringLiteral("title"), op.value(u"title"));
            if (op.contains(u"url"))
                event.insert(QStringLiteral("url"), op.value(u"url"));
            // created holds 0 for anything but a create, and 0 past its end, so only creates
            // record a mapping.
            if (created.value(i))
                browserIds.insert(created.value(i), id);
        } else if (kind == u"update") {
            event.insert(QStringLiteral("type"), QStringLiteral("changed"));
            event.insert(QStringLiteral("title"), op.value(u"title"));
            if (op.contains(u"url"))
                event.insert(QStringLiteral("url"), op.value(u"url"));
        } else if (kind == u"move") {
            event.insert(QStringLiteral("type"), QStringLiteral("moved"));
            event.insert(QStringLiteral("parentId"),
                         resolve(op, QStringLiteral("parentId"), QStringLiteral("parentOp")));
            if (op.contains(u"index"))
                event.insert(QStringLiteral("index"), op.value(u"index"));
        } else {
            // Any other kind is replayed as a removal.
            event.insert(QStringLiteral("type"), QStringLiteral("removed"));
        }
        mirror.Apply(event);
    }
    return ok;
}

} // namespace BrowserSync
