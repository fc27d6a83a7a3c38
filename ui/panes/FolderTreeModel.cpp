/*
 * Presents a bookmark document's folders as a Qt item model. A hidden top node holds Search
 * Results, the first root folder when there is one, and the trash; each Node owns its child nodes
 * and its connections to its folder's signals. Store notices flow into Resync,
 * OnFoldersLeaving/OnFoldersLeft and OnFolderDestroyed, which emit the matching row insert, remove
 * or layout signals. These keep two things true: each node's row equals its index in its parent's
 * children, and m_nodes maps every shown folder to its node. Document hints and a changed first
 * root lead to Reset, either at once or queued through ScheduleReset.
 */
#include "ui/panes/FolderTreeModel.h"

#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "ui/panes/PaneIcons.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

// OnUpdateAllViews compares the document's hint with the model's constants, so these two values
// must agree with the document's.
static_assert(CFolderTreeModel::HintEmptied == CBookmarkDocument::HintEmptied);
static_assert(CFolderTreeModel::HintTrashEmptied == CBookmarkDocument::HintTrashEmptied);

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

CFolderTreeModel::~CFolderTreeModel() {
    // The nodes' connections go with the nodes; the document's connections with the members.
    m_top.children.clear();
}

// The old connections are cut before m_doc changes, so no notice from the previous document
// reaches the model; Reset then rebuilds, which gives an empty tree for a null document.
void CFolderTreeModel::SetDocument(CBookmarkDocument* doc) {
    m_updateConnection.disconnect();
    m_currentConnection.disconnect();
    m_doc = doc;
    if (doc) {
        m_updateConnection =
            doc->ContentsChanged.connect([this](int hint) { OnUpdateAllViews(hint); });
        m_currentConnection = doc->CurrentFolderChanged.connect(
            [this](CFolder* folder) { OnCurrentFolderChanged(folder); });
    }
    Reset();
}

// An unchanged value returns early, so setting the same value again does not reset the model and
// views keep their selection and expansion.
void CFolderTreeModel::SetAutoSortByName(bool on) {
    if (m_autoSortByName == on)
        return;
    m_autoSortByName = on;
    Reset();
}

// Clearing m_resetPending first turns a reset queued by ScheduleReset into a no-op. The trash
// connections are dropped because Build makes new ones, and m_nodes is cleared together with the
// nodes so it never holds freed Node pointers.
void CFolderTreeModel::Reset() {
    m_resetPending = false;
    beginResetModel();
    m_trashRemovedConnection.disconnect();
    m_trashInsertedConnection.disconnect();
    m_top.children.clear();
    m_nodes.clear();
    m_rootNode = nullptr;
    Build();
    endResetModel();
}

// The order of the calls fixes the top-level rows: Search Results is row 0, the first root is row
// 1, and the trash is row 2 (row 1 when the document has no root). Only the root's subtree is
// sorted by name. m_trashShownFull seeds the comparison that TrashChanged makes.
void CFolderTreeModel::Build() {
    if (!m_doc)
        return;
    AddNode(&m_top, &m_doc->SearchResults(), false);
    if (CFolder* root = m_doc->FirstRoot()) {
        AddNode(&m_top, root, m_autoSortByName);
        m_rootNode = m_top.children.back().get();
    }
    AddNode(&m_top, &m_doc->Trash(), false);
    m_trashShownFull = !m_doc->Trash().Bookmarks.isEmpty();
    // The trash icon shows whether it holds bookmarks.
    m_trashRemovedConnection = m_doc->Trash().AfterBookmarksRemoved.connect(
        [this](CFolder*, CRangeEventArgs&) { TrashChanged(); });
    m_trashInsertedConnection = m_doc->Trash().AfterBookmarksInserted.connect(
        [this](CFolder*, CRangeEventArgs&) { TrashChanged(); });
}

