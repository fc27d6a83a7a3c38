/*
 * Exercises the three-way merge of bookmark documents and the pieces it depends on: item ids that
 * survive an archive round trip, the version lineage text written with each save, the per-file
 * store of merge bases, and recognition of the conflict copies a sync service leaves beside a
 * file. Free helpers build one fixed tree (Fill), find a bookmark by name anywhere below a folder
 * (Find) or a direct subfolder (Sub), and clone a document through its archive (Copy). The
 * SyncedDoc fixture points XDG_DATA_HOME at a temporary folder, writes and opens a synced file
 * with a scripted prompter and a base store, and fakes another machine's save with EditElsewhere.
 * Its tests drive outside changes, saves, autosave and conflict copies, then check the file on
 * disk, the prompts asked and the merge summary.
 */
#include "store/BookmarkDocument.h"
#include "store/ItemIds.h"
#include "store/SavedSearch.h"
#include "store/merge/DocumentTree.h"
#include "store/merge/MergeBases.h"
#include "store/merge/SyncedFile.h"
#include "store/merge/VersionLineage.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Takes name before url but passes them to the constructor url first. Returns the new bookmark so
// the caller can rename, tag or move it afterwards.
CBookmark* Add(CFolder* folder, const QString& name, const QString& url) {
    auto* b = new CBookmark(url, name);
    folder->AddBookmark(b);
    return b;
}

// Depth first: the folder's own bookmarks are checked before any subfolder, and subfolders in
// order, so the first exact name match wins and nullptr means none anywhere below. The tests
// depend on names being unique in the tree they search.
CBookmark* Find(const CFolder* folder, const QString& name) {
    for (CBookmark* b : folder->Bookmarks)
        if (b->Name == name)
            return b;
    for (const CFolder* f : folder->Folders)
        if (CBookmark* hit = Find(f, name))
            return hit;
    return nullptr;
}

// Direct children only, no recursion; nullptr when absent, which callers either ASSERT on or pass
// straight to Find.
CFolder* Sub(const CFolder* folder, const QString& name) {
    for (CFolder* f : folder->Folders)
        if (f->Name == name)
            return f;
    return nullptr;
}

// Bookmarks > My Bookmarks { News n, Mail m, Maps p }, Work { Wiki w }
void Fill(CBookmarkDocument& doc) {
    // Relies on NewFile leaving the first root with at least one folder; that folder receives
    // News, Mail and Maps.
    doc.NewFile();
    CFolder* mine = doc.FirstRoot()->Folders.first();
    Add(mine, "News", "http://n/");
    Add(mine, "Mail", "http://m/");
    Add(mine, "Maps", "http://p/");
    // Work is appended after the existing folder, so Folders.first() keeps naming the folder that
    // holds the three bookmarks.
    auto* work = new CFolder("Work");
    doc.FirstRoot()->AddFolder(work);
    Add(work, "Wiki", "http://w/");
}

// Cloning through the archive gives the target its own object tree while the ids written in the
// archive carry over, which is what lets base, ours and theirs be matched entry by entry.
void Copy(const CBookmarkDocument& from, CBookmarkDocument& to) {
    to.ReadArchive(from.WriteArchive());
}

// Both the whole id list from roots and trash and one bookmark's Uid must be unchanged after the
// archive is read back.
TEST(ItemIds, SurviveWritingAndReading) {
    CBookmarkDocument doc;
    Fill(doc);
    CBookmarkDocument again;
    Copy(doc, again);
    EXPECT_EQ(ItemIds::Collect(again.Roots(), again.Trash()),
              ItemIds::Collect(doc.Roots(), doc.Trash()));
    EXPECT_EQ(Find(again.FirstRoot(), "Wiki")->Uid, Find(doc.FirstRoot(), "Wiki")->Uid);
}

TEST(ItemIds, AFileWithoutIdsGetsTheSameIdsOnEveryMachine) {
    CBookmarkDocument doc;
    Fill(doc);
    // An older version writes the reserved texts empty.
    QByteArray archive = doc.WriteArchive();
    // The archive holds exactly Encode's text for the collected ids, so searching for its bytes
    // finds where the ids are stored.
    const QByteArray text = ItemIds::Encode(ItemIds::Collect(doc.Roots(), doc.Trash())).toUtf8();
    const qsizetype at = archive.indexOf(text);
    // A miss would return -1; position 0 is also rejected because the length prefix has to sit
    // before the text.
    ASSERT_GT(at, 0);
    // The text's length prefix (0xFF, then a word, for texts of 255 bytes and more) goes too.
    const int prefix = text.size() < 255 ? 1 : 3;
    archive.remove(at - prefix, text.size() + prefix);
    // One zero byte goes where the prefix began, so the reader sees a zero-length text in that
    // slot.
    archive.insert(at - prefix, '\0');
    CBookmarkDocument a, b;
    a.ReadArchive(archive);
    b.ReadArchive(archive);
    // Two separate reads of the same id-less archive must derive identical ids, distinct per item,
    // and different from the ids the writer held.
    EXPECT_EQ(Find(a.FirstRoot(), "Mail")->Uid, Find(b.FirstRoot(), "Mail")->Uid);
    EXPECT_NE(Find(a.FirstRoot(), "Mail")->Uid, Find(a.FirstRoot(), "News")->Uid);
    EXPECT_NE(Find(a.FirstRoot(), "Mail")->Uid, Find(doc.FirstRoot(), "Mail")->Uid);
}

