// The bookmark document: opening with the upgrade question, saving, the save question, exit,
// automatic save, title, re-encoding, statistics, watching and mail.
#include "DocumentTestFiles.h"

#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/MailSender.h"
#include "security/Blowfish.h"
#include "security/FieldCodec.h"
#include "store/Bookmark.h"
#include "store/DocumentFile.h"
#include "store/Folder.h"
#include "support/Fakes.h"
#include "support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace doctest;

namespace {

// Records every message it is asked to send, and can be set to fail. The attachment is read during
// Send, so a test sees the bytes exactly as they stood when the document handed the message over.
class FakeMail : public IMailSender {
public:
    // The message and its attachment bytes are recorded before the failure check, so a failed send
    // still shows up in sent; a failure also fills error, which the document is expected to show
    // to the user.
    bool Send(const CMessage& message, QString& error) override {
        sent.push_back(message);
        // attachmentBytes stays index-aligned with sent: entry 1 holds the bytes of the second
        // message's attachment, which the HTML mail check compares.
        attachmentBytes.push_back(ReadAll(message.AttachmentPath));
        if (fail)
            error = QStringLiteral("Send Mail failed to send message.");
        return !fail;
    }
    std::vector<CMessage> sent;
    std::vector<QByteArray> attachmentBytes;
    // When set, every later Send returns false with a fixed error text until it is cleared again.
    bool fail = false;
};

// Each test gets a fresh temporary folder holding a settings file, an options sheet over it, and
// scripted prompter, password provider, file chooser and mail sender. The constructor wires them
// all into services, which documents built with CBookmarkDocument(services) use.
class DocumentTest : public ::testing::Test {
protected:
    // Member order matters here: dir is declared before store and store before options, so the
    // settings path exists before the store is built and the store exists before the options
    // sheet. Portable mode is off here; TitleInPortableMode builds its own sheet with true.
    DocumentTest() : store(dir.filePath(QStringLiteral("settings.ini"))), options(store, false) {
        // services holds plain pointers to fixture members, so a document built from it must not
        // outlive the test body.
        services.Prompter = &prompter;
        services.Passwords = &passwords;
        services.Files = &files;
        services.Options = &options;
        services.Mail = &mail;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A saved file with a few bookmarks.
    QString SavedFile(const QString& name) {
        // This document has no services, so saving it never prompts. The path is returned even if
        // the save fails; EXPECT_TRUE marks the test failed but lets it go on.
        CBookmarkDocument doc;
        FillFullDocument(doc);
        QString error;
        EXPECT_TRUE(SaveBookmarkFile(Path(name), nullptr, doc, error));
        return Path(name);
    }

    QTemporaryDir dir;
    CIniSettingsStore store;
    COptionsSheet options;
    ScriptedPrompter prompter;
    ScriptedPasswordProvider passwords;
    ScriptedFileChooser files;
    FakeMail mail;
    // Declared last, so its pointers refer to members that are already constructed.
    CDocumentServices services;
};

// An archive built with OldArchive(source, 12) opens after exactly one question (181). Answering
// No still rewrites the file on the spot, yet the document stays unmodified, and the rewritten
// file loads as content version 17 with all 5 bookmarks.
TEST_F(DocumentTest, OldFileAnsweredNoIsRewrittenAtOnceAndOpenUnmodified) {
    CBookmarkDocument source;
    FillFullDocument(source);
    const QString path = Path(QStringLiteral("old.tsb"));
    ASSERT_TRUE(WriteAll(path, OldArchive(source, 12)));
    // Scripted answers are used in the order they were queued; each question takes one.
    prompter.Then(PromptAnswer::No);
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 181);
    EXPECT_TRUE(prompter.asked[0].text.contains(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.PathName(), path);
    // The file on disk now starts with the header bytes that current files carry, which shows the
    // rewrite happened during Open and not at a later save.
    EXPECT_TRUE(ReadAll(path).startsWith("QMVTE:KD\x04"));
    // Read back into a second document that has no services, so the result comes from disk alone.
    CBookmarkDocument again;
    QString error;
    ASSERT_TRUE(LoadBookmarkFile(path, nullptr, again, error));
    EXPECT_EQ(again.LoadedContentVersion(), 17);
    EXPECT_EQ(again.Urls().GetBookmarkCount(), 5);
}

// The same document opens the file twice. First round: Yes, then the chooser returns no name,
// question 350 gets Ok, 181 comes back and Cancel ends the open with the file untouched. Second
// round: Yes plus a backup name keeps the old bytes in the backup and updates the file.
TEST_F(DocumentTest, UpgradeBackupAndItsFailure) {
    CBookmarkDocument source;
    FillFullDocument(source);
    const QString path = Path(QStringLiteral("old.file.tsb"));
    // The old archive sits inside a header of version 3, so the upgrade path for that header is
    // exercised as well.
    const QByteArray old = HeaderVersion3File(OldArchive(source, 9));
    ASSERT_TRUE(WriteAll(path, old));
    // Yes, the dialog is cancelled: 350, then 181 again; Cancel: nothing opened or written.
    prompter.Then(PromptAnswer::Yes).Then(PromptAnswer::Ok).Then(PromptAnswer::Cancel);
    // An empty optional is how the scripted chooser reports a cancelled file dialog.
    files.answers.push_back(std::nullopt);
    CBookmarkDocument doc(services);
    EXPECT_FALSE(doc.Open(path));
    ASSERT_EQ(prompter.asked.size(), 3u);
    EXPECT_EQ(prompter.asked[1].messageId, 350);
    EXPECT_EQ(prompter.asked[2].messageId, 181);
    EXPECT_EQ(ReadAll(path), old);
    // Yes with a backup name: the old bytes are kept there, the file is updated.
    prompter.asked.clear();
    prompter.Then(PromptAnswer::Yes);
    const QString backup = Path(QStringLiteral("old.file-Backup.tsb"));
    files.answers.push_back(backup);
    ASSERT_TRUE(doc.Open(path));
    EXPECT_EQ(ReadAll(backup), old);
    // The file itself was rewritten, while the backup holds the exact bytes from before.
    EXPECT_NE(ReadAll(path), old);
    EXPECT_FALSE(doc.IsModified());
}

// A file with a valid outer frame but a payload that cannot be parsed fails to open. The document
// that was open before keeps its folders, bookmarks and empty path, and the bad file is left byte
// for byte as it was.
TEST_F(DocumentTest, FailedOpenKeepsTheDocumentAndLeavesTheFileAlone) {
    const QString path = Path(QStringLiteral("bad.tsb"));
    const QByteArray bytes = BookmarkFile::BuildFile(QByteArray("not an archive"), 1);
    ASSERT_TRUE(WriteAll(path, bytes));
    CBookmarkDocument doc(services);
    doc.NewFile();
    doc.CurrentFolder()->AddBookmark(
        new CBookmark(QStringLiteral("https://example.org/"), QStringLiteral("Mine")));
    // Here the one error message box needs no queued answer, unlike the other tests that queue Ok.
    prompter.answerOkWhenEmpty = true;
    EXPECT_FALSE(doc.Open(path));
    // The document that was open stays as it was.
    ASSERT_EQ(doc.Roots().size(), 1);
    ASSERT_NE(doc.CurrentFolder(), nullptr);
    ASSERT_EQ(doc.CurrentFolder()->Bookmarks.size(), 1);
    EXPECT_EQ(doc.Urls().GetBookmarkCount(), 1);
    EXPECT_TRUE(doc.PathName().isEmpty());
    EXPECT_EQ(ReadAll(path), bytes);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked.back().icon, PromptIcon::Error);
    // Only the beginning is compared, so the byte offset that follows is not fixed by this test.
    EXPECT_TRUE(prompter.asked.back().text.startsWith(
        QStringLiteral("Cannot open %1: damaged at byte ").arg(path)))
        << prompter.asked.back().text.toStdString();
}

// Runs the save question for six situations. For example, "save on exit" (modified, with a path,
// SaveOnExit on) saves without asking and ends unmodified, while "untitled asks" asks even with
// SaveOnExit on, because there is no path; No then returns true without writing anything.
TEST_F(DocumentTest, SaveQuestion) {
    const struct {
        const char* name;
        bool modified;
        bool hasPath;
        bool saveOnExit;
        // The answer queued for the single expected question; when it is empty the test also
        // expects that no question was asked.
        std::optional<PromptAnswer> answer; // none: no question expected
        bool result;
        bool saved;
    } cases[] = {
        {"unmodified", false, true, false, std::nullopt, true, false},
        {"save on exit", true, true, true, std::nullopt, true, true},
        {"untitled asks", true, false, true, PromptAnswer::No, true, false},
        {"yes saves", true, true, false, PromptAnswer::Yes, true, true},
        {"no drops", true, true, false, PromptAnswer::No, true, false},
        {"cancel stops", true, true, false, PromptAnswer::Cancel, false, false},
    };
    // Every row uses a new document, and the log of questions is cleared first. A queued answer is
    // always used by its own row, so nothing carries over to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.asked.clear();
        options.SaveOnExit = c.saveOnExit;
        CBookmarkDocument doc(services);
        doc.NewFile();
        // The file name comes from the row's name. For rows without a path it is never set on the
        // document, so that file must not exist afterwards.
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".tsb"));
        if (c.hasPath)
            doc.SetPathName(path);
        doc.SetModified(c.modified);
        if (c.answer)
            prompter.Then(*c.answer);
        EXPECT_EQ(doc.SaveModified(), c.result);
        // Exactly one question is asked when a row has an answer, and none otherwise.
        EXPECT_EQ(prompter.asked.size(), c.answer ? 1u : 0u);
        if (c.answer && !c.hasPath) {
            EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Save changes to Untitled?"));
        }
        EXPECT_EQ(QFile::exists(path), c.saved);
        // Expected flag = modified && !saved: "no drops" gives true && !false = true; "yes saves"
        // gives false; "cancel stops" also stays modified, and SaveModified returns false there.
        EXPECT_EQ(doc.IsModified(), c.modified && !c.saved);
    }
}