// Each node stores its six connections as scoped connections, so erasing a node disconnects its
// folder. The same sortByName value is passed down through the whole subtree.
void CFolderTreeModel::AddNode(Node* parent, CFolder* folder, bool sortByName, int at) {
    auto node = std::make_unique<Node>();
    node->folder = folder;
    node->parent = parent;
    auto& links = node->links;
    links.reserve(6);
    links.emplace_back(
        folder->FolderDestroyed.connect([this](CFolder* f, CEventArgs&) { OnFolderDestroyed(f); }));
    // One generic lambda serves both the inserted and the reordered signals, whatever their
    // argument type.
    const auto resync = [this](CFolder* f, auto&) { Resync(f); };
    links.emplace_back(folder->AfterFoldersInserted.connect(resync));
    links.emplace_back(folder->BeforeFoldersRemoved.connect(
        [this](CFolder* f, CRangeEventArgs& r) { OnFoldersLeaving(f, r); }));
    links.emplace_back(folder->AfterFoldersRemoved.connect(
        [this](CFolder* f, CRangeEventArgs&) { OnFoldersLeft(f); }));
    links.emplace_back(folder->AfterFoldersReordered.connect(resync));
    links.emplace_back(
        folder->FolderChanged.connect([this](CFolder* f, CEventArgs&) { OnFolderChanged(f); }));
    Node* raw = node.get();
    m_nodes.insert(folder, raw);
    // Either at is negative or past the end, and the node is appended; or every row from at onward
    // is renumbered. For example, inserting at 1 into [A,B,C] gives [A,new,B,C] with rows 0 to 3.
    if (at < 0 || std::size_t(at) >= parent->children.size()) {
        node->row = int(parent->children.size());
        parent->children.push_back(std::move(node));
    } else {
        parent->children.insert(parent->children.begin() + at, std::move(node));
        for (std::size_t i = std::size_t(at); i < parent->children.size(); ++i)
            parent->children[i]->row = int(i);
    }
    if (folder->Folders.isEmpty())
        return;
    const QList<CFolder*> children = folder->SubfoldersInDisplayOrder(sortByName);
    raw->children.reserve(std::size_t(children.size()));
    for (CFolder* child : children)
        AddNode(raw, child, sortByName);
}

// This is true only for the first root's node and its descendants while auto sort is on; it walks
// the parent chain up to the top. Subfolders of Search Results and of the trash keep custom order.
bool CFolderTreeModel::SortsByName(const Node* node) const {
    if (!m_autoSortByName || !m_rootNode)
        return false;
    for (const Node* n = node; n; n = n->parent)
        if (n == m_rootNode)
            return true;
    return false;
}

// Works in three passes: it removes the rows whose folder is no longer wanted, sorts the rows that
// stay by their wanted rank, and then inserts the missing folders. For example, children [A,B,C]
// and wanted [C,D,A]: B is removed, giving [A,C]; the ranks A=2 and C=0 sort that to [C,A]; then D
// is inserted at 1, giving [C,D,A].
void CFolderTreeModel::Resync(CFolder* folder) {
    Node* node = m_nodes.value(folder);
    if (!node)
        return;
    const QModelIndex parentIndex = IndexOf(node);
    const QList<CFolder*> wanted = folder->SubfoldersInDisplayOrder(SortsByName(node));
    QHash<const CFolder*, int> rank;
    rank.reserve(wanted.size());
    for (int i = 0; i < wanted.size(); ++i)
        rank.insert(wanted.at(i), i);
    auto& children = node->children;
    const auto renumber = [&children](std::size_t from) {
        for (std::size_t i = from; i < children.size(); ++i)
            children[i]->row = int(i);
    };

    // Rows of folders that left.
    for (int row = int(children.size()) - 1; row >= 0; --row) {
        if (rank.contains(children[std::size_t(row)]->folder))
            continue;
        beginRemoveRows(parentIndex, row, row);
        // Forget runs before erase because it needs the subtree's nodes in order to drop all their
        // folders from m_nodes.
        Forget(children[std::size_t(row)].get());
        children.erase(children.begin() + row);
        renumber(std::size_t(row));
        endRemoveRows();
    }

    // The rows that stay, in their new order.
    const auto byRank = [&rank](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
        return rank.value(a->folder) < rank.value(b->folder);
    };
    // Layout signals are emitted only when the order really changes, so a notice that changes
    // nothing leaves the views untouched.
    if (!std::is_sorted(children.begin(), children.end(), byRank)) {
        Q_EMIT layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)},
                                      QAbstractItemModel::VerticalSortHint);
        // Persistent indexes on the moved children get their new rows; indexes on any other node
        // keep their rows, since only this node's children moved.
        const QModelIndexList before = persistentIndexList();
        std::stable_sort(children.begin(), children.end(), byRank);
        renumber(0);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before) {
            Node* n = NodeOf(i);
            after.append(n && n->parent == node ? createIndex(n->row, i.column(), n) : i);
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({QPersistentModelIndex(parentIndex)},
                             QAbstractItemModel::VerticalSortHint);
    }

    // Rows of new folders, each at its place.
    const bool byName = SortsByName(node);
    for (int i = 0; i < wanted.size(); ++i) {
        // After the first two passes the children are a subsequence of wanted in the same order,
        // so each missing folder is found and inserted at its final row i.
        if (std::size_t(i) < children.size() && children[std::size_t(i)]->folder == wanted.at(i))
            continue;
        beginInsertRows(parentIndex, i, i);
        AddNode(node, wanted.at(i), byName, i);
        endInsertRows();
    }
}

