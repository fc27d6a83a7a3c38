/*
 * Undoable edits of the bookmark document, each able to step forward and back. CEditCommand::Apply
 * and Revert run the subclass step, set the applied flag and then tell the document through
 * NoteEdit. Before each step, CanStep checks the command's handles (pointer plus serial) against a
 * CLiveObjects snapshot of the root and trash trees. The placement commands move bookmarks or
 * folders between places, and a place without a folder means the command itself holds the object
 * and deletes it in its destructor. The field commands store before and after values, the reorder
 * command swaps two orders of one folder, and CMacroCommand chains parts and refuses the whole
 * edit with CEditRefused when any part cannot step.
 */
#include "store/EditCommands.h"

#include "common/StringTable.h"
#include "store/BookmarkDocument.h"
#include "store/EditRefused.h"

#include <algorithm>
#include <map>

// ---------------------------------------------------------------------------------------------
// CLiveObjects

CLiveObjects::CLiveObjects(const CBookmarkDocument& doc) {
    // The snapshot holds what is in the document when it is built, Deleted Bookmarks included;
    // later changes to the tree do not reach it, so each check needs a fresh one.
    for (const CFolder* root : doc.Roots())
        AddTree(root);
    AddTree(&doc.Trash());
}

void CLiveObjects::AddTree(const CFolder* folder) {
    m_folders.insert(folder);
    for (const CBookmark* b : folder->Bookmarks)
        m_bookmarks.insert(b);
    for (const CFolder* sub : folder->Folders)
        AddTree(sub);
}

bool CLiveObjects::Has(const CBookmarkHandle& b) const {
    // The serial must match too: an object found at a pointer that once belonged to another object
    // fails the check.
    return b.Ptr && m_bookmarks.contains(b.Ptr) && b.Ptr->Serial() == b.Serial;
}

bool CLiveObjects::Has(const CFolderHandle& f) const {
    return f.Ptr && m_folders.contains(f.Ptr) && f.Ptr->Serial() == f.Serial;
}

// ---------------------------------------------------------------------------------------------
// CEditCommand

void CEditCommand::Apply(CBookmarkDocument& doc) {
    // The state is changed and flagged first, so NoteEdit sees the document and the flag as they
    // are after the step.
    DoApply(doc);
    m_applied = true;
    doc.NoteEdit(*this);
}

void CEditCommand::Revert(CBookmarkDocument& doc) {
    DoRevert(doc);
    m_applied = false;
    doc.NoteEdit(*this);
}

// ---------------------------------------------------------------------------------------------
// CPlaceBookmarksCommand

namespace {

using CPlace = CPlaceBookmarksCommand::CPlace;

// Where a bookmark stands now: its folder and position.
CPlace PlaceOf(CBookmark* b) {
    CPlace place;
    // A bookmark in no folder gets a place without a folder, which IsAt reads as held by the
    // command.
    if (b->Parent) {
        place.Folder = CFolderHandle(b->Parent);
        place.Index = b->Parent->FindBookmark(b);
    }
    return place;
}

// A place is where the bookmark is: in that folder, or (no folder) held by the command.
bool IsAt(const CLiveObjects& live, const CBookmarkHandle& b, const CPlace& place) {
    if (!place.Folder.Ptr)
        return !live.Has(b); // the command's own
    // The folder must be live and must really be the bookmark's parent; the index is not checked
    // here.
    return live.Has(place.Folder) && live.Has(b) && b.Ptr->Parent == place.Folder.Ptr;
}

bool CanReach(const CLiveObjects& live, const CPlace& place) {
    return !place.Folder.Ptr || live.Has(place.Folder);
}

} // namespace

CPlaceBookmarksCommand::CPlaceBookmarksCommand(QString name, std::vector<CEntry> entries)
    : CEditCommand(std::move(name)), m_entries(std::move(entries)) {}

