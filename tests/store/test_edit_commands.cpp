// The edits that can be undone: each kind applied, undone and redone gives the exact document
// dumps, the modified flag follows the history, Restore puts bookmarks back, and an edit whose
// bookmarks the document no longer holds is refused.
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentJson.h"
#include "store/EditCommands.h"
#include "store/Folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Bookmarks (r1 r2) / Travel (t1 t2) / Work (w1 w2 w3) / Work/Old (o1); trash: d1.
struct EditDoc {
    // The document owns everything the fixture builds. The folder pointers are plain references
    // into its tree.
    CBookmarkDocument doc;
    CFolder* root = nullptr;
    CFolder* travel = nullptr;
    CFolder* work = nullptr;
    CFolder* old = nullptr;

    EditDoc() {
        doc.NewFile();
        // NewFile may or may not give a root. When it does not, a "Bookmarks" root is added so the
        // layout below is the same either way.
        root = doc.FirstRoot();
        if (!root) {
            root = new CFolder(QStringLiteral("Bookmarks"));
            doc.AddRoot(root);
        }
        travel = Sub(root, "Travel");
        work = Sub(root, "Work");
        old = Sub(work, "Old");
        Add(root, "r1");
        Add(root, "r2");
        Add(travel, "t1");
        Add(travel, "t2");
        Add(work, "w1");
        Add(work, "w2");
        Add(work, "w3");
        Add(old, "o1");
        Add(&doc.Trash(), "d1");
        // The tree is built by direct calls outside the history. The flag is cleared so every test
        // starts unmodified with nothing to undo.
        doc.SetModified(false);
    }
    static CFolder* Sub(CFolder* parent, const char* name) {
        auto* f = new CFolder(QString::fromLatin1(name));
        // Each subfolder's position is its index among its siblings at the time it is added, so
        // its place in the dump is explicit.
        f->CustomPosition = qint32(parent->Folders.size());
        parent->AddFolder(f);
        return f;
    }
    static CBookmark* Add(CFolder* folder, const char* name) {
        const QString n = QString::fromLatin1(name);
        auto* b =
            new CBookmark(QStringLiteral("https://example.org/") + n, n, COleDateTime(45000.0));
        folder->AddBookmark(b);
        return b;
    }
    // This returns the bookmark at position at of folder, read at the moment the case builds its
    // command.
    CBookmark* B(CFolder* folder, int at) { return folder->Bookmarks.at(at); }
    QByteArray Dump() const { return DocumentJson::Dump(doc); }
    // The URL index holds exactly the bookmarks of the roots and the trash.
    qsizetype Indexed() const { return doc.Urls().GetBookmarkCount(); }
    // This sums the bookmarks under every root and in the trash. The tests compare it with
    // Indexed() to show the URL index followed each apply, undo and redo.
    qsizetype Held() const {
        qsizetype n = doc.Trash().CountBookmarks();
        for (const CFolder* r : doc.Roots())
            n += r->CountBookmarks();
        return n;
    }
};

struct EditCase {
    const char* name;
    std::function<std::unique_ptr<CEditCommand>(EditDoc&)> make;
};

// This wraps one bookmark's field changes, made by the edit callback, into a single properties
// command.
std::unique_ptr<CEditCommand> Fields(EditDoc& /*d*/, CBookmark* b,
                                     const std::function<void(CBookmark&)>& edit) {
    auto c = std::make_unique<CEditBookmarksCommand>(EditNames::Properties(1));
    c->RecordEdit(b, edit);
    return c;
}

