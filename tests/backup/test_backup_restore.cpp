/*
 * Checks CBackupRestore, which backs up and restores the open document's file. There are two
 * naming schemes. Backups are either numbered beside the file (my.tsb.BAK1) or tagged with a
 * digest of the whole path (my.tsb.BAK-<tag>#1), placed in a fixed folder or beside the file, and
 * after each backup number 1 holds the newest. FakeDocument stands for the open document and logs
 * its calls, ScriptedPrompter answers the questions, and the fixture's clock and resolver make
 * times and relative folders exact.
 */
#include "backup/BackupRestore.h"

#include "common/FileChooser.h"
#include "common/StringTable.h"
#include "support/Fakes.h"

#include "BackupTestFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace BackupTest;

namespace {

// The open document as the backup and the restore see it; records what was asked of it.
class FakeDocument : public IBackupDocument {
public:
    QString PathName() const override { return path; }
    bool IsModified() const override { return modified; }
    // Writes savedContent one second before Now and clears modified, so a backup taken next copies
    // the saved state.
    bool SaveToPath() override {
        log << "save";
        if (!saveWorks)
            return false;
        Write(path, savedContent, Ago(1));
        modified = false;
        return true;
    }
    // Only logs the call and returns the scripted answer; false stands for a cancelled save
    // question.
    bool SaveModified() override {
        log << "save-modified";
        return saveModifiedAnswer;
    }
    void ResetToEmpty() override {
        log << "reset";
        path.clear();
        modified = false;
    }
    bool OpenFile(const QString& file) override {
        log << "open " + file;
        // Only an existing regular file opens; openedContent records what it held at that moment.
        if (!QFileInfo(file).isFile())
            return false;
        path = file;
        openedContent = Read(file);
        return true;
    }

    QString path;
    bool modified = false;
    bool saveWorks = true;
    bool saveModifiedAnswer = true;
    QByteArray savedContent = "saved";
    QByteArray openedContent;
    QStringList log;
};

// A save-file dialog that records what it proposed.
class RecordingChooser : public IFileChooser {
public:
    // An unexpected dialog counts as a test failure and returns no choice.
    std::optional<QString> ChooseOpenFile(const QString&, const QString&, const QString&) override {
        ADD_FAILURE() << "no open dialog expected";
        return std::nullopt;
    }
    std::optional<QString> ChooseSaveFile(const QString&, const QString& filter,
                                          const QString& initialPath) override {
        ++asked;
        lastFilter = filter;
        lastProposal = initialPath;
        return answer;
    }
    std::optional<QString> ChooseFolder(const QString&, const QString&) override {
        ADD_FAILURE() << "no folder dialog expected";
        return std::nullopt;
    }

    std::optional<QString> answer;
    int asked = 0;
    QString lastFilter;
    QString lastProposal;
};

class BackupRestoreTest : public ::testing::Test {
protected:
    // The five subfolders stand for the documents, program, data, fixed-backup and unrelated
    // places. The document points at data/my.tsb, which each test writes as it needs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* sub : {"docs", "program", "data", "backups", "other"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(sub));
        document.path = Path("data/my.tsb");
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Stored relative folders ("./x") are resolved against the temporary folder, standing in
    // for the program folder.
    CBackupRestore::PathResolver Resolver() const {
        const QString base = dir.path();
        // Only texts starting with ./ are rebased onto the temporary folder; anything else,
        // including an empty text, is returned unchanged.
        return [base](const QString& stored) {
            return stored.startsWith("./") ? base + "/" + stored.mid(2) : stored;
        };
    }

    CBackupRestore Make(const CBackupSettings& settings) {
        CBackupRestore r(document, settings, Resolver());
        r.SetClock([] { return Now(); });
        return r;
    }

    // The tagged scheme (second field 1), with backups going to the resolved ./backups folder.
    static CBackupSettings Fixed(int maxBackups = 3) { return {maxBackups, 1, "./backups"}; }