// An untouched new document with an empty trash closes for exit without a question and stays
// unmodified. Once the trash holds a bookmark, closing empties it and, with SaveOnExit on and a
// path set, writes the file.
TEST_F(DocumentTest, ExitEmptiesDeletedBookmarksOnlyWhenItHoldsSomething) {
    options.EmptyTrashOnExit = true;
    options.BackupOnExit = false;
    CBookmarkDocument doc(services);
    doc.NewFile();
    EXPECT_TRUE(doc.CloseForExit());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(prompter.asked.empty());

    // Only the trash gets a bookmark, so the exit path has something to empty.
    AddBookmark(&doc.Trash(), QStringLiteral("gone"), QStringLiteral("http://gone/"));
    doc.SetPathName(Path(QStringLiteral("exit.tsb")));
    options.SaveOnExit = true;
    EXPECT_TRUE(doc.CloseForExit());
    EXPECT_TRUE(doc.Trash().Bookmarks.isEmpty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("exit.tsb"))));
}

// The document is opened unmodified and closed, so the file keeps its saved bytes and the backup
// .BAK1 must match them.
TEST_F(DocumentTest, BackupOnExitMakesTheFirstNumberedBackup) {
    options.BackupOnExit = true;
    const QString path = SavedFile(QStringLiteral("b.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    EXPECT_TRUE(doc.CloseForExit());
    EXPECT_EQ(ReadAll(path + QStringLiteral(".BAK1")), ReadAll(path));
}

// The failing write runs in a forked child, so the file size limit applies to that process only.
// The child exits with 3 when WriteFile reports failure, and the parent checks that code, the
// unchanged file, and that no other keep* file is left beside it.
TEST_F(DocumentTest, SaveThatRunsOutOfSpaceKeepsTheOldFile) {
    const QString path = SavedFile(QStringLiteral("keep.tsb"));
    const QByteArray old = ReadAll(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may grow to 4 KB only: the write of the big document fails half-way.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        CBookmarkDocument doc;
        doc.NewFile();
        // Every bookmark gets its own name and URL built from i, which makes the document far
        // larger than the 4096-byte limit.
        for (int i = 0; i < 20000; ++i)
            AddBookmark(doc.FirstRoot(), QString::number(i * 7919), QString::number(i * 104729));
        QString error;
        // _exit leaves the forked copy of the test process without running its destructors or exit
        // handlers, which belong to the parent.
        _exit(doc.WriteFile(path, 0, error) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadAll(path), old);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("keep*")}, QDir::Files),
              QStringList({QStringLiteral("keep.tsb")}));
}

