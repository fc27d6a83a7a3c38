/*
 * Tests the three-way merge of bookmark trees: each case edits two copies of one base tree, builds
 * a CTree from each, merges them with ThreeWay and compares a text dump of the result and the
 * conflict count with the expectation. Model is an editable list of entries, and Tree turns it
 * into a CTree by walking each parent's children in list order. Dump flattens the merged tree back
 * into "path|url|comment|rating" lines, and With derives each expected list from kBase. The table
 * test runs every case twice, once with ids and once without. Separate tests cover a long chain of
 * added siblings, the ours-newer policy, the change report and the keeping of matched ids.
 */
#include "store/merge/MergeTree.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <functional>

using namespace Merge;

// Declaring PrintTo in QString's namespace lets googletest find it by argument-dependent lookup,
// so failing QString values print as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A small bookmark tree to edit: entries with an id, a parent id, a name, an address, a
// comment and a rating; siblings in the order of the list.
struct Model {
    // Folder is set by Add and is true exactly when the entry has no URL.
    struct Entry {
        quint64 Id;
        quint64 Parent;
        bool Folder;
        QString Name;
        QString Url;
        QString Comment;
        int Rating = 0;
    };
    std::vector<Entry> Entries;

    // The id must be present, or the end iterator is dereferenced; the reference points into
    // Entries and becomes invalid after any push_back or erase.
    Entry& Get(quint64 id) {
        return *std::find_if(Entries.begin(), Entries.end(),
                             [&](const Entry& e) { return e.Id == id; });
    }
    void Add(quint64 parent, quint64 id, const QString& name, const QString& url = {}) {
        // The entry is appended to the list, so it becomes the last child of its parent.
        Entries.push_back({id, parent, url.isEmpty(), name, url, {}, 0});
    }
    void Rename(quint64 id, const QString& name) { Get(id).Name = name; }
    void SetUrl(quint64 id, const QString& url) { Get(id).Url = url; }
    void Comment(quint64 id, const QString& c) { Get(id).Comment = c; }
    void Rate(quint64 id, int r) { Get(id).Rating = r; }
    // Removes the entry and everything below it.
    void Delete(quint64 id) {
        // Collects the entry and all its descendants breadth-first; for example, Delete(110) gives
        // {110, 111}.
        std::vector<quint64> gone{id};
        // The loop indexes rather than iterating because push_back inside it can reallocate gone
        // while the loop is still reading it.
        for (size_t i = 0; i < gone.size(); ++i)
            for (const Entry& e : Entries)
                if (e.Parent == gone[i])
                    gone.push_back(e.Id);
        std::erase_if(Entries, [&](const Entry& e) {
            return std::find(gone.begin(), gone.end(), e.Id) != gone.end();
        });
    }
    // Moves the entry to the end of another folder.
    void Move(quint64 id, quint64 parent) {
        // A copy is taken because the reference from Get dangles once the erase below runs.
        Entry e = Get(id);
        e.Parent = parent;
        std::erase_if(Entries, [&](const Entry& x) { return x.Id == id; });
        Entries.push_back(e);
    }
    // Puts the entry first among its siblings.
    void ToFront(quint64 id) {
        // Only the list position changes and the parent stays the same; because siblings follow
        // list order, the entry becomes the first child of its parent.
        Entry e = Get(id);
        std::erase_if(Entries, [&](const Entry& x) { return x.Id == id; });
        Entries.insert(Entries.begin(), e);
    }

    // Walks depth-first from TopId and adds each entry under the node made for its parent, keeping
    // list order. The condition parses as (withIds || trash) ? id : 0, so without ids every entry
    // gets 0 except the trash folder, which always keeps TrashId. Values are Name, URL, Comment,
    // Rating, which are the indices Dump reads.
    CTree Tree(bool withIds) const {
        CTree t;
        // A std::function is used so that the lambda can call itself recursively.
        std::function<void(quint64, int)> add = [&](quint64 parent, int node) {
            for (const Entry& e : Entries)
                if (e.Parent == parent)
                    add(e.Id, t.Add(node, withIds || e.Id == CTree::TrashId ? e.Id : 0, e.Folder,
                                    {e.Name, e.Url, e.Comment, e.Rating}));
        };
        add(CTree::TopId, t.Top());
        return t;
    }
};