    QTemporaryDir dir;
    FakeDocument document;
};

TEST(BackupTag, DigestOfTheWholePath) {
    struct Case {
        const char* path;
        const char* tag;
    };
    // Files of the same name in neighbouring folders, and folders differing in case only.
    const Case cases[] = {
        {"/home/alice/a/my.tsb", "DD6C"},
        {"/home/alice/b/my.tsb", "336A"},
        {"/home/alice/A/my.tsb", "8311"},
        {"/data/my.tsb", "9090"},
        {"/home/alice/Documents/Tessel/bookmarks.tsb", "4900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Tags differ for neighbouring folders and for a difference in case only, and FixedPattern
        // wraps the tag as %f.BAK-<tag>#%n.
        EXPECT_EQ(CBackupRestore::PathTag(c.path), c.tag);
        EXPECT_EQ(CBackupRestore::FixedPattern(c.path), QString("%f.BAK-") + c.tag + "#%n");
    }
}

TEST_F(BackupRestoreTest, BacksUpBesideTheFile) {
    Write(document.path, "state 1", Ago(100));
    // With second field 0 the numbered scheme is used beside the file, so the backup folder stays
    // empty even though it is named.
    EXPECT_TRUE(Make({3, 0, "./backups"}).Backup());
    EXPECT_EQ(Names(Path("data")), (QStringList{"my.tsb", "my.tsb.BAK1"}));
    EXPECT_EQ(Read(Path("data/my.tsb.BAK1")), "state 1");
    EXPECT_EQ(Names(Path("backups")), QStringList());
}

TEST_F(BackupRestoreTest, FixedFolderKeepsFilesOfTheSameNameApart) {
    const QString first = Path("data/my.tsb");
    const QString second = Path("other/my.tsb");
    const QString firstBak1 = "my.tsb.BAK-" + CBackupRestore::PathTag(first) + "#1";
    const QString firstBak2 = "my.tsb.BAK-" + CBackupRestore::PathTag(first) + "#2";
    const QString secondBak1 = "my.tsb.BAK-" + CBackupRestore::PathTag(second) + "#1";
    ASSERT_NE(CBackupRestore::PathTag(first), CBackupRestore::PathTag(second));

    Write(first, "first v1", Ago(300));
    Write(second, "second v1", Ago(200));
    document.path = first;
    EXPECT_TRUE(Make(Fixed()).Backup());
    document.path = second;
    EXPECT_TRUE(Make(Fixed()).Backup());
    Write(first, "first v2", Ago(100));
    document.path = first;
    // The second backup of the first file moves its older copy from #1 to #2. The other file's
    // series, under its own tag, is untouched.
    EXPECT_TRUE(Make(Fixed()).Backup());

    QStringList expected{firstBak1, firstBak2, secondBak1};
    expected.sort();
    EXPECT_EQ(Names(Path("backups")), expected);
    EXPECT_EQ(Read(Path("backups/" + firstBak1)), "first v2");
    EXPECT_EQ(Read(Path("backups/" + firstBak2)), "first v1");
    EXPECT_EQ(Read(Path("backups/" + secondBak1)), "second v1");
    EXPECT_EQ(Names(Path("data")), QStringList{"my.tsb"});
}

TEST_F(BackupRestoreTest, SettingsShapeTheSeries) {
    CBackupRestore beside = Make({3, 0, "./backups"});
    const CBackup b = beside.MakeBackup(document.path);
    EXPECT_EQ(b.Name(2), Path("data/my.tsb.BAK2"));
    EXPECT_EQ(b.RotationAge(), 1);

    CBackupRestore fixed = Make(Fixed());
    EXPECT_EQ(fixed.FixedFolder(), Path("backups"));
    const CBackup f = fixed.MakeBackup(document.path);
    EXPECT_EQ(f.Name(4),
              Path("backups/my.tsb.BAK-" + CBackupRestore::PathTag(document.path) + "#4"));

    // The fixed folder left empty: the tagged names go beside the file.
    CBackupRestore emptyFixed = Make({3, 1, ""});
    EXPECT_EQ(emptyFixed.MakeBackup(document.path).Name(1),
              Path("data/my.tsb.BAK-" + CBackupRestore::PathTag(document.path) + "#1"));
}

TEST_F(BackupRestoreTest, MaxBackupsIsKeptInRange) {
    struct Case {
        int stored;
        int used;
    };
    // Values are clamped to 1..9: -5 and 0 give 1, and 12 gives 9.
    const Case cases[] = {{-5, 1}, {0, 1}, {1, 1}, {3, 3}, {9, 9}, {12, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(Make({c.stored, 0, ""}).MaxBackups(), c.used);
    }
}

TEST_F(BackupRestoreTest, MaxBackupsDecidesWhatTheRotationKeeps) {
    struct Case {
        int maxBackups;
        int existing;
        int expectedCount;
    };
    // The count after a backup is the smaller of existing plus one and the maximum. With 9 allowed
    // and 3 existing, 4 remain; with 3 allowed and 5 existing, 3 remain.
    const Case cases[] = {{1, 4, 1}, {3, 5, 3}, {9, 9, 9}, {9, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBackups);
        // Clears the series left by the previous case.
        for (int k = 1; k <= 9; ++k)
            QFile::remove(Path(QString("data/my.tsb.BAK%1").arg(k)));
        for (int k = 1; k <= c.existing; ++k)
            Write(Path(QString("data/my.tsb.BAK%1").arg(k)), "old", Ago(3 * kDay * k));
        Write(document.path, "new", Ago(10));
        EXPECT_TRUE(Make({c.maxBackups, 0, ""}).Backup());
        // Minus one for my.tsb itself.
        EXPECT_EQ(Names(Path("data")).size() - 1, c.expectedCount);
        EXPECT_EQ(Read(Path("data/my.tsb.BAK1")), "new");
    }
}

TEST_F(BackupRestoreTest, UnsavedChangesAreSavedBeforeTheBackup) {
    Write(document.path, "on disk", Ago(100));
    document.modified = true;
    // A modified document is saved first, so the backup holds the saved content rather than what
    // was on disk.
    EXPECT_TRUE(Make({3, 0, ""}).Backup());
    EXPECT_EQ(document.log, QStringList{"save"});
    EXPECT_EQ(Read(Path("data/my.tsb.BAK1")), "saved");
}

TEST_F(BackupRestoreTest, FailedSaveMakesNoBackup) {
    Write(document.path, "on disk", Ago(100));
    document.modified = true;
    document.saveWorks = false;
    // The failed save stops the backup before any copy is made.
    EXPECT_FALSE(Make({3, 0, ""}).Backup());
    EXPECT_EQ(Names(Path("data")), QStringList{"my.tsb"});
}

TEST_F(BackupRestoreTest, DocumentWithoutFileMakesNoBackup) {
    document.path.clear();
    document.modified = true;
    // A document with no path returns false without trying to save.
    EXPECT_FALSE(Make({3, 0, ""}).Backup());
    EXPECT_TRUE(document.log.isEmpty());

    document.path = Path("data/never-written.tsb");
    document.modified = false;
    // A path that was never written counts as success with nothing to copy.
    EXPECT_TRUE(Make({3, 0, ""}).Backup());
    EXPECT_EQ(Names(Path("data")), QStringList());
}

TEST_F(BackupRestoreTest, BackupCommandAsksFirst) {
    struct Case {
        PromptAnswer answer;
        bool made;
    };
    const Case cases[] = {{PromptAnswer::No, false}, {PromptAnswer::Yes, true}};
    Write(document.path, "state", Ago(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        ScriptedPrompter prompter;
        prompter.Then(c.answer);
        // Message 147 is asked as a yes/no question, and only Yes makes the backup. The No case
        // runs first, so BAK1 does not exist yet when that case is checked.
        EXPECT_EQ(Make({3, 0, ""}).BackupCommand(prompter), c.made);
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].messageId, 147);
        EXPECT_EQ(prompter.asked[0].text, StringTable::Text(147));
        EXPECT_EQ(prompter.asked[0].buttons, PromptButtons::YesNo);
        EXPECT_EQ(prompter.asked[0].icon, PromptIcon::Question);
        EXPECT_EQ(QFileInfo::exists(Path("data/my.tsb.BAK1")), c.made);
    }
}

TEST_F(BackupRestoreTest, FindsTheBackupsOfAFileUnderBothSchemes) {
    const QString tag = CBackupRestore::PathTag(document.path);
    const QString otherTag = CBackupRestore::PathTag(Path("other/my.tsb"));
    Write(Path("data/my.tsb.BAK1"), "b1", Ago(100));
    Write(Path("data/my.tsb.BAK3"), "b3", Ago(300));
    Write(Path("data/other.tsb.BAK2"), "x", Ago(300));
    Write(Path("backups/my.tsb.BAK-" + tag + "#2"), "f2", Ago(200));
    Write(Path("backups/my.tsb.BAK-" + otherTag + "#1"), "x", Ago(200));

    // Backups beside the file come first, by number, followed by the tagged ones from the fixed
    // folder. Backups of other files and backups under other tags are ignored.
    const auto found = Make(Fixed()).FindBackupsOf(document.path);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].number, 1);
    EXPECT_EQ(found[0].path, Path("data/my.tsb.BAK1"));
    EXPECT_EQ(found[0].lastWrite, Ago(100));
    EXPECT_EQ(found[1].number, 3);
    EXPECT_EQ(found[1].path, Path("data/my.tsb.BAK3"));
    EXPECT_EQ(found[2].number, 2);
    EXPECT_EQ(found[2].path, Path("backups/my.tsb.BAK-" + tag + "#2"));
}

