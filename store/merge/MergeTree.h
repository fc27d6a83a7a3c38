#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// A bookmark tree as the three-way merge sees it: nodes with a stable id, a kind, a parent, an
// ordered list of children and a row of field values. Nothing here knows the bookmark file:
// the document (store/merge/DocumentTree.h) and, later, the browsers' trees are turned into
// this form and back.
namespace Merge {

// How the merge settles a field that both sides changed to different values.
enum class FieldRule {
    Text,    // the newer value stays, the other is noted in the comment
    Counter, // both sides' increments add up (visits)
    Latest,  // the larger value (a date of the last visit)
    Quiet,   // the newer value, nothing noted (view state: order numbers, expanded)
    Copy,    // the newer value; the other version of the whole entry is kept as a copy in the
             // conflicts folder (the address, secrets that must not go into a comment)
};

struct CField {
    QString Name; // as the user reads it ("Name", "URL", "Rating")
    FieldRule Rule = FieldRule::Text;
};

// The fields of bookmarks and folders. Field 0 is the name, field 1 the address (empty for
// folders), field 2 the comment, where the losing text values are noted.
struct CSchema {
    static constexpr int NameField = 0;
    static constexpr int UrlField = 1;
    static constexpr int CommentField = 2;
    QList<CField> Bookmark;
    QList<CField> Folder;
    const QList<CField>& Fields(bool folder) const { return folder ? Folder : Bookmark; }
};

struct CNode {
    quint64 Id = 0; // 0: none (matched by place, name and address)
    bool Folder = false;
    int Parent = -1;        // index of the parent node; -1 for the top node only
    QList<int> Children;    // in order
    QList<QVariant> Values; // by the schema
    QString Name() const;
    QString Url() const;
};

// Node 0 is the top: its children are the root folders and the trash (see the ids below).
class CTree {
public:
    static constexpr quint64 TopId = 1;
    static constexpr quint64 TrashId = 2;

    CTree();
    int Top() const { return 0; }
    const std::vector<CNode>& Nodes() const { return m_nodes; }
    const CNode& At(int index) const { return m_nodes[index]; }
    CNode& At(int index) { return m_nodes[index]; }
    int Size() const { return static_cast<int>(m_nodes.size()); }
    // Appends a node as the last child of parent; returns its index.
    int Add(int parent, quint64 id, bool folder, QList<QVariant> values);
    void Reserve(int nodes) { m_nodes.reserve(nodes); }
    // The names of the folders from the root down to the node's parent, joined by "/".
    QString PathOf(int index) const;

private:
    std::vector<CNode> m_nodes;
};

enum class Side { Ours, Theirs, Both };

// One line of what a merge did.
struct CChange {
    enum class Kind {
        Added,     // the entry is new on Side
        Deleted,   // Side deleted the entry
        Changed,   // Side changed Field
        Moved,     // Side moved the entry into another folder
        Reordered, // Side changed the order of a folder's entries (the entry is the folder)
        Conflict,  // both sides changed Field differently: the newer side's value stays
        Kept,      // Side deleted the entry, the other side changed it: it is kept
    };
    Kind What = Kind::Changed;
    Merge::Side Side = Merge::Side::Ours;
    quint64 Id = 0; // the entry's id in the merged tree (0: gone)
    bool Folder = false;
    QString Name;  // the entry's name
    QString Path;  // its folder path
    QString Field; // Changed, Conflict: the field's name
    QString Lost;  // Conflict: the value that did not stay, as text
    bool operator==(const CChange&) const = default;
};

struct CPolicy {
    // Which side's value stays when both changed the same field (the one saved last).
    bool TheirsNewer = false;
    // Where the losing versions of entries that cannot be noted in a comment go, a folder
    // made under the first root when needed.
    QString ConflictsFolder = QStringLiteral("Merge conflicts");
    // How the comment names the other side's value: "NAME on the other copy: VALUE".
    QString OursLabel = QStringLiteral("this copy");
    QString TheirsLabel = QStringLiteral("the other copy");
};

struct CResult {
    CTree Merged;
    QList<CChange> Changes;
    int Conflicts = 0;
};

// The three-way merge: what ours and theirs each changed since base, both kept. Entries are
// matched by id, else by place, name and address (then by address and name anywhere, by
// address in the same folder, and folders by the entries they hold), so renamed and moved
// entries of files without ids are still found. A pure function.
CResult ThreeWay(const CTree& base, const CTree& ours, const CTree& theirs, const CSchema& schema,
                 const CPolicy& policy);

// The text a value is noted as.
QString ValueText(const QVariant& value);

} // namespace Merge
