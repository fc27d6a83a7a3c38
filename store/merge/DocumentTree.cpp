/*
 * Converts a bookmark document into a generic Merge::CTree and back again. Each node holds an id,
 * a folder flag and a list of values in schema order. Highlights and tags are stored by name
 * rather than by id, so trees from different documents can be compared; Rebuild turns the names
 * back into ids of the target document. TreeOf and ValuesOf feed three-way merging and the
 * journal, and Rebuild replaces a document's folders and bookmarks with a tree's contents, then
 * restores its protection, its saved searches' folders and its current folder.
 */
#include "store/merge/DocumentTree.h"

#include "store/SavedSearch.h"

#include "store/BookmarkDocument.h"
#include "store/ModelArchive.h"

#include <QHash>
#include <QtEndian>

namespace Merge {
namespace {

// The bookmark fields, in the order of the schema.
enum BookmarkField {
    BName,
    BUrl,
    BComment,
    BDescription,
    BNotes,
    BKeyword,
    BVisits,
    BRating,
    BDateAdded,
    BLastVisit,
    BHighlight,
    BCustomOrder,
    BFlags,
    BTabCount,
    BBrowser,
    BCheckScore,
    BCheckDate,
    BUserName,
    BSecrets,
    BTags,
};

enum FolderField {
    // Indices into a folder's values, in the order FolderValues writes them and the schema lists
    // them.
    FName,
    FUrl,
    FComment,
    FExpanded,
    FHighlight,
    FCustomPosition,
    FSortColumn,
    FSortAscending,
};

// A valid date is stored as its value; a null or invalid date is stored as a marker string, so all
// three survive a round trip.
QVariant DateValue(const CArchiveDateTime& d) {
    if (d.Status == CArchiveDateTime::Valid)
        return d.Value;
    return d.Status == CArchiveDateTime::Null ? QStringLiteral("null") : QStringLiteral("invalid");
}

// Any value that is not a double becomes Null when it is the "null" string, otherwise Invalid.
CArchiveDateTime DateOf(const QVariant& v) {
    CArchiveDateTime d;
    if (v.metaType().id() == QMetaType::Double) {
        d.Value = v.toDouble();
    } else {
        d.Status = v.toString() == QLatin1String("null") ? CArchiveDateTime::Null
                                                         : CArchiveDateTime::Invalid;
    }
    return d;
}

// Security level, password and custom text as one value.
QByteArray SecretsValue(const Records::CBookmarkRecord& r) {
    // Three little-endian int32 values (the security level, the password length and the custom
    // text length) followed by the two byte blocks. A 5-byte password and 3 bytes of custom text
    // give 12 + 5 + 3 = 20 bytes.
    QByteArray v(12, Qt::Uninitialized);
    qToLittleEndian<qint32>(r.Security, v.data());
    qToLittleEndian<qint32>(static_cast<qint32>(r.PasswordData.size()), v.data() + 4);
    qToLittleEndian<qint32>(static_cast<qint32>(r.CustomTextData.size()), v.data() + 8);
    return v + r.PasswordData + r.CustomTextData;
}

void SecretsInto(const QByteArray& v, Records::CBookmarkRecord& r) {
    if (v.size() < 12)
        return;
    r.Security = qFromLittleEndian<qint32>(v.constData());
    const qint32 p = qFromLittleEndian<qint32>(v.constData() + 4);
    const qint32 c = qFromLittleEndian<qint32>(v.constData() + 8);
    // The security level is already set by this point, but the two byte blocks are taken only when
    // the stated lengths add up to exactly the rest of the value.
    if (p < 0 || c < 0 || 12 + qint64(p) + c != v.size())
        return;
    r.PasswordData = v.mid(12, p);
    r.CustomTextData = v.mid(12 + p, c);
}

class CNames {
public:
    explicit CNames(const CBookmarkDocument& doc) : m_doc(doc) {}
    // Id 0 becomes an empty name. An id with no style becomes "#" followed by the id, which
    // CBuilder maps back to 0 unless a style really has that name.
    QString Highlight(qint32 id) const {
        if (id == 0)
            return {};
        const CHighlightItem* h = m_doc.Highlights().FindHighlight(id);
        return h ? h->Name : QStringLiteral("#%1").arg(id);
    }
    // Tag ids with no name in the document are dropped.
    QStringList Tags(const QList<qint32>& ids) const {
        QStringList names;
        for (qint32 id : ids) {
            QString name;
            if (m_doc.Tags().FindTagName(id, name))
                names.append(name);
        }
        return names;
    }

private:
    const CBookmarkDocument& m_doc;
};

// The values must follow the BookmarkField order, since CBuilder::Bookmark reads them back by
// those indices.
QList<QVariant> BookmarkValues(const CBookmark& b, const CNames& names) {
    const Records::CBookmarkRecord r = ModelArchive::ToRecord(b);
    return {r.Name,
            r.Url,
            r.Comment,
            r.Description,
            r.Notes,
            r.Keyword,
            r.Visits,
            r.Rating,
            DateValue(r.DateAdded),
            DateValue(r.LastVisit),
            names.Highlight(r.Highlight),
            r.CustomOrder,
            r.Flags,
            r.TabCount,
            r.Browser,
            r.CheckScore,
            DateValue(r.CheckDate),
            r.UserName,
            SecretsValue(r),
            names.Tags(r.Tags)};
}

QList<QVariant> FolderValues(const CFolder& f, const CNames& names) {
    // A folder has no URL, so that slot always holds an empty string.
    return {
        f.Name,           QString(),    f.Comment,      f.Expanded, names.Highlight(f.Highlight),
        f.CustomPosition, f.SortColumn, f.SortAscending};
}

// Adds a folder's bookmarks first and then its subfolders, each subfolder followed by its own
// contents.
void AddContents(CTree& tree, int node, const CFolder& folder, const CNames& names) {
    for (const CBookmark* b : folder.Bookmarks)
        tree.Add(node, b->Uid, false, BookmarkValues(*b, names));
    for (const CFolder* f : folder.Folders)
        AddContents(tree, tree.Add(node, f->Uid, true, FolderValues(*f, names)), *f, names);
}

class CBuilder {
public:
    // When several styles share a name, the first one keeps the name.
    CBuilder(const CTree& tree, CBookmarkDocument& doc) : m_tree(tree), m_doc(doc) {
        for (int i = 0; i < doc.Highlights().Count(); ++i) {
            const CHighlightItem* h = doc.Highlights().At(i);
            if (!m_highlights.contains(h->Name))
                m_highlights.insert(h->Name, h->Id);
        }
    }