TEST_F(BackupRestoreTest, RestoreListSearchesTheFoldersInOrder) {
    const QString tagged = "my.tsb.BAK-" + CBackupRestore::PathTag(document.path) + "#1";
    Write(Path("docs/old.tsb.BAK1"), "d", Ago(500));
    Write(Path("program/readme.txt"), "no backup", Ago(500));
    Write(document.path, "doc", Ago(50));
    Write(Path("data/my.tsb.BAK1"), "b1", Ago(100));
    Write(Path("data/my.tsb.bak2"), "b2", Ago(200)); // the search ignores case
    Write(Path("data/my.tsb.BAK-note.txt"), "n", Ago(200));
    Write(Path("backups/" + tagged), "t", Ago(300));
    ASSERT_TRUE(QDir(dir.path()).mkdir("data/folder.BAK9")); // folders are not listed

    // Only folders holding backups are listed. Here those are documents (with another file's
    // backup), the document's folder and the fixed folder; the program folder, holding only
    // readme.txt, is left out.
    const auto list = Make(Fixed()).RestoreCandidates(Path("docs"), Path("program"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].folder, Path("docs"));
    EXPECT_EQ(list[1].folder, QFileInfo(document.path).absolutePath());
    EXPECT_EQ(list[2].folder, Path("backups"));

    // The newest first; files of the same time by name.
    QStringList names;
    for (const CBackupFile& f : list[1].files)
        names << f.fileName;
    // BAK1 is the newest. The other two share a time and are ordered by name, and the note file is
    // listed even though it carries no number.
    EXPECT_EQ(names, (QStringList{"my.tsb.BAK1", "my.tsb.BAK-note.txt", "my.tsb.bak2"}));
    ASSERT_EQ(list[2].files.size(), 1u);
    const CBackupFile& t = list[2].files[0];
    EXPECT_EQ(t.path, Path("backups/" + tagged));
    EXPECT_EQ(t.lastWrite, Ago(300));
    // The time as the rest of the program writes it, whatever the locale.
    EXPECT_EQ(t.label,
              tagged + "  [" + Ago(300).toLocalTime().toString("yyyy-MM-dd HH:mm:ss") + "]");
}

