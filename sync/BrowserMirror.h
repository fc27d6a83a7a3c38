#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What Tessel knows of a browser folder: the folder and everything below it, as the add-on sent
// it ("bookmarks-tree") and as its events ("bookmarks-changed") and our own applied changes
// moved it on since.
struct SBrowserNode {
    QString Id;
    QString ParentId;
    QString Title;
    QString Url; // empty for a folder
    bool Folder = false;
    bool Separator = false; // a Firefox separator: kept in its place, never synchronized
    qint64 DateAdded = 0;   // ms since 1970
    QStringList Children;
};

class CBrowserMirror {
public:
    // Empties the mirror for a folder whose tree is about to arrive.
    void Reset(const QString& rootId);
    // Adds the nodes of one part of a tree answer (tree order: a folder before its children, the
    // children in their order). The first node is the root.
    void AddNodes(const QJsonArray& nodes);

    // Applies one event of the add-on, or one of our own changes in the same form. False when
    // the mirror can no longer be trusted (a folder moved in from outside, whose contents it has
    // never seen, or a move no browser makes: a folder into itself or below itself, the folder
    // itself moved): the tree must be read again. The mirror stays a tree whatever it is told:
    // a node is known once, under one parent, and never below itself.
    bool Apply(const QJsonObject& event);

    const QString& RootId() const { return m_rootId; }
    bool IsEmpty() const { return m_nodes.isEmpty(); }
    const SBrowserNode* Find(const QString& id) const;
    const QHash<QString, SBrowserNode>& Nodes() const { return m_nodes; }
    int Size() const { return int(m_nodes.size()); }

private:
    void Insert(SBrowserNode node, int index);
    // Whether the node is the folder or stands somewhere below it.
    bool IsWithin(const QString& id, const QString& folderId) const;
    void RemoveTree(const QString& id);

    QString m_rootId;
    QHash<QString, SBrowserNode> m_nodes;
};