    // A name with no style, including an empty name, gives 0.
    qint32 Highlight(const QVariant& name) const { return m_highlights.value(name.toString(), 0); }

    void FolderFields(const CNode& n, CFolder& f) const {
        f.Uid = n.Id;
        f.Name = n.Values.value(FName).toString();
        f.Comment = n.Values.value(FComment).toString();
        // A missing value means expanded and, below, ascending.
        f.Expanded = n.Values.value(FExpanded, true).toBool();
        f.Highlight = Highlight(n.Values.value(FHighlight));
        f.CustomPosition = n.Values.value(FCustomPosition).toInt();
        f.SortColumn = n.Values.value(FSortColumn).toInt();
        f.SortAscending = n.Values.value(FSortAscending, true).toBool();
    }

    CBookmark* Bookmark(const CNode& n) {
        const QList<QVariant>& v = n.Values;
        Records::CBookmarkRecord r;
        r.Name = v.value(BName).toString();
        r.Url = v.value(BUrl).toString();
        r.Comment = v.value(BComment).toString();
        r.Description = v.value(BDescription).toString();
        r.Notes = v.value(BNotes).toString();
        r.Keyword = v.value(BKeyword).toString();
        r.Visits = v.value(BVisits).toInt();
        r.Rating = v.value(BRating).toInt();
        r.DateAdded = DateOf(v.value(BDateAdded));
        r.LastVisit = DateOf(v.value(BLastVisit));
        r.Highlight = Highlight(v.value(BHighlight));
        // Missing values fall back to -1 for the custom order and the browser, and to 1 for the
        // tab count.
        r.CustomOrder = v.value(BCustomOrder, -1).toInt();
        r.Flags = v.value(BFlags).toInt();
        r.TabCount = v.value(BTabCount, 1).toInt();
        r.Browser = v.value(BBrowser, -1).toInt();
        r.CheckScore = v.value(BCheckScore).toInt();
        r.CheckDate = DateOf(v.value(BCheckDate));
        r.UserName = v.value(BUserName).toString();
        SecretsInto(v.value(BSecrets).toByteArray(), r);
        // A tag name the document lacks is created, so tags from another document survive the
        // rebuild.
        for (const QString& tag : v.value(BTags).toStringList())
            r.Tags.append(m_doc.Tags().FindOrCreate(tag)->Id);
        // Each new bookmark and folder is passed to the folder's AdoptBookmarks or AdoptFolders
        // call.
        auto* b = new CBookmark;
        ModelArchive::FromRecord(std::move(r), *b);
        b->Uid = n.Id;
        return b;
    }

