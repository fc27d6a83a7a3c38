// The backup command and the Restore window: backups made with the settings, the window's
// list, a restore beside the original, a fixed-folder backup that asks where it goes, a
// cancelled window and a restore whose copy fails.

#include "WindowFixture.h"
#include "backup/BackupRestore.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/backup/BackupCommands.h"
#include "ui/backup/RestoreDialog.h"
#include "ui/commands/ActionCollection.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Fixture for the backup and restore commands: SetUp builds the window through WindowFixture,
// takes the frame's backup commands and points path at my.tsb in the fixture's folder, which each
// test writes before opening it.
struct BackupWindows : ::testing::Test {
    void SetUp() override {
        f.Make();
        commands = f.frame->Features().Backup;
        // A fatal failure in SetUp keeps gtest from running the test body, so no test reaches
        // commands while it is null.
        ASSERT_NE(commands, nullptr);
        path = f.dir.filePath(QStringLiteral("my.tsb"));
    }

    // Writes a bookmark file holding one bookmark of that name.
    void WriteFile(const QString& file, const QString& name) {
        // The file is built in a separate document so writing it never touches f.doc; a failed
        // save ends only this helper with the failure recorded, and the calling test goes on.
        CBookmarkDocument doc;
        doc.NewFile();
        doc.FirstRoot()->AddBookmark(new CBookmark(QStringLiteral("https://example.com/"), name));
        ASSERT_TRUE(doc.SaveFile(file));
    }

    // Names the bookmarks held directly in the first root of the window's document, in stored
    // order; the list is empty when there is no first root or it holds no bookmarks, which is how
    // a reset document shows up.
    QStringList Names() const {
        QStringList names;
        if (const CFolder* root = f.doc->FirstRoot())
            for (const CBookmark* b : root->Bookmarks)
                names << b->Name;
        return names;
    }

    WindowFixture f;
    // Taken from f.frame in SetUp, so it is used only while f keeps the frame.
    CBackupCommands* commands = nullptr;
    QString path;
};

// The prompter hands out queued answers in order: the first trigger is answered No and must write
// nothing, the second Yes and writes path + ".BAK1" beside the file.
TEST_F(BackupWindows, BackupCommandAsksAndBacksUpBesideTheFile) {
    WriteFile(path, QStringLiteral("Now"));
    ASSERT_TRUE(f.doc->Open(path));
    f.prompter.Then(PromptAnswer::No).Then(PromptAnswer::Yes);
    QAction* backup = f.frame->Actions().Action(CBackupCommands::BackupCommand);
    backup->trigger();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".BAK1")));
    backup->trigger();
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".BAK1")));
    // Exactly one question per trigger, and the first one asked carries message 147.
    ASSERT_EQ(f.prompter.asked.size(), 2u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 147);
}

TEST_F(BackupWindows, RestoresTheChosenBackupOverItsOriginal) {
    WriteFile(path, QStringLiteral("Now"));
    WriteFile(path + QStringLiteral(".BAK1"), QStringLiteral("Yesterday"));
    WriteFile(path + QStringLiteral(".BAK2"), QStringLiteral("Last week"));
    ASSERT_TRUE(f.doc->Open(path));
    // The candidates become a search of the fixture's folder; the dereference relies on the search
    // finding that folder, which holds the two backups written above.
    commands->SetCandidates(
        [&] { return std::vector<CBackupFolder>{*CBackupRestore::SearchFolder(f.dir.path())}; });
    f.prompter.Then(PromptAnswer::Yes); // 285: overwrite the original
    // The hook gets the dialog while Restore runs; it checks the list, picks the older backup and
    // presses Restore as a user would.
    commands->SetDialogHook([&](CRestoreDialog& dlg) {
        QTreeWidget* tree = dlg.Tree();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), f.dir.path());
        // One top-level item for the folder, not selectable, with one child per backup: the two
        // .BAK files, not my.tsb itself.
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
        EXPECT_FALSE(tree->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
        // The newest backup is selected at the start.
        EXPECT_TRUE(dlg.RestoreButton()->isEnabled());
        // The path line shows the selected child's tooltip, so the tooltip holds the backup's full
        // path while the child's text is its label.
        EXPECT_EQ(dlg.PathLine()->text(), tree->topLevelItem(0)->child(0)->toolTip(0));
        ASSERT_TRUE(dlg.SelectBackup(path + QStringLiteral(".BAK2")));
        EXPECT_EQ(dlg.PathLine()->text(), path + QStringLiteral(".BAK2"));
        EXPECT_TRUE(
            tree->topLevelItem(0)->child(0)->text(0).startsWith(QStringLiteral("my.tsb.BAK")));
        dlg.RestoreButton()->click();
    });
    // The single queued Yes answers the overwrite question, so no other question may be asked
    // during the restore.
    const std::optional<RestoreOutcome> outcome = commands->Restore();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, RestoreResult::Restored);
    EXPECT_TRUE(outcome->opened);
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 285);
    // The document is reopened at the original path but holds the contents of .BAK2, so the copy
    // went over my.tsb.
    EXPECT_EQ(f.doc->PathName(), path);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Last week")});
}

