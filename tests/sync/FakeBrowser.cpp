/*
 * Implements a fake browser add-on over an in-memory bookmark tree keyed by node id: root "0"
 * holding folders "1" and "2". Send answers requests, and the changes a test makes through Create,
 * Rename, SetUrl, Move and Remove are reported as events. Both go out through Deliver, which hands
 * the message to the message handler a few milliseconds later on the Qt event loop, so a test must
 * run that loop to see them. Change events gather in m_pending and go out as one bookmarks-changed
 * message when a 50 ms single-shot timer fires. Nothing is delivered while disconnected.
 */
#include "FakeBrowser.h"

#include <QCoreApplication>

#include <functional>

CFakeBrowser::CFakeBrowser(QString profile, QString browser)
    : m_profile(std::move(profile)), m_browser(std::move(browser)) {
    // The fixed root and its two folders. Nodes added later take their ids from m_nextId.
    m_nodes.insert("0", {"0", "", "", "", true, {"1", "2"}});
    m_nodes.insert("1", {"1", "0", "Bookmarks bar", "", true, {}});
    m_nodes.insert("2", {"2", "0", "Other bookmarks", "", true, {}});
    m_flush.setSingleShot(true);
    m_flush.setInterval(50);
    // On timeout, all pending events go out in one message and the list is emptied. While
    // disconnected, nothing is sent and the events are kept.
    QObject::connect(&m_flush, &QTimer::timeout, [this] {
        if (m_pending.isEmpty() || !m_connected)
            return;
        Deliver({{"command", "bookmarks-changed"}, {"profile", m_profile}, {"events", m_pending}});
        m_pending = {};
    });
}

// A disconnected browser lists no profiles.
std::vector<SBrowserProfile> CFakeBrowser::Profiles() const {
    if (!m_connected)
        return {};
    return {{m_profile, m_browser}};
}

// Pending events are dropped on every change of connection, so changes made while disconnected are
// never reported.
void CFakeBrowser::SetConnected(bool connected) {
    m_connected = connected;
    m_pending = {};
    if (m_handlers.profile)
        m_handlers.profile({m_profile, m_browser}, connected);
}

// The connection is checked when the timer fires, not when the message is queued, so an answer
// queued before a disconnect is dropped.
void CFakeBrowser::Deliver(QJsonObject message) {
    // Answers come later, as from a real add-on.
    QTimer::singleShot(5, [this, message] {
        if (m_connected && m_handlers.message)
            m_handlers.message(m_profile, message);
    });
}

// Returns 0 and records nothing when disconnected or asked for another profile. Otherwise it
// returns a fresh id from a static counter shared by every instance. Request kinds other than
// bookmarks-tree and bookmarks-apply are recorded and get an id, but no answer.
qint64 CFakeBrowser::Send(const QString& profile, QJsonObject request) {
    if (!m_connected || profile != m_profile)
        return 0;
    static qint64 next = 1;
    const qint64 id = next++;
    const QString kind = request.value("request").toString();
    requests.append(kind);
    if (kind == "bookmarks-tree") {
        // An empty folder value asks for the whole tree from the root.
        const QString root = request.value("folder").toString().isEmpty()
                                 ? QStringLiteral("0")
                                 : request.value("folder").toString();
        if (!m_nodes.contains(root)) {
            Deliver({{"command", "bookmarks-error"}, {"id", id}, {"error", "no such folder"}});
            return id;
        }
        QJsonArray all;
        // Walks depth first, parent before children, so every node follows its parent in the list.
        std::function<void(const QString&)> walk = [&](const QString& n) {
            const Node& node = m_nodes[n];
            QJsonObject o{{"id", node.id}, {"parentId", node.parentId}, {"title", node.title}};
            if (!node.folder)
                o.insert("url", node.url);
            all.append(o);
            for (const QString& c : node.children)
                walk(c);
        };
        walk(root);
        int part = 0;
        // Splits the nodes into parts of partLimit, numbered from 0, and sets done on the last
        // one. Example: 5 nodes with partLimit 2 give parts 0, 1 and 2 holding 2, 2 and 1 nodes,
        // with done true only on part 2.
        for (qsizetype at = 0; at < all.size() || at == 0; at += partLimit, ++part) {
            QJsonArray nodes;
            for (qsizetype i = at; i < std::min(all.size(), at + partLimit); ++i)
                nodes.append(all.at(i));
            Deliver({{"command", "bookmarks-tree"},
                     {"id", id},
                     {"part", part},
                     {"done", at + partLimit >= all.size()},
                     {"nodes", nodes}});
            if (all.isEmpty())
                break;
        }
    } else if (kind == "bookmarks-apply") {
        QJsonObject answer = ApplyOps(request.value("ops").toArray());
        answer.insert("id", id);
        Deliver(answer);
    }
    return id;
}