// The child writes 100000 bytes through WriteFileSafely and kills itself before the writer
// returns, so no cleanup in the child can run. The target must still hold the old bytes and still
// load.
TEST_F(DocumentTest, SaveKilledHalfWayKeepsTheOldFile) {
    const QString path = SavedFile(QStringLiteral("killed.tsb"));
    const QByteArray old = ReadAll(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BookmarkFile::WriteFileSafely(path, [](QIODevice& out) {
            out.write(QByteArray(100000, 'x'));
            raise(SIGKILL);
            return true;
        });
        // Reached only if the process somehow survived the kill; the parent expects WIFSIGNALED,
        // so exiting here fails the test.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadAll(path), old);
    CBookmarkDocument doc;
    QString error;
    EXPECT_TRUE(LoadBookmarkFile(path, nullptr, doc, error));
}

// The folders in the path do not exist under the temporary folder, so the write cannot even begin.
// The save returns false, one error box is shown, and the document stays modified.
TEST_F(DocumentTest, FailedSaveReportsAndStaysModified) {
    CBookmarkDocument doc(services);
    doc.NewFile();
    doc.SetModified();
    prompter.Then(PromptAnswer::Ok);
    EXPECT_FALSE(doc.SaveFile(Path(QStringLiteral("no/such/folder/x.tsb"))));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].icon, PromptIcon::Error);
}

// AutoSave returns true only when it writes. It skips an unmodified document, a read-only file and
// a missing file, each time without any question, and keeps the modified flag whenever it skips.
// With BackupOnAutoSave set, a successful run also leaves .BAK1.
TEST_F(DocumentTest, AutomaticSave) {
    const QString path = SavedFile(QStringLiteral("auto.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    EXPECT_FALSE(doc.AutoSave()); // unmodified
    doc.SetModified();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = ReadAll(path);
    EXPECT_FALSE(doc.AutoSave()); // read-only: skipped silently
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(doc.IsModified());
    // Writable again for the owner, so the next automatic save can replace the file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    options.BackupOnAutoSave = true;
    EXPECT_TRUE(doc.AutoSave());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".BAK1")));
    doc.SetModified();
    // The document still points at this path; the save below must notice the file is gone rather
    // than create it.
    QFile::remove(path);
    EXPECT_FALSE(doc.AutoSave()); // missing file
    EXPECT_TRUE(prompter.asked.empty());
}