// Each factory builds its command from a fresh fixture. The parameterized test applies it, then
// checks the undo and redo dumps.
const EditCase kCases[] = {
    {"add",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         return CPlaceBookmarksCommand::Add(
             EditNames::Add(2),
             {new CBookmark("https://n1/", "n1"), new CBookmark("https://n2/", "n2")}, d.work, 1);
     }},
    {"delete to trash",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         // Indexes 0 and 2 are w1 and w3, so w2 stays between the gaps.
         return CPlaceBookmarksCommand::Move(EditNames::Delete(2), {d.B(d.work, 0), d.B(d.work, 2)},
                                             &d.doc.Trash());
     }},
    {"destroy",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         // A null destination destroys the bookmarks instead of moving them. The two come from
         // different folders, Work and the root.
         return CPlaceBookmarksCommand::Move(EditNames::Destroy(2),
                                             {d.B(d.work, 1), d.B(d.root, 0)}, nullptr);
     }},
    {"move to another folder",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         // Three bookmarks from two folders land in Travel at index 1, between t1 and t2.
         return CPlaceBookmarksCommand::Move(EditNames::MoveTo(3, "Travel"),
                                             {d.B(d.work, 0), d.B(d.work, 2), d.B(d.root, 1)},
                                             d.travel, 1);
     }},
    {"reorder in a folder",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         // Moving within the same folder reorders it: w3 goes to the front of Work.
         return CPlaceBookmarksCommand::Move(EditNames::MoveTo(1, "Work"), {d.B(d.work, 2)}, d.work,
                                             0);
     }},
    {"rename",
     [](EditDoc& d) {
         return Fields(d, d.B(d.travel, 1), [](CBookmark& b) { b.Name = "Renamed"; });
     }},
    {"properties",
     [](EditDoc& d) {
         return Fields(d, d.B(d.work, 1), [](CBookmark& b) {
             b.SetUrl("https://changed.example/");
             b.Comment = "a comment";
             b.Keyword = "kw";
             // Several fields change in one edit, so undo must restore each of them.
             b.Security = 0;
             b.Flags = 3;
             b.LastVisit = COleDateTime(45100.5);
         });
     }},
    {"rating of several",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         // One command records the same field for two bookmarks, and both must revert together.
         auto c = std::make_unique<CEditBookmarksCommand>("Rating");
         c->Record(d.B(d.work, 0), BookmarkField::Rating, qint32(4));
         c->Record(d.B(d.work, 1), BookmarkField::Rating, qint32(4));
         return c;
     }},
    {"tags",
     [](EditDoc& d) {
         return Fields(d, d.B(d.root, 0), [](CBookmark& b) {
             b.Tags.Add(3);
             b.Tags.Add(5);
         });
     }},
    {"highlight",
     [](EditDoc& d) { return Fields(d, d.B(d.root, 1), [](CBookmark& b) { b.Highlight = 2; }); }},
    {"folder properties",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         auto c = std::make_unique<CEditFoldersCommand>("Rename");
         // Of copies the folder's current fields, and only the changed ones differ in the recorded
         // copy.
         CFolderFields f = CFolderFields::Of(*d.travel);
         f.Name = "Journeys";
         f.Comment = "far";
         f.Highlight = 1;
         c->Record(d.travel, f);
         return c;
     }},
    {"sort",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         // The new order is Work's bookmarks reversed, so w3 w2 w1 after apply.
         QList<CBookmark*> order = d.work->Bookmarks;
         std::reverse(order.begin(), order.end());
         return std::make_unique<CReorderBookmarksCommand>(EditNames::Sort("Work"), d.work, order);
     }},
    {"new folder",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         return CPlaceFoldersCommand::Add("New folder", new CFolder("New"), d.root, 1);
     }},
    {"import into a new folder",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         auto* imported = new CFolder("Firefox (default) 2026-12-14");
         auto* sub = new CFolder("Toolbar");
         imported->AddFolder(sub);
         CBookmarkUrls scratch;
         // The new folder's bookmarks are added under a scratch index, which is then detached and
         // emptied. After apply, Indexed()==Held() shows the document's own index counts them.
         // After undo, it shows they are gone from it.
         imported->SetUrlIndex(&scratch);
         imported->AddBookmark(new CBookmark("https://i1/", "i1"));
         sub->AddBookmark(new CBookmark("https://t1/", "t1 again"));
         imported->SetUrlIndex(nullptr);
         scratch.RemoveAll();
         return CPlaceFoldersCommand::Add("Import", imported, d.root);
     }},
    {"move a folder",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         return CPlaceFoldersCommand::Move("Move folder", d.old, d.travel);
     }},
    {"delete a folder",
     [](EditDoc& d) -> std::unique_ptr<CEditCommand> {
         // The parts are ordered: the bookmarks of Work and of Old go to the trash first, then
         // Work is destroyed. Undo must reverse both parts.
         auto c = std::make_unique<CMacroCommand>("Delete folder");
         QList<CBookmark*> below = d.work->Bookmarks;
         below += d.old->Bookmarks;
         c->AddApplied(CPlaceBookmarksCommand::Move("", below, &d.doc.Trash()), d.doc);
         c->AddApplied(CPlaceFoldersCommand::Move("", d.work, nullptr), d.doc);
         return c;
     }},
};

class EditCommandTest : public ::testing::TestWithParam<EditCase> {};