// Decode yields an empty list for an unknown prefix and for a body that is not made of whole ids,
// so such text is never applied to a tree.
TEST(ItemIds, TextThatDoesNotFitTheTreeIsNotUsed) {
    EXPECT_TRUE(ItemIds::Decode("something else").isEmpty());
    EXPECT_TRUE(ItemIds::Decode("TesselIds/1:abc").isEmpty()); // not whole ids
    const QList<quint64> ids{16, 0x1234567890abcdefull};
    // Round trip with a small value and one using all 64 bits, checking that high bits survive
    // Encode and Decode.
    EXPECT_EQ(ItemIds::Decode(ItemIds::Encode(ids)), ids);
}

// The same bookmark renamed differently on both machines, and every other kind of edit on
// one side or the other.
TEST(MergeDocuments, KeepsTheEditsOfBothSides) {
    // Base, ours and theirs all start as archive copies of one tree, so each entry has the same id
    // on all three.
    CBookmarkDocument base, ours, theirs;
    Fill(base);
    Copy(base, ours);
    Copy(base, theirs);
    // Ours adds a bookmark, renames News and Mail, and tags Maps with a tag it creates first.
    Add(ours.FirstRoot()->Folders.first(), "Added here", "http://here/");
    Find(ours.FirstRoot(), "News")->Name = "News (here)";
    Find(ours.FirstRoot(), "Mail")->Name = "Mail renamed here";
    ours.Tags().FindOrCreate("travel");
    Find(ours.FirstRoot(), "Maps")->Tags.Ids = {ours.Tags().FindByName("travel")->Id};
    // Theirs adds to Work, renames News differently, moves Maps and deletes Wiki.
    Add(Sub(theirs.FirstRoot(), "Work"), "Added there", "http://there/");
    Find(theirs.FirstRoot(), "News")->Name = "News (there)";
    {
        // Moved into Work there.
        CFolder* mine = theirs.FirstRoot()->Folders.first();
        // A destination folder as the last argument moves the bookmark into Work; the nullptr at
        // the next call deletes it instead.
        mine->RemoveBookmarks(mine->FindBookmark(Find(mine, "Maps")), 1,
                              Sub(theirs.FirstRoot(), "Work"));
        // Deleted there.
        CFolder* work = Sub(theirs.FirstRoot(), "Work");
        work->RemoveBookmarks(work->FindBookmark(Find(work, "Wiki")), 1, nullptr);
    }
    Merge::CPolicy policy;
    // With TheirsNewer set, a rename made on both sides resolves to theirs' name, so News ends as
    // "News (there)" and ours' name goes into the comment.
    policy.TheirsNewer = true;
    CBookmarkDocument merged;
    const Merge::CResult r = Merge::MergeDocuments(base, ours, theirs, policy, merged);
    const CFolder* root = merged.FirstRoot();
    ASSERT_TRUE(root);
    EXPECT_TRUE(Find(root, "Added here"));
    EXPECT_TRUE(Find(Sub(root, "Work"), "Added there"));
    EXPECT_TRUE(Find(root, "Mail renamed here"));
    EXPECT_FALSE(Find(root, "Wiki"));
    // Maps shows that a move on one side and a tag on the other are combined on the same entry.
    const CBookmark* maps = Find(Sub(root, "Work"), "Maps");
    ASSERT_TRUE(maps);
    EXPECT_EQ(maps->TagsText(), "travel");
    const CBookmark* news = Find(root, "News (there)");
    ASSERT_TRUE(news);
    EXPECT_EQ(news->Comment, "Name on this copy: News (here)");
    // Only News, renamed on both sides, counts as a conflict; every other edit came from one side.
    EXPECT_EQ(r.Conflicts, 1);
    // Identity carried over: the base's ids for the entries it had.
    EXPECT_EQ(news->Uid, Find(base.FirstRoot(), "News")->Uid);
    // Worked count: base has 4 bookmarks, plus one added on each side, minus Wiki deleted there,
    // gives 5.
    EXPECT_EQ(merged.Urls().GetBookmarkCount(), 5);
}

