/*
 * Tests CPortablePathResolver, which turns stored paths that start with a dot into paths under the
 * program folder, and turns full paths back into such dot forms where possible. Resolve and
 * IsRelative work on the text alone. Exists, MakeRelative and MakeStorable are checked against
 * real folders in temporary directories, including a path on another file system. MakeStorable
 * combines both directions: in portable mode it prefers the dot form, and otherwise it stores the
 * resolved full path.
 */
#include "SettingsTestFiles.h"
#include "app/PortablePathResolver.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Only a leading dot triggers resolution, including a name like .hidden. Full paths and plain
// relative paths pass through unchanged even with .. inside, and .. steps never climb above the
// root.
TEST(PortablePathResolver, ResolvesPathsBeginningWithADot) {
    const CPortablePathResolver resolver(QStringLiteral("/media/usb/Apps/Tessel"));
    struct Case {
        QString path;
        QString resolved;
    } cases[] = {
        {QStringLiteral("./Bookmarks/my.tsb"),
         QStringLiteral("/media/usb/Apps/Tessel/Bookmarks/my.tsb")},
        {QStringLiteral("../Backups"), QStringLiteral("/media/usb/Apps/Backups")},
        {QStringLiteral("./a/../b/./c.tsb"), QStringLiteral("/media/usb/Apps/Tessel/b/c.tsb")},
        {QStringLiteral("."), QStringLiteral("/media/usb/Apps/Tessel")},
        {QStringLiteral("../../../../.."), QStringLiteral("/")},
        {QStringLiteral(".hidden/x"), QStringLiteral("/media/usb/Apps/Tessel/.hidden/x")},
        {QStringLiteral("/home/me/x.tsb"), QStringLiteral("/home/me/x.tsb")},
        {QStringLiteral("/home/me/../x.tsb"), QStringLiteral("/home/me/../x.tsb")},
        {QStringLiteral("Data/my.tsb"), QStringLiteral("Data/my.tsb")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(resolver.Resolve(c.path), c.resolved);
        // For these cases, IsRelative is true exactly for the paths that Resolve changes.
        EXPECT_EQ(resolver.IsRelative(c.path), c.path != c.resolved);
    }
    // A trailing slash of the program folder is dropped.
    EXPECT_EQ(CPortablePathResolver(QStringLiteral("/opt/t/")).Resolve(QStringLiteral("./x")),
              QStringLiteral("/opt/t/x"));
}

// Exists resolves the dot form first, so ../Tessel/Data is found through the program folder; an
// empty path does not exist.
TEST(PortablePathResolver, ExistsLooksAtTheResolvedPath) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Tessel"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Data")));
    ASSERT_TRUE(WriteFileBytes(program + QStringLiteral("/Data/my.tsb"), "x"));
    const CPortablePathResolver resolver(program);
    EXPECT_TRUE(resolver.Exists(QStringLiteral("./Data/my.tsb")));
    EXPECT_TRUE(resolver.Exists(QStringLiteral("./Data")));
    EXPECT_TRUE(resolver.Exists(QStringLiteral("../Tessel/Data")));
    EXPECT_FALSE(resolver.Exists(QStringLiteral("./Data/other.tsb")));
    EXPECT_TRUE(resolver.Exists(program + QStringLiteral("/Data/my.tsb")));
    EXPECT_FALSE(resolver.Exists(QString()));
}

// MakeRelative gives ./ for paths inside the program folder, ../ steps for paths beside it, and .
// for the folder itself. A path already in dot form comes back unchanged, and a plain relative or
// empty path gives an empty result.
TEST(PortablePathResolver, MakeRelativeGivesDotForms) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Apps/Tessel"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Data")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Backups"))));
    const CPortablePathResolver resolver(program);
    struct Case {
        QString path;
        CPortablePathResolver::Kind kind;
        QString relative;
    } cases[] = {
        {program + QStringLiteral("/Data/my.tsb"), CPortablePathResolver::Kind::File,
         QStringLiteral("./Data/my.tsb")},
        {program + QStringLiteral("/Data"), CPortablePathResolver::Kind::Auto,
         QStringLiteral("./Data")},
        {dir.filePath(QStringLiteral("Apps/Backups")), CPortablePathResolver::Kind::Folder,
         QStringLiteral("../Backups")},
        {dir.filePath(QStringLiteral("Backups")), CPortablePathResolver::Kind::Folder,
         QStringLiteral("../../Backups")},
        {program, CPortablePathResolver::Kind::Folder, QStringLiteral(".")},
        {program + QStringLiteral("/Data/../x.tsb"), CPortablePathResolver::Kind::File,
         QStringLiteral("./x.tsb")},
        {QStringLiteral("./Data/my.tsb"), CPortablePathResolver::Kind::File,
         QStringLiteral("./Data/my.tsb")},
        {QStringLiteral("Data/my.tsb"), CPortablePathResolver::Kind::File, QString()},
        {QString(), CPortablePathResolver::Kind::Auto, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(resolver.MakeRelative(c.path, c.kind), c.relative);
    }
}

// A path on another device, judged by st_dev, gets no relative form.
TEST(PortablePathResolver, OtherFileSystemsCountAsOtherDrives) {
    QTemporaryDir dir;
    struct stat here {};
    struct stat proc {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &here), 0);
    ASSERT_EQ(::stat("/proc/self", &proc), 0);
    // This is a precondition, not a result: if /proc shares the temporary folder's device, the
    // test stops here.
    ASSERT_NE(here.st_dev, proc.st_dev) << "the test needs /proc on its own file system";
    const CPortablePathResolver resolver(dir.path());
    EXPECT_EQ(resolver.MakeRelative(QStringLiteral("/proc/self/status")), QString());
    // In portable mode such a path is stored in full.
    EXPECT_EQ(resolver.MakeStorable(QStringLiteral("/proc/self/status"), true),
              QStringLiteral("/proc/self/status"));
    // A target that does not exist yet counts by its nearest existing folder.
    EXPECT_EQ(resolver.MakeRelative(dir.path() + QStringLiteral("/new/folder/x.tsb")),
              QStringLiteral("./new/folder/x.tsb"));
}

// In portable mode a path becomes its dot form when one exists and stays as given otherwise.
// Outside portable mode, a dot form is resolved to the full path and a full path is kept.
TEST(PortablePathResolver, MakeStorable) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("Tessel"));
    ASSERT_TRUE(QDir().mkpath(program));
    const CPortablePathResolver resolver(program);
    const QString inside = program + QStringLiteral("/Backups");
    const QString beside = dir.filePath(QStringLiteral("Backups"));
    struct Case {
        QString path;
        bool portable;
        QString stored;
    } cases[] = {
        {QStringLiteral("./Backups"), true, QStringLiteral("./Backups")},
        {QStringLiteral("./Backups"), false, inside},
        {inside, true, QStringLiteral("./Backups")},
        {beside, true, QStringLiteral("../Backups")},
        {inside, false, inside},
        {QStringLiteral("/proc/self"), true, QStringLiteral("/proc/self")},
        {QStringLiteral("rel/path"), true, QStringLiteral("rel/path")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.portable ? " portable" : ""));
        EXPECT_EQ(resolver.MakeStorable(c.path, c.portable), c.stored);
    }
}