// Each folder once, whatever name it came by; the newest backup of them all selected; the
// times written as the rest of the program writes dates.
TEST_F(BackupWindows, RestoreWindowListsEachFolderOnceAndSelectsTheNewestBackup) {
    // The folders below are built by hand rather than searched, so their times are exact; old is
    // created so that old/.. names a real path.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("old")));
    const QString old = f.dir.filePath(QStringLiteral("old"));
    const QDateTime now = QDateTime::currentDateTime();
    // Makes a backup entry whose name and last field are both the bare file name.
    const auto backup = [](const QString& file, const QDateTime& lastWrite) {
        const QString name = QFileInfo(file).fileName();
        return CBackupFile{file, name, lastWrite, name};
    };
    const CBackupFolder older{old,
                              {backup(old + QStringLiteral("/a.tsb.BAK1"), now.addDays(-2)),
                               backup(old + QStringLiteral("/a.tsb.BAK2"), now.addDays(-3))}};
    // Listed out of time order: BAK1 (a minute ago) is newer than BAK2 (five minutes ago), and
    // both are newer than anything in old, so the dialog must compare times across all folders to
    // select BAK1.
    const CBackupFolder newer{f.dir.path(),
                              {backup(path + QStringLiteral(".BAK2"), now.addSecs(-300)),
                               backup(path + QStringLiteral(".BAK1"), now.addSecs(-60))}};
    // again names the same directory as newer through old/.., so the three inputs give only two
    // top-level items, and the second keeps the name newer gave it.
    CBackupFolder again = newer;
    again.folder = old + QStringLiteral("/..");
    CRestoreDialog dlg({older, newer, again}, &f.files, f.store.get(), f.frame.get());
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.Tree()->topLevelItem(1)->text(0), f.dir.path());
    EXPECT_EQ(dlg.PathLine()->text(), path + QStringLiteral(".BAK1"));
    // "Add more" on a listed folder selects the file chosen and lists nothing new.
    f.files.answers.push_back(old + QStringLiteral("/a.tsb.BAK2"));
    // AddMore takes its file from the answer queued for the fixture's file dialog; the file lies
    // in an already listed folder, so it only becomes the selection.
    dlg.AddMore();
    EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.PathLine()->text(), old + QStringLiteral("/a.tsb.BAK2"));

    // The labels of the backups found on disk.
    WriteFile(path + QStringLiteral(".BAK1"), QStringLiteral("Yesterday"));
    // BAK1 is now a real file, so SearchFolder builds its label from the time on disk and finds
    // just this one file.
    const std::optional<CBackupFolder> found = CBackupRestore::SearchFolder(f.dir.path());
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->files.size(), 1u);
    // The label is the file name, two spaces, then the last write time in brackets as four-digit
    // year, month, day, hours, minutes and seconds.
    static const QRegularExpression iso(
        QStringLiteral("^my\\.tsb\\.BAK1  \\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\]$"));
    EXPECT_TRUE(iso.match(found->files[0].label).hasMatch()) << found->files[0].label.toStdString();
}

TEST_F(BackupWindows, CancelledWindowChangesNothing) {
    WriteFile(path, QStringLiteral("Now"));
    WriteFile(path + QStringLiteral(".BAK1"), QStringLiteral("Yesterday"));
    ASSERT_TRUE(f.doc->Open(path));
    commands->SetCandidates(
        [&] { return std::vector<CBackupFolder>{*CBackupRestore::SearchFolder(f.dir.path())}; });
    // Rejecting inside the hook closes the dialog as cancelled: Restore gives no outcome, nothing
    // is asked and the open document keeps its own bookmark.
    commands->SetDialogHook([](CRestoreDialog& dlg) { dlg.reject(); });
    EXPECT_FALSE(commands->Restore().has_value());
    EXPECT_TRUE(f.prompter.asked.empty());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Now")});
}