CPlaceBookmarksCommand::~CPlaceBookmarksCommand() {
    // The bookmarks out of the document on the command's side are its own.
    for (const CEntry& e : m_entries) {
        // Which side holds the bookmarks depends on the state: when applied it is To, otherwise
        // From. Example: an applied Add has folders on its To side, so nothing is deleted; after a
        // revert the bookmarks sit on the From side with no folder and are deleted.
        const CPlace& held = IsApplied() ? e.To : e.From;
        if (!held.Folder.Ptr)
            delete e.Bookmark.Ptr;
    }
}

std::unique_ptr<CPlaceBookmarksCommand>
CPlaceBookmarksCommand::Move(QString name, const QList<CBookmark*>& bookmarks, CFolder* target,
                             qsizetype before) {
    std::vector<CEntry> entries;
    entries.reserve(std::size_t(bookmarks.size()));
    QSet<const CBookmark*> seen;
    const qsizetype size = target ? target->Bookmarks.size() : 0;
    // A position out of range means the end of the target.
    if (before < 0 || before > size)
        before = size;
    qsizetype leavingBefore = 0; // moved bookmarks of the target standing before the place
    qsizetype leavingTarget = 0;
    for (CBookmark* b : bookmarks) {
        // Null, unparented and repeated bookmarks are skipped, so each bookmark has at most one
        // entry.
        if (!b || !b->Parent || seen.contains(b))
            continue;
        seen.insert(b);
        CEntry e;
        e.Bookmark = CBookmarkHandle(b);
        e.From = PlaceOf(b);
        if (e.From.Index < 0)
            continue;
        // Bookmarks already in the target that stand before the insertion point shift that point
        // down once they are taken out.
        if (target && b->Parent == target) {
            ++leavingTarget;
            if (e.From.Index < before)
                ++leavingBefore;
        }
        entries.push_back(e);
    }
    Q_UNUSED(leavingTarget);
    // Example: the target holds a,b,c,d,e, before is 3, and b and e move. b stands at 1, which is
    // below 3, so first is 2. Taking b and e leaves a,c,d, and inserting them at 2 gives
    // a,c,b,e,d.
    const qsizetype first = before - leavingBefore;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].To.Folder = CFolderHandle(target);
        // With no target the To places have no folder, so applying takes the bookmarks out of the
        // document and the command then holds them.
        entries[i].To.Index = target ? first + qsizetype(i) : 0;
    }
    // A move that leaves every bookmark where it stands changes nothing.
    const bool still =
        target && std::all_of(entries.begin(), entries.end(), [](const CEntry& e) {
            return e.From.Folder.Ptr == e.To.Folder.Ptr && e.From.Index == e.To.Index;
        });
    if (still)
        entries.clear();
    return std::make_unique<CPlaceBookmarksCommand>(std::move(name), std::move(entries));
}

std::unique_ptr<CPlaceBookmarksCommand>
CPlaceBookmarksCommand::Add(QString name, const QList<CBookmark*>& bookmarks, CFolder* target,
                            qsizetype at) {
    std::vector<CEntry> entries;
    const qsizetype size = target ? target->Bookmarks.size() : 0;
    if (at < 0 || at > size)
        at = size;
    for (CBookmark* b : bookmarks) {
        if (!b)
            continue;
        CEntry e;
        e.Bookmark = CBookmarkHandle(b);
        e.To.Folder = CFolderHandle(target);
        // The bookmarks get consecutive positions from at, in list order.
        e.To.Index = at + qsizetype(entries.size());
        entries.push_back(e);
    }
    // Without a target the bookmarks are deleted here and the command is left with no entries.
    if (!target) { // nowhere to add: the command just holds them
        for (const CEntry& e : entries)
            delete e.Bookmark.Ptr;
        entries.clear();
    }
    return std::make_unique<CPlaceBookmarksCommand>(std::move(name), std::move(entries));
}

std::unique_ptr<CPlaceBookmarksCommand>
CPlaceBookmarksCommand::Added(QString name, const QList<CBookmark*>& bookmarks) {
    std::vector<CEntry> entries;
    for (CBookmark* b : bookmarks) {
        if (!b || !b->Parent)
            continue;
        CEntry e;
        e.Bookmark = CBookmarkHandle(b);
        // From stays without a folder, so reverting takes the bookmarks out and the command holds
        // them.
        e.To = PlaceOf(b);
        entries.push_back(e);
    }
    auto command = std::make_unique<CPlaceBookmarksCommand>(std::move(name), std::move(entries));
    // The bookmarks are already in place, so the command is only marked applied and DoApply is not
    // run.
    command->MarkApplied();
    return command;
}