// A saved search limited to a folder keeps it: the merged tree is made of new folder objects.
TEST(MergeDocuments, ASavedSearchKeepsItsFolder) {
    CBookmarkDocument base;
    Fill(base);
    CBookmarkDocument ours, theirs;
    Copy(base, ours);
    Copy(base, theirs);
    CFindCriteria finder;
    // The finder points at ours' own Work object, which the merged document does not contain.
    finder.Folder = Sub(ours.FirstRoot(), "Work");
    ASSERT_TRUE(finder.Folder);
    ours.SavedSearches().AddSavedSearch(new CSavedSearchItem("In work", finder));
    Add(Sub(theirs.FirstRoot(), "Work"), "Wiki 2", "http://w2/");
    CBookmarkDocument merged;
    Merge::MergeDocuments(base, ours, theirs, Merge::CPolicy(), merged);
    CFolder* work = Sub(merged.FirstRoot(), "Work");
    ASSERT_TRUE(work);
    EXPECT_TRUE(Find(work, "Wiki 2"));
    ASSERT_EQ(merged.SavedSearches().GetCount(), 1);
    // The merged search must point at the merged tree's new Work object; keeping ours' object
    // would leave a pointer into another document.
    EXPECT_EQ(merged.SavedSearches().SavedSearches().first()->Finder.Folder, work);
    CBookmarkDocument again;
    // The folder reference also has to be written so that it resolves to the re-read tree's Work
    // folder.
    again.ReadArchive(merged.WriteArchive());
    ASSERT_EQ(again.SavedSearches().GetCount(), 1);
    EXPECT_EQ(again.SavedSearches().SavedSearches().first()->Finder.Folder,
              Sub(again.FirstRoot(), "Work"));
}

TEST(MergeDocuments, APasswordChangedOnBothSidesKeepsTheOtherAsACopy) {
    CBookmarkDocument base, ours, theirs;
    Fill(base);
    Copy(base, ours);
    Copy(base, theirs);
    Find(ours.FirstRoot(), "Mail")->PasswordData = QByteArray(8, 'o');
    Find(theirs.FirstRoot(), "Mail")->PasswordData = QByteArray(8, 't');
    Merge::CPolicy policy;
    // Theirs counts as newer, so its password stays on Mail and ours is kept as a separate
    // bookmark in a "Merge conflicts" folder.
    policy.TheirsNewer = true;
    CBookmarkDocument merged;
    Merge::MergeDocuments(base, ours, theirs, policy, merged);
    const CFolder* conflicts = Sub(merged.FirstRoot(), "Merge conflicts");
    ASSERT_TRUE(conflicts);
    ASSERT_EQ(conflicts->Bookmarks.size(), 1);
    EXPECT_EQ(conflicts->Bookmarks.first()->PasswordData, QByteArray(8, 'o'));
    // Folders.first() is still the original folder, so the added conflict folder is not placed
    // ahead of it.
    EXPECT_EQ(Find(merged.FirstRoot()->Folders.first(), "Mail")->PasswordData, QByteArray(8, 't'));
    // The secret never goes into a comment.
    EXPECT_TRUE(Find(merged.FirstRoot()->Folders.first(), "Mail")->Comment.isEmpty());
}

TEST(ConflictCopies, KnowsTheNamesSyncServicesGive) {
    const QString file = "/data/sync/Bookmarks.tsb";
    // Each case pairs a file name with whether it must be recognised as a conflict copy of
    // Bookmarks.tsb.
    const struct {
        const char* Name;
        bool Copy;
    } cases[] = {
        {"Bookmarks.sync-conflict-20261213-101500-ABCDEFG.tsb", true},
        {"Bookmarks (conflicted copy 2026-12-13).tsb", true},
        {"Bookmarks (conflicted copy 2026-12-13 101500).tsb", true},
        {"Bookmarks (Ann's conflicted copy 2026-12-13).tsb", true},
        {"Bookmarks (Case Conflict).tsb", true},
        {"Bookmarks (Case Conflict 1).tsb", true},
        {"Bookmarks.tsb", false},
        {"Other.sync-conflict-20261213-101500-ABCDEFG.tsb", false},
        {"Bookmarks.sync-conflict-2026-ABCDEFG.tsb", false},
        {"Bookmarks (copy).tsb", false},
        {"Bookmarks.tsb.BAK1", false},
    };
    // Every case is placed in the file's own folder; streaming the name labels any failing case.
    for (const auto& c : cases)
        EXPECT_EQ(SyncedFile::IsConflictCopyOf(file, "/data/sync/" + QString(c.Name)), c.Copy)
            << c.Name;
    // A name that would match is still rejected when it is in a different folder from the file.
    EXPECT_FALSE(SyncedFile::IsConflictCopyOf(
        file, "/elsewhere/Bookmarks.sync-conflict-20261213-101500-ABCDEFG.tsb"));
}

