/*
 * Tests the backup series kept beside a source file. These cases cover how CBackup expands a name
 * pattern into backup paths, rotates numbered backups once backup 2 is old enough, replaces only
 * backup 1 otherwise, and deletes those beyond the count. They also cover how BackupFiles copies
 * files and reads last-write times. The fixture gives each test a temporary folder and builds a
 * CBackup for "my.tsb" with pattern "%f.BAK%n", rotation age 1 and a fixed clock. Each case writes
 * files and their times through the BackupTest helpers, runs one call, then compares backups 1 to
 * 9 with an expected list.
 */
#include "backup/Backup.h"
#include "backup/BackupFiles.h"

#include "BackupTestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace BackupTest;

namespace {

class BackupSeriesTest : public ::testing::Test {
protected:
    // Every other helper writes into dir, so a folder that could not be made stops the test before
    // anything runs.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Source() const { return Path("my.tsb"); }
    // Bak(3) gives "<dir>/my.tsb.BAK3", the name the "%f.BAK%n" pattern set in Series is expected
    // to produce for number 3.
    QString Bak(int n) const { return Path(QStringLiteral("my.tsb.BAK%1").arg(n)); }

    // The clock is fixed at now, so the age of backup 2 depends only on the times each case
    // writes, not on when the test runs; with rotation age 1 the cases below expect rotation once
    // backup 2 is one whole day old.
    CBackup Series(const QDateTime& now) const {
        CBackup b(Source());
        b.SetPattern("%f.BAK%n");
        b.SetRotationAge(1);
        b.SetClock([now] { return now; });
        return b;
    }

    // Contents of backups 1..9, "-" for a missing one.
    std::vector<QByteArray> Contents() const {
        std::vector<QByteArray> out;
        for (int k = 1; k <= 9; ++k)
            out.push_back(Read(Bak(k)));
        return out;
    }

    void ExpectSeries(std::vector<QByteArray> expected) const {
        // Padding with "-" lets a case list only the leading backups and still require all later
        // ones to be absent, e.g. {"v1"} checks backup 1 holds v1 and 2 to 9 are missing.
        expected.resize(9, "-");
        EXPECT_EQ(Contents(), expected);
    }

    // Backups 1..n holding "old1".."oldn", backup 2 and up two days old.
    void MakeOldSeries(int n) const {
        // Backup 1 is one day old and each backup k from 2 up is 2k days old (backup 2 four days,
        // backup 3 six), so backup 2 is always old enough to rotate and higher numbers are older
        // still.
        for (int k = 1; k <= n; ++k)
            Write(Bak(k), "old" + QByteArray::number(k), Ago(k == 1 ? kDay : 2 * kDay * k));
    }