// Built once on first use. Folders get the same four fields as bookmarks, in the order of Values:
// URL uses the Copy rule and the other three fields use Text.
const CSchema& TestSchema() {
    static const CSchema s = [] {
        CSchema s;
        s.Bookmark = {{"Name", FieldRule::Text},
                      {"URL", FieldRule::Copy},
                      {"Comment", FieldRule::Text},
                      {"Rating", FieldRule::Text}};
        s.Folder = s.Bookmark;
        return s;
    }();
    return s;
}

// Root { A a, B b, C c, S { D d }, T { } }, Deleted Bookmarks { }
Model Base() {
    // Trash is added last, so it is the second top-level child, after Root.
    Model m;
    m.Add(CTree::TopId, 100, "Root");
    m.Add(100, 101, "A", "http://a/");
    m.Add(100, 102, "B", "http://b/");
    m.Add(100, 103, "C", "http://c/");
    m.Add(100, 110, "S");
    m.Add(110, 111, "D", "http://d/");
    m.Add(100, 120, "T");
    m.Add(CTree::TopId, CTree::TrashId, "Deleted Bookmarks");
    return m;
}

// The tree as lines: "path|url|comment|rating" in order, folders as "path/".
QStringList Dump(const CTree& t) {
    QStringList lines;
    std::function<void(int, const QString&)> walk = [&](int node, const QString& path) {
        for (int c : t.At(node).Children) {
            const CNode& n = t.At(c);
            const QString p = path.isEmpty() ? n.Name() : path + "/" + n.Name();
            if (n.Folder)
                lines << p + "/" +
                             (n.Values.value(2).toString().isEmpty()
                                  ? QString()
                                  : "|" + n.Values.value(2).toString());
            else
                lines << QStringLiteral("%1|%2|%3|%4")
                             .arg(p, n.Url(), n.Values.value(2).toString(),
                                  QString::number(n.Values.value(3).toInt()));
            // Recursing after the folder's own line has been emitted puts each folder before its
            // contents, which matches the order in kBase.
            walk(c, p);
        }
    };
    // Node 0 is walked as the top, so top-level entries have bare paths such as "Root" rather than
    // a leading slash.
    walk(0, {});
    return lines;
}

// Expected holds for TheirsNewer = true; Conflicts defaults to 0 for cases that expect none.
struct Case {
    const char* Name;
    std::function<void(Model&)> Ours;
    std::function<void(Model&)> Theirs;
    QStringList Expected; // the merged tree (theirs newer)
    int Conflicts = 0;
};

// Dump of Base(), line for line.
const QStringList kBase = {"Root/",
                           "Root/A|http://a/||0",
                           "Root/B|http://b/||0",
                           "Root/C|http://c/||0",
                           "Root/S/",
                           "Root/S/D|http://d/||0",
                           "Root/T/",
                           "Deleted Bookmarks/"};

// Removes every copy of each line in remove, then inserts add as one run after the line after, or
// before the last line (the trash) when after is empty. For example, the Reorder case removes
// "Root/C…" and re-adds it after "Root/" at index 1, so C becomes first. after is looked up after
// the removals, so it must not be one of the removed lines.
QStringList With(QStringList lines, const QStringList& remove, const QStringList& add,
                 const QString& after = {}) {
    for (const QString& r : remove)
        lines.removeAll(r);
    // If after is missing, indexOf returns -1, and the run then goes in at index 0.
    const qsizetype at = after.isEmpty() ? lines.size() - 1 : lines.indexOf(after) + 1;
    for (qsizetype i = 0; i < add.size(); ++i)
        lines.insert(at + i, add[i]);
    return lines;
}