// A bookmark file in a synced folder, open in a document with its kept bases.
// A link named as a conflict copy (to a file outside the folder) or a folder so named is not
// offered; the sync service's real copy is.
TEST(ConflictCopies, OnlyRegularFilesInTheFolderAreTaken) {
    // Builds a real folder holding the file, a genuine conflict copy, a link named like a copy,
    // and a directory named like a copy.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("sync"));
    QDir().mkpath(dir.filePath("elsewhere"));
    const QString file = dir.filePath("sync/Bookmarks.tsb");
    // Opening for writing creates an empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(file).open(QIODevice::WriteOnly);
    const QString outside = dir.filePath("elsewhere/other.tsb");
    QFile(outside).open(QIODevice::WriteOnly);
    const QString real = dir.filePath("sync/Bookmarks.sync-conflict-20261213-101500-AAAAAAA.tsb");
    QFile(real).open(QIODevice::WriteOnly);
    // The link sits inside the synced folder with a matching name but points to a file outside it.
    ASSERT_TRUE(QFile::link(
        outside, dir.filePath("sync/Bookmarks.sync-conflict-20261213-101501-BBBBBBB.tsb")));
    QDir().mkpath(dir.filePath("sync/Bookmarks (conflicted copy 2026-12-13).tsb"));
    // Only the regular file is listed; the link and the directory are left out.
    EXPECT_EQ(SyncedFile::ConflictCopies(file), QStringList{real});
}

// Each test gets a temporary tree: data for XDG_DATA_HOME, bases for the kept versions, and sync
// for the watched file.
struct SyncedDoc : ::testing::Test {
    void TearDown() override {
        // An empty saved value is treated as unset, so a variable that was set but empty is
        // removed rather than restored.
        if (savedDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }
    QByteArray savedDataHome;
    // XDG_DATA_HOME is set before the document is created, so anything it stores under the data
    // folder lands in the temporary directory, such as the merged-copies folder checked later.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        // Bases live outside the sync folder, so the sync service never carries them to another
        // machine.
        bases = std::make_unique<CMergeBases>(dir.filePath("bases"));
        path = dir.filePath("sync/Bookmarks.tsb");
        QDir().mkpath(dir.filePath("sync"));
        CBookmarkDocument first;
        Fill(first);
        QString error;
        // The file must exist before Open; opening it records its first base.
        ASSERT_TRUE(first.WriteFile(path, 1, error)) << error.toStdString();
        CDocumentServices s;
        // The prompter answers any questions from its script, and the base store is what makes
        // merging possible.
        s.Prompter = &prompter;
        s.MergeBases = bases.get();
        doc = std::make_unique<CBookmarkDocument>(s);
        ASSERT_TRUE(doc->Open(path));
        ASSERT_TRUE(doc->StartWatching());
    }
    // Another machine's edit of the file, saved a moment later.
    void EditElsewhere(const std::function<void(CBookmarkDocument&)>& edit,
                       const QString& to = QString()) {
        // Reads the file as it is now, applies the edit, then writes either over the file or to
        // the name in to, as a conflict copy would appear.
        CBookmarkDocument other;
        QString error;
        ASSERT_TRUE(other.ReadFile(path, nullptr, nullptr, error));
        edit(other);
        // The pause gives this write a later file time and save time than the document's read or
        // its last save.
        QThread::msleep(20);
        ASSERT_TRUE(other.WriteFile(to.isEmpty() ? path : to, 1, error));
    }
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<CMergeBases> bases;
    std::unique_ptr<CBookmarkDocument> doc;
    QString path;
};

TEST_F(SyncedDoc, ReadingAndSavingKeepTheBase) {
    // Open alone has already kept a base for the path.
    EXPECT_TRUE(bases->Has(path));
    EXPECT_FALSE(bases->PathFor(path).startsWith(dir.filePath("sync")));
    Add(doc->FirstRoot(), "Saved", "http://saved/");
    doc->SetModified();
    ASSERT_TRUE(doc->SaveFile(path));
    CBookmarkDocument base;
    QString error;
    // After the save, the kept base is the saved content, including the new bookmark.
    ASSERT_TRUE(base.ReadFile(bases->PathFor(path), nullptr, nullptr, error));
    EXPECT_TRUE(Find(base.FirstRoot(), "Saved"));
}

TEST_F(SyncedDoc, AnOutsideChangeIsMergedIntoUnsavedEdits) {
    Add(doc->FirstRoot()->Folders.first(), "Here", "http://here/");
    doc->SetModified();
    QString summary;
    // The scoped connection disconnects at the end of the test, so the lambda never outlives
    // summary.
    boost::signals2::scoped_connection c =
        doc->Merged.connect([&](const QString& s, const QStringList&) { summary = s; });
    EditElsewhere([](CBookmarkDocument& other) {
        Add(other.FirstRoot()->Folders.first(), "There", "http://there/");
        // Index 0 of the first folder is News, as built by Fill.
        other.FirstRoot()->Folders.first()->RemoveBookmarks(0, 1, nullptr); // News
    });
    doc->OnWatchedFileChanged(path);
    EXPECT_TRUE(prompter.asked.empty()); // no reload question
    // The counts cover the outside side only: There added and News deleted; the local Here is not
    // counted.
    EXPECT_EQ(summary, "1 added, 0 changed, 1 deleted, 0 conflicts");
    EXPECT_TRUE(Find(doc->FirstRoot(), "Here"));
    EXPECT_TRUE(Find(doc->FirstRoot(), "There"));
    EXPECT_FALSE(Find(doc->FirstRoot(), "News"));
    // The merged result was saved right away, so no unsaved edits remain.
    EXPECT_FALSE(doc->IsModified());
    // Saved at once: the file holds both.
    CBookmarkDocument onDisk;
    QString error;
    ASSERT_TRUE(onDisk.ReadFile(path, nullptr, nullptr, error));
    EXPECT_TRUE(Find(onDisk.FirstRoot(), "Here"));
    EXPECT_TRUE(Find(onDisk.FirstRoot(), "There"));
}