bool CPlaceBookmarksCommand::CanStep(const CLiveObjects& live) const {
    const bool back = IsApplied();
    for (const CEntry& e : m_entries) {
        const CPlace& from = back ? e.To : e.From;
        const CPlace& to = back ? e.From : e.To;
        // Each bookmark must stand at the side it leaves from, and the side it goes to must be
        // live or held.
        if (!IsAt(live, e.Bookmark, from) || !CanReach(live, to))
            return false;
    }
    return true;
}

void CPlaceBookmarksCommand::AddTouched(CTouched& touched) const {
    for (const CEntry& e : m_entries) {
        if (e.From.Folder.Ptr)
            touched.Folders.push_back(e.From.Folder.Ptr);
        if (e.To.Folder.Ptr)
            touched.Folders.push_back(e.To.Folder.Ptr);
        // A bookmark that came into the document (or left it) is described whole.
        if (!e.From.Folder.Ptr || !e.To.Folder.Ptr)
            touched.Bookmarks.push_back(e.Bookmark.Ptr);
    }
}

void CPlaceBookmarksCommand::DoApply(CBookmarkDocument& doc) {
    Transfer(doc, true);
}

void CPlaceBookmarksCommand::DoRevert(CBookmarkDocument& doc) {
    Transfer(doc, false);
}