// Each case gives the edit made on each side, the merged lines and the expected number of
// conflicts.
std::vector<Case> Cases() {
    auto none = [](Model&) {};
    std::vector<Case> cases;
    // Each kind of change on one side, then the same on the other side.
    struct OneSide {
        const char* Name;
        std::function<void(Model&)> Edit;
        QStringList Expected;
    };
    // For each single change, the expected tree is the same whichever side makes it.
    const std::vector<OneSide> single = {
        {"Add", [](Model& m) { m.Add(110, 500, "N", "http://n/"); },
         With(kBase, {}, {"Root/S/N|http://n/||0"}, "Root/S/D|http://d/||0")},
        {"Delete", [](Model& m) { m.Delete(102); }, With(kBase, {"Root/B|http://b/||0"}, {})},
        {"Rename", [](Model& m) { m.Rename(102, "B2"); },
         With(kBase, {"Root/B|http://b/||0"}, {"Root/B2|http://b/||0"}, "Root/A|http://a/||0")},
        {"Url", [](Model& m) { m.SetUrl(102, "http://b2/"); },
         With(kBase, {"Root/B|http://b/||0"}, {"Root/B|http://b2/||0"}, "Root/A|http://a/||0")},
        {"Move", [](Model& m) { m.Move(102, 110); },
         With(kBase, {"Root/B|http://b/||0"}, {"Root/S/B|http://b/||0"}, "Root/S/D|http://d/||0")},
        {"MoveAndRename",
         [](Model& m) {
             m.Move(103, 120);
             m.Rename(103, "C2");
         },
         With(kBase, {"Root/C|http://c/||0"}, {"Root/T/C2|http://c/||0"}, "Root/T/")},
        {"Reorder", [](Model& m) { m.ToFront(103); },
         With(kBase, {"Root/C|http://c/||0"}, {"Root/C|http://c/||0"}, "Root/")},
        {"Property", [](Model& m) { m.Rate(101, 7); },
         With(kBase, {"Root/A|http://a/||0"}, {"Root/A|http://a/||7"}, "Root/")},
        {"ToTrash", [](Model& m) { m.Move(101, CTree::TrashId); },
         With(kBase, {"Root/A|http://a/||0"}, {"Deleted Bookmarks/A|http://a/||0"},
              "Deleted Bookmarks/")},
        {"FolderAdd", [](Model& m) { m.Add(100, 510, "New"); },
         With(kBase, {}, {"Root/New/"}, "Root/T/")},
        {"FolderRename", [](Model& m) { m.Rename(110, "S2"); },
         With(kBase, {"Root/S/", "Root/S/D|http://d/||0"}, {"Root/S2/", "Root/S2/D|http://d/||0"},
              "Root/C|http://c/||0")},
        {"FolderMove", [](Model& m) { m.Move(110, 120); },
         With(kBase, {"Root/S/", "Root/S/D|http://d/||0"}, {"Root/T/S/", "Root/T/S/D|http://d/||0"},
              "Root/T/")},
        {"FolderDelete", [](Model& m) { m.Delete(110); },
         With(kBase, {"Root/S/", "Root/S/D|http://d/||0"}, {})},
        {"FolderComment", [](Model& m) { m.Comment(120, "note"); },
         With(kBase, {"Root/T/"}, {"Root/T/|note"}, "Root/S/D|http://d/||0")},
    };
    // Each single change is run twice: once made on ours, once made on theirs.
    for (const OneSide& s : single) {
        cases.push_back({s.Name, s.Edit, none, s.Expected});
        cases.push_back({s.Name, none, s.Edit, s.Expected});
    }
    // Different changes on both sides: both kept.
    cases.push_back({"RenameHereUrlThere", [](Model& m) { m.Rename(101, "A2"); },
                     [](Model& m) { m.SetUrl(101, "http://a2/"); },
                     With(kBase, {"Root/A|http://a/||0"}, {"Root/A2|http://a2/||0"}, "Root/")});
    // A move on one side and a rename on the other do not conflict, so the entry ends moved and
    // renamed.
    cases.push_back({"MoveHereRenameThere", [](Model& m) { m.Move(101, 110); },
                     [](Model& m) { m.Rename(101, "A2"); },
                     With(kBase, {"Root/A|http://a/||0"}, {"Root/S/A2|http://a/||0"},
                          "Root/S/D|http://d/||0")});
    // The inner With puts Y under S; the outer With puts ours' X at the end of Root, after the
    // empty folder T.
    cases.push_back({"AddsOnBoth", [](Model& m) { m.Add(100, 500, "X", "http://x/"); },
                     [](Model& m) { m.Add(110, 600, "Y", "http://y/"); },
                     With(With(kBase, {}, {"Root/S/Y|http://y/||0"}, "Root/S/D|http://d/||0"), {},
                          {"Root/X|http://x/||0"}, "Root/T/")});
    // The two additions have different ids, yet only one X is expected, both with and without ids.
    cases.push_back({"SameAddOnBoth", [](Model& m) { m.Add(100, 500, "X", "http://x/"); },
                     [](Model& m) { m.Add(100, 600, "X", "http://x/"); },
                     With(kBase, {}, {"Root/X|http://x/||0"}, "Root/T/")});
    cases.push_back({"SameRenameOnBoth", [](Model& m) { m.Rename(101, "Z"); },
                     [](Model& m) { m.Rename(101, "Z"); },
                     With(kBase, {"Root/A|http://a/||0"}, {"Root/Z|http://a/||0"}, "Root/")});
    // Every conflicting pair: the newer side (theirs) wins, the other is kept in sight.
    cases.push_back({"RenameRename", [](Model& m) { m.Rename(101, "Mine"); },
                     [](Model& m) { m.Rename(101, "Theirs"); },
                     With(kBase, {"Root/A|http://a/||0"},
                          {"Root/Theirs|http://a/|Name on this copy: Mine|0"}, "Root/"),
                     1});
    // Theirs' URL stays in place, and ours' version of the bookmark goes into a new "Merge
    // conflicts" folder at the end of Root.
    cases.push_back(
        {"UrlUrl", [](Model& m) { m.SetUrl(101, "http://mine/"); },
         [](Model& m) { m.SetUrl(101, "http://theirs/"); },
         With(With(kBase, {"Root/A|http://a/||0"}, {"Root/A|http://theirs/||0"}, "Root/"), {},
              {"Root/Merge conflicts/", "Root/Merge conflicts/A|http://mine/||0"}, "Root/T/"),
         1});
    cases.push_back({"PropertyProperty", [](Model& m) { m.Rate(101, 3); },
                     [](Model& m) { m.Rate(101, 9); },
                     With(kBase, {"Root/A|http://a/||0"},
                          {"Root/A|http://a/|Rating on this copy: 3|9"}, "Root/"),
                     1});
    // The losing comment is appended after the winning one, on a new line.
    cases.push_back({"CommentComment", [](Model& m) { m.Comment(101, "x"); },
                     [](Model& m) { m.Comment(101, "y"); },
                     With(kBase, {"Root/A|http://a/||0"},
                          {"Root/A|http://a/|y\nComment on this copy: x|0"}, "Root/"),
                     1});
    // Theirs' move wins and no copy is kept, yet the case still counts one conflict.
    cases.push_back(
        {"MoveMove", [](Model& m) { m.Move(101, 110); }, [](Model& m) { m.Move(101, 120); },
         With(kBase, {"Root/A|http://a/||0"}, {"Root/T/A|http://a/||0"}, "Root/T/"), 1});
    // Theirs' ToFront(102) wins, so B leads and A and C follow in base order.
    cases.push_back({"ReorderReorder", [](Model& m) { m.ToFront(103); },
                     [](Model& m) { m.ToFront(102); },
                     With(kBase, {"Root/B|http://b/||0"}, {"Root/B|http://b/||0"}, "Root/"), 1});
    cases.push_back({"FolderRenameRename", [](Model& m) { m.Rename(120, "Mine"); },
                     [](Model& m) { m.Rename(120, "Theirs"); },
                     With(kBase, {"Root/T/"}, {"Root/Theirs/|Name on this copy: Mine"},
                          "Root/S/D|http://d/||0"),
                     1});
    // Deleted on one side, changed on the other: kept, changed.
    cases.push_back({"DeleteHereRenameThere", [](Model& m) { m.Delete(101); },
                     [](Model& m) { m.Rename(101, "A2"); },
                     With(kBase, {"Root/A|http://a/||0"}, {"Root/A2|http://a/||0"}, "Root/")});
    // Whichever side deleted, the changed entry is kept with its change.
    cases.push_back({"RenameHereDeleteThere", [](Model& m) { m.Rename(101, "A2"); },
                     [](Model& m) { m.Delete(101); },
                     With(kBase, {"Root/A|http://a/||0"}, {"Root/A2|http://a/||0"}, "Root/")});
    cases.push_back({"TrashHereRateThere", [](Model& m) { m.Move(101, CTree::TrashId); },
                     [](Model& m) { m.Rate(101, 5); },
                     With(kBase, {"Root/A|http://a/||0"}, {"Root/A|http://a/||5"}, "Root/")});
    cases.push_back({"MoveHereDeleteThere", [](Model& m) { m.Move(101, 120); },
                     [](Model& m) { m.Delete(101); },
                     With(kBase, {"Root/A|http://a/||0"}, {"Root/T/A|http://a/||0"}, "Root/T/")});
    // Folder S survives because theirs added Y into it, but D, which is unchanged, is deleted as
    // ours asked.
    cases.push_back({"FolderDeleteHereAddIntoThere", [](Model& m) { m.Delete(110); },
                     [](Model& m) { m.Add(110, 600, "Y", "http://y/"); },
                     With(kBase, {"Root/S/D|http://d/||0"}, {"Root/S/Y|http://y/||0"}, "Root/S/")});
    cases.push_back({"DeleteDelete", [](Model& m) { m.Delete(101); },
                     [](Model& m) { m.Delete(101); }, With(kBase, {"Root/A|http://a/||0"}, {})});
    // Folders moved into each other on the two sides: no folder ends inside itself.
    cases.push_back(
        {"CrossedFolderMoves", [](Model& m) { m.Move(110, 120); },
         [](Model& m) { m.Move(120, 110); },
         With(kBase, {"Root/S/", "Root/S/D|http://d/||0", "Root/T/"},
              {"Root/S/", "Root/S/D|http://d/||0", "Root/S/T/"}, "Root/C|http://c/||0")});
    // The list is rebuilt on each call, so every run starts from fresh cases.
    return cases;
}

