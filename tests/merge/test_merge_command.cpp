// Runs the built tesselcli merge on files written here.
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "store/merge/MergeBases.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Code stays -1 unless the process result replaces it.
struct CliRun {
    int Code = -1;
    QString Out;
    QString Err;
};

// Config and data folders point into the test's temporary folder, so settings and kept merge bases
// never leak between tests. TESSEL_PASSWORD_FILE is removed first, so an outer value never reaches
// the command. Only a non-empty password writes the owner-only password file and names it.
CliRun Cli(const QTemporaryDir& dir, const QStringList& args, const QString& password = {}) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.remove("TESSEL_PASSWORD_FILE");
    if (!password.isEmpty()) {
        QFile f(dir.filePath("password"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(password.toUtf8() + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        env.insert("TESSEL_PASSWORD_FILE", dir.filePath("password"));
    }
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("TESSEL_BIN_DIR") + "/tesselcli", args);
    // A timeout is recorded as a failure, but the test still goes on with whatever exit code and
    // output the process left.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Searches depth first, a folder's own bookmarks before its subfolders, and returns the first
// bookmark with that exact name, or nullptr.
CBookmark* Find(const CFolder* folder, const QString& name) {
    for (CBookmark* b : folder->Bookmarks)
        if (b->Name == name)
            return b;
    for (const CFolder* f : folder->Folders)
        if (CBookmark* hit = Find(f, name))
            return hit;
    return nullptr;
}

// dir is declared first, so it exists before the paths below are built from it.
struct Files {
    QTemporaryDir dir;
    QString base = dir.filePath("base.tsb");
    QString ours = dir.filePath("ours.tsb");
    QString theirs = dir.filePath("theirs.tsb");
    QString out = dir.filePath("out.tsb");

    // Three versions: ours renames News and adds Here; theirs moves Mail into a new folder and
    // renames News otherwise.
    void Write(const QString& oursPassword = {}, const QString& theirsPassword = {}) {
        CBookmarkDocument doc;
        doc.NewFile();
        // The bookmarks go into the first folder of the first root, which the merge output reports
        // as Bookmarks/My Bookmarks.
        CFolder* mine = doc.FirstRoot()->Folders.first();
        mine->AddBookmark(new CBookmark("http://n/", "News"));
        mine->AddBookmark(new CBookmark("http://m/", "Mail"));
        Save(doc, base, oursPassword);
        CBookmarkDocument o;
        // Ours and theirs both start from base's archive, so all three files describe the same
        // bookmarks before the edits.
        o.ReadArchive(doc.WriteArchive());
        Find(o.FirstRoot(), "News")->Name = "News here";
        o.FirstRoot()->Folders.first()->AddBookmark(new CBookmark("http://h/", "Here"));
        Save(o, ours, oursPassword);
        CBookmarkDocument t;
        t.ReadArchive(doc.WriteArchive());
        Find(t.FirstRoot(), "News")->Name = "News there";
        auto* work = new CFolder("Work");
        t.FirstRoot()->AddFolder(work);
        CFolder* tm = t.FirstRoot()->Folders.first();
        // Moves the one bookmark Mail out of the first folder into Work, which the merge reports
        // as "Moved: Bookmarks/Work/Mail".
        tm->RemoveBookmarks(tm->FindBookmark(Find(tm, "Mail")), 1, work);
        QThread::msleep(20); // theirs is the newer file
        Save(t, theirs, theirsPassword);
    }
    // A password protects the document and sets its master digest before writing; an empty one
    // writes it unprotected.
    static void Save(CBookmarkDocument& doc, const QString& path, const QString& password) {
        if (!password.isEmpty()) {
            doc.ProtectOriginal();
            doc.SetMasterDigest(CDigest::OfPassword(password));
        }
        QString error;
        ASSERT_TRUE(doc.WriteFile(path, 1, error)) << error.toStdString();
    }
};

// Both sides rename News, which is the one conflict; Here and the move of Mail merge without one.
TEST(MergeCommand, MergesThreeFilesIntoTheOutput) {
    Files f;
    f.Write();
    const CliRun r = Cli(f.dir, {"merge", f.base, f.ours, f.theirs, "--output", f.out});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("ours: Added: Bookmarks/My Bookmarks/Here")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("theirs: Moved: Bookmarks/Work/Mail")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("1 conflict\n")) << r.Out.toStdString();
    CBookmarkDocument merged;
    QString error;
    ASSERT_TRUE(merged.ReadFile(f.out, nullptr, nullptr, error));
    EXPECT_TRUE(Find(merged.FirstRoot(), "Here"));
    // Folders[1] is Work, appended after the first folder.
    ASSERT_EQ(merged.FirstRoot()->Folders.size(), 2);
    EXPECT_TRUE(Find(merged.FirstRoot()->Folders[1], "Mail"));
    // Theirs was written last: its name stays, ours is kept in the comment under its file's
    // name.
    ASSERT_TRUE(Find(merged.FirstRoot(), "News there"));
    EXPECT_EQ(Find(merged.FirstRoot(), "News there")->Comment, "Name on ours.tsb: News here");
}

// Without the password the command fails with exit code 1. With it, the merge succeeds, and the
// output is still protected: reading it with no password fails.
TEST(MergeCommand, ProtectedFilesNeedTheirPasswordAndStayProtected) {
    Files f;
    f.Write("secret", "secret");
    const CliRun without = Cli(f.dir, {"merge", f.base, f.ours, f.theirs, "--output", f.out});
    EXPECT_EQ(without.Code, 1);
    EXPECT_TRUE(without.Err.contains("master password")) << without.Err.toStdString();
    const CliRun r = Cli(f.dir, {"merge", f.base, f.ours, f.theirs, "--output", f.out}, "secret");
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    CBookmarkDocument merged;
    QString error;
    EXPECT_FALSE(merged.ReadFile(f.out, nullptr, nullptr, error));
}

// The merge is refused before anything is written, so no output file appears.
TEST(MergeCommand, RefusesFilesUnderDifferentMasterPasswords) {
    Files f;
    f.Write("secret", "other");
    const CliRun r = Cli(f.dir, {"merge", f.base, f.ours, f.theirs, "--output", f.out}, "secret");
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains("do not have the same master password")) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(f.out));
}