// Not watched (the default): a sync service brings another machine's version, then this one
// saves (by hand or automatically). The save merges that version in instead of overwriting it:
// its added bookmark stays, its deleted one stays deleted, this side's edit is kept.
TEST_F(SyncedDoc, ASaveOverAFileChangedOnDiskMergesItFirst) {
    // Runs once saving by hand and once through autosave, with the same outcome expected.
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic save" : "save");
        // Calling SetUp again rewrites the file from Fill and replaces the bases and the document,
        // so each pass starts fresh.
        SetUp();
        // With watching off, the outside change is found only when saving.
        doc->StopWatching();
        Add(doc->FirstRoot()->Folders.first(), "Here", "http://here/");
        doc->SetModified();
        EditElsewhere([](CBookmarkDocument& other) {
            Add(other.FirstRoot()->Folders.first(), "There", "http://there/");
            other.FirstRoot()->Folders.first()->RemoveBookmarks(0, 1, nullptr); // News
        });
        if (automatic) {
            // A false result here means autosave found the change, merged it and saved on its own.
            EXPECT_FALSE(doc->PrepareAutoSave()) << "merged and saved at once instead";
        } else {
            ASSERT_TRUE(doc->SaveFile(path));
        }
        EXPECT_FALSE(doc->IsModified());
        CBookmarkDocument onDisk;
        QString error;
        ASSERT_TRUE(onDisk.ReadFile(path, nullptr, nullptr, error));
        EXPECT_TRUE(Find(onDisk.FirstRoot(), "Here"));
        EXPECT_TRUE(Find(onDisk.FirstRoot(), "There"));
        EXPECT_FALSE(Find(onDisk.FirstRoot(), "News"));
        EXPECT_TRUE(prompter.asked.empty());
    }
}

// Changed on disk with no kept version to merge from: the save asks, and No keeps the file.
TEST_F(SyncedDoc, AChangedFileThatCannotBeMergedIsNotOverwrittenUnasked) {
    Add(doc->FirstRoot()->Folders.first(), "Here", "http://here/");
    doc->SetModified();
    EditElsewhere(
        [](CBookmarkDocument& other) { Add(other.FirstRoot(), "There", "http://there/"); });
    // Removing the base file and the whole base folder leaves nothing to merge from.
    QFile::remove(bases->PathFor(path));
    QDir(bases->Folder()).removeRecursively();
    // Answers are consumed in order: No to the overwrite question, then Ok to the report that the
    // save failed.
    prompter.Then(PromptAnswer::No);
    prompter.Then(PromptAnswer::Ok); // the failed save is said
    EXPECT_FALSE(doc->SaveFile(path));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_TRUE(
        prompter.asked[0].text.contains(QStringLiteral("changed on disk since Tessel read it")));
    EXPECT_TRUE(prompter.asked[1].text.startsWith(QStringLiteral("Cannot save ")));
    CBookmarkDocument onDisk;
    QString error;
    ASSERT_TRUE(onDisk.ReadFile(path, nullptr, nullptr, error));
    EXPECT_TRUE(Find(onDisk.FirstRoot(), "There"));
    // The outside version is still on disk and the local edit was not written.
    EXPECT_FALSE(Find(onDisk.FirstRoot(), "Here"));
}

// A conflict copy merged once is never merged again: its changes are in the file, and a merge
// over the file would take the file's later edits for the copy's reverting them.
TEST_F(SyncedDoc, ACopyMergedOnceIsNotMergedAgain) {
    const QString copy = dir.filePath("sync/Bookmarks.sync-conflict-20261213-101500-ABCDEFG.tsb");
    EditElsewhere(
        [](CBookmarkDocument& other) { Add(other.FirstRoot(), "There", "http://there/"); }, copy);
    QString error;
    ASSERT_TRUE(doc->MergeVersion(copy, error)) << error.toStdString();
    ASSERT_TRUE(Find(doc->FirstRoot(), "There"));
    // An edit here after the merge: removing what the copy brought.
    doc->FirstRoot()->RemoveBookmarks(
        doc->FirstRoot()->FindBookmark(Find(doc->FirstRoot(), "There")), 1, nullptr);
    doc->SetModified();
    ASSERT_TRUE(doc->SaveFile(path));
    // Calling MergeFile directly with the base and a version lookup shows it marks the copy as
    // already merged instead of failing for another reason.
    const SyncedFile::CFileMerge again =
        SyncedFile::MergeFile(*doc, bases->PathFor(path), copy, true,
                              [this](quint64 v) { return bases->VersionPath(path, v); });
    EXPECT_FALSE(again.Ok);
    EXPECT_TRUE(again.AlreadyMerged);
    EXPECT_FALSE(doc->MergeVersion(copy, error));
    // Had the copy merged again, the copy would reinstate There and undo the later removal.
    EXPECT_FALSE(Find(doc->FirstRoot(), "There")) << "the removal here stands";
}

