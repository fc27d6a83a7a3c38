/*
 * Keeps a copy of one browser folder and everything below it as a hash of nodes keyed by the
 * browser's ids, each node holding its parent's id and its children's ids in order. Reset names
 * the root and empties the copy, AddNodes fills it from the parts of a tree answer, and Apply
 * moves it on one event at a time. Insert, RemoveTree and IsWithin are what keep it a tree: a node
 * whose parent is not in the hash is not taken in, so only the root and what lies below it are
 * ever held.
 */
#include "sync/BrowserMirror.h"

void CBrowserMirror::Reset(const QString& rootId) {
    m_rootId = rootId;
    m_nodes.clear();
}

// The pointer points into the hash, so any later insert or erase may leave it dangling.
const SBrowserNode* CBrowserMirror::Find(const QString& id) const {
    const auto it = m_nodes.constFind(id);
    return it == m_nodes.cend() ? nullptr : &it.value();
}

void CBrowserMirror::AddNodes(const QJsonArray& nodes) {
    for (const QJsonValue& value : nodes) {
        const QJsonObject o = value.toObject();
        SBrowserNode node;
        node.Id = o.value(u"id").toString();
        node.ParentId = o.value(u"parentId").toString();
        node.Title = o.value(u"title").toString();
        node.Separator = o.value(u"separator").toBool();
        node.Folder = !o.contains(u"url") && !node.Separator;
        node.Url = o.value(u"url").toString();
        // JSON numbers arrive as doubles; millisecond times stay exact up to 2^53.
        node.DateAdded = qint64(o.value(u"dateAdded").toDouble());
        if (node.Id.isEmpty())
            continue;
        // Without a root from Reset, the first node with an id becomes the root.
        if (m_nodes.isEmpty() && m_rootId.isEmpty())
            m_rootId = node.Id;
        // The root's parent is dropped so that walks upward stop at it; Insert is not used, as the
        // root's parent is not in the hash.
        if (node.Id == m_rootId) {
            node.ParentId.clear();
            m_nodes.insert(node.Id, node);
            continue;
        }
        // Each node once, under a parent already known: the tree stays a tree.
        if (!m_nodes.contains(node.ParentId) || m_nodes.contains(node.Id))
            continue;
        // Appended at the end, since tree order already brings the children in their order.
        Insert(node, -1);
    }
}

// Walks the parent ids upward from the node. With R the root, A in R and B in A, IsWithin(B, A)
// visits B then A and is true, while IsWithin(A, B) visits A, R and then the empty parent and is
// false.
bool CBrowserMirror::IsWithin(const QString& id, const QString& folderId) const {
    QString at = id;
    // A chain longer than the mirror is a cycle (which Insert never makes, but no walk trusts).
    for (qsizetype steps = 0; steps <= m_nodes.size() && !at.isEmpty(); ++steps) {
        if (at == folderId)
            return true;
        const auto it = m_nodes.constFind(at);
        // A node the mirror does not know is within nothing.
        if (it == m_nodes.cend())
            return false;
        at = it->ParentId;
    }
    return false;
}

// The node's id is removed from the new parent's list first, so a move within one folder does not
// list it twice, and the index counts in the list after that removal: children a, b, c with b
// inserted at 0 give b, a, c. An index out of range appends. The old parent's list, when it
// differs, is for the caller to clean.
void CBrowserMirror::Insert(SBrowserNode node, int index) {
    auto parent = m_nodes.find(node.ParentId);
    if (parent == m_nodes.end())
        return;
    QStringList& children = parent->Children;
    children.removeAll(node.Id);
    if (index < 0 || index > children.size())
        index = int(children.size());
    children.insert(index, node.Id);
    // Taken before the move, as the node is empty afterwards.
    const QString id = node.Id;
    m_nodes.insert(id, std::move(node));
}

void CBrowserMirror::RemoveTree(const QString& id) {
    const auto it = m_nodes.find(id);
    if (it == m_nodes.end())
        return;
    // Copied before the erase below, which leaves the iterator invalid.
    const QString parentId = it->ParentId;
    QStringList pending{id};
    while (!pending.isEmpty()) {
        const auto node = m_nodes.find(pending.takeLast());
        // A child listed but no longer known is passed over.
        if (node == m_nodes.end())
            continue;
        pending += node->Children;
        m_nodes.erase(node);
    }
    const auto parent = m_nodes.find(parentId);
    if (parent != m_nodes.end())
        parent->Children.removeAll(id);
}

// Created events keep only nodes whose parent is known; any event naming an unknown id changes
// nothing and still returns true.
bool CBrowserMirror::Apply(const QJsonObject& event) {
    const QString type = event.value(u"type").toString();
    const QString id = event.value(u"id").toString();
    if (type == u"created") {
        const QString parentId = event.value(u"parentId").toString();
        if (!m_nodes.contains(parentId) || m_nodes.contains(id) || id.isEmpty())
            return true; // outside the folder, or already known (our own change)
        SBrowserNode node;
        node.Id = id;
        node.ParentId = parentId;
        node.Title = event.value(u"title").toString();
        node.Separator = event.value(u"separator").toBool();
        node.Folder = !event.contains(u"url") && !node.Separator;
        node.Url = event.value(u"url").toString();
        node.DateAdded = qint64(event.value(u"dateAdded").toDouble());
        Insert(std::move(node), event.value(u"index").toInt(-1));
        return true;
    }
    if (type == u"removed") {
        // The synchronized folder itself is gone: the copy is emptied and must be read again.
        if (id == m_rootId) {
            m_nodes.clear();
            return false;
        }
        RemoveTree(id);
        return true;
    }
    if (type == u"changed") {
        const auto it = m_nodes.find(id);
        if (it != m_nodes.end()) {
            it->Title = event.value(u"title").toString();
            // Folders carry no url, so the url changes only when the event has one.
            if (event.contains(u"url"))
                it->Url = event.value(u"url").toString();
        }
        return true;
    }
    if (type == u"moved") {
        const QString parentId = event.value(u"parentId").toString();
        const auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            // Moved in from outside: a bookmark or a whole folder we have not seen.
            return !m_nodes.contains(parentId);
        if (!m_nodes.contains(parentId)) {
            RemoveTree(id); // moved out of the folder
            return true;
        }
        // No browser moves a folder into itself or below itself, nor the synchronized folder
        // into its own contents: an add-on that says so is not believed.
        if (id == m_rootId || IsWithin(parentId, id))
            return false;
        // A copy, taken before the old parent's list is changed; Insert cleans only the new
        // parent's list, so the old one is cleaned here.
        SBrowserNode node = *it;
        const auto old = m_nodes.find(node.ParentId);
        if (old != m_nodes.end())
            old->Children.removeAll(id);
        node.ParentId = parentId;
        Insert(std::move(node), event.value(u"index").toInt(-1));
        return true;
    }
    if (type == u"reordered") {
        const auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return true;
        // Ids the event names that are children here come first, in the event's order, then the
        // children it leaves out, in their old order: children a, b, c with the event's c, x, a
        // give c, a, b.
        QStringList order;
        for (const QJsonValue& child : event.value(u"children").toArray())
            if (it->Children.contains(child.toString()))
                order.append(child.toString());
        for (const QString& child : std::as_const(it->Children))
            if (!order.contains(child))
                order.append(child);
        it->Children = order;
        return true;
    }
    // An event of another type leaves the copy as it was and still trusted.
    return true;
}