// The automatic save in two halves: the file is written on another thread while the model
// goes on changing on this one.
TEST_F(DocumentTest, BackgroundAutomaticSaveKeepsLaterChangesAndReportsFailures) {
    // PrepareAutoSave hands out at most one pending save at a time and clears the modified flag.
    // WritePending writes it on any thread. FinishAutoSave ends the run: on success, changes made
    // in between stay unsaved; on failure, the flag comes back and the user sees the reason.
    const QString path = SavedFile(QStringLiteral("background.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    EXPECT_FALSE(doc.PrepareAutoSave()); // unmodified: nothing to write
    doc.CurrentFolder()->AddBookmark(
        new CBookmark(QStringLiteral("https://a.example/"), QStringLiteral("A")));
    doc.SetModified();
    // Bookmark A is already in the model, so the pending save contains it.
    std::optional<CBookmarkDocument::CPendingSave> pending = doc.PrepareAutoSave();
    ASSERT_TRUE(pending);
    EXPECT_TRUE(doc.IsAutoSaving());
    EXPECT_FALSE(doc.PrepareAutoSave()); // one at a time
    bool written = false;
    QString error;
    // WritePending is static and receives only the pending save and the error string, so the
    // writer thread uses nothing of the document while this thread goes on changing it.
    std::thread writer([&] { written = CBookmarkDocument::WritePending(*pending, error); });
    // A change while the file is written stays unsaved.
    doc.CurrentFolder()->AddBookmark(
        new CBookmark(QStringLiteral("https://b.example/"), QStringLiteral("B")));
    // Bookmark B comes after the snapshot. That is why the reread file below holds one bookmark
    // fewer than the document: A is in it, B is not.
    doc.SetModified();
    writer.join();
    // Returns true because the write succeeded; the flag stays set because of B.
    EXPECT_TRUE(doc.FinishAutoSave(*pending, written, error)) << error.toStdString();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_FALSE(doc.IsAutoSaving());
    CBookmarkDocument reread;
    ASSERT_TRUE(reread.ReadFile(path, nullptr, nullptr, error));
    EXPECT_EQ(reread.Urls().GetBookmarkCount(), doc.Urls().GetBookmarkCount() - 1);

    // A write that fails leaves the document modified and tells the user.
    pending = doc.PrepareAutoSave();
    ASSERT_TRUE(pending);
    // Preparing cleared the flag, which FinishAutoSave must put back when the write fails.
    EXPECT_FALSE(doc.IsModified());
    prompter.Then(PromptAnswer::Ok);
    // The error text is shown as "Cannot save <path>: disk full." with a full stop added after the
    // reason.
    EXPECT_FALSE(doc.FinishAutoSave(*pending, false, QStringLiteral("disk full")));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Cannot save %1: disk full.").arg(path));
}

// A save that fails names the file and the system's reason, whatever the failure.
TEST_F(DocumentTest, FailedSaveNamesTheFileAndTheSystemsReason) {
    // Two hundred bookmarks with compression level 0 hold far more than 2048 bytes of text, so the
    // size-limited case cannot fit. The same document is saved in every case and made modified
    // again each round.
    CBookmarkDocument doc(services);
    doc.NewFile();
    for (int i = 0; i < 200; ++i)
        doc.CurrentFolder()->AddBookmark(
            new CBookmark(QStringLiteral("https://example.org/%1").arg(i),
                          QStringLiteral("Bookmark number %1").arg(i)));
    options.CompressLvl = 0;
    struct Case {
        const char* name;
        QString path;
        // Builds the limit for one case, or null for none. The object lives only in the inner
        // block around SaveFile, so the checks after it run once it is destroyed.
        std::function<std::unique_ptr<FileSizeLimit>()> limit;
        const char* reason;
    };
    // The reasons are the standard system texts for ENOENT and EFBIG, placed after the path in the
    // message.
    const Case cases[] = {
        {"no such folder", Path(QStringLiteral("no/such/folder/x.tsb")), [] { return nullptr; },
         "No such file or directory"},
        {"file size limit", Path(QStringLiteral("limited.tsb")),
         [] { return std::make_unique<FileSizeLimit>(2048); }, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.asked.clear();
        doc.SetModified();
        prompter.Then(PromptAnswer::Ok);
        {
            const auto limit = c.limit();
            EXPECT_FALSE(doc.SaveFile(c.path));
        }
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].text,
                  QStringLiteral("Cannot save %1: %2.").arg(c.path, QLatin1String(c.reason)));
        // Neither case may leave a partial file at the target path.
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
}

// A full file system, as users meet it: a small memory file system mounted for the test (which
// needs the right to mount, as root has).
TEST_F(DocumentTest, SaveOntoAFullDiskSaysNoSpaceLeft) {
    // Skips unless a 64 KiB tmpfs can be mounted. The guard detaches the mount even when an
    // assertion ends the test early. As a local it is destroyed before the fixture's temporary
    // folder, so that folder is removed after the unmount.
    const QString mountPoint = Path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray where = QFile::encodeName(mountPoint);
    if (::mount("tessel-test", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&where] { ::umount2(where.constData(), MNT_DETACH); });
    CBookmarkDocument doc(services);
    doc.NewFile();
    // Far more than 64 KiB even compressed: random names.
    QByteArray noise(4096, Qt::Uninitialized);
    for (int i = 0; i < 100; ++i) {
        for (char& c : noise)
            c = char('a' + std::rand() % 26);
        doc.CurrentFolder()->AddBookmark(new CBookmark(
            QStringLiteral("https://example.org/%1").arg(i), QString::fromLatin1(noise)));
    }
    doc.SetModified();
    const QString path = mountPoint + QStringLiteral("/full.tsb");
    prompter.Then(PromptAnswer::Ok);
    EXPECT_FALSE(doc.SaveFile(path));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text,
              QStringLiteral("Cannot save %1: No space left on device.").arg(path));
    // Hidden files are listed too, so a leftover temporary file from the failed write would show
    // up here.
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// While the disk stays full, the automatic saves keep failing: the user is told once, and the
// failure stays readable (for the status bar) until a save succeeds.
TEST_F(DocumentTest, FailingAutomaticSavesAreReportedOnceUntilOneSucceeds) {
    // Five failed automatic saves in a row lead to one question only: Ok is queued just for the
    // first, and the count of 1 after the loop shows no further box was shown. AutoSaveFailure
    // keeps the message until an automatic or a manual save succeeds, and a failure after that is
    // reported again.
    const QString path = SavedFile(QStringLiteral("failing.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    for (int i = 0; i < 200; ++i)
        doc.CurrentFolder()->AddBookmark(
            new CBookmark(QStringLiteral("https://example.org/%1").arg(i),
                          QStringLiteral("Bookmark number %1").arg(i)));
    options.CompressLvl = 0;
    // Runs the three halves in order on this thread and returns false when there was nothing to
    // prepare, or when the write failed.
    const auto autoSave = [&doc] {
        std::optional<CBookmarkDocument::CPendingSave> pending = doc.PrepareAutoSave();
        if (!pending)
            return false;
        QString error;
        const bool written = CBookmarkDocument::WritePending(*pending, error);
        return doc.FinishAutoSave(*pending, written, error);
    };
    const QString failure = QStringLiteral("Cannot save %1: File too large.").arg(path);
    {
        FileSizeLimit limit(2048);
        for (int i = 0; i < 5; ++i) {
            // Each round starts modified, so PrepareAutoSave always has something to write.
            doc.SetModified();
            if (i == 0)
                prompter.Then(PromptAnswer::Ok);
            EXPECT_FALSE(autoSave());
            EXPECT_TRUE(doc.IsModified());
            EXPECT_EQ(doc.AutoSaveFailure(), failure);
        }
    }
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, failure);
    // Room again: the next automatic save succeeds quietly and ends the failure.
    EXPECT_TRUE(autoSave());
    EXPECT_TRUE(doc.AutoSaveFailure().isEmpty());
    EXPECT_EQ(prompter.asked.size(), 1u);
    // A later failure is news again.
    {
        FileSizeLimit limit(2048);
        doc.CurrentFolder()->AddBookmark(
            new CBookmark(QStringLiteral("https://late.example/"), QStringLiteral("Late")));
        doc.SetModified();
        prompter.Then(PromptAnswer::Ok);
        EXPECT_FALSE(autoSave());
    }
    // The second failure, after a success in between, raises a new question.
    EXPECT_EQ(prompter.asked.size(), 2u);
    // A manual save that succeeds ends it too.
    EXPECT_TRUE(doc.SaveFile(path));
    EXPECT_TRUE(doc.AutoSaveFailure().isEmpty());
}

// A named pipe or a device is refused at once with a reason; neither blocks nor fills memory.
TEST_F(DocumentTest, OpeningSomethingThatIsNoRegularFileIsRefusedWithTheReason) {
    // A FIFO and a symlink to /dev/zero both have to be refused before anything is read. Opening a
    // FIFO for reading waits for a writer, and /dev/zero never ends, so reading either would block
    // or grow without limit.
    const QString fifo = Path(QStringLiteral("pipe.tsb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = Path(QStringLiteral("zero.tsb"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // Should the open block on the pipe, a writer comes after a while and ends the wait, so that
    // the test fails on the message instead of hanging.
    std::atomic<bool> done{false};
    // Polls every 100 ms for up to 5 s. If the test is still running, it opens the write end
    // without blocking and closes it again. With no reader that open fails and is ignored; with a
    // reader waiting it ends the wait.
    std::thread unblock([&] {
        for (int i = 0; i < 50 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    const struct {
        QString path;
        const char* what;
    } cases[] = {{fifo, "a named pipe"}, {zero, "a device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBookmarkDocument doc(services);
        prompter.asked.clear();
        prompter.Then(PromptAnswer::Ok);
        // Open wraps the reason as "Cannot open <path>: not a regular file (<kind>)." with a full
        // stop at the end.
        EXPECT_FALSE(doc.Open(c.path));
        ASSERT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Cannot open %1: not a regular file (%2).")
                                              .arg(c.path, QLatin1String(c.what)));
        QString error;
        CBookmarkDocument read;
        EXPECT_FALSE(LoadBookmarkFile(c.path, nullptr, read, error));
        // LoadBookmarkFile returns only the bare reason, without the path or the full stop.
        EXPECT_EQ(error, QStringLiteral("not a regular file (%1)").arg(QLatin1String(c.what)));
    }
    // The thread captures done and fifo by reference, so it is stopped and joined before they go
    // out of scope.
    done = true;
    unblock.join();
}

// SaveCopyAs writes the file picked in the chooser but keeps the path, the title and the modified
// flag. SaveAs after it adopts the new path and clears the flag.
TEST_F(DocumentTest, SaveCopyAsKeepsPathTitleAndModifiedState) {
    const QString path = SavedFile(QStringLiteral("orig.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    doc.SetModified();
    const QString copy = Path(QStringLiteral("copy.tsb"));
    files.answers.push_back(copy);
    ASSERT_TRUE(doc.SaveCopyAs());
    EXPECT_EQ(doc.PathName(), path);
    // Without portable paths, the title is the full path.
    EXPECT_EQ(doc.Title(), path);
    EXPECT_TRUE(doc.IsModified());
    CBookmarkDocument read;
    QString error;
    EXPECT_TRUE(LoadBookmarkFile(copy, nullptr, read, error));
    // Save as takes the new path.
    const QString other = Path(QStringLiteral("other.tsb"));
    files.answers.push_back(other);
    ASSERT_TRUE(doc.SaveAs());
    EXPECT_EQ(doc.PathName(), other);
    EXPECT_FALSE(doc.IsModified());
}

// With portable options and a resolver rooted at the temporary folder, the title adds the path
// relative to that root in brackets. Without a resolver, the title is just the path, even with
// portable options.
TEST_F(DocumentTest, TitleInPortableMode) {
    COptionsSheet portable(store, true);
    const CPortablePathResolver resolver(dir.path());
    // Changing services only affects documents built after the change, which is why plain is
    // constructed after the resolver is removed.
    services.Options = &portable;
    services.PortablePaths = &resolver;
    CBookmarkDocument doc(services);
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString path = Path(QStringLiteral("sub/p.tsb"));
    doc.SetPathName(path);
    EXPECT_EQ(doc.Title(), QStringLiteral("%1 [./sub/p.tsb]").arg(path));
    services.PortablePaths = nullptr;
    CBookmarkDocument plain(services);
    plain.SetPathName(path);
    EXPECT_EQ(plain.Title(), path);
}

// Three bookmarks with security levels 0, 1 and 2 sit in a top folder, a subfolder and the trash.
// After the pass phrase change, level 0 keeps its exact bytes, while both fields at levels 1 and 2
// decode with the new key to the original text, and the document counts as modified.
TEST_F(DocumentTest, MasterPasswordChangeReencodesPasswordFields) {
    CBookmarkDocument doc(services);
    doc.NewFile();
    const CBlowfish oldKey(QStringLiteral("old key"));
    const CBlowfish newKey(QStringLiteral("new key"));
    CFolder* mine = doc.FirstRoot()->Folders.first();
    CBookmark* levels[3] = {};
    CFolder* sub = AddFolder(mine, QStringLiteral("sub"));
    for (int level = 0; level < 3; ++level) {
        CBookmark* b = AddBookmark(level == 2   ? &doc.Trash()
                                   : level == 1 ? sub
                                                : mine,
                                   QString::number(level), QStringLiteral("u"));
        b->Security = level;
        // The accented character checks that text outside ASCII survives encoding under the old
        // key and again under the new one.
        ASSERT_TRUE(EncodeField(QStringLiteral("pw\u00e9"), level, &oldKey, b->PasswordData));
        ASSERT_TRUE(EncodeField(QStringLiteral("custom"), level, &oldKey, b->CustomTextData));
        levels[level] = b;
    }
    const QByteArray level0 = levels[0]->PasswordData;
    doc.OnPassPhraseChanged(oldKey, newKey);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(levels[0]->PasswordData, level0);
    for (int level = 1; level < 3; ++level) {
        SCOPED_TRACE(level);
        QString text;
        ASSERT_TRUE(DecodeField(levels[level]->PasswordData, level, &newKey, text));
        EXPECT_EQ(text, QStringLiteral("pw\u00e9"));
        ASSERT_TRUE(DecodeField(levels[level]->CustomTextData, level, &newKey, text));
        EXPECT_EQ(text, QStringLiteral("custom"));
    }
}

// Together with the folders NewFile created, a and b give 4 folders. The trash bookmark counts
// among the 3 bookmarks. Two URLs are distinct and one is a duplicate. Without a key, the
// user-name and password figures stay empty; with the key, only one carries a user name and only
// one counts as having a password, since two stores an encoded empty password.
TEST_F(DocumentTest, StatisticsFigures) {
    CBookmarkDocument doc(services);
    doc.NewFile();
    const CBlowfish key(QStringLiteral("k"));
    CFolder* mine = doc.FirstRoot()->Folders.first();
    AddFolder(AddFolder(mine, QStringLiteral("a")), QStringLiteral("b"));
    CBookmark* one = AddBookmark(mine, QStringLiteral("1"), QStringLiteral("http://same/"));
    CBookmark* two = AddBookmark(mine, QStringLiteral("2"), QStringLiteral("http://same/"));
    AddBookmark(&doc.Trash(), QStringLiteral("3"), QStringLiteral("http://other/"));
    one->UserName = QStringLiteral("me");
    one->Security = 1;
    ASSERT_TRUE(EncodeField(QStringLiteral("secret"), 1, &key, one->PasswordData));
    two->Security = 0;
    ASSERT_TRUE(EncodeField(QString(), 0, &key, two->PasswordData));
    // The URL index is filled by hand for all three bookmarks before the figures are taken.
    for (CBookmark* b : {one, two})
        doc.Urls().IndexBookmark(b);
    doc.Urls().IndexBookmark(doc.Trash().Bookmarks.first());
    const CDocumentStatistics out = doc.Statistics(nullptr);
    EXPECT_EQ(out.Folders, 4);
    EXPECT_EQ(out.Bookmarks, 3);
    EXPECT_EQ(out.DistinctUrls, 2);
    EXPECT_EQ(out.Duplicates, 1);
    EXPECT_FALSE(out.WithUserNames.has_value());
    const CDocumentStatistics in = doc.Statistics(&key);
    EXPECT_EQ(in.WithUserNames, 1);
    EXPECT_EQ(in.WithPasswords, 1);
}

// Deleting the preselected folder clears the preselection and removes the saved search that points
// at it. The search with no folder stays, so one remains.
TEST_F(DocumentTest, PreselectedFolderDestroyedTakesItsSavedSearches) {
    CBookmarkDocument doc(services);
    doc.NewFile();
    CFolder* target = AddFolder(doc.FirstRoot(), QStringLiteral("target"));
    doc.SetPreselectedFolder(target);
    CFindCriteria finder;
    finder.Folder = target;
    doc.SavedSearches().AddSavedSearch(
        std::make_unique<CSavedSearchItem>(QStringLiteral("s"), finder));
    finder.Folder = nullptr;
    doc.SavedSearches().AddSavedSearch(
        std::make_unique<CSavedSearchItem>(QStringLiteral("t"), finder));
    ASSERT_TRUE(target->Delete(nullptr));
    EXPECT_EQ(doc.PreselectedFolder(), nullptr);
    EXPECT_EQ(doc.SavedSearches().GetCount(), 1);
}

// Asking for the search results folder leaves the current folder unchanged.
TEST_F(DocumentTest, SearchResultsFolderIsNeverCurrent) {
    CBookmarkDocument doc(services);
    doc.NewFile();
    CFolder* before = doc.CurrentFolder();
    doc.SetCurrentFolder(&doc.SearchResults());
    EXPECT_EQ(doc.CurrentFolder(), before);
}

// The file is sent under its own path and named by the document's title. The HTML mail's
// attachment gets the file's base name with .html, and its body comes from the callback, here the
// name "Bookmarks" inside a fixed UTF-8 page frame. A failed send shows the sender's error text
// unchanged.
TEST_F(DocumentTest, MailTheFileAndTheHtmlPage) {
    const QString path = SavedFile(QStringLiteral("mail.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    ASSERT_TRUE(doc.EmailBookmarkFile());
    ASSERT_EQ(mail.sent.size(), 1u);
    EXPECT_EQ(mail.sent[0].Subject, QStringLiteral("My Internet Bookmarks"));
    EXPECT_EQ(mail.sent[0].AttachmentPath, path);
    EXPECT_EQ(mail.sent[0].AttachmentName, doc.Title());
    ASSERT_TRUE(doc.EmailHtml([](const CFolder& f) { return f.Name.toUtf8(); }));
    ASSERT_EQ(mail.sent.size(), 2u);
    EXPECT_EQ(mail.sent[1].AttachmentName, QStringLiteral("mail.html"));
    EXPECT_EQ(mail.attachmentBytes[1],
              QByteArray("<html>\n<head>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                         "charset=UTF-8\">\n</head><body>\nBookmarks</body></html>"));
    mail.fail = true;
    prompter.Then(PromptAnswer::Ok);
    EXPECT_FALSE(doc.EmailBookmarkFile());
    EXPECT_EQ(prompter.asked.back().text, QStringLiteral("Send Mail failed to send message."));
}

// Watching needs an event loop.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_store";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop until the condition holds (the guard only keeps a broken watcher from
// hanging the test).
template <class F> bool SpinUntil(F done) {
    QDeadlineTimer guard(20000);
    while (!done() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// With watching on, the document's own Save raises no question even after ten 50 ms rounds of
// event processing. A file written by another document raises question 261; Yes reloads the
// content (one bookmark) and watching goes on.
TEST_F(DocumentTest, OutsideChangeAsksToReloadAndOwnSaveDoesNot) {
    App();
    options.WatchDoc = true;
    const QString path = SavedFile(QStringLiteral("watched.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    ASSERT_TRUE(doc.IsWatching());
    // The document's own save.
    doc.SetModified();
    ASSERT_TRUE(doc.Save());
    // Gives any change notice from the document's own save time to arrive before checking that
    // none was asked about.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(prompter.asked.empty());
    // Another program replaces the file: message 261, Yes reloads.
    CBookmarkDocument other;
    other.NewFile();
    AddBookmark(other.FirstRoot(), QStringLiteral("new"), QStringLiteral("http://new/"));
    QThread::msleep(20);
    QString error;
    ASSERT_TRUE(SaveBookmarkFile(path, nullptr, other, error));
    prompter.Then(PromptAnswer::Yes);
    int reloads = 0;
    // Connected before the event loop runs again, so the reload triggered by the outside write
    // cannot happen unseen.
    doc.Reloaded.connect([&] { ++reloads; });
    ASSERT_TRUE(SpinUntil([&] { return reloads > 0; }));
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, 261);
    EXPECT_TRUE(prompter.asked[0].text.startsWith(path));
    EXPECT_EQ(doc.Urls().GetBookmarkCount(), 1);
    EXPECT_TRUE(doc.IsWatching());
}

// The change handler is called directly, so no event loop is needed. No keeps the loaded content,
// and a notice for any other path is ignored without a question.
TEST_F(DocumentTest, ChangeNotificationsAnsweredNoKeepTheDocument) {
    options.WatchDoc = true;
    const QString path = SavedFile(QStringLiteral("keep-me.tsb"));
    CBookmarkDocument doc(services);
    ASSERT_TRUE(doc.Open(path));
    const qsizetype count = doc.Urls().GetBookmarkCount();
    prompter.Then(PromptAnswer::No);
    doc.OnWatchedFileChanged(path);
    EXPECT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(doc.Urls().GetBookmarkCount(), count);
    // Another path is ignored.
    doc.OnWatchedFileChanged(Path(QStringLiteral("else.tsb")));
    EXPECT_EQ(prompter.asked.size(), 1u);
}

} // namespace

// A write that the file system cuts short (here a file size limit) fails and leaves the file
// as it was, also for the small body that a buffered write would have kept in memory.
TEST(DocumentFileWrite, ShortWriteFailsAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.tsb"));
    CBookmarkDocument doc;
    doc.NewFile();
    QString error;
    ASSERT_TRUE(doc.WriteFile(path, 1, error)) << error.toStdString();
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    for (int i = 0; i < 50; ++i) {
        auto* b = new CBookmark(QStringLiteral("https://example.org/%1").arg(i),
                                QStringLiteral("Bookmark %1").arg(i));
        doc.CurrentFolder()->AddBookmark(b);
    }
    {
        // Only 16 bytes above the old size: a body this small could sit in a write buffer, so the
        // failure must be caught when the data reaches the disk.
        FileSizeLimit limit(old.size() + 16);
        EXPECT_FALSE(doc.WriteFile(path, 0, error));
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cut.tsb")});
}

// Every way the document writes its file leaves it to its owner alone, whatever the umask and
// the old file's mode allow: passwords of a file without a master password are only scrambled.
TEST_F(DocumentTest, EverySaveWritesTheFileAndItsBackupForItsOwnerOnly) {
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    // Keeps the permission and special bits, so setuid, setgid or sticky bits would also make the
    // comparison fail.
    const auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    struct Case {
        const char* name;
        std::function<bool(CBookmarkDocument&, const QString& path)> save;
    };
    const Case cases[] = {
        {"save", [](CBookmarkDocument& doc, const QString&) { return doc.Save(); }},
        {"automatic save", [](CBookmarkDocument& doc, const QString&) { return doc.AutoSave(); }},
        {"automatic save on a worker",
         [](CBookmarkDocument& doc, const QString&) {
             // When nothing is pending, written stays false without calling WritePending, and the
             // lambda returns false.
             std::optional<CBookmarkDocument::CPendingSave> pending = doc.PrepareAutoSave();
             QString error;
             const bool written = pending && CBookmarkDocument::WritePending(*pending, error);
             return pending && doc.FinishAutoSave(*pending, written, error);
         }},
        {"save as a new file",
         [this](CBookmarkDocument& doc, const QString& path) {
             // The chooser answers with a new name, so the document's path changes and the mode
             // check below reads the new file.
             files.answers.push_back(path + QStringLiteral(".new"));
             return doc.SaveAs();
         }},
    };
    options.BackupOnAutoSave = true;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, so a backup left by an earlier case cannot satisfy this one.
        const QString path = SavedFile(QStringLiteral("shared%1.tsb").arg(++n));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
        CBookmarkDocument doc(services);
        ASSERT_TRUE(doc.Open(path));
        doc.SetModified();
        ASSERT_TRUE(c.save(doc, path));
        // PathName is used rather than path, so the save-as case checks the file it actually
        // wrote.
        EXPECT_EQ(mode(doc.PathName()), 0600u);
        const QString backup = path + QStringLiteral(".BAK1");
        // Only the automatic saves have BackupOnAutoSave turned on; where no backup was made,
        // nothing is checked.
        if (QFile::exists(backup)) {
            EXPECT_EQ(mode(backup), 0600u);
        }
    }
}