// A sync service writes the file again with a version this document already holds (it settled a
// conflict in this machine's favour): the save replaces it without a question.
TEST_F(SyncedDoc, AFileRewrittenWithAVersionHeldHereIsSavedOver) {
    doc->StopWatching();
    Add(doc->FirstRoot(), "Here", "http://here/");
    doc->SetModified();
    ASSERT_TRUE(doc->SaveFile(path));
    Add(doc->FirstRoot(), "Later", "http://later/");
    doc->SetModified();
    // Copy, remove and rename put identical content at the path as a new file with a later time,
    // as a sync service rewriting it would.
    const QString moved = path + ".again";
    QThread::msleep(20);
    ASSERT_TRUE(QFile::copy(path, moved));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(moved, path));
    // The content's version is already in this document's lineage, so the save replaces it without
    // asking.
    ASSERT_TRUE(doc->SaveFile(path));
    EXPECT_TRUE(prompter.asked.empty());
    CBookmarkDocument onDisk;
    QString error;
    ASSERT_TRUE(onDisk.ReadFile(path, nullptr, nullptr, error));
    EXPECT_TRUE(Find(onDisk.FirstRoot(), "Later"));
}

TEST_F(SyncedDoc, WithoutUnsavedEditsTheReloadQuestionStays) {
    EditElsewhere(
        [](CBookmarkDocument& other) { Add(other.FirstRoot(), "There", "http://there/"); });
    prompter.Then(PromptAnswer::Yes);
    // With no unsaved edits there is nothing to merge, so the reload question is asked and Yes
    // reloads.
    doc->OnWatchedFileChanged(path);
    ASSERT_EQ(prompter.asked.size(), 1u);
    // The test expects exactly this message id for the reload question.
    EXPECT_EQ(prompter.asked[0].messageId, 261);
    EXPECT_TRUE(Find(doc->FirstRoot(), "There"));
}

