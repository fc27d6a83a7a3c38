#pragma once

#include "store/merge/MergeTree.h"

class CBookmark;
class CBookmarkDocument;
class CFolder;

// The bookmark document in the merge's form and back.
//
// The tree holds the root folders and Deleted Bookmarks (the node with CTree::TrashId) with
// every bookmark's and folder's fields. Tags and highlight styles go by name, so that files that
// numbered them differently still agree. The password and custom text travel with their
// security level as one value (they are only readable together), and a conflict there keeps
// the other version as a copy in the conflicts folder, never in a comment.
namespace Merge {

const CSchema& DocumentSchema();

CTree TreeOf(const CBookmarkDocument& doc);

// The field values of one bookmark or folder of the document, as TreeOf gives them.
QList<QVariant> ValuesOf(const CBookmarkDocument& doc, const CBookmark& bookmark);
QList<QVariant> ValuesOf(const CBookmarkDocument& doc, const CFolder& folder);

// Replaces the root folders and the contents of Deleted Bookmarks of the document by the
// tree's (ids kept); tags the tree names that the document lacks are created. Highlight names
// the document does not have stay without highlight.
void Rebuild(const CTree& tree, CBookmarkDocument& doc);

// The three-way merge of documents: merged becomes ours (its styles, tags, saved searches and
// master password record) with the merged tree; the highlight styles of theirs that ours lacks
// are added. The protection form is the caller's to set.
CResult MergeDocuments(const CBookmarkDocument& base, const CBookmarkDocument& ours,
                       const CBookmarkDocument& theirs, const CPolicy& policy,
                       CBookmarkDocument& merged);

} // namespace Merge
