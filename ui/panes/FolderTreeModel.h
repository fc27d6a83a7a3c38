#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <boost/signals2/connection.hpp>

#include <memory>
#include <vector>

class CRangeEventArgs;
class CRodoRuveDoc;
class CRodoRuveFolder;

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
    void SetDocument(CRodoRuveDoc* doc);
    CRodoRuveDoc* Document() const { return m_doc; }
    // FolderAutoSortByName; a change rebuilds the tree.
    void SetAutoSortByName(bool on);
    bool AutoSortByName() const { return m_autoSortByName; }
    // Rebuilds the tree from the document.
    void Reset();

    // The folder of an index (none for an invalid one); the index of a shown folder (invalid
    // for a folder that is not shown).
    CRodoRuveFolder* FolderFor(const QModelIndex& index) const;
    QModelIndex IndexFor(const CRodoRuveFolder* folder) const;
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
    void CurrentFolderChanged(CRodoRuveFolder* folder);
    // The document was emptied (hint 3), after the model was cleared.
    void DocumentEmptied();
    // A folder was renamed through setData.
    void FolderRenamed(CRodoRuveFolder* folder);

private:
    struct Node {
        CRodoRuveFolder* folder = nullptr;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
        std::vector<boost::signals2::scoped_connection> links;
    };

    void Build();
    // Makes the node of a folder and its subtree at position at of parent (-1: at the end).
    void AddNode(Node* parent, CRodoRuveFolder* folder, bool sortByName, int at = -1);
    // Whether the children of a node are ordered by name.
    bool SortsByName(const Node* node) const;
    // Brings the children of a node in line with its folder's subfolders in display order.
    void Resync(CRodoRuveFolder* folder);
    void OnFolderChanged(CRodoRuveFolder* folder);
    // Subfolders leaving: noted before, their rows removed after (no new sort needed).
    void OnFoldersLeaving(CRodoRuveFolder* folder, const CRangeEventArgs& range);
    void OnFoldersLeft(CRodoRuveFolder* folder);
    void Forget(Node* node);
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Node* node) const;
    void OnFolderDestroyed(CRodoRuveFolder* folder);
    void OnUpdateAllViews(int hint);
    void OnCurrentFolderChanged(CRodoRuveFolder* folder);
    void ScheduleReset();
    void TrashChanged();
    void DropDocument();

    CRodoRuveDoc* m_doc = nullptr;
    bool m_autoSortByName = true;
    bool m_resetPending = false;
    Node m_top;
    Node* m_rootNode = nullptr; // the first root folder's node while it is shown
    QHash<const CRodoRuveFolder*, Node*> m_nodes;
    boost::signals2::scoped_connection m_updateConnection;
    boost::signals2::scoped_connection m_currentConnection;
    boost::signals2::scoped_connection m_trashRemovedConnection;
    boost::signals2::scoped_connection m_trashInsertedConnection;
    bool m_trashShownFull = false; // the trash's icon as shown last
    CRodoRuveFolder* m_leavingFrom = nullptr;
    QList<CRodoRuveFolder*> m_leaving;
};