    QTemporaryDir dir;
};

// The rows show %f becoming the backup folder plus the source name, where the folder defaults to
// the source's own, and %n becoming the number. A doubled "%" becomes one, while an unknown "%x"
// or a trailing lone "%" stays as written. A pattern without %f, like "%n%", gets no folder at
// all.
TEST(BackupNames, ExpandsThePattern) {
    struct Case {
        const char* pattern;
        const char* folder;
        int number;
        const char* expected;
    };
    const Case cases[] = {
        {"%f%n", "", 3, "/data/my.tsb3"},
        {"%f.BAK%n", "", 1, "/data/my.tsb.BAK1"},
        {"%f.BAK%n", "/backups", 9, "/backups/my.tsb.BAK9"},
        {"%f.BAK%n", "/backups/", 2, "/backups/my.tsb.BAK2"},
        {"%f.BAK-DD6C#%n", "/backups", 1, "/backups/my.tsb.BAK-DD6C#1"},
        {"%f.%%%n", "", 4, "/data/my.tsb.%4"},
        {"%f.%x%n", "", 5, "/data/my.tsb.%x5"},
        {"%n%", "", 6, "6%"},
        {"%f%f", "", 0, "/data/my.tsb/data/my.tsb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CBackup b("/data/my.tsb", c.folder);
        b.SetPattern(c.pattern);
        EXPECT_EQ(b.Name(c.number), c.expected);
    }
}

// The source path is split at its last slash. The folder gains a trailing slash when set, and
// setting it empty brings back the source's folder; "%f%n" and rotation age 0 are the defaults.
TEST(BackupNames, SplitsTheSourceAndDefaultsTheFolder) {
    CBackup b("/data/sub/my.tsb");
    EXPECT_EQ(b.SourceFolder(), "/data/sub/");
    EXPECT_EQ(b.SourceName(), "my.tsb");
    EXPECT_EQ(b.Folder(), "/data/sub/");
    EXPECT_EQ(b.Pattern(), "%f%n");
    EXPECT_EQ(b.RotationAge(), 0);
    b.SetFolder("/elsewhere");
    EXPECT_EQ(b.Folder(), "/elsewhere/");
    b.SetFolder("");
    EXPECT_EQ(b.Folder(), "/data/sub/");
}

// The life of a new file's series with 3 backups kept: the first backup, the second moving the
// first up (backup 2 missing), later ones within a day only replacing backup 1, an unchanged
// file making none, and the daily rotation deleting the oldest beyond the count.
TEST_F(BackupSeriesTest, SeriesOfANewFile) {
    // Each step rewrites the source unless content is null, then runs one Backup(3) with the clock
    // at start plus clock seconds.
    struct Step {
        const char* what;
        const char* content; // nullptr: the source is left as it is
        qint64 sourceTime;   // seconds after the start
        qint64 clock;        // seconds after the start
        std::vector<QByteArray> expected;
    };
    // Step two rotates because backup 2 is missing. In step five backup 2 still holds v1, whose
    // copy kept the source time start-10, and the clock stands at start+kDay-9, so its age is
    // kDay+1 seconds and the series rotates. In step six the new backup 2 (v3, time start+120) is
    // kDay-115 seconds old, so only backup 1 is replaced. In step seven it is 2*kDay+10 old, and
    // after rotating v1 would be backup 4, beyond the count, so it goes.
    const Step steps[] = {
        {"first backup", "v1", -10, 0, {"v1"}},
        {"backup 2 missing moves backup 1 up", "v2", 60, 70, {"v2", "v1"}},
        {"backup 2 young: only backup 1 replaced", "v3", 120, 130, {"v3", "v1"}},
        {"unchanged file makes none", nullptr, 0, 200, {"v3", "v1"}},
        {"backup 2 a day old: rotation", "v4", kDay - 20, kDay - 10 + 1, {"v4", "v3", "v1"}},
        {"again within a day of the new backup 2", "v5", kDay, kDay + 5, {"v5", "v3", "v1"}},
        {"next day: the oldest beyond 3 is deleted",
         "v6",
         2 * kDay,
         2 * kDay + 130,
         {"v6", "v5", "v3"}},
    };
    // start is read once so every step's times are offsets from the same instant.
    const QDateTime start = Now();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.content)
            Write(Source(), s.content, start.addSecs(s.sourceTime));
        CBackup b = Series(start.addSecs(s.clock));
        EXPECT_TRUE(b.Backup(3));
        ExpectSeries(s.expected);
        // A copy carries the last-write time of the state it holds.
        EXPECT_EQ(LastWriteMs(Bak(1)), LastWriteMs(Source()));
    }
}

// Backup 1 is an hour old; a source at that same time or an hour older counts as unchanged despite
// its new content. Backup still returns true and backup 1 keeps "newest", so the decision rests on
// last-write times, not content.
TEST_F(BackupSeriesTest, UnchangedOrOlderSourceCopiesNothing) {
    struct Case {
        const char* what;
        qint64 sourceAgo;
    };
    const Case cases[] = {{"same time as backup 1", 3600}, {"older than backup 1", 7200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(Bak(1), "newest", Ago(3600));
        Write(Source(), "changed content", Ago(c.sourceAgo));
        EXPECT_TRUE(Series(Now()).Backup(3));
        ExpectSeries({"newest"});
    }
}

TEST_F(BackupSeriesTest, AgeOfBackupTwoCountsWholeDaysWithHalfASecond) {
    struct Case {
        qint64 ageMs;
        int days;
        bool rotates;
    };
    // Ages are in milliseconds, and the expected days match adding half a second and counting
    // whole days. For example, kDay*1000-600 gives 0, kDay*1000-400 gives 1 and rotates, and
    // 2*kDay*1000-501 still gives 1. A backup 2 half a day in the future gives 0.
    const Case cases[] = {
        {kDay * 1000 - 600, 0, false}, {kDay * 1000 - 400, 1, true},
        {kDay * 1000, 1, true},        {2 * kDay * 1000 - 501, 1, true},
        {10 * kDay * 1000, 10, true},  {-kDay * 500, 0, false}, // a backup time in the future
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ageMs);
        Write(Bak(1), "b1", Ago(10));
        Write(Bak(2), "b2", Now().addMSecs(-c.ageMs));
        // A rotating case leaves b2 in backup 3, which would show up in the next non-rotating
        // case's expectation.
        QFile::remove(Bak(3));
        Write(Source(), "src", Ago(1));
        CBackup b = Series(Now());
        EXPECT_EQ(b.AgeOfSecondDays(), c.days);
        EXPECT_TRUE(b.Backup(3));
        if (c.rotates)
            ExpectSeries({"src", "b1", "b2"});
        else
            ExpectSeries({"src", "b2"});
    }
}