TEST_F(BackupRestoreTest, RestoreListShowsAFolderMetTwiceOnceAndSkipsEmptyTexts) {
    Write(Path("data/my.tsb.BAK1"), "b1", Ago(100));
    ASSERT_TRUE(QFile::link(Path("data"), Path("linked")));
    // Beside the file: the fixed folder text is empty; the program folder is the document's,
    // under its own name or another.
    const QString programFolders[] = {Path("data"), Path("data/"), Path("docs/../data"),
                                      Path("linked")};
    for (const QString& program : programFolders) {
        SCOPED_TRACE(program.toStdString());
        const auto list = Make({3, 0, ""}).RestoreCandidates(QString(), program);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].folder, program);
        EXPECT_EQ(list[0].files.size(), 1u);
    }

    document.path.clear();
    // With no document and empty folder texts there is nothing to search.
    EXPECT_TRUE(Make({3, 0, ""}).RestoreCandidates(QString(), QString()).empty());
    EXPECT_FALSE(CBackupRestore::SearchFolder(Path("missing")).has_value());
    EXPECT_FALSE(CBackupRestore::SearchFolder(QString()).has_value());
}

TEST_F(BackupRestoreTest, DocumentsFolderIsTheApplicationsOwn) {
    EXPECT_TRUE(CBackupRestore::DefaultDocumentsFolder().endsWith("/Tessel"));
}

