#include "ui/panes/FolderTreeModel.h"

#include "store/RodoRuveDoc.h"
#include "ui/panes/PaneIcons.h"

#include <QMetaObject>

static_assert(CFolderTreeModel::HintEmptied == CRodoRuveDoc::HintEmptied);
static_assert(CFolderTreeModel::HintTrashEmptied == CRodoRuveDoc::HintTrashEmptied);

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

CFolderTreeModel::~CFolderTreeModel() {
    // The nodes' connections go with the nodes; the document's connections with the members.
    m_top.children.clear();
}

void CFolderTreeModel::SetDocument(CRodoRuveDoc* doc) {
    m_updateConnection.disconnect();
    m_currentConnection.disconnect();
    m_doc = doc;
    if (doc) {
        m_updateConnection =
            doc->UpdateAllViews.connect([this](int hint) { OnUpdateAllViews(hint); });
        m_currentConnection = doc->CurrentFolderChanged.connect(
            [this](CRodoRuveFolder* folder) { OnCurrentFolderChanged(folder); });
    }
    Reset();
}

void CFolderTreeModel::SetAutoSortByName(bool on) {
    if (m_autoSortByName == on)
        return;
    m_autoSortByName = on;
    Reset();
}

void CFolderTreeModel::Reset() {
    m_resetPending = false;
    beginResetModel();
    m_trashRemovedConnection.disconnect();
    m_top.children.clear();
    m_nodes.clear();
    m_rootNode = nullptr;
    Build();
    endResetModel();
}

void CFolderTreeModel::Build() {
    if (!m_doc)
        return;
    AddNode(&m_top, &m_doc->SearchResults(), false);
    if (CRodoRuveFolder* root = m_doc->FirstRoot()) {
        AddNode(&m_top, root, m_autoSortByName);
        m_rootNode = m_top.children.back().get();
    }
    AddNode(&m_top, &m_doc->Trash(), false);
    // The trash icon shows whether it holds bookmarks.
    m_trashRemovedConnection = m_doc->Trash().BookmarkRemoved.connect(
        [this](CRodoRuveFolder*, CBookmarkEventArgs&) { TrashChanged(); });
}

void CFolderTreeModel::AddNode(Node* parent, CRodoRuveFolder* folder, bool sortByName) {
    auto node = std::make_unique<Node>();
    node->folder = folder;
    node->parent = parent;
    node->row = int(parent->children.size());
    node->destroyed = folder->FolderDestroyed.connect(
        [this](CRodoRuveFolder* f, CQzEventArgs&) { OnFolderDestroyed(f); });
    Node* raw = node.get();
    m_nodes.insert(folder, raw);
    parent->children.push_back(std::move(node));
    if (folder->Folders.isEmpty())
        return;
    const QList<CRodoRuveFolder*> children = folder->SubfoldersInDisplayOrder(sortByName);
    raw->children.reserve(std::size_t(children.size()));
    for (CRodoRuveFolder* child : children)
        AddNode(raw, child, sortByName);
}

void CFolderTreeModel::Forget(Node* node) {
    for (const std::unique_ptr<Node>& child : node->children)
        Forget(child.get());
    m_nodes.remove(node->folder);
    if (node == m_rootNode)
        m_rootNode = nullptr;
}

CFolderTreeModel::Node* CFolderTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex CFolderTreeModel::IndexOf(const Node* node) const {
    if (!node || node == &m_top)
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

CRodoRuveFolder* CFolderTreeModel::FolderFor(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    return node ? node->folder : nullptr;
}

QModelIndex CFolderTreeModel::IndexFor(const CRodoRuveFolder* folder) const {
    return folder ? IndexOf(m_nodes.value(folder)) : QModelIndex();
}

bool CFolderTreeModel::IsSearchResults(const QModelIndex& index) const {
    return m_doc && index.isValid() && FolderFor(index) == &m_doc->SearchResults();
}

bool CFolderTreeModel::IsTrash(const QModelIndex& index) const {
    return m_doc && index.isValid() && FolderFor(index) == &m_doc->Trash();
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const Node* p = parent.isValid() ? NodeOf(parent) : &m_top;
    if (std::size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[std::size_t(row)].get());
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const {
    const Node* node = NodeOf(child);
    if (!node)
        return {};
    return IndexOf(node->parent);
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node* p = parent.isValid() ? NodeOf(parent) : &m_top;
    return int(p->children.size());
}

int CFolderTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

bool CFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = NodeOf(index);
    if (!node)
        return {};
    const CRodoRuveFolder* folder = node->folder;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return folder->Name;
    case Qt::DecorationRole:
        if (m_doc && folder == &m_doc->SearchResults())
            return PaneIcons::SearchResults();
        if (m_doc && folder == &m_doc->Trash())
            return folder->Bookmarks.isEmpty() ? PaneIcons::TrashEmpty() : PaneIcons::TrashFull();
        return PaneIcons::Folder();
    case Qt::ToolTipRole:
        return folder->Comment.isEmpty() ? QVariant() : QVariant(folder->Comment);
    default:
        return {};
    }
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void CFolderTreeModel::OnFolderDestroyed(CRodoRuveFolder* folder) {
    if (m_doc && (folder == &m_doc->SearchResults() || folder == &m_doc->Trash())) {
        // Only the document's own end destroys these two: it is going away.
        DropDocument();
        return;
    }
    Node* node = m_nodes.value(folder);
    if (!node)
        return;
    Node* parent = node->parent;
    const int row = node->row;
    beginRemoveRows(IndexOf(parent), row, row);
    Forget(node);
    // The node holds the connection that is calling us: signals2 allows dropping it here.
    parent->children.erase(parent->children.begin() + row);
    for (std::size_t i = std::size_t(row); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
    endRemoveRows();
}

void CFolderTreeModel::DropDocument() {
    beginResetModel();
    m_updateConnection.disconnect();
    m_currentConnection.disconnect();
    m_trashRemovedConnection.disconnect();
    m_top.children.clear();
    m_nodes.clear();
    m_rootNode = nullptr;
    m_doc = nullptr;
    m_resetPending = false;
    endResetModel();
}

void CFolderTreeModel::OnUpdateAllViews(int hint) {
    switch (hint) {
    case HintRebuild:
    case HintEmptied:
        Reset();
        break;
    case HintFolderChanged:
    case HintTrashEmptied:
        TrashChanged();
        break;
    default:
        break;
    }
}

void CFolderTreeModel::TrashChanged() {
    if (!m_doc)
        return;
    const QModelIndex trash = IndexFor(&m_doc->Trash());
    if (trash.isValid())
        Q_EMIT dataChanged(trash, trash, {Qt::DecorationRole});
}

void CFolderTreeModel::OnCurrentFolderChanged(CRodoRuveFolder* folder) {
    // The document names its current folder once its new roots are in place (new document,
    // file opened): the tree then follows, after the document has finished.
    const CRodoRuveFolder* shownRoot = m_rootNode ? m_rootNode->folder : nullptr;
    if (m_doc && m_doc->FirstRoot() != shownRoot)
        ScheduleReset();
    Q_EMIT CurrentFolderChanged(folder);
}

void CFolderTreeModel::ScheduleReset() {
    if (m_resetPending)
        return;
    m_resetPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_resetPending)
                Reset();
        },
        Qt::QueuedConnection);
}
