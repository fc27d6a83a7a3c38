/*
 * Builds merge trees as a flat vector of nodes linked by parent and child indexes, with node 0 as
 * the top, and turns field values into the text used to note a losing value.
 */
#include "store/merge/MergeTree.h"

#include <QByteArray>

namespace Merge {

QString CNode::Name() const {
    // Name reads field 0 whenever Values is non-empty; Url checks the size first, so a row holding
    // only a name has an empty address.
    return Values.isEmpty() ? QString() : Values.at(CSchema::NameField).toString();
}

QString CNode::Url() const {
    return Values.size() > CSchema::UrlField ? Values.at(CSchema::UrlField).toString() : QString();
}

CTree::CTree() {
    // Three empty values let Name, Url and the comment field all read as empty strings on the top.
    CNode top;
    top.Id = TopId;
    top.Folder = true;
    top.Values = {QString(), QString(), QString()};
    m_nodes.push_back(std::move(top));
}

int CTree::Add(int parent, quint64 id, bool folder, QList<QVariant> values) {
    CNode node;
    node.Id = id;
    node.Folder = folder;
    node.Parent = parent;
    node.Values = std::move(values);
    const int index = Size();
    m_nodes.push_back(std::move(node));
    // Children hold indexes, not references, so they stay valid when the vector grows.
    m_nodes[parent].Children.append(index);
    return index;
}

QString CTree::PathOf(int index) const {
    QStringList names;
    // The walk stops before node 0 and starts at the parent, so neither the top nor the node
    // itself is named: a bookmark in "News" under root "Bar" gives "Bar/News".
    for (int at = m_nodes[index].Parent; at > 0; at = m_nodes[at].Parent)
        names.prepend(m_nodes[at].Name());
    return names.join(QLatin1Char('/'));
}

QString ValueText(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        // Byte arrays are noted as lowercase hex, e.g. bytes 0x0A 0xFF give "0aff".
        return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1Char(' '));
    default:
        return value.toString();
    }
}

} // namespace Merge