TEST(RestoreOriginal, OriginalIsTheBackupWithoutItsLastExtension) {
    struct Case {
        const char* backup;
        const char* original;
        bool fixedFolder;
    };
    // Only the file name's last extension is dropped, whether numbered or tagged. Dots and # in
    // folder names do not count, and a name without an extension stays as it is. Only the
    // .BAK-<tag>#n form counts as a fixed-folder backup.
    const Case cases[] = {
        {"/d/my.tsb.BAK2", "/d/my.tsb", false},
        {"/d/my.tsb.bak9", "/d/my.tsb", false},
        {"/b/my.tsb.BAK-DD6C#1", "/b/my.tsb", true},
        {"/b#1/my.tsb.BAK1", "/b#1/my.tsb", false},
        {"/d.x/my#tsb.BAK1", "/d.x/my#tsb", false},
        {"/d.x/noextension", "/d.x/noextension", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backup);
        EXPECT_EQ(CBackupRestore::OriginalOf(c.backup), c.original);
        EXPECT_EQ(CBackupRestore::IsFixedFolderBackup(c.backup), c.fixedFolder);
    }
}

TEST(RestoreOriginal, FixedFolderBackupAsksWhereToWrite) {
    RecordingChooser chooser;
    // A numbered backup's original follows from its name, so no dialog is shown.
    EXPECT_EQ(CBackupRestore::ChooseOriginal("/d/my.tsb.BAK3", chooser), "/d/my.tsb");
    EXPECT_EQ(chooser.asked, 0);

    chooser.answer = "/home/alice/restored.tsb";
    EXPECT_EQ(CBackupRestore::ChooseOriginal("/b/my.tsb.BAK-DD6C#2", chooser),
              "/home/alice/restored.tsb");
    EXPECT_EQ(chooser.asked, 1);
    // The dialog is offered only the bare file name, without a folder.
    EXPECT_EQ(chooser.lastProposal, "my.tsb");
    EXPECT_EQ(chooser.lastFilter, "Tessel Files (*.tsb)");

    chooser.answer.reset();
    // Cancelling the dialog gives no original.
    EXPECT_FALSE(CBackupRestore::ChooseOriginal("/b/my.tsb.BAK-DD6C#2", chooser).has_value());
}

TEST_F(BackupRestoreTest, RestoreOverTheOpenDocumentsFile) {
    Write(document.path, "current", Ago(50));
    // A read-only original: the restore is expected to replace it and leave it writable by its
    // owner.
    SetMode(document.path, 0444);
    Write(Path("data/my.tsb.BAK3"), "three days ago", Ago(3 * kDay));
    document.modified = true; // dropped: the file is replaced

    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::Yes);
    const RestoreOutcome outcome =
        Make({3, 0, ""}).Restore(Path("data/my.tsb.BAK3"), document.path, prompter);

    EXPECT_EQ(outcome.result, RestoreResult::Restored);
    EXPECT_TRUE(outcome.opened);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 285);
    EXPECT_EQ(prompter.asked[0].text, "Restoring this backup will overwrite the original:\n\n" +
                                          Path("data/my.tsb") + "\n\nClick Yes to restore.");
    EXPECT_EQ(prompter.asked[0].buttons, PromptButtons::YesNo);
    // Restoring over the open document's own file asks no save question. The document is reset and
    // then reopened from the restored file.
    EXPECT_EQ(document.log, (QStringList{"reset", "open " + Path("data/my.tsb")}));
    EXPECT_EQ(document.openedContent, "three days ago");
    // The restored file takes the backup's last-write time, and the backup itself stays in place.
    EXPECT_EQ(LastWriteMs(Path("data/my.tsb")), Ago(3 * kDay).toMSecsSinceEpoch());
    EXPECT_TRUE(Mode(Path("data/my.tsb")) & S_IWUSR); // no longer read-only
    EXPECT_EQ(Read(Path("data/my.tsb.BAK3")), "three days ago");
    EXPECT_EQ(Names(Path("data")), (QStringList{"my.tsb", "my.tsb.BAK3"}));
}