// Applies the operations in order and answers with one result per operation: the node's id, or an
// error. created holds each operation's resulting id, so a later operation can refer to an earlier
// one by its index through parentOp or idOp. Example: if op 0 creates a folder that gets id 7, op
// 1 with parentOp 0 creates its node inside 7.
QJsonObject CFakeBrowser::ApplyOps(const QJsonArray& ops) {
    QJsonArray results;
    QStringList created;
    for (const QJsonValue& v : ops) {
        const QJsonObject op = v.toObject();
        const QString parent = op.contains("parentOp") ? created.value(op.value("parentOp").toInt())
                                                       : op.value("parentId").toString();
        const QString id = op.contains("idOp") ? created.value(op.value("idOp").toInt())
                                               : op.value("id").toString();
        const QString kind = op.value("op").toString();
        QString result = id;
        if (kind == "create") {
            if (!m_nodes.contains(parent)) {
                results.append(QJsonObject{{"error", "no parent"}});
                // An empty entry keeps the indexes in created lined up with the operations.
                created.append(QString());
                continue;
            }
            result = QString::number(m_nextId++);
            m_nodes.insert(result, {result,
                                    parent,
                                    op.value("title").toString(),
                                    op.value("url").toString(),
                                    !op.contains("url"),
                                    {}});
            Insert(result, op.value("index").toInt(-1));
        } else if (!m_nodes.contains(id)) {
            results.append(QJsonObject{{"error", "no such bookmark"}});
            created.append(QString());
            continue;
        } else if (kind == "update") {
            // update always sets the title, to empty when none is given, but sets the url only
            // when one is present.
            m_nodes[id].title = op.value("title").toString();
            if (op.contains("url"))
                m_nodes[id].url = op.value("url").toString();
        } else if (kind == "move") {
            // Detaches the node from its old parent before Insert places it under the new one.
            m_nodes[m_nodes[id].parentId].children.removeAll(id);
            m_nodes[id].parentId = parent;
            Insert(id, op.value("index").toInt(-1));
        } else if (kind == "remove") {
            RemoveTree(id);
        }
        created.append(result);
        results.append(QJsonObject{{"id", result}});
    }
    return {{"command", "bookmarks-applied"}, {"profile", m_profile}, {"results", results}};
}

// Places id among its parent's children. An index out of range, including -1, appends at the end.
// Example: with 3 children, index 5 becomes 3.
void CFakeBrowser::Insert(const QString& id, int index) {
    QStringList& children = m_nodes[m_nodes[id].parentId].children;
    if (index < 0 || index > children.size())
        index = int(children.size());
    children.insert(index, id);
}

// The node is taken out before the recursion, so each child fails the contains check on its
// removed parent and skips the detach. The whole subtree goes.
void CFakeBrowser::RemoveTree(const QString& id) {
    const Node node = m_nodes.take(id);
    if (m_nodes.contains(node.parentId))
        m_nodes[node.parentId].children.removeAll(id);
    for (const QString& c : node.children)
        RemoveTree(c);
}

// Each report restarts the 50 ms timer, so a burst of changes goes out as one message once 50 ms
// pass without another change.
void CFakeBrowser::Report(QJsonObject event) {
    m_pending.append(event);
    if (m_connected)
        m_flush.start();
}

// An empty url makes a folder. The reported index is read after Insert, so an out-of-range index
// is reported as the actual end position.
QString CFakeBrowser::Create(const QString& parentId, const QString& title, const QString& url,
                             int index) {
    const QString id = QString::number(m_nextId++);
    m_nodes.insert(id, {id, parentId, title, url, url.isEmpty(), {}});
    Insert(id, index);
    QJsonObject e{{"type", "created"},
                  {"id", id},
                  {"parentId", parentId},
                  {"index", int(m_nodes[parentId].children.indexOf(id))},
                  {"title", title}};
    if (!url.isEmpty())
        e.insert("url", url);
    Report(e);
    return id;
}

// A bookmark's changed event also carries its current url. A folder's event carries only the
// title.
void CFakeBrowser::Rename(const QString& id, const QString& title) {
    m_nodes[id].title = title;
    QJsonObject e{{"type", "changed"}, {"id", id}, {"title", title}};
    if (!m_nodes[id].folder)
        e.insert("url", m_nodes[id].url);
    Report(e);
}

void CFakeBrowser::SetUrl(const QString& id, const QString& url) {
    m_nodes[id].url = url;
    Report({{"type", "changed"}, {"id", id}, {"title", m_nodes[id].title}, {"url", url}});
}

// The old index is read before removal and the new one after Insert, so both describe actual
// positions.
void CFakeBrowser::Move(const QString& id, const QString& parentId, int index) {
    const QString old = m_nodes[id].parentId;
    const int oldIndex = int(m_nodes[old].children.indexOf(id));
    m_nodes[old].children.removeAll(id);
    m_nodes[id].parentId = parentId;
    Insert(id, index);
    Report({{"type", "moved"},
            {"id", id},
            {"parentId", parentId},
            {"index", int(m_nodes[parentId].children.indexOf(id))},
            {"oldParentId", old},
            {"oldIndex", oldIndex}});
}

void CFakeBrowser::Remove(const QString& id) {
    const QString parent = m_nodes[id].parentId;
    const int index = int(m_nodes[parent].children.indexOf(id));
    RemoveTree(id);
    Report({{"type", "removed"}, {"id", id}, {"parentId", parent}, {"index", index}});
}

QString CFakeBrowser::Describe(const QString& id) const {
    const Node& node = m_nodes[id];
    if (!node.folder)
        return node.title + (node.url.isEmpty() ? QString() : "=" + node.url);
    QStringList parts;
    for (const QString& c : node.children)
        parts.append(Describe(c));
    return node.title + "/[" + parts.join(", ") + "]";
}

// Returns the first node with that title in the container's iteration order, or an empty string if
// there is none.
QString CFakeBrowser::FindByTitle(const QString& title) const {
    for (const Node& n : m_nodes)
        if (n.title == title)
            return n.id;
    return {};
}
