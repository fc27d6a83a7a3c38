/*
 * Checks CSetupWizardValues. Init picks the proposed bookmark-file location and the default boxes
 * from the portable flag. LeaveFilePage checks the chosen file through an injected prompter before
 * the page may be left, and CopyTo moves the answers into COptionsValues. Each case gets its own
 * Places, a temporary folder whose program and documents subfolders exist only once Touch puts a
 * file in them.
 */
#include "app/OptionsSheet.h"
#include "app/SetupWizardValues.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders and an empty file. An ASSERT failure here ends only this
// helper, not the calling test.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

struct Places {
    QTemporaryDir dir;
    QString program() const { return dir.filePath("program"); }
    QString documents() const { return dir.filePath("Documents/Tessel"); }
};

} // namespace

TEST(SetupWizValues, FilePageOpeningProposals) {
    const struct {
        const char* name;
        bool portable;
        bool existing; // the proposed file exists
        int choice;
        bool pathFilled;
    } cases[] = {
        {"first start", false, false, CSetupWizardValues::InDocuments, false},
        {"file already there", false, true, CSetupWizardValues::OpenExisting, true},
        {"portable", true, false, CSetupWizardValues::InProgramFolder, false},
        {"portable, file there", true, true, CSetupWizardValues::OpenExisting, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Places p;
        const QString proposed =
            (c.portable ? p.program() : p.documents()) + "/TesselBookmarks.tsb";
        if (c.existing)
            Touch(proposed);
        CSetupWizardValues v;
        // The program folder is passed with a trailing slash, yet the expected path has a single
        // slash, so Init must join the parts without doubling it.
        v.Init(c.portable, p.program() + "/", p.documents());
        // An existing proposed file turns the choice into OpenExisting and fills Path. Otherwise
        // Path stays empty and the choice is the documents folder, or the program folder in
        // portable mode.
        EXPECT_EQ(v.Choice, c.choice);
        EXPECT_EQ(v.Path, c.pathFilled ? proposed : QString());
        EXPECT_EQ(v.ProgramFolderChoiceEnabled(), c.portable);
        // The start boxes are ticked by default only outside portable mode; in portable mode they
        // are also disabled.
        EXPECT_EQ(v.StartWithWindows, !c.portable);
        EXPECT_EQ(v.StartMin, !c.portable);
        EXPECT_EQ(v.StartWithBrowser, !c.portable);
        EXPECT_FALSE(v.ExitWithBrowser);
        EXPECT_EQ(v.StartBoxesEnabled(), !c.portable);
        EXPECT_EQ(v.HKAddBookmark, 0x70041);
        EXPECT_EQ(v.HKMainWnd, 0);
        EXPECT_FALSE(v.AnyImport());
    }
}

// asked holds the expected message id, with 0 meaning no question. Replacing an existing file asks
// 145, and a No answer keeps the wizard on the page. Opening a missing file shows 138 and stays on
// the page. The other cases leave without any prompt.
TEST(SetupWizValues, LeavingTheFilePage) {
    const struct {
        const char* name;
        int choice;
        bool fileExists;
        PromptAnswer answer; // to message 145, when asked
        bool leaves;
        int asked;
    } cases[] = {
        {"documents, new", CSetupWizardValues::InDocuments, false, PromptAnswer::Yes, true, 0},
        {"documents, replace yes", CSetupWizardValues::InDocuments, true, PromptAnswer::Yes, true,
         145},
        {"documents, replace no", CSetupWizardValues::InDocuments, true, PromptAnswer::No, false,
         145},
        {"program folder, replace no", CSetupWizardValues::InProgramFolder, true, PromptAnswer::No,
         false, 145},
        {"open existing", CSetupWizardValues::OpenExisting, true, PromptAnswer::Ok, true, 0},
        {"open missing", CSetupWizardValues::OpenExisting, false, PromptAnswer::Ok, false, 138},
        {"no file", CSetupWizardValues::NoFile, false, PromptAnswer::Ok, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Places p;
        CSetupWizardValues v;
        // Init runs in portable mode so that the program-folder choice is available for its case.
        v.Init(true, p.program(), p.documents());
        v.Choice = c.choice;
        // OpenExisting uses a file picked elsewhere; every other choice uses the path PathFor
        // derives for it.
        const QString target = c.choice == CSetupWizardValues::OpenExisting
                                   ? p.dir.filePath("elsewhere/mine.tsb")
                                   : v.PathFor(c.choice);
        if (c.fileExists)
            Touch(target);
        if (c.choice == CSetupWizardValues::OpenExisting)
            v.Path = target;
        ScriptedPrompter prompter;
        if (c.asked)
            prompter.Then(c.answer);
        EXPECT_EQ(v.LeaveFilePage(prompter), c.leaves);
        ASSERT_EQ(prompter.asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompter.asked[0].messageId, c.asked);
            if (c.asked == 145) {
                // The replace question names the file it would overwrite.
                EXPECT_TRUE(prompter.asked[0].text.contains(target));
            }
        }
        if (c.leaves) {
            // After leaving the page, Path holds the target file, or is empty for NoFile.
            EXPECT_EQ(v.Path, c.choice == CSetupWizardValues::NoFile ? QString() : target);
        }
    }
}

TEST(SetupWizValues, StartupRuleAndCopyIntoTheSettings) {
    CSetupWizardValues v;
    v.Init(false, "/opt/tessel", "/tmp/none");
    v.ExitWithBrowser = true;
    // Turning StartWithBrowser off clears ExitWithBrowser and disables its box; turning it on
    // again re-enables the box.
    v.SetStartWithBrowser(false);
    EXPECT_FALSE(v.ExitWithBrowser);
    EXPECT_FALSE(v.ExitWithBrowserEnabled());
    v.SetStartWithBrowser(true);
    EXPECT_TRUE(v.ExitWithBrowserEnabled());
    v.ExitWithBrowser = true;
    v.HKMainWnd = 0x30042;
    v.PrefBrowser = 3;
    v.BrowserPaths = {{3, "/usr/bin/firefox"}};
    v.StartMin = false;

    COptionsValues options;
    v.CopyTo(options);
    EXPECT_TRUE(options.StartWithWindows);
    EXPECT_TRUE(options.StartWithBrowser);
    EXPECT_TRUE(options.ExitWithBrowser);
    EXPECT_FALSE(options.StartMin);
    EXPECT_EQ(options.HKMainWnd, 0x30042);
    // HKAddBookmark was never set, so its default from Init is what gets copied.
    EXPECT_EQ(options.HKAddBookmark, 0x70041);
    EXPECT_EQ(options.PrefBrowser, 3);
    EXPECT_EQ(options.BrowserPaths.at(3), "/usr/bin/firefox");

    // Portable mode: the start boxes and the toolbar option stay off whatever was ticked.
    CSetupWizardValues portable;
    portable.Init(true, "/opt/tessel", "/tmp/none");
    portable.StartWithWindows = true;
    portable.StartWithBrowser = true;
    portable.ExitWithBrowser = true;
    portable.AddToIE = true;
    COptionsValues p;
    // The forcing happens in CopyTo, so boxes ticked directly on the object are still turned off
    // in the copied options.
    portable.CopyTo(p);
    EXPECT_FALSE(p.StartWithWindows);
    EXPECT_FALSE(p.StartWithBrowser);
    EXPECT_FALSE(p.ExitWithBrowser);
    EXPECT_FALSE(p.AddToIE);
}

TEST(SetupWizValues, TheBrowserImportNamesTheBrowsersFound) {
    const std::pair<QStringList, const char*> cases[] = {
        {{}, "Import bookmarks from &browser files"},
        {{"Firefox"}, "Import bookmarks from &Firefox"},
        {{"Firefox", "Chromium"}, "Import bookmarks from &Firefox and Chromium"},
        {{"Chromium", "Brave", "Vivaldi"}, "Import bookmarks from &Chromium, Brave and Vivaldi"},
    };
    for (const auto& [browsers, text] : cases) {
        SCOPED_TRACE(text);
        // One name gets the accelerator ampersand and two names are joined by and. Three or more
        // names use commas with and before the last, and an empty list falls back to a generic
        // text.
        EXPECT_EQ(CSetupWizardValues::BrowserImportText(browsers), QString::fromUtf8(text));
    }
}