    // Children are split into bookmarks and folders, each list keeping its order in the tree,
    // which matches how AddContents laid them out.
    void Contents(int node, CFolder& folder) {
        QList<CBookmark*> bookmarks;
        QList<CFolder*> folders;
        for (int c : m_tree.At(node).Children) {
            const CNode& n = m_tree.At(c);
            if (!n.Folder) {
                bookmarks.append(Bookmark(n));
                continue;
            }
            auto* f = new CFolder;
            FolderFields(n, *f);
            Contents(c, *f);
            folders.append(f);
        }
        folder.AdoptBookmarks(bookmarks);
        folder.AdoptFolders(folders);
    }

private:
    const CTree& m_tree;
    CBookmarkDocument& m_doc;
    QHash<QString, qint32> m_highlights;
};

} // namespace

const CSchema& DocumentSchema() {
    // Built once, on first use. The entries are in the same order as the BookmarkField and
    // FolderField indices, and each one pairs a field's display name with the rule the merge
    // applies to it.
    static const CSchema schema = [] {
        using R = FieldRule;
        CSchema s;
        s.Bookmark = {
            {QStringLiteral("Name"), R::Text},      {QStringLiteral("URL"), R::Copy},
            {QStringLiteral("Comment"), R::Text},   {QStringLiteral("Description"), R::Text},
            {QStringLiteral("Notes"), R::Text},     {QStringLiteral("Keyword"), R::Text},
            {QStringLiteral("Visits"), R::Counter}, {QStringLiteral("Rating"), R::Text},
            {QStringLiteral("Added"), R::Quiet},    {QStringLiteral("Last visit"), R::Latest},
            {QStringLiteral("Highlight"), R::Text}, {QStringLiteral("Custom order"), R::Quiet},
            {QStringLiteral("Options"), R::Quiet},  {QStringLiteral("Tab count"), R::Text},
            {QStringLiteral("Browser"), R::Text},   {QStringLiteral("Check score"), R::Quiet},
            {QStringLiteral("Checked"), R::Latest}, {QStringLiteral("User name"), R::Text},
            {QStringLiteral("Password"), R::Copy},  {QStringLiteral("Tags"), R::Text}};
        s.Folder = {{QStringLiteral("Name"), R::Text},
                    {QStringLiteral("URL"), R::Quiet},
                    {QStringLiteral("Comment"), R::Text},
                    {QStringLiteral("Expanded"), R::Quiet},
                    {QStringLiteral("Highlight"), R::Text},
                    {QStringLiteral("Position"), R::Quiet},
                    {QStringLiteral("Sort column"), R::Quiet},
                    {QStringLiteral("Sort direction"), R::Quiet}};
        return s;
    }();
    return schema;
}

CTree TreeOf(const CBookmarkDocument& doc) {
    CTree tree;
    tree.Reserve(static_cast<int>(doc.Urls().GetBookmarkCount()) + 64);
    const CNames names(doc);
    for (const CFolder* root : doc.Roots())
        AddContents(tree, tree.Add(tree.Top(), root->Uid, true, FolderValues(*root, names)), *root,
                    names);
    // Deleted Bookmarks always comes last among the top's children, under CTree::TrashId.
    const int trash = tree.Add(tree.Top(), CTree::TrashId, true, FolderValues(doc.Trash(), names));
    AddContents(tree, trash, doc.Trash(), names);
    return tree;
}

QList<QVariant> ValuesOf(const CBookmarkDocument& doc, const CBookmark& bookmark) {
    return BookmarkValues(bookmark, CNames(doc));
}

QList<QVariant> ValuesOf(const CBookmarkDocument& doc, const CFolder& folder) {
    return FolderValues(folder, CNames(doc));
}

void Rebuild(const CTree& tree, CBookmarkDocument& doc) {
    // Only ids are kept, because every folder object is about to be deleted.
    const quint64 current = doc.CurrentFolder() ? doc.CurrentFolder()->Uid : 0;
    const quint64 preselected = doc.PreselectedFolder() ? doc.PreselectedFolder()->Uid : 0;
    const bool currentIsTrash = doc.CurrentFolder() == &doc.Trash();
    // A saved search limited to a folder follows it by id into the rebuilt tree (the folder
    // objects are replaced; a folder that is gone leaves the search without one).
    std::vector<std::pair<CSavedSearchItem*, quint64>> scoped;
    for (CSavedSearchItem* search : doc.SavedSearches().SavedSearches()) {
        CFolder*& folder = search->Finder.Folder;
        if (!folder)
            continue;
        // A search scoped to Deleted Bookmarks keeps its pointer, which stays valid, and is stored
        // with id 0. Every other scoped search is cleared until its folder is found again by Uid.
        scoped.emplace_back(search, folder == &doc.Trash() ? 0 : folder->Uid);
        folder = folder == &doc.Trash() ? &doc.Trash() : nullptr;
    }
    // Clears the roots and the trash before building, so nothing from the old tree is left.
    doc.DeleteRoots();
    doc.Trash().RemoveContents(nullptr);
    CBuilder builder(tree, doc);
    for (int c : tree.At(tree.Top()).Children) {
        const CNode& n = tree.At(c);
        if (n.Id == CTree::TrashId) {
            builder.Contents(c, doc.Trash());
            continue;
        }
        // A bookmark directly under the top has no root folder to live in and is skipped.
        if (!n.Folder)
            continue;
        auto* root = new CFolder;
        builder.FolderFields(n, *root);
        builder.Contents(c, *root);
        doc.AddRoot(root);
    }
    // Once more through the archive: the URL index, the tags' names and the capabilities of a
    // document read from a file.
    const bool wasProtected = doc.IsProtected();
    const auto modernKey = doc.ModernKey();
    const CDigest digest = doc.MasterDigest();
    std::function<CFolder*(CFolder*, quint64)> find = [&](CFolder* f, quint64 id) -> CFolder* {
        if (f->Uid == id)
            return f;
        for (CFolder* s : f->Folders)
            if (CFolder* hit = find(s, id))
                return hit;
        return nullptr;
    };
    // Looks in the roots first, then in Deleted Bookmarks; a folder that is not found leaves the
    // search without one.
    for (auto& [search, id] : scoped) {
        if (id == 0)
            continue;
        for (CFolder* root : doc.Roots())
            if (!search->Finder.Folder)
                search->Finder.Folder = find(root, id);
        if (!search->Finder.Folder)
            search->Finder.Folder = find(&doc.Trash(), id);
    }
    doc.ReadArchive(doc.WriteArchive());
    doc.SetMasterDigest(digest);
    if (modernKey)
        doc.SetModernKey(modernKey);
    else
        doc.SetProtected(wasProtected);
    CFolder* first = doc.FirstRoot();
    // The current folder is looked up only under the first root. Failing that, it becomes the
    // first root's first subfolder, or the first root itself.
    CFolder* cur = currentIsTrash ? &doc.Trash() : first ? find(first, current) : nullptr;
    CFolder* pre = first ? find(first, preselected) : nullptr;
    if (first && !cur)
        cur = first->Folders.value(0, first);
    doc.SetCurrentFolder(cur);
    // With no preselected folder found, the current one is used, except that Deleted Bookmarks is
    // swapped for the first root.
    doc.SetPreselectedFolder(pre ? pre : cur == &doc.Trash() ? first : cur);
}

CResult MergeDocuments(const CBookmarkDocument& base, const CBookmarkDocument& ours,
                       const CBookmarkDocument& theirs, const CPolicy& policy,
                       CBookmarkDocument& merged) {
    // The merged document starts as a copy of ours; its tree is then replaced with the merge
    // result.
    CResult result = ThreeWay(TreeOf(base), TreeOf(ours), TreeOf(theirs), DocumentSchema(), policy);
    merged.ReadArchive(ours.WriteArchive());
    // Styles of theirs that ours lacks (by name) come along.
    for (int i = 0; i < theirs.Highlights().Count(); ++i) {
        const CHighlightItem* h = theirs.Highlights().At(i);
        bool known = false;
        for (int j = 0; j < merged.Highlights().Count() && !known; ++j)
            known = merged.Highlights().At(j)->Name == h->Name;
        qint32 id = h->Id;
        // Styles are added before Rebuild, so the highlight names the merge took from theirs
        // resolve to ids instead of 0.
        if (!known)
            merged.Highlights().AdoptStyle(id, theirs.Highlights().Index());
    }
    Rebuild(result.Merged, merged);
    return result;
}

} // namespace Merge
