#include "app/OptionsSheet.h"
#include "app/SetupWizValues.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
        {"first start", false, false, CSetupWizValues::InDocuments, false},
        {"file already there", false, true, CSetupWizValues::OpenExisting, true},
        {"portable", true, false, CSetupWizValues::InProgramFolder, false},
        {"portable, file there", true, true, CSetupWizValues::OpenExisting, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Places p;
        const QString proposed =
            (c.portable ? p.program() : p.documents()) + "/TesselBookmarks.tsb";
        if (c.existing)
            Touch(proposed);
        CSetupWizValues v;
        v.Init(c.portable, p.program() + "/", p.documents());
        EXPECT_EQ(v.Choice, c.choice);
        EXPECT_EQ(v.Path, c.pathFilled ? proposed : QString());
        EXPECT_EQ(v.ProgramFolderChoiceEnabled(), c.portable);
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

TEST(SetupWizValues, LeavingTheFilePage) {
    const struct {
        const char* name;
        int choice;
        bool fileExists;
        PromptAnswer answer; // to message 145, when asked
        bool leaves;
        int asked;
    } cases[] = {
        {"documents, new", CSetupWizValues::InDocuments, false, PromptAnswer::Yes, true, 0},
        {"documents, replace yes", CSetupWizValues::InDocuments, true, PromptAnswer::Yes, true,
         145},
        {"documents, replace no", CSetupWizValues::InDocuments, true, PromptAnswer::No, false, 145},
        {"program folder, replace no", CSetupWizValues::InProgramFolder, true, PromptAnswer::No,
         false, 145},
        {"open existing", CSetupWizValues::OpenExisting, true, PromptAnswer::Ok, true, 0},
        {"open missing", CSetupWizValues::OpenExisting, false, PromptAnswer::Ok, false, 138},
        {"no file", CSetupWizValues::NoFile, false, PromptAnswer::Ok, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Places p;
        CSetupWizValues v;
        v.Init(true, p.program(), p.documents());
        v.Choice = c.choice;
        const QString target = c.choice == CSetupWizValues::OpenExisting
                                   ? p.dir.filePath("elsewhere/mine.tsb")
                                   : v.PathFor(c.choice);
        if (c.fileExists)
            Touch(target);
        if (c.choice == CSetupWizValues::OpenExisting)
            v.Path = target;
        ScriptedPrompter prompter;
        if (c.asked)
            prompter.Then(c.answer);
        EXPECT_EQ(v.LeaveFilePage(prompter), c.leaves);
        ASSERT_EQ(prompter.asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompter.asked[0].messageId, c.asked);
            if (c.asked == 145) {
                EXPECT_TRUE(prompter.asked[0].text.contains(target));
            }
        }
        if (c.leaves) {
            EXPECT_EQ(v.Path, c.choice == CSetupWizValues::NoFile ? QString() : target);
        }
    }
}

TEST(SetupWizValues, StartupRuleAndCopyIntoTheSettings) {
    CSetupWizValues v;
    v.Init(false, "/opt/tessel", "/tmp/none");
    v.ExitWithBrowser = true;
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
    EXPECT_EQ(options.HKAddBookmark, 0x70041);
    EXPECT_EQ(options.PrefBrowser, 3);
    EXPECT_EQ(options.BrowserPaths.at(3), "/usr/bin/firefox");

    // Portable mode: the start boxes and the toolbar option stay off whatever was ticked.
    CSetupWizValues portable;
    portable.Init(true, "/opt/tessel", "/tmp/none");
    portable.StartWithWindows = true;
    portable.StartWithBrowser = true;
    portable.ExitWithBrowser = true;
    portable.AddToIE = true;
    COptionsValues p;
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
        EXPECT_EQ(CSetupWizValues::BrowserImportText(browsers), QString::fromUtf8(text));
    }
}
