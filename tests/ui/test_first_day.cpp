// What a new user meets on the first day in the Help menu: the user guide and About.

#include "WindowFixture.h"

#include "app/AboutInfo.h"
#include "ui/HelpCommands.h"
#include "ui/commands/ActionCollection.h"
#include "ui/dialogs/AboutDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Command ids the tests use to fetch the User Guide and About actions from the window's action
// collection, instead of finding them by their menu text.
constexpr int kUserGuide = 57670;
constexpr int kAbout = 57664;

// The build sets this folder, and the tests use it as the program folder so that UserGuide::Find
// looks where the built guide was placed.
QString BinDir() {
    return QStringLiteral(TESSEL_TEST_BIN_DIR);
}

// Searches the menu bar's children by object name; it gives null when no menu has that name, so
// callers assert before using it.
QMenu* TopMenu(CMainWindow& w, const QString& objectName) {
    return w.menuBar()->findChild<QMenu*>(objectName);
}

// Removes every '&' so mnemonic markers don't affect text comparisons, e.g. "&User Guide" becomes
// "User Guide".
QString Plain(QString text) {
    return text.remove(u'&');
}

} // namespace

// --- Help ---

// The build makes the guide from docs/user-guide.md and puts it beside the programs, where the
// program looks for it; it covers the first day.
TEST(UserGuide, IsMadeBesideTheProgramsAndCoversTheFirstDay) {
    // An empty path means no guide was found in the folder; the assertion stops here because
    // reading the file would be pointless.
    const QString path = UserGuide::Find(BinDir());
    ASSERT_FALSE(path.isEmpty()) << "no help/user-guide.html in " << BinDir().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.startsWith(u"<!DOCTYPE html>"_s));
    EXPECT_TRUE(html.contains(u"<title>Tessel User Guide</title>"_s));
    // Each topic is matched case-insensitively, and the streamed topic names the one that is
    // missing.
    for (const char* topic :
         {"set-up wizard", "Importing bookmarks", "Folders and bookmarks", "Finding bookmarks",
          "Passwords", "Backups", "browser add-on", "tesselcli"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(topic), Qt::CaseInsensitive)) << topic;
    EXPECT_FALSE(html.contains(u"[TOC]"_s)); // the table of contents was made
}

TEST(UserGuide, HelpOpensTheGuideInTheDesktopsBrowser) {
    WindowFixture f;
    f.programFolder = BinDir();
    CMainWindow& w = f.Make();
    w.UpdateCommands();
    QAction* help = w.Actions().Action(kUserGuide);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    EXPECT_EQ(Plain(help->text()), u"User Guide"_s);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));

    // Triggering goes through the fixture's opener: exactly one URL should be recorded, the
    // guide's local-file URL, and no message box should appear.
    help->trigger();
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0], QUrl::fromLocalFile(UserGuide::Find(BinDir())));
    EXPECT_TRUE(f.prompter.asked.empty());
}

// A guide that is missing, or a desktop that cannot show it, is said, with the path.
TEST(UserGuide, MissingGuideOrNoBrowserIsReported) {
    struct Case {
        const char* name;
        bool guide;
        bool openWorks;
        const char* said; // part of the message
    };
    // "not installed" points the program folder at an empty temporary directory so Find fails and
    // nothing is opened; the second case finds the guide, so one open is attempted, but the
    // fixture's opener reports failure.
    const Case cases[] = {
        {"not installed", false, true, "not installed"},
        {"no program for web pages", true, false, "Cannot show the user guide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir empty;
        WindowFixture f;
        f.programFolder = c.guide ? BinDir() : empty.path();
        f.openSucceeds = c.openWorks;
        // Lets the single expected message box be answered without a user.
        f.prompter.answerOkWhenEmpty = true;
        CMainWindow& w = f.Make();
        w.UpdateCommands();
        // Execute reports the command as handled even when the guide can't be shown; the failure
        // appears only as the message.
        EXPECT_TRUE(w.Actions().Execute(kUserGuide));
        EXPECT_EQ(f.opened.size(), c.guide ? 1u : 0u);
        ASSERT_EQ(f.prompter.asked.size(), 1u);
        EXPECT_TRUE(f.prompter.asked[0].text.contains(QString::fromUtf8(c.said)))
            << f.prompter.asked[0].text.toStdString();
        EXPECT_TRUE(f.prompter.asked[0].text.contains(u"user-guide.html"_s));
    }
}

TEST(About, ListsVersionLicenceAndTheProgramsFoldersOpenable) {
    WindowFixture f;
    f.programFolder = BinDir();
    CMainWindow& w = f.Make();
    w.UpdateCommands();
    QAction* about = w.Actions().Action(kAbout);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isEnabled());
    QMenu* helpMenu = TopMenu(w, u"menuHelp"_s);
    ASSERT_NE(helpMenu, nullptr);
    EXPECT_TRUE(helpMenu->actions().contains(about));
    EXPECT_EQ(Plain(about->text()), u"About Tessel"_s);

    // Saving and naming a document gives About a bookmark file and a backups folder to list.
    const QString file = f.dir.filePath(u"Mine.tsb"_s);
    ASSERT_TRUE(f.doc->SaveFile(file));
    f.doc->SetPathName(file);
    CHelpCommands* commands = w.Features().Help;
    ASSERT_NE(commands, nullptr);
    // The dialog is built directly with an opener that records the URL and reports success, so
    // Open clicks can be checked without a desktop.
    CAboutDialog dlg(commands->AboutInfo(), [&f](const QUrl& url) {
        f.opened.push_back(url);
        return true;
    });
    const QString settingsFolder = QFileInfo(f.store->FilePath()).absolutePath();
    struct Row {
        const char* object;
        QString shows;
    };
    // Each place's read-only line must contain the expected text; the backups row expects the
    // folder that holds the bookmark file.
    const Row rows[] = {
        {"placeSettings", f.store->FilePath()},
        {"placeBookmarkfile", file},
        {"placeBackups", QFileInfo(file).absolutePath()},
        {"placeLogs", u"standard error"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.object);
        auto* line = dlg.findChild<QLineEdit*>(QString::fromLatin1(row.object));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isReadOnly()); // selectable, not editable
        EXPECT_TRUE(line->text().contains(row.shows)) << line->text().toStdString();
    }
    auto* title = dlg.findChild<QLabel*>(u"aboutTitle"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().contains(QStringLiteral(TESSEL_VERSION)));
    ASSERT_NE(dlg.findChild<QLabel*>(u"aboutLicence"_s), nullptr);

    // "Open" shows the folder in the file manager; the logs have no folder to open.
    auto* open = dlg.findChild<QPushButton*>(u"placeSettingsOpen"_s);
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_EQ(f.opened.size(), 1u);
    // Open on the settings row opens the folder containing the settings file, not the file itself.
    EXPECT_EQ(f.opened[0], QUrl::fromLocalFile(settingsFolder));
    EXPECT_EQ(dlg.findChild<QPushButton*>(u"placeLogsOpen"_s), nullptr);
}