TEST_F(SyncedDoc, AFileUnderAnotherPasswordIsNotMerged) {
    Add(doc->FirstRoot(), "Here", "http://here/");
    doc->SetModified();
    EditElsewhere([](CBookmarkDocument& other) {
        // The outside save is written under another master digest, so this document cannot use it
        // as a merge side.
        other.ProtectOriginal();
        other.SetMasterDigest(CDigest::OfPassword("other"));
    });
    prompter.Then(PromptAnswer::No);
    doc->OnWatchedFileChanged(path);
    // Falls back to the single question asked when no base exists; No keeps the local edit and the
    // modified flag.
    ASSERT_EQ(prompter.asked.size(), 1u); // the question, as without a base
    EXPECT_TRUE(Find(doc->FirstRoot(), "Here"));
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(SyncedDoc, AConflictCopyIsMergedAndPutAsideNotDeleted) {
    const QString copy = dir.filePath("sync/Bookmarks.sync-conflict-20261213-101500-ABCDEFG.tsb");
    EditElsewhere(
        [](CBookmarkDocument& other) { Add(other.FirstRoot(), "In copy", "http://copy/"); }, copy);
    ASSERT_EQ(SyncedFile::ConflictCopies(path), QStringList{copy});
    QString error, movedTo;
    ASSERT_TRUE(doc->MergeVersion(copy, error)) << error.toStdString();
    EXPECT_TRUE(Find(doc->FirstRoot(), "In copy"));
    // Putting aside moves the copy under the data folder the fixture set, so it is no longer
    // listed as a conflict copy.
    ASSERT_TRUE(doc->PutAsideCopy(copy, movedTo, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(movedTo));
    EXPECT_TRUE(movedTo.startsWith(dir.filePath("data/tessel/merged-copies/")));
    EXPECT_TRUE(SyncedFile::ConflictCopies(path).isEmpty());
}

// Both machines saved between two syncs; the sync service then left the other's version as a
// conflict copy. The base is the version both started from, not the one saved here last (which
// already holds this machine's edits and would make the merge drop them).
TEST_F(SyncedDoc, ACopySavedApartMergesFromTheVersionBothStartedFrom) {
    const QString copy = dir.filePath("sync/Bookmarks.sync-conflict-20261213-101500-ABCDEFG.tsb");
    // The copy starts from the file as first opened; the document then saves twice, so neither the
    // latest nor the previous save here is the shared starting point.
    EditElsewhere(
        [](CBookmarkDocument& other) {
            Add(other.FirstRoot(), "There", "http://there/");
            Find(other.FirstRoot(), "Mail")->Name = "Mail there";
            Find(other.FirstRoot(), "News")->Name = "News there";
        },
        copy);
    QThread::msleep(20);
    Add(doc->FirstRoot(), "Here", "http://here/");
    Find(doc->FirstRoot(), "News")->Name = "News here";
    Find(doc->FirstRoot(), "Maps")->Name = "Maps here";
    doc->SetModified();
    ASSERT_TRUE(doc->SaveFile(path));
    // And once more here: two saves since the copy's side split off.
    Find(doc->FirstRoot(), "Wiki")->Name = "Wiki here";
    doc->SetModified();
    ASSERT_TRUE(doc->SaveFile(path));
    QString error;
    ASSERT_TRUE(doc->MergeVersion(copy, error)) << error.toStdString();
    // Edits from both sides survive, which only holds if the base is the version both started
    // from.
    for (const char* name : {"Here", "Maps here", "Wiki here", "There", "Mail there"})
        EXPECT_TRUE(Find(doc->FirstRoot(), name)) << name;
    EXPECT_FALSE(Find(doc->FirstRoot(), "Mail"));
    // Renamed on both: the later save wins (here), the copy's name is kept in the comment.
    const CBookmark* news = Find(doc->FirstRoot(), "News here");
    ASSERT_TRUE(news);
    // Both renamed News; the later save (here) keeps its name and the copy's name goes into the
    // comment.
    EXPECT_TRUE(news->Comment.contains("News there")) << news->Comment.toStdString();
    // The merged version descends from both.
    CBookmarkDocument onDisk, other;
    ASSERT_TRUE(onDisk.ReadFile(path, nullptr, nullptr, error));
    ASSERT_TRUE(other.ReadFile(copy, nullptr, nullptr, error));
    // Lineages are newest first: the merged file must list the copy's newest version, while the
    // copy's list must not contain the merge.
    const QList<quint64> merged = VersionLineage::Of(onDisk);
    ASSERT_FALSE(merged.isEmpty());
    EXPECT_TRUE(merged.contains(VersionLineage::Of(other).first()));
    EXPECT_FALSE(VersionLineage::Of(other).contains(merged.first()));
}

// A sync service writes the other machine's version with the time of its own write: which side
// changed last is told by the version's save time, not by the file's.
TEST_F(SyncedDoc, TheLaterEditWinsWhateverTheFileTimeSays) {
    EditElsewhere(
        [](CBookmarkDocument& other) { Find(other.FirstRoot(), "Mail")->Name = "Mail there"; });
    QThread::msleep(20);
    Find(doc->FirstRoot(), "Mail")->Name = "Mail here";
    doc->SetModified();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file time is pushed a minute ahead, so by file time the disk side would look newer.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                     QFileDevice::FileModificationTime));
    }
    doc->OnWatchedFileChanged(path);
    EXPECT_TRUE(prompter.asked.empty());
    // The local rename came after the outside save, and the save time recorded in the version
    // decides, so the local name wins.
    const CBookmark* mail = Find(doc->FirstRoot(), "Mail here");
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->Comment.contains("Mail there")) << mail->Comment.toStdString();
    EXPECT_FALSE(Find(doc->FirstRoot(), "Mail there"));
}