// The parameter selects whether Tree passes entry ids to the merge.
class ThreeWayTable : public ::testing::TestWithParam<bool> {};

TEST_P(ThreeWayTable, EachChangeOnEachSideAndEveryConflictingPair) {
    const bool ids = GetParam();
    for (const Case& c : Cases()) {
        // Without ids the two sides' additions cannot be told apart by id; their ids do not
        // matter then.
        Model base = Base(), ours = Base(), theirs = Base();
        // Each side edits its own copy of Base, so the two sets of edits stay independent.
        c.Ours(ours);
        c.Theirs(theirs);
        CPolicy policy;
        // Matches the assumption behind every Case's Expected.
        policy.TheirsNewer = true;
        const CResult r =
            ThreeWay(base.Tree(ids), ours.Tree(ids), theirs.Tree(ids), TestSchema(), policy);
        // One test body runs every case, so each failure message names the case and the id mode.
        EXPECT_EQ(Dump(r.Merged), c.Expected) << c.Name << (ids ? " with ids" : " without ids");
        EXPECT_EQ(r.Conflicts, c.Conflicts) << c.Name << (ids ? " with ids" : " without ids");
    }
}

// The name generator gives the suffixes WithIds and WithoutIds instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(Ids, ThreeWayTable, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithIds" : "WithoutIds"; });

