#pragma once

#include "store/merge/MergeTree.h"
#include "sync/BrowserMirror.h"

#include <QHash>
#include <QJsonArray>
#include <QList>

class CFolder;

// The two sides of a pair in the three-way merge's form, and the merged tree made real on each
// side. Only what both sides share takes part: names, addresses, places and order; the comment
// field only carries the merge's notes of a lost value into the Tessel bookmark's comment.
// Tessel's own fields (comments, ratings, passwords, tags, highlights) never enter the merge and
// are never touched.
namespace BrowserSync {

const Merge::CSchema& Schema();

// The Tessel folder and everything below it: the folder is the one root (its id the folder's
// Uid). A Tessel folder keeps its subfolders and its bookmarks in two lists; they are
// interleaved as the base had them, so that the browser's mixed order is not seen as changed.
Merge::CTree TesselTree(const CFolder& folder, const Merge::CTree& base);

// The browser folder: the root takes rootId, the others the Tessel identity they are paired
// with; an entry without one gets a fresh id, recorded in fresh (browser id -> id).
Merge::CTree BrowserTree(const CBrowserMirror& mirror, quint64 rootId,
                         const QHash<quint64, QString>& browserIds, QHash<QString, quint64>& fresh);

// The first synchronization: browser entries with a fresh id take the id of the Tessel entry of
// the same kind, name and address (folders: name) in the same folder, each Tessel entry at most
// once. fresh loses what was matched, browserIds gains it.
void MatchByPlace(const Merge::CTree& ours, Merge::CTree& theirs, QHash<QString, quint64>& fresh,
                  QHash<quint64, QString>& browserIds);
// The entries both trees hold (by id, their ancestors too), with ours' values and places: the
// base of a first "merge both", so that the entries matched count once.
Merge::CTree Common(const Merge::CTree& ours, const Merge::CTree& theirs);

// What turning from into to adds, changes (name or address), removes and moves.
struct SSideChanges {
    int Added = 0;
    int Changed = 0;
    int Removed = 0;
    int Moved = 0;
    bool operator==(const SSideChanges&) const = default;
    bool IsEmpty() const { return !Added && !Changed && !Removed && !Moved; }
};
SSideChanges Compare(const Merge::CTree& from, const Merge::CTree& to);

// Makes the Tessel folder hold what merged holds (its one root is the folder): entries created
// with their ids, renamed, readdressed, moved and ordered; entries merged lacks go to Deleted
// Bookmarks (trash), never destroyed; a note of the merge is added to the comment. Returns the
// number of entries changed.
int ApplyToTessel(const Merge::CTree& merged, CFolder& folder, CFolder* trash);

// The add-on's operations that make the browser folder what merged holds, in order (see
// addon/README.md, "bookmarks-apply"). created gets, for each operation, the id of the entry it
// creates (0 for the others).
QJsonArray BrowserOps(const CBrowserMirror& mirror, const Merge::CTree& merged,
                      const QHash<quint64, QString>& browserIds, QList<quint64>& created);

// Moves the mirror on by operations the add-on applied, with the ids its answer gave
// (results[i].id); records the browser ids of created entries. False when an operation failed.
bool ReplayOps(CBrowserMirror& mirror, const QJsonArray& ops, const QJsonArray& results,
               const QList<quint64>& created, QHash<quint64, QString>& browserIds);

} // namespace BrowserSync
