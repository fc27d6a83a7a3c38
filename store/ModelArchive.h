#pragma once

#include "common/DateTime.h"
#include "store/archive/Archive.h"
#include "store/archive/Records.h"

class CHighlightItem;
class CFolder;
class CBookmark;
class CSavedSearchItem;
class CTagItem;
class CFindCriteria;

// The model classes in the object archive of the bookmark file (and of the clipboard formats):
// one registry that knows "CRodoRuveFolder", "CRodoRuveItem", "CTagItem", "CHighlightItem" and
// "CSavedSearchItem" with the versions they write and read.
//
// Reading follows the ownership rules of the archive reader: a folder adopts its bookmarks and
// subfolders once their records are complete and sets their Parent; bookmarks do not enter any
// URL index while they are read (the document indexes the whole tree once the read succeeded).
namespace ModelArchive {

struct CTypes {
    using Folder = CFolder;
    using Item = CBookmark;
    using Highlight = CHighlightItem;
    using Tag = CTagItem;
    using SavedSearch = CSavedSearchItem;
};

using CDocumentRecord = Records::CDocumentRecord<CTypes>;
using CSearchCriteria = Records::CSearchCriteriaRecord<CFolder>;

const CArchiveClassRegistry& Registry();

CArchiveDateTime ToArchive(const COleDateTime& date);
COleDateTime FromArchive(const CArchiveDateTime& date);

Records::CBookmarkRecord ToRecord(const CBookmark& item);
// Copies every field; Url without touching an index (the bookmark is not in one yet).
void FromRecord(Records::CBookmarkRecord record, CBookmark& item);

Records::CFolderFields ToFields(const CFolder& folder);
void FromFields(const Records::CFolderFields& fields, CFolder& folder);

Records::CHighlightRecord ToRecord(const CHighlightItem& item);
void FromRecord(const Records::CHighlightRecord& record, CHighlightItem& item);

CSearchCriteria ToCriteria(const CFindCriteria& criteria);
void FromCriteria(const CSearchCriteria& criteria, CFindCriteria& target);

// Adopts the objects of a list read by the reader into the folder (appending, Parent set).
// Null entries are skipped.
void AdoptInto(CArchiveReader& ar, CFolder& folder, const QList<CBookmark*>& items,
               const QList<CFolder*>& folders);

} // namespace ModelArchive
