#pragma once

#include "store/archive/Archive.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Small serializable classes for the archive tests: a node that owns child nodes and refers to
// another node, and a leaf with one int.
namespace archive_test {

struct TLeaf {
    qint32 Value = 0;
};

struct TNode {
    QString Name;
    QList<TNode*> Children;
    TNode* Ref = nullptr; // not owned
    quint32 ReadVersion = 0;

    TNode() = default;
    explicit TNode(QString name) : Name(std::move(name)) {}
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    ~TNode() { qDeleteAll(Children); }
};

inline void WriteLeaf(CArchiveWriter& ar, const TLeaf& leaf) {
    ar.WriteInt(leaf.Value);
}
inline void ReadLeaf(CArchiveReader& ar, TLeaf& leaf) {
    leaf.Value = ar.ReadInt();
}

inline void WriteNode(CArchiveWriter& ar, const TNode& node) {
    ar.WriteText(node.Name);
    ar.WriteObjectArray(node.Children);
    ar.WriteObject(node.Ref);
}
inline void ReadNode(CArchiveReader& ar, TNode& node) {
    node.ReadVersion = ar.StoredClassVersion();
    node.Name = ar.ReadText();
    const QList<TNode*> children = ar.ReadObjectArray<TNode>();
    for (TNode* child : children)
        node.Children.append(ar.Adopt(child));
    node.Ref = ar.ReadObject<TNode>();
}

// "TNode" version 2 (reads 1 and 2) and "TLeaf" version 1 (reads 1).
inline CArchiveClassRegistry MakeRegistry(quint16 nodeVersion = 2) {
    CArchiveClassRegistry registry;
    registry.Register<TNode>("TNode", nodeVersion, WriteNode, ReadNode,
                             [](quint32 v) { return v == 1 || v == 2; });
    registry.Register<TLeaf>("TLeaf", 1, WriteLeaf, ReadLeaf, [](quint32 v) { return v == 1; });
    return registry;
}

inline QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

} // namespace archive_test