// With no readable backup 2 the age is the largest int, which makes the series rotate, as step two
// of SeriesOfANewFile shows.
TEST_F(BackupSeriesTest, MissingBackupTwoCountsAsOldest) {
    EXPECT_EQ(Series(Now()).AgeOfSecondDays(), std::numeric_limits<int>::max());
    // A folder in place of backup 2 cannot be read as a file either.
    ASSERT_TRUE(QDir(dir.path()).mkdir("my.tsb.BAK2"));
    EXPECT_EQ(Series(Now()).AgeOfSecondDays(), std::numeric_limits<int>::max());
}

// Existing backups come from MakeOldSeries, so backup 2 is old enough to rotate. Count 3 after 5
// deletes old3 to old5, moves old1 to 2 and old2 to 3, and copies new into 1; count 0 deletes
// everything yet still makes the copy.
TEST_F(BackupSeriesTest, CountDecidesHowManyStay) {
    struct Case {
        const char* what;
        int existing;
        int count;
        std::vector<QByteArray> expected;
    };
    const Case cases[] = {
        {"count 1 leaves only backup 1", 5, 1, {"new"}},
        {"count 3 after 5: 3 to 9 deleted, 2 and 1 move up", 5, 3, {"new", "old1", "old2"}},
        {"count 9 keeps nine",
         9,
         9,
         {"new", "old1", "old2", "old3", "old4", "old5", "old6", "old7", "old8"}},
        {"count 0 deletes them all before the copy", 4, 0, {"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Backups 1 to 9 are cleared so one case's files cannot leak into the next.
        for (int k = 1; k <= 9; ++k)
            QFile::remove(Bak(k));
        MakeOldSeries(c.existing);
        Write(Source(), "new", Ago(5));
        EXPECT_TRUE(Series(Now()).Backup(c.count));
        ExpectSeries(c.expected);
    }
}

// Counts below 0 or above 9 make Backup return false, and backups 1 and 2 stay as they were even
// though the source is newer.
TEST_F(BackupSeriesTest, CountOutOfRangeFailsWithoutTouchingAnything) {
    MakeOldSeries(2);
    Write(Source(), "new", Ago(5));
    for (int count : {-1, 10, 100}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(Series(Now()).Backup(count));
        ExpectSeries({"old1", "old2"});
    }
}

// DeleteFrom(3) removes backups 3 and up, read-only ones included, and returns how many went: 4
// for backups 3 to 6, then 0 when none are left.
TEST_F(BackupSeriesTest, DeleteFromRemovesReadOnlyBackupsAndCounts) {
    MakeOldSeries(6);
    SetMode(Bak(4), 0444);
    SetMode(Bak(6), 0400);
    CBackup b = Series(Now());
    EXPECT_EQ(b.DeleteFrom(3), 4);
    ExpectSeries({"old1", "old2"});
    EXPECT_EQ(b.DeleteFrom(3), 0);
}

TEST_F(BackupSeriesTest, ReadOnlyBackupsDoNotStopTheSeries) {
    MakeOldSeries(3);
    for (int k = 1; k <= 3; ++k)
        SetMode(Bak(k), 0444);
    Write(Source(), "new", Ago(5));
    EXPECT_TRUE(Series(Now()).Backup(3));
    ExpectSeries({"new", "old1", "old2"});
    // The moved backup keeps its attribute; the new copy is never read-only.
    EXPECT_EQ(Mode(Bak(2)), 0444u);
    EXPECT_TRUE(Mode(Bak(1)) & S_IWUSR);

    // Within the day a read-only backup 1 is replaced all the same.
    SetMode(Bak(1), 0444);
    // Backup 2 is made a minute old so the second run stays within the day and only replaces
    // backup 1.
    SetLastWrite(Bak(2), Ago(60));
    Write(Source(), "newer", Ago(1));
    EXPECT_TRUE(Series(Now()).Backup(3));
    ExpectSeries({"newer", "old1", "old2"});
}

// Rotate(3) returns false and moves nothing because backup 2 cannot be renamed onto the folder.
// Backup(3) still returns true and replaces backup 1, leaving backup 2 and the folder at 3 in
// place.
TEST_F(BackupSeriesTest, FailedRenameEndsTheRotationButTheNewestCopyIsMade) {
    MakeOldSeries(2);
    // Something that is not a file sits where backup 3 goes: it is not deleted and the move
    // of backup 2 onto it fails.
    ASSERT_TRUE(QDir(dir.path()).mkpath("my.tsb.BAK3/inside"));
    Write(Source(), "new", Ago(5));
    CBackup b = Series(Now());
    EXPECT_FALSE(b.Rotate(3));
    ExpectSeries({"old1", "old2"});
    EXPECT_TRUE(b.Backup(3));
    ExpectSeries({"new", "old2"});
    EXPECT_TRUE(QFileInfo(Bak(3)).isDir());
}

// With no source file, Backup reports success and creates nothing, not even backup 1.
TEST_F(BackupSeriesTest, MissingSourceMakesNoBackup) {
    EXPECT_TRUE(Series(Now()).Backup(3));
    EXPECT_EQ(Names(dir.path()), QStringList());
}

// A backup folder that does not exist makes the copy fail; Backup returns false and only the
// source remains.
TEST_F(BackupSeriesTest, FailedCopyReportsFailure) {
    Write(Source(), "src", Ago(5));
    CBackup b = Series(Now());
    b.SetFolder(Path("no-such-folder"));
    EXPECT_FALSE(b.Backup(3));
    EXPECT_EQ(Names(dir.path()), QStringList{"my.tsb"});
}

// With a folder given to the constructor, backups go there and nothing new appears beside the
// source.
TEST_F(BackupSeriesTest, BackupsInAnotherFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("store"));
    Write(Source(), "src", Ago(5));
    CBackup b(Source(), Path("store"));
    b.SetPattern("%f.BAK%n");
    EXPECT_TRUE(b.Backup(3));
    EXPECT_EQ(Read(Path("store/my.tsb.BAK1")), "src");
    EXPECT_EQ(Names(dir.path()), (QStringList{"my.tsb", "store"}));
}

// For every source mode, read-only ones included, the copy holds the same bytes and has mode 0600.
// It keeps the source's last-write time to the nanosecond, and only the two names are left in the
// folder afterwards.
TEST_F(BackupSeriesTest, CopyKeepsTimeIsOwnerOnlyAndLeavesNoTemporaryFile) {
    const mode_t sources[] = {0600, 0640, 0644, 0666, 0444, 0400};
    for (const mode_t source : sources) {
        SCOPED_TRACE(source);
        Write(Source(), QByteArray(200000, 'x') + "end", Ago(30));
        SetMode(Source(), source);
        ASSERT_TRUE(BackupFiles::CopyReplacing(Source(), Bak(1)));
        EXPECT_EQ(Read(Bak(1)), Read(Source()));
        EXPECT_EQ(Mode(Bak(1)), 0600u);
        EXPECT_EQ(BackupFiles::LastWriteNs(Bak(1)), BackupFiles::LastWriteNs(Source()));
        EXPECT_EQ(Names(dir.path()), (QStringList{"my.tsb", "my.tsb.BAK1"}));
        // The source is made writable again so the next round can rewrite it.
        SetMode(Source(), 0600);
    }
}

// A missing source, a folder as source and a folder as target each fail and leave backup 1 holding
// "kept", with no extra files in the folder.
TEST_F(BackupSeriesTest, FailedCopyLeavesTheTargetAsItWas) {
    Write(Bak(1), "kept", Ago(60));
    EXPECT_FALSE(BackupFiles::CopyReplacing(Path("missing"), Bak(1)));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(BackupFiles::CopyReplacing(Path("folder"), Bak(1)));
    Write(Source(), "src", Ago(5));
    EXPECT_FALSE(BackupFiles::CopyReplacing(Source(), Path("folder")));
    EXPECT_EQ(Read(Bak(1)), "kept");
    EXPECT_EQ(Names(dir.path()), (QStringList{"folder", "my.tsb", "my.tsb.BAK1"}));
}

// Copying onto a symbolic link writes through to the file it points at and leaves the link itself
// as a link.
TEST_F(BackupSeriesTest, CopyOverALinkReplacesWhatItPointsAt) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    Write(Path("real/target"), "before", Ago(60));
    ASSERT_TRUE(QFile::link(Path("real/target"), Path("link")));
    Write(Source(), "after", Ago(5));
    ASSERT_TRUE(BackupFiles::CopyReplacing(Source(), Path("link")));
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    EXPECT_EQ(Read(Path("real/target")), "after");
}

// A missing path, an empty path and a folder all give 0. For a file, dividing by 1000000 gives the
// milliseconds that Write set.
TEST_F(BackupSeriesTest, LastWriteOfWhatCannotBeReadIsZero) {
    EXPECT_EQ(BackupFiles::LastWriteNs(Path("missing")), 0);
    EXPECT_EQ(BackupFiles::LastWriteNs(""), 0);
    EXPECT_EQ(BackupFiles::LastWriteNs(dir.path()), 0);
    Write(Source(), "x", Ago(5));
    EXPECT_EQ(BackupFiles::LastWriteNs(Source()) / 1000000, Ago(5).toMSecsSinceEpoch());
}

} // namespace