// The dump before apply, after apply, after undo and after redo must match exactly. The modified
// flag must follow the history.
TEST_P(EditCommandTest, ApplyUndoRedoGiveExactDumps) {
    EditDoc d;
    const QByteArray before = d.Dump();
    ASSERT_FALSE(d.doc.IsModified());
    // KeepApplied takes the command the case just built and puts it in the history. Undo and redo
    // below then step over it.
    d.doc.KeepApplied(GetParam().make(d));
    const QByteArray after = d.Dump();
    EXPECT_NE(before, after);
    EXPECT_TRUE(d.doc.IsModified());
    // The index must match the held bookmarks after apply as well as after undo.
    EXPECT_EQ(d.Indexed(), d.Held());
    ASSERT_TRUE(d.doc.History().CanUndo());

    // Done means the step was taken. The later tests show that Refused leaves the document as it
    // was.
    EXPECT_EQ(d.doc.Undo(), CUndoStack::Step::Done);
    EXPECT_EQ(d.Dump(), before);
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.Indexed(), d.Held());

    EXPECT_EQ(d.doc.Redo(), CUndoStack::Step::Done);
    EXPECT_EQ(d.Dump(), after);
    EXPECT_TRUE(d.doc.IsModified());

    // Saved here, then undone: modified again; redone to the saved point: not modified.
    d.doc.SetModified(false);
    // Undoing away from the point marked saved sets the modified flag again.
    d.doc.Undo();
    EXPECT_TRUE(d.doc.IsModified());
    d.doc.Redo();
    EXPECT_FALSE(d.doc.IsModified());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditCommandTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             // Generated test names may hold only letters, digits and underscores,
                             // so every other character becomes '_'. For example, "delete to
                             // trash" becomes "delete_to_trash".
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

TEST(EditCommands, EmptyTrashIsUndoneWithItsBookmarks) {
    EditDoc d;
    d.Add(&d.doc.Trash(), "d2");
    const QByteArray before = d.Dump();
    // d2 is added first so the trash holds two bookmarks. Undo must bring both back, matching the
    // dump.
    ASSERT_TRUE(d.doc.EmptyTrash());
    EXPECT_TRUE(d.doc.Trash().Bookmarks.isEmpty());
    EXPECT_EQ(d.doc.History().UndoName(), "Empty Deleted Bookmarks");
    d.doc.Undo();
    EXPECT_EQ(d.Dump(), before);
    EXPECT_EQ(d.Indexed(), d.Held());
}

TEST(EditCommands, RestorePutsBookmarksBackInTheirFolderAndPlace) {
    EditDoc d;
    const QByteArray before = d.Dump();
    CBookmark* w1 = d.B(d.work, 0);
    CBookmark* w3 = d.B(d.work, 2);
    CBookmark* r2 = d.B(d.root, 1);
    // Afterwards the trash holds d1 plus the three deleted bookmarks, which is the 4 checked next.
    d.doc.Execute(CPlaceBookmarksCommand::Move(EditNames::Delete(3), {w1, w3, r2}, &d.doc.Trash()));
    ASSERT_EQ(d.doc.Trash().Bookmarks.size(), 4);
    // The restore puts each bookmark back in its old folder at its old position, so the dump
    // equals the one taken before the delete.
    ASSERT_TRUE(d.doc.RestoreFromTrash({w1, w3, r2}));
    EXPECT_EQ(d.doc.History().UndoName(), "Restore 3 bookmarks");
    EXPECT_EQ(d.Dump(), before);
    // Undone: back in the trash; redone: back in place.
    d.doc.Undo();
    // Undoing the restore sends w3 back to the trash. Redoing it restores the full original dump.
    EXPECT_EQ(w3->Parent, &d.doc.Trash());
    d.doc.Redo();
    EXPECT_EQ(d.Dump(), before);
}

TEST(EditCommands, RestoreGoesToTheFirstRootWhenItsFolderIsGone) {
    EditDoc d;
    CBookmark* o1 = d.B(d.old, 0);
    // o1 is deleted first and then its folder Old, so the folder it would return to no longer
    // exists.
    d.doc.Execute(CPlaceBookmarksCommand::Move(EditNames::Delete(1), {o1}, &d.doc.Trash()));
    d.doc.Execute(CPlaceFoldersCommand::Move("Delete folder", d.old, nullptr));
    ASSERT_TRUE(d.doc.RestoreFromTrash({o1}));
    // It goes to the first root, at the end of its bookmarks.
    EXPECT_EQ(o1->Parent, d.root);
    EXPECT_EQ(d.root->Bookmarks.last(), o1);
    // A bookmark deleted without the window's commands has no remembered folder either.
    CBookmark* d1 = d.B(&d.doc.Trash(), 0);
    // d1 was put in the trash directly by the fixture, and it also lands in the first root.
    ASSERT_TRUE(d.doc.RestoreFromTrash({d1}));
    EXPECT_EQ(d1->Parent, d.root);
}