// The range is inclusive: First 2 and Last 4 take mid(2, 3), which is three folders. They are read
// while they are still in Folders, because after the removal the range no longer names them.
void CFolderTreeModel::OnFoldersLeaving(CFolder* folder, const CRangeEventArgs& range) {
    m_leavingFrom = folder;
    m_leaving = folder->Folders.mid(range.First, range.Last - range.First + 1);
}

// The notes are cleared before any early return so they never carry over to a later removal. If
// the before notice came from another folder, Resync works out the difference instead. Children
// are found through m_nodes, and the parent check skips folders that are not shown under this
// node.
void CFolderTreeModel::OnFoldersLeft(CFolder* folder) {
    Node* node = m_nodes.value(folder);
    const QList<CFolder*> leaving = std::exchange(m_leaving, {});
    const bool noted = m_leavingFrom == folder;
    m_leavingFrom = nullptr;
    if (!node)
        return;
    if (!noted) {
        Resync(folder);
        return;
    }
    auto& children = node->children;
    for (CFolder* gone : leaving) {
        Node* child = m_nodes.value(gone);
        if (!child || child->parent != node)
            continue;
        const int row = child->row;
        beginRemoveRows(IndexOf(node), row, row);
        Forget(child);
        children.erase(children.begin() + row);
        for (std::size_t i = std::size_t(row); i < children.size(); ++i)
            children[i]->row = int(i);
        endRemoveRows();
    }
}

// Only the row's data changes here. Resyncing the parent moves the row if the change gives it a
// new place among sorted siblings; the parent is resynced only when it is shown.
void CFolderTreeModel::OnFolderChanged(CFolder* folder) {
    const QModelIndex index = IndexFor(folder);
    if (!index.isValid())
        return;
    Q_EMIT dataChanged(index, index);
    // A new name may give it another place among its siblings.
    if (folder->Parent && m_nodes.contains(folder->Parent))
        Resync(folder->Parent);
}

// Forget only unregisters the subtree from m_nodes and clears m_rootNode when the root leaves; the
// caller's erase frees the nodes and their connections.
void CFolderTreeModel::Forget(Node* node) {
    for (const std::unique_ptr<Node>& child : node->children)
        Forget(child.get());
    m_nodes.remove(node->folder);
    if (node == m_rootNode)
        m_rootNode = nullptr;
}