TEST(VersionLineage, FormAndAncestors) {
    const QList<quint64> ids{0x1122334455667788ull, 17, 18};
    // The lineage holds ids newest first and a save time in milliseconds appended after "@".
    const QString text = VersionLineage::Encode({ids, 1797239398080});
    EXPECT_TRUE(text.startsWith("TesselVersions/1:"));
    EXPECT_TRUE(text.endsWith("@1797239398080"));
    EXPECT_EQ(VersionLineage::Decode(text).Ids, ids);
    EXPECT_EQ(VersionLineage::Decode(text).SavedAt, 1797239398080);
    const QString timeless = VersionLineage::Encode({ids, 0});
    EXPECT_EQ(VersionLineage::Decode(timeless).Ids, ids);
    EXPECT_EQ(VersionLineage::Decode(timeless).SavedAt, 0);
    // A time that is not a number decodes as 0 while the ids are still read.
    EXPECT_EQ(VersionLineage::Decode(timeless + "@x").SavedAt, 0);
    // The mid(17) skips the 17 characters of "TesselVersions/1:", so the same body under the ids
    // prefix is rejected.
    EXPECT_TRUE(VersionLineage::Decode("TesselIds/1:" + text.mid(17)).Ids.isEmpty());
    EXPECT_TRUE(VersionLineage::Decode("TesselVersions/1:abc").Ids.isEmpty());
    EXPECT_TRUE(VersionLineage::Encode({}).isEmpty());
    const struct {
        QList<quint64> Ours, Theirs;
        quint64 Ancestor;
        QList<quint64> Joined;
    } cases[] = {
        {{30, 20, 10}, {40, 20, 10}, 20, {30, 40, 20, 10}},
        {{30, 20, 10}, {20, 10}, 20, {30, 20, 10}}, // theirs is ours' parent
        {{20, 10}, {30, 20, 10}, 20, {20, 30, 10}},
        {{30, 10}, {40, 11}, 0, {30, 40, 10, 11}},
        {{}, {40}, 0, {40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionLineage::CommonAncestor(c.Ours, c.Theirs), c.Ancestor);
        EXPECT_EQ(VersionLineage::Joined(c.Ours, c.Theirs), c.Joined);
    }
    QList<quint64> many;
    for (quint64 i = 0; i < 40; ++i)
        many << 100 + i;
    // Forty ids are trimmed to MaxIds, so the lineage text stays bounded.
    EXPECT_EQ(VersionLineage::Joined(many, {}).size(), VersionLineage::MaxIds);
    // A file of an older version (no text) has no lineage; its first save starts one.
    CBookmarkDocument doc;
    Fill(doc);
    CBookmarkDocument read;
    read.ReadArchive(doc.WriteArchive());
    // An archive written before any file save has no lineage; the first WriteFile starts one with
    // a single id.
    EXPECT_TRUE(VersionLineage::Of(read).isEmpty());
    QTemporaryDir dir;
    QString error;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(read.WriteFile(dir.filePath("a.tsb"), 1, error));
    ASSERT_EQ(VersionLineage::Of(read).size(), 1);
    EXPECT_GE(VersionLineage::SavedAt(read), before);
    // Saved again unchanged: the same version, the same bytes; changed: a new one.
    const QList<quint64> first = VersionLineage::Of(read);
    ASSERT_TRUE(read.WriteFile(dir.filePath("b.tsb"), 1, error));
    // Saving unchanged keeps the version and its save time, so both files are byte for byte equal.
    EXPECT_EQ(VersionLineage::Of(read), first);
    QFile a(dir.filePath("a.tsb")), b(dir.filePath("b.tsb"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    Add(read.FirstRoot(), "Later", "http://later/");
    ASSERT_TRUE(read.WriteFile(dir.filePath("a.tsb"), 1, error));
    // A changed save puts a new id first and moves the previous one to second place.
    EXPECT_EQ(VersionLineage::Of(read).size(), 2);
    EXPECT_EQ(VersionLineage::Of(read).value(1), first.value(0));
}

TEST(MergeBases, KeepsTheLastVersionsOfEachFile) {
    QTemporaryDir dir;
    CMergeBases bases(dir.path());
    CBookmarkDocument doc;
    Fill(doc);
    const QByteArray archive = doc.WriteArchive();
    // Versions 1 through MaxVersions+2 are kept for one file; the pause gives each a distinct time
    // so the oldest are told apart.
    for (quint64 v = 1; v <= CMergeBases::MaxVersions + 2; ++v) {
        ASSERT_TRUE(bases.Keep({"/x/a.tsb", archive, {}, {}, v}));
        QThread::msleep(5);
    }
    ASSERT_TRUE(bases.Keep({"/x/b.tsb", archive, {}, {}, 99}));
    EXPECT_TRUE(bases.VersionPath("/x/a.tsb", 1).isEmpty());
    EXPECT_TRUE(bases.VersionPath("/x/a.tsb", 2).isEmpty());
    EXPECT_FALSE(bases.VersionPath("/x/a.tsb", 3).isEmpty());
    EXPECT_FALSE(bases.VersionPath("/x/a.tsb", CMergeBases::MaxVersions + 2).isEmpty());
    // Version 99 belongs to b.tsb, so a.tsb has no file for it.
    EXPECT_TRUE(bases.VersionPath("/x/a.tsb", 99).isEmpty());
    EXPECT_FALSE(bases.VersionPath("/x/b.tsb", 99).isEmpty());
    EXPECT_TRUE(bases.Has("/x/a.tsb"));
    // Each path has one base file plus one per kept version: a has 1 plus MaxVersions, b has 1
    // plus 1, giving 2 + MaxVersions + 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2 + CMergeBases::MaxVersions + 1);
}

TEST(MergeBases, KeepsAtMostTheNewestBases) {
    QTemporaryDir dir;
    CMergeBases bases(dir.path());
    CBookmarkDocument doc;
    Fill(doc);
    const QByteArray archive = doc.WriteArchive();
    for (int i = 0; i < CMergeBases::MaxFiles + 3; ++i) {
        // No version is given, so each path keeps only its base file and the folder count equals
        // the number of paths kept.
        ASSERT_TRUE(bases.Keep({QStringLiteral("/x/file%1.tsb").arg(i), archive, {}, {}}));
        QThread::msleep(5);
    }
    // After MaxFiles+3 paths, only MaxFiles remain: the newest are kept and the three oldest are
    // dropped.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), CMergeBases::MaxFiles);
    EXPECT_TRUE(bases.Has(QStringLiteral("/x/file%1.tsb").arg(CMergeBases::MaxFiles + 2)));
    EXPECT_FALSE(bases.Has("/x/file0.tsb"));
}

} // namespace