// The two-file form merges theirs into ours over the base kept for ours; with no kept base it
// fails with exit code 1.
TEST(MergeCommand, MergesACopyIntoTheFileOverTheKeptBase) {
    Files f;
    f.Write();
    const CliRun none = Cli(f.dir, {"merge", f.ours, f.theirs});
    EXPECT_EQ(none.Code, 1);
    EXPECT_TRUE(none.Err.contains("no kept version")) << none.Err.toStdString();
    // The base tesselbox would have kept when it read the file.
    CBookmarkDocument base;
    QString error;
    ASSERT_TRUE(base.ReadFile(f.base, nullptr, nullptr, error));
    const CMergeBases bases(f.dir.filePath("data/tessel/merge-bases"));
    // Keeps base's archive as the version last read for the path of ours, in the same folder that
    // Cli points the command's data to.
    ASSERT_TRUE(bases.Keep({f.ours, base.WriteArchive(), {}, {}}));
    const CliRun r = Cli(f.dir, {"merge", f.ours, f.theirs});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    CBookmarkDocument merged;
    ASSERT_TRUE(merged.ReadFile(f.ours, nullptr, nullptr, error));
    EXPECT_TRUE(Find(merged.FirstRoot(), "Here"));
    EXPECT_TRUE(Find(merged.FirstRoot(), "Mail"));
    EXPECT_EQ(merged.FirstRoot()->Folders.size(), 2);
    // The copy leaves the folder, as the window's merge moves it.
    EXPECT_FALSE(QFile::exists(f.theirs));
    const QString aside = f.dir.filePath("data/tessel/merged-copies/theirs.tsb");
    EXPECT_TRUE(QFile::exists(aside));
    EXPECT_TRUE(r.Out.contains("moved " + f.theirs)) << r.Out.toStdString();

    // The same copy back (another device syncs it again) is never applied again: its merge over
    // the file would undo the rename and the new folder.
    ASSERT_TRUE(QFile::copy(aside, f.theirs));
    Find(merged.FirstRoot(), "Here")->Name = "Here, renamed after the merge";
    ASSERT_TRUE(merged.WriteFile(f.ours, 1, error));
    const CliRun again = Cli(f.dir, {"merge", f.ours, f.theirs});
    ASSERT_EQ(again.Code, 0) << again.Err.toStdString();
    EXPECT_TRUE(again.Out.contains("was merged before")) << again.Out.toStdString();
    CBookmarkDocument after;
    ASSERT_TRUE(after.ReadFile(f.ours, nullptr, nullptr, error));
    EXPECT_TRUE(Find(after.FirstRoot(), "Here, renamed after the merge"));
    EXPECT_EQ(after.FirstRoot()->Folders.size(), 2);
    EXPECT_FALSE(QFile::exists(f.theirs));
}

// tesselcli's writing commands keep the version they write as the base, as tesselbox does:
// another machine's copy of the first import merges into the file twice imported since.
TEST(MergeCommand, AWritingCommandKeepsTheBaseForALaterMerge) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Bookmarks.tsb");
    const QString copy = dir.filePath("Bookmarks.sync-conflict-20261213-101500-ABCDEFG.tsb");
    // Writes a single URL into urls.txt, truncating it each time, and imports it into the bookmark
    // file with tesselcli.
    const auto import = [&](const QString& url) {
        QFile list(dir.filePath("urls.txt"));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(url.toUtf8() + "\n");
        list.close();
        return Cli(dir, {"import", file, "--text", list.fileName()});
    };
    const CliRun first = import("https://first.example/");
    ASSERT_EQ(first.Code, 0) << first.Err.toStdString();
    {
        // The other machine's edit of the first import.
        CBookmarkDocument other;
        QString error;
        ASSERT_TRUE(other.ReadFile(file, nullptr, nullptr, error));
        other.FirstRoot()->AddBookmark(new CBookmark("http://there/", "There"));
        // The pause gives the copy a later file time than the first import.
        QThread::msleep(20);
        ASSERT_TRUE(other.WriteFile(copy, 1, error));
    }
    const CliRun second = import("https://second.example/");
    ASSERT_EQ(second.Code, 0) << second.Err.toStdString();
    // The merge works only because the second import kept its own result as the base; the copy's
    // There and both imported URLs must all survive.
    const CliRun r = Cli(dir, {"merge", file, copy});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    CBookmarkDocument merged;
    QString error;
    ASSERT_TRUE(merged.ReadFile(file, nullptr, nullptr, error));
    EXPECT_TRUE(Find(merged.FirstRoot(), "There"));
    const auto hasUrl = [&](const char* url) {
        return merged.Urls().IsBookmarked(QString::fromLatin1(url), false);
    };
    EXPECT_TRUE(hasUrl("https://first.example/"));
    EXPECT_TRUE(hasUrl("https://second.example/"));
}

// One file after merge is too few; the command exits with code 2 and prints its usage.
TEST(MergeCommand, SaysHowToUseIt) {
    QTemporaryDir dir;
    const CliRun r = Cli(dir, {"merge", "a.tsb"});
    EXPECT_EQ(r.Code, 2);
    EXPECT_TRUE(r.Err.contains("usage: tesselcli merge")) << r.Err.toStdString();
}

} // namespace