TEST_F(BackupWindows, EmptyListHasNothingToRestore) {
    // With no candidate folders nothing can be selected: the path line shows its placeholder,
    // Restore stays disabled, and the hook presses nothing.
    commands->SetCandidates([] { return std::vector<CBackupFolder>{}; });
    commands->SetDialogHook([](CRestoreDialog& dlg) {
        EXPECT_EQ(dlg.PathLine()->text(), QStringLiteral("No file selected"));
        EXPECT_FALSE(dlg.RestoreButton()->isEnabled());
    });
    EXPECT_FALSE(commands->Restore().has_value());
}

// A backup from the fixed folder does not know its folder: the save dialog decides, and
// cancelling it keeps the window open.
TEST_F(BackupWindows, FixedFolderBackupAsksWhereItGoes) {
    QDir(f.dir.path()).mkdir(QStringLiteral("backups"));
    // A backup in a separate backups folder with no original beside it; its name is used as it
    // stands.
    const QString backup = f.dir.filePath(QStringLiteral("backups/my.tsb.BAK-E2EE#1"));
    WriteFile(backup, QStringLiteral("Kept elsewhere"));
    const QString target = f.dir.filePath(QStringLiteral("restored.tsb"));
    commands->SetCandidates([&] {
        return std::vector<CBackupFolder>{
            *CBackupRestore::SearchFolder(f.dir.filePath(QStringLiteral("backups")))};
    });
    // Answers for the save dialog, in order: the first Restore click gets none, as if cancelled,
    // the second gets target; with no queued prompter answers, the flag settles the questions that
    // follow.
    f.files.answers = {std::nullopt, target};
    f.prompter.answerOkWhenEmpty = true;
    commands->SetDialogHook([&](CRestoreDialog& dlg) {
        dlg.RestoreButton()->click();
        // The first click leaves the dialog open; the second closes it.
        EXPECT_TRUE(dlg.isVisible()); // the save dialog was cancelled
        dlg.RestoreButton()->click();
        EXPECT_FALSE(dlg.isVisible());
        // The original path becomes the file chosen in the save dialog, which is where the backup
        // is copied and then opened.
        EXPECT_EQ(dlg.OriginalPath(), target);
    });
    const std::optional<RestoreOutcome> outcome = commands->Restore();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->result, RestoreResult::Restored);
    EXPECT_EQ(f.doc->PathName(), target);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Kept elsewhere")});
}

// The copy fails (the original's place is taken by a folder): the document is reset and the
// original is opened as it is, which fails too; the backup stays untouched.
TEST_F(BackupWindows, RestoreWhoseCopyFails) {
    WriteFile(path, QStringLiteral("Now"));
    ASSERT_TRUE(f.doc->Open(path));
    // A folder takes the name the backup would be restored to, so copying the backup over it must
    // fail.
    const QString blocked = f.dir.filePath(QStringLiteral("blocked.tsb"));
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QStringLiteral("blocked.tsb")));
    const QString backup = blocked + QStringLiteral(".BAK1");
    WriteFile(backup, QStringLiteral("Saved"));
    // The backup's bytes are kept to show afterwards that the failed restore left them as they
    // were; file is closed now and reopened at the end.
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    commands->SetCandidates(
        [&] { return std::vector<CBackupFolder>{*CBackupRestore::SearchFolder(f.dir.path())}; });
    f.prompter.answerOkWhenEmpty = true; // 285 (Yes), then whatever the open reports
    commands->SetDialogHook([&](CRestoreDialog& dlg) {
        // SelectBackup fails, ending the hook, if the blocked backup is not in the list.
        ASSERT_TRUE(dlg.SelectBackup(backup));
        dlg.RestoreButton()->click();
    });
    const std::optional<RestoreOutcome> outcome = commands->Restore();
    ASSERT_TRUE(outcome.has_value());
    // Outcome CopyFailed with nothing opened; the first question was still the overwrite one, and
    // the reset document has no path and no bookmarks.
    EXPECT_EQ(outcome->result, RestoreResult::CopyFailed);
    EXPECT_FALSE(outcome->opened);
    ASSERT_FALSE(f.prompter.asked.empty());
    EXPECT_EQ(f.prompter.asked[0].messageId, 285);
    EXPECT_TRUE(f.doc->PathName().isEmpty());
    EXPECT_TRUE(Names().isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The folder in the original's place is left as it was.
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

} // namespace