TEST(EditCommands, UndoOfAVanishedBookmarkIsRefused) {
    EditDoc d;
    CBookmark* t1 = d.B(d.travel, 0);
    // Execute enters the rename into the history. The next line destroys t1 outside it.
    d.doc.Execute(Fields(d, t1, [](CBookmark& b) { b.Name = "x"; }));
    // Destroyed behind the history's back (as an outside edit would).
    d.travel->RemoveBookmarks(0, 1, nullptr);
    const QByteArray now = d.Dump();
    // The refused undo changes nothing in the tree. It empties the undo side of the history, and
    // the document stays modified.
    EXPECT_EQ(d.doc.Undo(), CUndoStack::Step::Refused);
    EXPECT_EQ(d.Dump(), now);
    EXPECT_FALSE(d.doc.History().CanUndo());
    EXPECT_TRUE(d.doc.IsModified());
}

// An edit of several parts checks each part as it comes: a bookmark destroyed behind the
// history's back after its folder was deleted refuses the undo with the folder left deleted.
TEST(EditCommands, APartThatCannotStepRefusesTheWholeEdit) {
    EditDoc d;
    CBookmark* w2 = d.B(d.work, 1);
    auto edit = std::make_unique<CMacroCommand>("Delete folder Work");
    QList<CBookmark*> below = d.work->Bookmarks;
    below += d.old->Bookmarks;
    // Each AddApplied takes the part with the document. The macro goes into the history as one
    // step via KeepApplied.
    edit->AddApplied(CPlaceBookmarksCommand::Move("", below, &d.doc.Trash()), d.doc);
    edit->AddApplied(CPlaceFoldersCommand::Move("", d.work, nullptr), d.doc);
    d.doc.KeepApplied(std::move(edit));
    // w2 is destroyed in the trash, outside the history.
    d.doc.Trash().RemoveBookmarks(d.doc.Trash().FindBookmark(w2), 1, nullptr);
    const QByteArray now = d.Dump();
    // Undo walks the parts in reverse, so the folder part could step but w2's part cannot. The
    // whole edit is refused, with the dump and index unchanged and no undo left.
    EXPECT_EQ(d.doc.Undo(), CUndoStack::Step::Refused);
    EXPECT_EQ(d.Dump(), now);
    EXPECT_EQ(d.Indexed(), d.Held());
    EXPECT_FALSE(d.doc.History().CanUndo());
}

TEST(EditCommands, SeveralEditsAsOneStep) {
    EditDoc d;
    const QByteArray before = d.Dump();
    // Every Execute between BeginEdit and EndEdit joins one history step named by BeginEdit. The
    // parts' empty names are not used.
    d.doc.BeginEdit(EditNames::MoveTo(1, "Travel"));
    d.doc.Execute(CPlaceBookmarksCommand::Move("", {d.B(d.work, 0)}, nullptr));
    d.doc.Execute(CPlaceBookmarksCommand::Add("", {new CBookmark("https://c/", "copy")}, d.travel));
    d.doc.EndEdit();
    EXPECT_EQ(d.doc.History().Count(), 1);
    EXPECT_EQ(d.doc.History().UndoName(), "Move 1 bookmark to Travel");
    d.doc.Undo();
    EXPECT_EQ(d.Dump(), before);
}

// Found by the model test (seed 17: one "delete folder"): the deleted folder was the
// preselected one, and Undo brought the folder back but not its being preselected.
TEST(EditCommands, UndoingAFolderDeleteKeepsItPreselected) {
    EditDoc d;
    // Old is inside Work, so deleting Work clears the preselection. Undoing the delete must
    // restore it.
    d.doc.SetPreselectedFolder(d.old);
    const QByteArray before = d.Dump();
    d.doc.Execute(CPlaceFoldersCommand::Move("Delete folder", d.work, nullptr));
    EXPECT_EQ(d.doc.PreselectedFolder(), nullptr);
    d.doc.Undo();
    EXPECT_EQ(d.doc.PreselectedFolder(), d.old);
    EXPECT_EQ(d.Dump(), before);
}

