// Opening a file that fails, through the window: File > Open and the recent file list keep the
// document that was open, name the file and the reason, and only a file that opened joins the
// recent file list. A file that is no bookmark file at all is refused before the upgrade
// question, so no backup copy is ever written for it.

#include "WindowFixture.h"

#include "common/CommandIds.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/commands/ActionCollection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

namespace {

constexpr int kFileOpen = 57601;
constexpr int kUpgradeQuestion = 181;

// A bookmark file with one bookmark named so, in My Bookmarks.
QByteArray GoodFileBytes(const QString& dir, const QString& name) {
    const QString path = dir + QStringLiteral("/made.tsb");
    CBookmarkDocument doc;
    doc.NewFile();
    auto* b = new CBookmark;
    b->Name = name;
    b->SetUrl(QStringLiteral("https://example.org/") + name);
    doc.CurrentFolder()->AddBookmark(b);
    QString error;
    EXPECT_TRUE(doc.WriteFile(path, 1, error)) << error.toStdString();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(path);
    return bytes;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct BadFile {
    const char* name;
    // Makes the file under dir and returns its path; good holds a whole bookmark file's bytes.
    std::function<QString(const QString& dir, const QByteArray& good)> make;
    // The reason the message gives; %1 is the size of the bad file.
    QString reason;
    bool needsNoRoot = false; // a file its owner cannot read is read by root all the same
};

// Test names and messages show the case's name, not the struct's bytes (with their padding).
void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.name;
}

class FailedOpen : public ::testing::TestWithParam<BadFile> {};

TEST_P(FailedOpen, KeepsTheDocumentNamesFileAndReasonAndLeavesTheRecentList) {
    const BadFile& c = GetParam();
    if (c.needsNoRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode";
    WindowFixture f;
    CMainWindow& w = f.Make();
    const QString dir = f.dir.path();
    const QByteArray good = GoodFileBytes(dir, QStringLiteral("Kept"));
    const QString working = dir + QStringLiteral("/working.tsb");
    ASSERT_TRUE(Write(working, good));
    CDocumentCommands* commands = w.Features().Documents;
    ASSERT_NE(commands, nullptr);
    ASSERT_TRUE(commands->OpenFile(working));
    const QString bad = c.make(dir, good);
    const QStringList recentBefore = f.recent->Files();
    ASSERT_EQ(recentBefore.value(0), working);

    const auto expectKept = [&](const char* way) {
        SCOPED_TRACE(way);
        EXPECT_EQ(f.doc->PathName(), working);
        ASSERT_NE(f.doc->CurrentFolder(), nullptr);
        ASSERT_EQ(f.doc->CurrentFolder()->Bookmarks.size(), 1);
        EXPECT_EQ(f.doc->CurrentFolder()->Bookmarks[0]->Name, QStringLiteral("Kept"));
        EXPECT_TRUE(w.windowTitle().startsWith(working)) << w.windowTitle().toStdString();
        ASSERT_EQ(f.prompter.asked.size(), 1u);
        EXPECT_EQ(f.prompter.asked[0].text,
                  QStringLiteral("Cannot open %1: %2.")
                      .arg(QFileInfo(bad).absoluteFilePath(),
                           QString(c.reason).replace(QStringLiteral("%1"),
                                                     QString::number(QFileInfo(bad).size()))));
        EXPECT_NE(f.prompter.asked[0].messageId, kUpgradeQuestion);
        // No backup copy of a file that was never opened.
        EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*-Backup*")}, QDir::Files).isEmpty());
        f.prompter.asked.clear();
    };

    // File > Open.
    f.files.answers.push_back(bad);
    f.prompter.answerOkWhenEmpty = true;
    EXPECT_TRUE(w.Actions().Execute(kFileOpen));
    expectKept("File > Open");
    EXPECT_EQ(f.recent->Files(), recentBefore);

    // From the recent file list: the entry that fails leaves it, the open file stays first.
    f.recent->Add(bad);
    ASSERT_EQ(f.recent->Files().value(0), bad);
    EXPECT_FALSE(commands->OpenRecent(0));
    expectKept("recent file list");
    EXPECT_EQ(f.recent->Files(), recentBefore);
}

const QString kNotOurs = QStringLiteral("not a Tessel bookmark file");

INSTANTIATE_TEST_SUITE_P(
    BadFiles, FailedOpen,
    ::testing::Values(
        BadFile{"OperaHotlist",
                [](const QString& dir, const QByteArray&) {
                    const QString p = dir + QStringLiteral("/opera6.adr");
                    Write(p, "Opera Hotlist version 2.0\nOptions: encoding = utf8, version=3\n\n"
                             "#URL\n\tNAME=Example\n\tURL=https://example.org/\n");
                    return p;
                },
                kNotOurs},
        BadFile{"TextFile",
                [](const QString& dir, const QByteArray&) {
                    const QString p = dir + QStringLiteral("/notes.tsb");
                    Write(p, "These are my notes, not bookmarks.\n");
                    return p;
                },
                kNotOurs},
        BadFile{"EmptyFile",
                [](const QString& dir, const QByteArray&) {
                    const QString p = dir + QStringLiteral("/empty.tsb");
                    Write(p, {});
                    return p;
                },
                kNotOurs},
        BadFile{"Truncated",
                [](const QString& dir, const QByteArray& good) {
                    const QString p = dir + QStringLiteral("/cut.tsb");
                    Write(p, good.left(good.size() - 20));
                    return p;
                },
                // The body ends early: the reader gives up where the file ends.
                QStringLiteral("damaged at byte %1")},
        BadFile{"CutInsideTheHeader",
                [](const QString& dir, const QByteArray& good) {
                    const QString p = dir + QStringLiteral("/header.tsb");
                    Write(p, good.left(12));
                    return p;
                },
                QStringLiteral("damaged at byte 12")},
        BadFile{"Unreadable",
                [](const QString& dir, const QByteArray& good) {
                    const QString p = dir + QStringLiteral("/locked.tsb");
                    Write(p, good);
                    QFile::setPermissions(p, QFileDevice::Permissions());
                    return p;
                },
                QStringLiteral("Permission denied"), /*needsNoRoot=*/true},
        BadFile{"MissingFolder",
                [](const QString& dir, const QByteArray&) {
                    return dir + QStringLiteral("/gone/bookmarks.tsb");
                },
                QStringLiteral("No such file or directory")}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

} // namespace