// One side adds 100,000 bookmarks to one folder: each new entry stands after the one before it
// on its side, a chain as long as the folder (a merge that followed it recursively overflowed
// its stack).
TEST(ThreeWay, AHundredThousandSiblingsAddedOnOneSideKeepTheirOrder) {
    constexpr int kAdded = 100000;
    // Builds Root with A and B, then added bookmarks n0…, then the trash; with added = 0 it is the
    // base.
    const auto tree = [](int added) {
        CTree t;
        const int root =
            t.Add(t.Top(), 100, true, {QStringLiteral("Root"), QString(), QString(), 0});
        t.Add(root, 101, false, {QStringLiteral("A"), QStringLiteral("http://a/"), QString(), 0});
        t.Add(root, 102, false, {QStringLiteral("B"), QStringLiteral("http://b/"), QString(), 0});
        for (int i = 0; i < added; ++i)
            t.Add(
                root, 1000 + quint64(i), false,
                {QStringLiteral("n%1").arg(i), QStringLiteral("http://n/%1").arg(i), QString(), 0});
        t.Add(t.Top(), CTree::TrashId, true,
              {QStringLiteral("Deleted Bookmarks"), QString(), QString(), 0});
        return t;
    };
    const CTree base = tree(0);
    CTree ours = tree(0);
    // Node 2 is renamed on ours; the check below expects this node to be A, the first child of
    // Root.
    ours.At(2).Values[0] = QStringLiteral("A renamed");
    const CTree theirs = tree(kAdded);
    // There is no conflict here, so both policies must give the same order.
    for (const bool theirsNewer : {false, true}) {
        SCOPED_TRACE(theirsNewer);
        CPolicy policy;
        policy.TheirsNewer = theirsNewer;
        const CResult r = ThreeWay(base, ours, theirs, TestSchema(), policy);
        const CNode& root = r.Merged.At(r.Merged.At(r.Merged.Top()).Children.at(0));
        // The expected count is A and B plus every added bookmark: 100002.
        ASSERT_EQ(root.Children.size(), kAdded + 2);
        EXPECT_EQ(r.Merged.At(root.Children.at(0)).Name(), "A renamed");
        EXPECT_EQ(r.Merged.At(root.Children.at(1)).Name(), "B");
        // Samples every 9973rd added bookmark instead of checking all 100000; the last one is
        // checked separately below.
        for (int i = 0; i < kAdded; i += 9973)
            EXPECT_EQ(r.Merged.At(root.Children.at(2 + i)).Name(), QStringLiteral("n%1").arg(i));
        EXPECT_EQ(r.Merged.At(root.Children.last()).Name(), QStringLiteral("n%1").arg(kAdded - 1));
    }
}