TEST_F(BackupRestoreTest, DecliningTheQuestionsChangesNothing) {
    struct Case {
        const char* what;
        QString original;
        bool saveModifiedAnswer;
        std::vector<PromptAnswer> answers;
        QStringList log;
        size_t questions;
    };
    // The overwrite question comes only when the original exists. Restoring to another file first
    // asks the open document to save, and a false answer cancels before any question.
    const Case cases[] = {
        {"No to the overwrite question", Path("data/my.tsb"), true, {PromptAnswer::No}, {}, 1},
        {"Cancel of the save question", Path("other/my.tsb"), false, {}, {"save-modified"}, 0},
        {"No after saving the open document",
         Path("other/my.tsb"),
         true,
         {PromptAnswer::No},
         {"save-modified"},
         1},
    };
    Write(Path("data/my.tsb.BAK1"), "backup", Ago(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.original, "original", Ago(50));
        document.path = Path("data/my.tsb");
        document.log.clear();
        document.saveModifiedAnswer = c.saveModifiedAnswer;
        ScriptedPrompter prompter;
        for (PromptAnswer a : c.answers)
            prompter.Then(a);
        const RestoreOutcome outcome =
            Make({3, 0, ""}).Restore(Path("data/my.tsb.BAK1"), c.original, prompter);
        EXPECT_EQ(outcome.result, RestoreResult::Cancelled);
        EXPECT_FALSE(outcome.opened);
        EXPECT_EQ(prompter.asked.size(), c.questions);
        EXPECT_EQ(document.log, c.log);
        EXPECT_EQ(Read(c.original), "original");
    }
}

TEST_F(BackupRestoreTest, NothingChosenLeavesTheDocumentAlone) {
    Write(Path("data/my.tsb.BAK1"), "backup", Ago(100));
    // An empty backup or an empty original cancels before any question or document call.
    const QString cases[][2] = {{Path("data/my.tsb.BAK1"), ""}, {"", Path("data/my.tsb")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0].toStdString() + " -> " + c[1].toStdString());
        ScriptedPrompter prompter;
        const RestoreOutcome outcome = Make({3, 0, ""}).Restore(c[0], c[1], prompter);
        EXPECT_EQ(outcome.result, RestoreResult::Cancelled);
        EXPECT_TRUE(prompter.asked.empty());
        EXPECT_TRUE(document.log.isEmpty());
    }
}

TEST_F(BackupRestoreTest, RestoreToAnotherPlaceOffersToSaveFirstAndSkipsTheQuestionWhenNew) {
    Write(document.path, "open one", Ago(50));
    const QString tagged =
        Path("backups/my.tsb.BAK-" + CBackupRestore::PathTag(Path("other/my.tsb")) + "#1");
    Write(tagged, "from elsewhere", Ago(kDay));
    const QString original = Path("other/restored.tsb");

    ScriptedPrompter prompter; // no question: the original does not exist
    const RestoreOutcome outcome = Make(Fixed()).Restore(tagged, original, prompter);
    EXPECT_EQ(outcome.result, RestoreResult::Restored);
    EXPECT_TRUE(outcome.opened);
    EXPECT_TRUE(prompter.asked.empty());
    // For another target, saving is offered first, then the document is reset and the restored
    // copy opened. The open document's own file is left as it was.
    EXPECT_EQ(document.log, (QStringList{"save-modified", "reset", "open " + original}));
    EXPECT_EQ(Read(original), "from elsewhere");
    EXPECT_EQ(Read(Path("data/my.tsb")), "open one");
    EXPECT_EQ(Read(tagged), "from elsewhere");
}

TEST_F(BackupRestoreTest, VanishedBackupLeavesTheOriginalAndStillOpensIt) {
    Write(document.path, "current", Ago(50));
    ScriptedPrompter prompter;
    prompter.Then(PromptAnswer::Yes);
    const RestoreOutcome outcome =
        Make({3, 0, ""}).Restore(Path("data/my.tsb.BAK2"), document.path, prompter);
    // A missing backup reports CopyFailed but still reopens the untouched original. The overwrite
    // question is asked first because the original exists.
    EXPECT_EQ(outcome.result, RestoreResult::CopyFailed);
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(document.log, (QStringList{"reset", "open " + Path("data/my.tsb")}));
    EXPECT_EQ(document.openedContent, "current");
    EXPECT_EQ(Names(Path("data")), QStringList{"my.tsb"});

    // With neither the backup nor the original there is nothing to open.
    document.path = Path("data/gone.tsb");
    document.log.clear();
    ScriptedPrompter silent;
    const RestoreOutcome nothing =
        Make({3, 0, ""}).Restore(Path("data/gone.tsb.BAK1"), document.path, silent);
    EXPECT_EQ(nothing.result, RestoreResult::CopyFailed);
    // With the original missing as well, no question is asked and nothing is opened.
    EXPECT_FALSE(nothing.opened);
    EXPECT_TRUE(silent.asked.empty());
    EXPECT_EQ(Names(Path("data")), QStringList{"my.tsb"});
}

} // namespace