// Each index carries its Node as the internal pointer; an invalid index yields null.
CFolderTreeModel::Node* CFolderTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// The hidden top node maps to the invalid index, which is the view's root.
QModelIndex CFolderTreeModel::IndexOf(const Node* node) const {
    if (!node || node == &m_top)
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

CFolder* CFolderTreeModel::FolderFor(const QModelIndex& index) const {
    const Node* node = NodeOf(index);
    return node ? node->folder : nullptr;
}

QModelIndex CFolderTreeModel::IndexFor(const CFolder* folder) const {
    return folder ? IndexOf(m_nodes.value(folder)) : QModelIndex();
}

bool CFolderTreeModel::IsSearchResults(const QModelIndex& index) const {
    return m_doc && index.isValid() && FolderFor(index) == &m_doc->SearchResults();
}

bool CFolderTreeModel::IsTrash(const QModelIndex& index) const {
    return m_doc && index.isValid() && FolderFor(index) == &m_doc->Trash();
}

// The model has only column 0; an invalid parent stands for the top node, and a row past the end
// gives an invalid index.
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

// Display and edit both show the name. Search Results and the trash have their own icons, with the
// trash's icon depending on whether it holds bookmarks. The tooltip is the comment, or nothing
// when the comment is empty.
QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const {
    const Node* node = NodeOf(index);
    if (!node)
        return {};
    const CFolder* folder = node->folder;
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

// Every shown folder can be selected and dragged; only folders with the Rename capability are
// editable.
Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const {
    const CFolder* folder = FolderFor(index);
    if (!folder)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (folder->HasCapability(FolderCaps::Rename))
        f |= Qt::ItemIsEditable;
    return f;
}

// The text is trimmed, so a name of only spaces is refused. The same name returns true and emits
// FolderRenamed without any edit. With a document, the rename goes through a CEditFoldersCommand
// that records all the folder's fields with the new name; without one, SetName is called directly.
bool CFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    CFolder* folder = FolderFor(index);
    if (!folder || role != Qt::EditRole || !folder->HasCapability(FolderCaps::Rename))
        return false;
    const QString name = value.toString().trimmed();
    if (name.isEmpty())
        return false;
    if (name != folder->Name) {
        if (m_doc) {
            auto edit = std::make_unique<CEditFoldersCommand>(EditNames::Rename());
            CFolderFields fields = CFolderFields::Of(*folder);
            fields.Name = name;
            edit->Record(folder, fields);
            m_doc->Execute(std::move(edit));
        } else {
            folder->SetName(name);
        }
    }
    Q_EMIT FolderRenamed(folder);
    return true;
}

// Any other destroyed folder that is shown loses its row at once, together with its subtree.
void CFolderTreeModel::OnFolderDestroyed(CFolder* folder) {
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

// Works like Reset without Build, and also clears m_doc and m_resetPending, so a queued reset no
// longer runs.
void CFolderTreeModel::DropDocument() {
    beginResetModel();
    m_updateConnection.disconnect();
    m_currentConnection.disconnect();
    m_trashRemovedConnection.disconnect();
    m_trashInsertedConnection.disconnect();
    m_top.children.clear();
    m_nodes.clear();
    m_rootNode = nullptr;
    m_doc = nullptr;
    m_resetPending = false;
    endResetModel();
}

// HintShowFolder and unknown hints change nothing here. DocumentEmptied is emitted only after the
// reset, so receivers see the cleared tree.
void CFolderTreeModel::OnUpdateAllViews(int hint) {
    switch (hint) {
    case HintRebuild:
        Reset();
        break;
    case HintEmptied:
        Reset();
        Q_EMIT DocumentEmptied();
        break;
    case HintFolderChanged:
    case HintTrashEmptied:
        TrashChanged();
        break;
    default:
        break;
    }
}

// Called for bookmark removals and insertions in the trash and for two document hints. The
// full-or-empty state is compared with what was shown last, so only a real change repaints the
// icon.
void CFolderTreeModel::TrashChanged() {
    if (!m_doc)
        return;
    // Only a change between empty and not empty changes the icon.
    const bool full = !m_doc->Trash().Bookmarks.isEmpty();
    if (full == m_trashShownFull)
        return;
    m_trashShownFull = full;
    const QModelIndex trash = IndexFor(&m_doc->Trash());
    if (trash.isValid())
        Q_EMIT dataChanged(trash, trash, {Qt::DecorationRole});
}

void CFolderTreeModel::OnCurrentFolderChanged(CFolder* folder) {
    // The document names its current folder once its new roots are in place (new document,
    // file opened): the tree then follows, after the document has finished.
    const CFolder* shownRoot = m_rootNode ? m_rootNode->folder : nullptr;
    // A first root that differs from the one shown means new roots arrived, and the rebuild is
    // queued. The signal itself is emitted at once in every case.
    if (m_doc && m_doc->FirstRoot() != shownRoot)
        ScheduleReset();
    Q_EMIT CurrentFolderChanged(folder);
}

// The flag merges several requests made before the event loop runs into one reset. Because Reset
// clears the flag, an explicit Reset in between makes the queued call do nothing; Qt drops the
// queued call if the model is destroyed first.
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