// Found by the model test (seed 147926542: one "move folder"): moving the preselected folder
// lost its being preselected, and Redo brought it back.
TEST(EditCommands, AMovedFolderStaysPreselected) {
    EditDoc d;
    d.doc.SetPreselectedFolder(d.old);
    // Work moves into Travel with Old inside it. Old stays preselected through the move, the undo
    // and the redo.
    d.doc.Execute(CPlaceFoldersCommand::Move("Move folder", d.work, d.travel));
    EXPECT_EQ(d.doc.PreselectedFolder(), d.old);
    const QByteArray after = d.Dump();
    d.doc.Undo();
    EXPECT_EQ(d.doc.PreselectedFolder(), d.old);
    d.doc.Redo();
    EXPECT_EQ(d.Dump(), after);
}

TEST(EditCommands, AMoveUndoneAfterAnOutsideMoveIsRefused) {
    EditDoc d;
    CBookmark* w1 = d.B(d.work, 0);
    d.doc.Execute(CPlaceBookmarksCommand::Move("Move", {w1}, d.travel));
    // w1 is moved again outside the history, so the recorded move no longer matches. The undo is
    // refused, and w1 stays in the root.
    d.travel->RemoveBookmarks(d.travel->FindBookmark(w1), 1, d.root);
    EXPECT_EQ(d.doc.Undo(), CUndoStack::Step::Refused);
    EXPECT_EQ(w1->Parent, d.root);
}

TEST(EditCommands, HistoryIsClearedByANewDocumentAndKeepsAHundredSteps) {
    EditDoc d;
    CBookmark* t1 = d.B(d.travel, 0);
    // 130 edits with a cap of DefaultLimit. Since exactly 100 undos succeed, the first 30 edits
    // (names 0 through 29) fell out of the history. Undoing all that remain leaves the name set by
    // edit 29, which is "29".
    for (int i = 0; i < 130; ++i)
        d.doc.Execute(Fields(d, t1, [i](CBookmark& b) { b.Name = QString::number(i); }));
    EXPECT_EQ(d.doc.History().Count(), CUndoStack::DefaultLimit);
    int undone = 0;
    while (d.doc.Undo() == CUndoStack::Step::Done)
        ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(t1->Name, "29");
    // The saved state left the history: modified wherever it stands.
    EXPECT_TRUE(d.doc.IsModified());
    // NewFile empties both sides of the history.
    d.doc.NewFile();
    EXPECT_FALSE(d.doc.History().CanUndo());
    EXPECT_FALSE(d.doc.History().CanRedo());
}

TEST(EditCommands, ANewEditDropsTheRedoBranchAndItsBookmarks) {
    EditDoc d;
    d.doc.Execute(CPlaceBookmarksCommand::Add("Add", {new CBookmark("https://n/", "n")}, d.root));
    // The undone Add is the redo branch, and the rename that follows drops it. Indexed()==Held()
    // shows the undone bookmark is no longer counted.
    d.doc.Undo();
    d.doc.Execute(Fields(d, d.B(d.root, 0), [](CBookmark& b) { b.Name = "y"; }));
    EXPECT_FALSE(d.doc.History().CanRedo());
    EXPECT_EQ(d.Indexed(), d.Held());
}

TEST(EditCommands, SettersAnnounceTheirChanges) {
    EditDoc d;
    int changed = 0;
    int folderChanged = 0;
    // Both connections are held so they can be disconnected before the fixture's folders are
    // destroyed.
    auto c1 = d.work->BookmarkChanged.connect([&](CFolder*, CBookmarkEventArgs&) { ++changed; });
    auto c2 = d.work->FolderChanged.connect([&](CFolder*, CEventArgs&) { ++folderChanged; });
    CBookmark* w1 = d.B(d.work, 0);
    w1->SetName("n");
    w1->SetName("n"); // unchanged: no notice
    w1->SetRating(3);
    w1->SetHighlight(1);
    d.work->SetName("W");
    d.work->SetComment("c");
    // Three bookmark notices come from the first SetName, SetRating and SetHighlight. The repeated
    // SetName adds none. Each folder setter adds one folder notice.
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(folderChanged, 2);
    c1.disconnect();
    c2.disconnect();
}

TEST(EditCommands, NamesCountTheBookmarks) {
    // The count picks singular or plural and is followed by the folder's name.
    EXPECT_EQ(EditNames::MoveTo(3, "Travel"), "Move 3 bookmarks to Travel");
    EXPECT_EQ(EditNames::Delete(1), "Delete 1 bookmark");
}

} // namespace
