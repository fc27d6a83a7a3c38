// A sync service's conflict copy of the open file, through the window: the status bar says so,
// the offer lists what the copy brings, Merge merges and saves it and moves the copy out of the
// synced folder; a copy declined stays where it is and the button offers it again.

#include "WindowFixture.h"

#include "store/merge/MergeBases.h"
#include "ui/sync/ConflictCopyDialog.h"
#include "ui/sync/ConflictCopyWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// Searches depth-first, the folder's own bookmarks before its subfolders, and stops at the first
// bookmark whose name matches exactly; a folder with neither bookmarks nor subfolders gives false.
bool Has(const CFolder* folder, const QString& name) {
    for (const CBookmark* b : folder->Bookmarks)
        if (b->Name == name)
            return true;
    for (const CFolder* f : folder->Folders)
        if (Has(f, name))
            return true;
    return false;
}

// Each test gets a document saved in a synced folder and, beside it, a copy holding one extra
// bookmark, so a single conflict copy is waiting when the test calls Check.
struct ConflictCopies : ::testing::Test {
    void TearDown() override {
        // An empty saved value is taken as unset, so a variable that was set but empty before the
        // test ends up unset.
        if (savedDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }
    QByteArray savedDataHome;
    void SetUp() override {
        savedDataHome = qgetenv("XDG_DATA_HOME");
        // The data home points into the fixture's folder; the merge test looks for the moved copy
        // under it.
        qputenv("XDG_DATA_HOME", fx.dir.filePath("data").toUtf8());
        frame = &fx.Make();
        bases = std::make_unique<CMergeBases>(fx.dir.filePath("bases"));
        // The services are copied, one member is changed and the whole set is handed back, so the
        // document merges against these bases.
        CDocumentServices s = fx.doc->Services();
        s.MergeBases = bases.get();
        fx.doc->SetServices(s);
        QDir().mkpath(fx.dir.filePath("sync"));
        path = fx.dir.filePath("sync/Bookmarks.tsb");
        fx.doc->SetPathName(path);
        // The document is saved first so that the copy, read back from this file, starts with the
        // same content.
        ASSERT_TRUE(fx.doc->SaveFile(path));
        copy = fx.dir.filePath("sync/Bookmarks (conflicted copy 2026-12-13).tsb");
        CBookmarkDocument other;
        QString error;
        ASSERT_TRUE(other.ReadFile(path, nullptr, nullptr, error));
        // The copy differs by exactly one added bookmark, which is why the offer's summary counts
        // one added and nothing else.
        other.FirstRoot()->AddBookmark(new CBookmark("http://copy/", "In copy"));
        ASSERT_TRUE(other.WriteFile(copy, 1, error));
        watch = frame->ConflictCopies();
        ASSERT_TRUE(watch);
    }
    WindowFixture fx;
    CMainWindow* frame = nullptr;
    std::unique_ptr<CMergeBases> bases;
    CConflictCopyWatch* watch = nullptr;
    QString path;
    QString copy;
};

TEST_F(ConflictCopies, MergingTheCopyKeepsItsBookmarksAndMovesItAside) {
    std::vector<CConflictCopyOffer> offers;
    // The callback stands in for the dialog: it records each offer and accepts it, so the merge
    // happens inside Check.
    watch->SetAsk([&](const CConflictCopyOffer& offer) {
        offers.push_back(offer);
        return true;
    });
    watch->Check();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].Copy, copy);
    EXPECT_EQ(offers[0].Summary, "1 added, 0 changed, 0 deleted, 0 conflicts");
    // The line names the added bookmark by its path of folder names.
    EXPECT_EQ(offers[0].Lines, QStringList{"Added: Bookmarks/In copy"});
    EXPECT_TRUE(Has(fx.doc->FirstRoot(), "In copy"));
    EXPECT_FALSE(fx.doc->IsModified()); // saved at once
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(
        fx.dir.filePath("data/tessel/merged-copies/" + QFileInfo(copy).fileName())));
    EXPECT_TRUE(watch->LastMessage().startsWith("Merged the conflict copy"))
        << watch->LastMessage().toStdString();
    EXPECT_TRUE(watch->MergeButton()->isHidden());
    // Offered once: nothing more to do.
    watch->Check();
    EXPECT_EQ(offers.size(), 1u);
}

TEST_F(ConflictCopies, ADeclinedCopyStaysAndTheButtonOffersItAgain) {
    int asked = 0;
    // Declining leaves the copy pending; the count shows how often the user is asked.
    watch->SetAsk([&](const CConflictCopyOffer&) {
        ++asked;
        return false;
    });
    watch->Check();
    watch->Check(); // not asked twice by itself
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_FALSE(Has(fx.doc->FirstRoot(), "In copy"));
    EXPECT_FALSE(watch->MergeButton()->isHidden());
    EXPECT_EQ(watch->Pending(), QStringList{copy});
    // The new callback accepts, so the button's offer now merges.
    watch->SetAsk([&](const CConflictCopyOffer&) {
        ++asked;
        return true;
    });
    watch->MergeButton()->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Has(fx.doc->FirstRoot(), "In copy"));
}

TEST(ConflictCopyDialog, ListsWhatTheCopyBrings) {
    CConflictCopyOffer offer;
    offer.Copy = "/sync/Bookmarks (Case Conflict).tsb";
    offer.Summary = "1 added, 1 changed, 0 deleted, 0 conflicts";
    offer.Lines = {"Added: Bookmarks/A", "Changed (URL): Bookmarks/B"};
    CConflictCopyDialog dlg(offer);
    ASSERT_EQ(dlg.Changes()->count(), 2);
    EXPECT_EQ(dlg.Changes()->item(1)->text(), "Changed (URL): Bookmarks/B");
    QStringList buttons;
    // Buttons are told apart by their accessible names, and sorting makes the result independent
    // of the order in which findChildren returns them.
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        buttons << b->accessibleName();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Merge", "Not now"}));
}

// A copy's names are outside text of any length: the list shows the start of a line of
// megabytes (which laid out whole froze the window and then crashed it), a short one whole.
TEST(ConflictCopyDialog, LongNamesAreShownInPart) {
    CConflictCopyOffer offer;
    offer.Copy = "/sync/Bookmarks (Case Conflict).tsb";
    // The third line is one character longer than the limit and ends in a character outside the
    // Basic Multilingual Plane, so only an upper bound on its shown length is checked.
    offer.Lines = {"Added: Bookmarks/" + QString(8 * 1024 * 1024, u'n'), "Added: Bookmarks/short",
                   "Added: Bookmarks/" + QString(CConflictCopyDialog::MaxLineLength, u'\u00e9') +
                       QString::fromUtf16(u"\U0001F600")};
    CConflictCopyDialog dlg(offer);
    ASSERT_EQ(dlg.Changes()->count(), 3);
    const QString first = dlg.Changes()->item(0)->text();
    // The limit's worth of characters plus one ellipsis character.
    EXPECT_EQ(first.size(), CConflictCopyDialog::MaxLineLength + 1);
    EXPECT_TRUE(first.startsWith("Added: Bookmarks/nnn"));
    EXPECT_TRUE(first.endsWith(QChar(0x2026)));
    EXPECT_EQ(dlg.Changes()->item(1)->text(), "Added: Bookmarks/short");
    EXPECT_LE(dlg.Changes()->item(2)->text().size(), CConflictCopyDialog::MaxLineLength + 1);
    // Showing the dialog and processing events makes the list lay out its items.
    dlg.show();
    QCoreApplication::processEvents();
}

} // namespace
