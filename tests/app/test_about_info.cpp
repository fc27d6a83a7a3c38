// What "About Tessel" tells: version, licence and the places of this run, and where the user
// guide is found.

#include "app/AboutInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AboutInfo, NamesVersionLicenceAndEveryPlace) {
    CAboutSources s;
    s.ProgramFolder = u"/usr/bin"_s;
    s.SettingsFile = u"/home/ann/.config/Ombrix/Tessel/settings.ini"_s;
    s.BookmarkFile = u"/home/ann/Documents/Tessel/TesselBookmarks.tsb"_s;
    const CAboutInfo info = CAboutInfo::Make(s);
    EXPECT_EQ(info.Name, u"Tessel"_s);
    EXPECT_EQ(info.Version, QStringLiteral(TESSEL_VERSION));
    EXPECT_FALSE(info.Licence.isEmpty());
    QStringList labels;
    for (const CAboutPlace& place : info.Places)
        labels << place.Label;
    for (const char* label : {"Settings", "Bookmark file", "Backups", "Logs"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(label))) << label;

    const CAboutPlace* settings = info.Place(u"Settings"_s);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Path, s.SettingsFile);
    EXPECT_EQ(settings->Folder, u"/home/ann/.config/Ombrix/Tessel"_s);
    const CAboutPlace* logs = info.Place(u"Logs"_s);
    ASSERT_NE(logs, nullptr);
    EXPECT_TRUE(logs->Folder.isEmpty()); // nothing is written, so there is nothing to open
    EXPECT_TRUE(logs->Note.contains(u"standard error"_s));
}

// Backups go to the chosen folder, else beside the bookmark file; without a file there is none.
TEST(AboutInfo, BackupFolderFollowsTheSettingsAndTheBookmarkFile) {
    struct Case {
        const char* name;
        int method;
        const char* fixed;
        const char* file;
        const char* path;   // the Backups place's path
        const char* folder; // the folder "Open" shows
    };
    const Case cases[] = {
        {"beside the file", 0, "/srv/bak", "/home/ann/b/x.tsb", "/home/ann/b", "/home/ann/b"},
        {"the fixed folder", 1, "/srv/bak/", "/home/ann/b/x.tsb", "/srv/bak", "/srv/bak"},
        {"fixed but none chosen", 1, "", "/home/ann/b/x.tsb", "/home/ann/b", "/home/ann/b"},
        {"the fixed folder, file never saved", 1, "/srv/bak", "", "/srv/bak", "/srv/bak"},
        {"beside a file never saved", 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAboutSources s;
        s.BackupToMethod = c.method;
        s.BackupFolder = QString::fromUtf8(c.fixed);
        s.BookmarkFile = QString::fromUtf8(c.file);
        const CAboutInfo info = CAboutInfo::Make(s);
        const CAboutPlace* backups = info.Place(u"Backups"_s);
        ASSERT_NE(backups, nullptr);
        EXPECT_EQ(backups->Path, QString::fromUtf8(c.path));
        EXPECT_EQ(backups->Folder, QString::fromUtf8(c.folder));
        const CAboutPlace* file = info.Place(u"Bookmark file"_s);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Path, QString::fromUtf8(c.file));
        if (file->Path.isEmpty()) {
            EXPECT_FALSE(file->Note.isEmpty()); // says why there is none
            EXPECT_TRUE(file->Folder.isEmpty());
        }
    }
}

// The guide beside the program (a build folder) or in ../share/tessel/help (an installed prefix).
TEST(AboutInfo, UserGuideIsFoundBesideTheProgramOrInTheSharedFolder) {
    struct Case {
        const char* name;
        const char* file; // relative to the prefix; nullptr: none
    };
    const Case cases[] = {
        {"build folder", "bin/help/user-guide.html"},
        {"installed prefix", "share/tessel/help/user-guide.html"},
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prefix;
        ASSERT_TRUE(prefix.isValid());
        QDir().mkpath(prefix.filePath(u"bin"_s));
        QString expected;
        if (c.file) {
            expected = prefix.filePath(QString::fromUtf8(c.file));
            QDir().mkpath(QFileInfo(expected).absolutePath());
            QFile f(expected);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<html></html>");
        }
        EXPECT_EQ(UserGuide::Find(prefix.filePath(u"bin"_s)), expected);
    }
}
