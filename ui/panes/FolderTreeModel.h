#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <boost/signals2/connection.hpp>

#include <memory>
#include <vector>

class CRangeEventArgs;
class CBookmarkDocument;
class CFolder;

// The folders of a document as a tree: "Search Results" first, then the first root folder with
// its subfolders, then "Deleted Bookmarks". Subfolders come in display order: by name below the
// first root while automatic sorting by name is on, else by CustomPosition. One column, the
// folder's name, with the folder's icon.
//
// The model follows the store: each shown folder's notices of subfolders inserted, removed and
// reordered and of its own fields changed bring its rows into the order the tree shows (rows
// inserted, removed, or a layout change that keeps persistent indexes); a destroyed folder leaves
// the tree at once. The trash's icon follows its bookmarks. The document's hints 2 (rebuild) and
// 3 (emptied) rebuild it; a document that got new root folders (a file opened, a new document)
// is rebuilt as soon as control returns to the event loop, or at once through Reset().
class CFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int HintShowFolder = 1;
    static constexpr int HintRebuild = 2;
    static constexpr int HintEmptied = 3;
    static constexpr int HintFolderChanged = 4;
    static constexpr int HintTrashEmptied = 5;

    explicit CFolderTreeModel(QObject* parent = nullptr);
    ~CFolderTreeModel() override;

    // Shows the document (none: an empty tree) and follows its signals.
    void SetDocument(CBookmarkDocument* doc);
    CBookmarkDocument* Document() const { return m_doc; }
    // FolderAutoSortByName; a change rebuilds the tree.
    void SetAutoSortByName(bool on);
    bool AutoSortByName() const { return m_autoSortByName; }
    // Rebuilds the tree from the document.
    void Reset();

    // The folder of an index (none for an invalid one); the index of a shown folder (invalid
    // for a folder that is not shown).
    CFolder* FolderFor(const QModelIndex& index) const;
    QModelIndex IndexFor(const CFolder* folder) const;
    bool IsSearchResults(const QModelIndex& index) const;
    bool IsTrash(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Folders that may be renamed are editable.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renaming: the text trimmed becomes the folder's Name (an empty text is refused), the
    // folder announces the change (its row moves to its sorted place) and the document is
    // marked modified.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The document's current folder changed (whoever changed it).
    void CurrentFolderChanged(CFolder* folder);
    // The document was emptied (hint 3), after the model was cleared.
    void DocumentEmptied();
    // A folder was renamed through setData.
    void FolderRenamed(CFolder* folder);

private:
    struct Node {
        CFolder* folder = nullptr;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
        std::vector<boost::signals2::scoped_connection> links;
    };

    void Build();
    // Makes the node of a folder and its subtree at position at of parent (-1: at the end).
    void AddNode(Node* parent, CFolder* folder, bool sortByName, int at = -1);
    // Whether the children of a node are ordered by name.
    bool SortsByName(const Node* node) const;
    // Brings the children of a node in line with its folder's subfolders in display order.
    void Resync(CFolder* folder);
    void OnFolderChanged(CFolder* folder);
    // Subfolders leaving: noted before, their rows removed after (no new sort needed).
    void OnFoldersLeaving(CFolder* folder, const CRangeEventArgs& range);
    void OnFoldersLeft(CFolder* folder);
    void Forget(Node* node);
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node) const;
    void OnFolderDestroyed(CFolder* folder);
    void OnUpdateAllViews(int hint);
    void OnCurrentFolderChanged(CFolder* folder);
    void ScheduleReset();
    void TrashChanged();
    void DropDocument();

    CBookmarkDocument* m_doc = nullptr;
    bool m_autoSortByName = true;
    bool m_resetPending = false;
    Node m_top;
    Node* m_rootNode = nullptr; // the first root folder's node while it is shown
    QHash<const CFolder*, Node*> m_nodes;
    boost::signals2::scoped_connection m_updateConnection;
    boost::signals2::scoped_connection m_currentConnection;
    boost::signals2::scoped_connection m_trashRemovedConnection;
    boost::signals2::scoped_connection m_trashInsertedConnection;
    bool m_trashShownFull = false; // the trash's icon as shown last
    CFolder* m_leavingFrom = nullptr;
    QList<CFolder*> m_leaving;
};