// With ours newer, ours' name stays in place and theirs' name is noted as "on the other copy".
TEST(ThreeWay, TheOlderSideLosesWhenOursIsNewer) {
    Model base = Base(), ours = Base(), theirs = Base();
    ours.Rename(101, "Mine");
    theirs.Rename(101, "Theirs");
    CPolicy policy;
    policy.TheirsNewer = false;
    const CResult r =
        ThreeWay(base.Tree(true), ours.Tree(true), theirs.Tree(true), TestSchema(), policy);
    EXPECT_TRUE(Dump(r.Merged).contains("Root/Mine|http://a/|Name on the other copy: Theirs|0"));
    ASSERT_EQ(r.Conflicts, 1);
}

// Uses the default CPolicy and checks only the Changes list, which records each change's kind,
// side and entry name.
TEST(ThreeWay, ReportsWhatEachSideDid) {
    Model base = Base(), ours = Base(), theirs = Base();
    ours.Rename(101, "A2");
    theirs.Add(110, 600, "Y", "http://y/");
    theirs.Delete(103);
    const CResult r =
        ThreeWay(base.Tree(true), ours.Tree(true), theirs.Tree(true), TestSchema(), CPolicy{});
    auto has = [&](CChange::Kind k, Side s, const QString& name) {
        return std::any_of(r.Changes.begin(), r.Changes.end(), [&](const CChange& c) {
            return c.What == k && c.Side == s && c.Name == name;
        });
    };
    EXPECT_TRUE(has(CChange::Kind::Changed, Side::Ours, "A2"));
    EXPECT_TRUE(has(CChange::Kind::Added, Side::Theirs, "Y"));
    // A deleted entry is reported under its base name, "C".
    EXPECT_TRUE(has(CChange::Kind::Deleted, Side::Theirs, "C"));
    EXPECT_EQ(r.Conflicts, 0);
}

// Base and ours carry ids, but theirs is built without them, so its entries can only be matched to
// base ones by content.
TEST(ThreeWay, KeepsIdsOfMatchedEntries) {
    Model base = Base(), ours = Base(), theirs = Base();
    theirs.Rename(102, "B2");
    theirs.Move(103, 110);
    theirs.Rename(120, "T2");
    const CResult r =
        ThreeWay(base.Tree(true), ours.Tree(true), theirs.Tree(false), TestSchema(), CPolicy{});
    // Theirs had no ids: its renamed bookmark, moved bookmark and renamed folder are still the
    // base's, ids and all.
    QHash<QString, quint64> ids;
    // Keyed by name, so a later node with the same name would replace an earlier one; the names
    // checked are unique in the merged tree.
    for (const CNode& n : r.Merged.Nodes())
        ids.insert(n.Name(), n.Id);
    EXPECT_EQ(ids.value("B2"), 102u);
    EXPECT_EQ(ids.value("C"), 103u);
    EXPECT_EQ(ids.value("T2"), 120u);
    // The moved bookmark appears once, under S, rather than both there and at its old place.
    EXPECT_EQ(Dump(r.Merged).count("Root/S/C|http://c/||0"), 1);
}

} // namespace