void CPlaceBookmarksCommand::Transfer(CBookmarkDocument& doc, bool forward) {
    // Out of their folders: per folder from the highest position down, in runs.
    std::map<CFolder*, std::vector<qsizetype>> leaving;
    // Current positions come from each bookmark's actual parent, not from the recorded places, so
    // the same code serves both directions.
    for (const CEntry& e : m_entries) {
        CBookmark* b = e.Bookmark.Ptr;
        if (CFolder* folder = b->Parent) {
            const qsizetype at = folder->FindBookmark(b);
            if (at >= 0)
                leaving[folder].push_back(at);
        }
    }
    for (auto& [folder, rows] : leaving) {
        // The runs are taken from the highest position down, so lower positions stay valid.
        // Example: rows 1,2,5 take one bookmark at 5, then two at 1.
        std::sort(rows.begin(), rows.end());
        qsizetype end = qsizetype(rows.size());
        while (end > 0) {
            qsizetype start = end - 1;
            while (start > 0 && rows[std::size_t(start - 1)] == rows[std::size_t(start)] - 1)
                --start;
            folder->TakeBookmarks(rows[std::size_t(start)], end - start);
            end = start;
        }
    }
    // Into their folders: per folder from the lowest position up, in runs.
    std::map<CFolder*, std::vector<std::pair<qsizetype, CBookmark*>>> arriving;
    for (const CEntry& e : m_entries) {
        const CPlace& to = forward ? e.To : e.From;
        const CPlace& from = forward ? e.From : e.To;
        if (to.Folder.Ptr) {
            arriving[to.Folder.Ptr].push_back({to.Index, e.Bookmark.Ptr});
            // A bookmark moved into the trash from a folder has its origin recorded; a bookmark
            // arriving from the command's hold does not.
            if (to.Folder.Ptr == &doc.Trash() && from.Folder.Ptr)
                doc.RememberTrashOrigin(e.Bookmark.Ptr, from.Folder.Ptr, from.Index);
        }
    }
    for (auto& [folder, items] : arriving) {
        // The positions are inserted from the lowest up, and each recorded index already counts
        // the bookmarks inserted before it. Example: positions 2,3,7 insert the run 2–3 at 2, then
        // one at 7. The stable sort keeps list order for equal positions.
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t i = 0;
        while (i < items.size()) {
            std::size_t j = i + 1;
            while (j < items.size() && items[j].first == items[j - 1].first + 1)
                ++j;
            QList<CBookmark*> run;
            run.reserve(qsizetype(j - i));
            for (std::size_t k = i; k < j; ++k)
                run.append(items[k].second);
            folder->InsertBookmarks(items[i].first, run);
            i = j;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// CPlaceFoldersCommand

namespace {

// Deletes a folder the command holds, with its bookmarks, outside any URL index.
void DestroyHeld(CFolder* folder) {
    // The folder is pointed at a local empty index before deletion, so removing its bookmarks
    // touches no document index; it is deleted before that index goes out of scope.
    CBookmarkUrls none;
    folder->SetUrlIndex(&none);
    delete folder;
}

} // namespace

CPlaceFoldersCommand::CPlaceFoldersCommand(QString name, std::vector<CEntry> entries)
    : CEditCommand(std::move(name)), m_entries(std::move(entries)) {}

CPlaceFoldersCommand::~CPlaceFoldersCommand() {
    for (const CEntry& e : m_entries) {
        // The same rule of held sides applies as for bookmarks: the side with no folder is the
        // command's own.
        const CPlace& held = IsApplied() ? e.To : e.From;
        if (!held.Folder.Ptr)
            DestroyHeld(e.Folder.Ptr);
    }
}

std::unique_ptr<CPlaceFoldersCommand> CPlaceFoldersCommand::Add(QString name, CFolder* folder,
                                                                CFolder* parent, qsizetype at) {
    std::vector<CEntry> entries;
    // Without a parent the folder is deleted at once and the command has no entries.
    if (folder && parent) {
        CEntry e;
        e.Folder = CFolderHandle(folder);
        e.To.Folder = CFolderHandle(parent);
        // A position out of range means the end of the parent's subfolders.
        e.To.Index = at < 0 || at > parent->Folders.size() ? parent->Folders.size() : at;
        entries.push_back(e);
    } else if (folder) {
        DestroyHeld(folder);
    }
    return std::make_unique<CPlaceFoldersCommand>(std::move(name), std::move(entries));
}

std::unique_ptr<CPlaceFoldersCommand> CPlaceFoldersCommand::Added(QString name, CFolder* folder) {
    std::vector<CEntry> entries;
    if (folder && folder->Parent) {
        CEntry e;
        e.Folder = CFolderHandle(folder);
        e.To.Folder = CFolderHandle(folder->Parent);
        e.To.Index = folder->Parent->Folders.indexOf(folder);
        entries.push_back(e);
    }
    auto command = std::make_unique<CPlaceFoldersCommand>(std::move(name), std::move(entries));
    command->MarkApplied();
    return command;
}

std::unique_ptr<CPlaceFoldersCommand> CPlaceFoldersCommand::Move(QString name, CFolder* folder,
                                                                 CFolder* parent) {
    std::vector<CEntry> entries;
    // Refused when the folder is unparented, when the target lies within the folder, or when the
    // target is already its parent. A null target means the command takes the folder out and holds
    // it.
    if (folder && folder->Parent && (!parent || !parent->IsWithin(folder)) &&
        parent != folder->Parent) {
        CEntry e;
        e.Folder = CFolderHandle(folder);
        e.From.Folder = CFolderHandle(folder->Parent);
        e.From.Index = folder->Parent->Folders.indexOf(folder);
        e.To.Folder = CFolderHandle(parent);
        // The folder goes to the end of the new parent's subfolders.
        e.To.Index = parent ? parent->Folders.size() : 0;
        entries.push_back(e);
    }
    return std::make_unique<CPlaceFoldersCommand>(std::move(name), std::move(entries));
}

bool CPlaceFoldersCommand::CanStep(const CLiveObjects& live) const {
    const bool back = IsApplied();
    for (const CEntry& e : m_entries) {
        const CPlace& from = back ? e.To : e.From;
        const CPlace& to = back ? e.From : e.To;
        // Leaving a folder requires both folders to be live and the recorded parent to still be
        // the folder's parent. Leaving the hold requires the folder to be out of the document.
        if (from.Folder.Ptr) {
            if (!live.Has(from.Folder) || !live.Has(e.Folder) ||
                e.Folder.Ptr->Parent != from.Folder.Ptr)
                return false;
        } else if (live.Has(e.Folder)) {
            return false;
        }
        if (!CanReach(live, to))
            return false;
        // Never into itself.
        if (to.Folder.Ptr && from.Folder.Ptr && to.Folder.Ptr->IsWithin(e.Folder.Ptr))
            return false;
    }
    return true;
}

void CPlaceFoldersCommand::AddTouched(CTouched& touched) const {
    for (const CEntry& e : m_entries) {
        if (e.From.Folder.Ptr)
            touched.Folders.push_back(e.From.Folder.Ptr);
        if (e.To.Folder.Ptr)
            touched.Folders.push_back(e.To.Folder.Ptr);
        // A folder that came into the document brings everything in it.
        if (e.Folder.Ptr->Parent && (!e.From.Folder.Ptr || !e.To.Folder.Ptr))
            touched.Subtrees.push_back(e.Folder.Ptr);
    }
}

void CPlaceFoldersCommand::DoApply(CBookmarkDocument&) {
    Transfer(true);
}

void CPlaceFoldersCommand::DoRevert(CBookmarkDocument&) {
    Transfer(false);
}

void CPlaceFoldersCommand::Transfer(bool forward) {
    // Each folder is taken from wherever it stands now and inserted at the recorded index of the
    // side it goes to.
    for (const CEntry& e : m_entries) {
        const CPlace& to = forward ? e.To : e.From;
        CFolder* folder = e.Folder.Ptr;
        if (CFolder* parent = folder->Parent) {
            const qsizetype at = parent->Folders.indexOf(folder);
            if (at >= 0)
                parent->TakeFolder(at);
        }
        if (to.Folder.Ptr)
            to.Folder.Ptr->InsertFolder(to.Index, folder);
    }
}

// ---------------------------------------------------------------------------------------------
// Bookmark fields

namespace BookmarkField {

Value Get(const CBookmark& b, int field) {
    // An unknown field gives qint32 0.
    switch (field) {
    case Name:
        return b.Name;
    case Url:
        return b.Url();
    case Description:
        return b.Description;
    case Comment:
        return b.Comment;
    case Visits:
        return b.Visits;
    case Rating:
        return b.Rating;
    case DateAdded:
        return b.DateAdded;
    case LastVisit:
        return b.LastVisit;
    case Highlight:
        return b.Highlight;
    case CustomOrder:
        return b.CustomOrder;
    case UserName:
        return b.UserName;
    case PasswordData:
        return b.PasswordData;
    case CustomTextData:
        return b.CustomTextData;
    case Security:
        return b.Security;
    case Flags:
        return b.Flags;
    case TabCount:
        return b.TabCount;
    case Tags:
        return b.Tags;
    case Browser:
        return b.Browser;
    case CheckScore:
        return b.CheckScore;
    case CheckDate:
        return b.CheckDate;
    case Notes:
        return b.Notes;
    case Keyword:
        return b.Keyword;
    default:
        return qint32(0);
    }
}

void Set(CBookmark& b, int field, const Value& v) {
    // std::get throws std::bad_variant_access when the value holds another type, so each field
    // must be given the type Get returns for it.
    const auto text = [&v] { return std::get<QString>(v); };
    switch (field) {
    case Name:
        b.Name = text();
        break;
    case Url:
        // The URL is set through SetUrl rather than assigned.
        b.SetUrl(text());
        break;
    case Description:
        b.Description = text();
        break;
    case Comment:
        b.Comment = text();
        break;
    case Visits:
        b.Visits = std::get<qint32>(v);
        break;
    case Rating:
        b.Rating = std::get<qint32>(v);
        break;
    case DateAdded:
        b.DateAdded = std::get<COleDateTime>(v);
        break;
    case LastVisit:
        b.LastVisit = std::get<COleDateTime>(v);
        break;
    case Highlight:
        b.Highlight = std::get<qint32>(v);
        break;
    case CustomOrder:
        b.CustomOrder = std::get<qint32>(v);
        break;
    case UserName:
        b.UserName = text();
        break;
    case PasswordData:
        b.PasswordData = std::get<QByteArray>(v);
        break;
    case CustomTextData:
        b.CustomTextData = std::get<QByteArray>(v);
        break;
    case Security:
        b.Security = std::get<qint32>(v);
        break;
    case Flags:
        b.Flags = std::get<quint32>(v);
        break;
    case TabCount:
        b.TabCount = std::get<qint32>(v);
        break;
    case Tags:
        b.Tags.Assign(std::get<CTags>(v));
        break;
    case Browser:
        b.Browser = std::get<qint32>(v);
        break;
    case CheckScore:
        b.CheckScore = std::get<qint32>(v);
        break;
    case CheckDate:
        b.CheckDate = std::get<COleDateTime>(v);
        break;
    case Notes:
        b.Notes = text();
        break;
    case Keyword:
        b.Keyword = text();
        break;
    default:
        break;
    }
}

bool Same(const Value& a, const Value& b) {
    // Values of different alternatives are never the same.
    if (a.index() != b.index())
        return false;
    if (const auto* ta = std::get_if<CTags>(&a))
        return ta->Equals(std::get<CTags>(b));
    return std::visit(
        [&b](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Never reached for CTags, which returned above.
            if constexpr (std::is_same_v<T, CTags>)
                return false;
            else
                return x == std::get<T>(b);
        },
        a);
}

} // namespace BookmarkField

void CEditBookmarksCommand::Record(CBookmark* bookmark, int field,
                                   const BookmarkField::Value& after) {
    if (!bookmark)
        return;
    BookmarkField::Value before = BookmarkField::Get(*bookmark, field);
    // An unchanged field records nothing, so a command can end with no changes.
    if (BookmarkField::Same(before, after))
        return;
    m_changes.push_back({CBookmarkHandle(bookmark), field, std::move(before), after});
}

void CEditBookmarksCommand::RecordEdit(CBookmark* bookmark,
                                       const std::function<void(CBookmark&)>& edit) {
    if (!bookmark)
        return;
    // The real bookmark is copied into a scratch bookmark and edited there; the URL goes through
    // the constructor, which is why the loop skips it.
    CBookmark scratch(bookmark->Url(), bookmark->Name, bookmark->DateAdded);
    for (int f = 0; f < BookmarkField::Count; ++f)
        if (f != BookmarkField::Url)
            BookmarkField::Set(scratch, f, BookmarkField::Get(*bookmark, f));
    edit(scratch);
    // Every field is compared, the URL included. Example: an edit that sets Rating from 3 to 5
    // records one change, {Rating, 3, 5}.
    for (int f = 0; f < BookmarkField::Count; ++f)
        Record(bookmark, f, BookmarkField::Get(scratch, f));
}

bool CEditBookmarksCommand::CanStep(const CLiveObjects& live) const {
    return std::all_of(m_changes.begin(), m_changes.end(),
                       [&live](const CChange& c) { return live.Has(c.Bookmark); });
}

void CEditBookmarksCommand::AddTouched(CTouched& touched) const {
    for (const CChange& c : m_changes)
        touched.Bookmarks.push_back(c.Bookmark.Ptr);
}

void CEditBookmarksCommand::DoApply(CBookmarkDocument&) {
    Step(true);
}

void CEditBookmarksCommand::DoRevert(CBookmarkDocument&) {
    Step(false);
}

void CEditBookmarksCommand::Step(bool forward) {
    const auto set = [forward](const CChange& c) {
        BookmarkField::Set(*c.Bookmark.Ptr, c.Field, forward ? c.After : c.Before);
    };
    // The revert runs backwards, so a field recorded twice ends at its first before value.
    // Example: Name a→b then b→c reverts to b, then to a.
    if (forward)
        std::for_each(m_changes.begin(), m_changes.end(), set);
    else
        std::for_each(m_changes.rbegin(), m_changes.rend(), set);
    // One notice per bookmark, after its fields are all set.
    QSet<const CBookmark*> told;
    for (const CChange& c : m_changes)
        if (!told.contains(c.Bookmark.Ptr)) {
            told.insert(c.Bookmark.Ptr);
            c.Bookmark.Ptr->RaiseChanged();
        }
}

// ---------------------------------------------------------------------------------------------
// Folder fields

CFolderFields CFolderFields::Of(const CFolder& f) {
    return {f.Name, f.Comment, f.Highlight, f.CustomPosition, f.SortColumn, f.SortAscending};
}

void CFolderFields::ApplyTo(CFolder& f) const {
    // Taken before CustomPosition is overwritten, because it decides whether the parent announces
    // a new order.
    const bool moved = f.CustomPosition != CustomPosition;
    f.Name = Name;
    f.Comment = Comment;
    f.Highlight = Highlight;
    f.CustomPosition = CustomPosition;
    f.SortColumn = SortColumn;
    f.SortAscending = SortAscending;
    f.RaiseFolderChanged();
    if (moved && f.Parent) {
        // The tree orders folders by their positions: the parent announces the new order.
        CEventArgs args;
        f.Parent->BeforeFoldersReordered(f.Parent, args);
        f.Parent->AfterFoldersReordered(f.Parent, args);
    }
}

void CEditFoldersCommand::Record(CFolder* folder, const CFolderFields& after) {
    if (!folder)
        return;
    const CFolderFields before = CFolderFields::Of(*folder);
    // Nothing is recorded when the fields are unchanged.
    if (before == after)
        return;
    m_changes.push_back({CFolderHandle(folder), before, after});
}

bool CEditFoldersCommand::CanStep(const CLiveObjects& live) const {
    return std::all_of(m_changes.begin(), m_changes.end(),
                       [&live](const CChange& c) { return live.Has(c.Folder); });
}

void CEditFoldersCommand::AddTouched(CTouched& touched) const {
    for (const CChange& c : m_changes)
        touched.Folders.push_back(c.Folder.Ptr);
}

void CEditFoldersCommand::DoApply(CBookmarkDocument&) {
    for (const CChange& c : m_changes)
        c.After.ApplyTo(*c.Folder.Ptr);
}

void CEditFoldersCommand::DoRevert(CBookmarkDocument&) {
    // The changes are undone in reverse order, so a folder recorded twice gets its earliest values
    // back.
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
        it->Before.ApplyTo(*it->Folder.Ptr);
}

// ---------------------------------------------------------------------------------------------
// CReorderBookmarksCommand

CReorderBookmarksCommand::CReorderBookmarksCommand(QString name, CFolder* folder,
                                                   QList<CBookmark*> after)
    : CEditCommand(std::move(name)), m_folder(folder), m_before(folder->Bookmarks),
      m_after(std::move(after)) {
    // The serials kept with the old order let CanStep tell whether the same bookmarks still stand
    // in the folder.
    m_serials.reserve(std::size_t(m_before.size()));
    for (const CBookmark* b : std::as_const(m_before))
        m_serials.push_back(b->Serial());
}

bool CReorderBookmarksCommand::Changes() const {
    // Two empty lists are equal without comparing their (possibly absent) storage.
    return m_before.size() != m_after.size() || (!m_before.isEmpty() && m_before != m_after);
}

bool CReorderBookmarksCommand::CanStep(const CLiveObjects& live) const {
    if (!live.Has(m_folder))
        return false;
    const QList<CBookmark*>& now = m_folder.Ptr->Bookmarks;
    // A bookmark added or removed since the command was made changes the size and blocks the step.
    if (now.size() != m_before.size())
        return false;
    // Exactly the same bookmarks as then (the order is checked by SetBookmarkOrder).
    for (qsizetype i = 0; i < m_before.size(); ++i) {
        // The handle is rebuilt from the stored pointer and its serial, which makes a reused
        // address fail.
        CBookmarkHandle h;
        h.Ptr = m_before.at(i);
        h.Serial = m_serials[std::size_t(i)];
        if (!live.Has(h) || h.Ptr->Parent != m_folder.Ptr)
            return false;
    }
    return true;
}

void CReorderBookmarksCommand::AddTouched(CTouched& touched) const {
    touched.Folders.push_back(m_folder.Ptr);
}

void CReorderBookmarksCommand::DoApply(CBookmarkDocument&) {
    m_folder.Ptr->SetBookmarkOrder(m_after);
}

void CReorderBookmarksCommand::DoRevert(CBookmarkDocument&) {
    m_folder.Ptr->SetBookmarkOrder(m_before);
}

// ---------------------------------------------------------------------------------------------
// CMacroCommand

void CMacroCommand::AddApplied(std::unique_ptr<CEditCommand> part, CBookmarkDocument& doc) {
    // Null parts and parts without changes are dropped; a part not yet applied is applied through
    // the document as it is added.
    if (!part || !part->Changes())
        return;
    if (!part->IsApplied())
        doc.ApplyPart(*part);
    m_parts.push_back(std::move(part));
}

bool CMacroCommand::CanStep(const CLiveObjects& live) const {
    // Only the first part to run can be checked against the document as it is now.
    if (m_parts.empty())
        return true;
    // Applied means the next step is a revert, which starts with the last part; otherwise the
    // apply starts with the first part.
    return IsApplied() ? m_parts.back()->CanStep(live) : m_parts.front()->CanStep(live);
}

void CMacroCommand::AddTouched(CTouched& touched) const {
    for (const auto& part : m_parts)
        part->AddTouched(touched);
}

void CMacroCommand::DoApply(CBookmarkDocument& doc) {
    if (m_building) { // the parts were applied as they were added
        m_building = false;
        return;
    }
    // Each part is checked against the document as the parts before it left it; a part that
    // cannot step puts the parts before it back and refuses the whole edit.
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        // A fresh snapshot is taken for each part because the parts before it changed the tree.
        if (!m_parts[i]->CanStep(CLiveObjects(doc))) {
            // The parts already applied are undone in reverse order before the refusal.
            for (std::size_t j = i; j-- > 0;)
                m_parts[j]->Revert(doc);
            throw CEditRefused();
        }
        m_parts[i]->Apply(doc);
    }
}

void CMacroCommand::DoRevert(CBookmarkDocument& doc) {
    // After a revert the next Apply must run the parts again, not just clear the building flag.
    m_building = false;
    for (std::size_t i = m_parts.size(); i-- > 0;) {
        if (!m_parts[i]->CanStep(CLiveObjects(doc))) {
            // On refusal the parts already reverted are applied again in order, which leaves the
            // document as it was.
            for (std::size_t j = i + 1; j < m_parts.size(); ++j)
                m_parts[j]->Apply(doc);
            throw CEditRefused();
        }
        m_parts[i]->Revert(doc);
    }
}

// ---------------------------------------------------------------------------------------------
// Names

namespace EditNames {

QString Bookmarks(int count) {
    // Shared by the names below for their count of bookmarks.
    return StringTable::Count(count, QStringLiteral("bookmark"), QStringLiteral("bookmarks"));
}

QString MoveTo(int count, const QString& folder) {
    return QStringLiteral("Move %1 to %2").arg(Bookmarks(count), folder);
}

QString Delete(int count) {
    return QStringLiteral("Delete %1").arg(Bookmarks(count));
}

QString Destroy(int count) {
    return QStringLiteral("Destroy %1").arg(Bookmarks(count));
}

QString Restore(int count) {
    return QStringLiteral("Restore %1").arg(Bookmarks(count));
}

QString Rename() {
    return QStringLiteral("Rename");
}

QString Properties(int count) {
    return QStringLiteral("Edit %1").arg(Bookmarks(count));
}

QString Add(int count) {
    return QStringLiteral("Add %1").arg(Bookmarks(count));
}

QString Paste(int count) {
    return QStringLiteral("Paste %1").arg(Bookmarks(count));
}

QString Sort(const QString& folder) {
    return QStringLiteral("Sort %1").arg(folder);
}

} // namespace EditNames
