// The synchronization of a Tessel folder with a browser folder, against a stand-in add-on
// (FakeBrowser): the first synchronization in its three modes, live changes each way without
// echoes, and catching up after both sides changed apart, as a table of every kind of change on
// each side and of the conflicting pairs.

#include "FakeBrowser.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "sync/BrowserSyncer.h"
#include "sync/SyncPairChoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace BrowserSync;

// Gives gtest a printer for QString, so a failed expectation on QString shows the text in quotes,
// converted with toStdString, instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Creates a QCoreApplication only when none exists yet and hands back whichever one is current.
// Every SyncWorld calls it so that the Spin loops have an application to process events in. argc
// and argv are static because QCoreApplication keeps references to them for its whole life.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_sync";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop for at least ms milliseconds, in rounds of up to 10 ms each. During that
// time the CFakeBrowser's 50 ms event flush, its replies in parts and the syncer's own queued work
// all get to run. That is why every step here is followed by a Spin before it is checked.
void Spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// "[F/[x=u], A=a]": subfolders (in their order) first, then bookmarks.
QString Describe(const CFolder& folder) {
    QStringList parts;
    for (const CFolder* sub : folder.SubfoldersInDisplayOrder(false))
        parts.append(sub->Name + "/" + Describe(*sub));
    for (const CBookmark* b : folder.Bookmarks)
        parts.append(b->Name + "=" + b->Url());
    return "[" + parts.join(", ") + "]";
}

// The browser folder's contents in its order, as Describe gives them.
QString Contents(const CFakeBrowser& browser, const QString& id) {
    const QString all = browser.Describe(id);
    return all.mid(all.indexOf(u'/') + 1);
}

// Searches depth first: this folder's own bookmarks, then each subfolder in Folders order, fully,
// before the next one. It returns the first bookmark with the name, or nullptr when none has it.
CBookmark* Bookmark(CFolder& folder, const QString& name) {
    for (CBookmark* b : folder.Bookmarks)
        if (b->Name == name)
            return b;
    for (CFolder* sub : folder.Folders)
        if (CBookmark* b = Bookmark(*sub, name))
            return b;
    return nullptr;
}

// A document with the folder "Bar" to pair, and a browser.
struct SyncWorld {
    // App() comes first so the application exists for the event processing that each test's Spin
    // calls rely on. Bar sits under the root "Bookmarks" and is the Tessel folder that every pair
    // in these tests uses.
    SyncWorld() {
        App();
        root = new CFolder(QStringLiteral("Bookmarks"));
        doc.AddRoot(root);
        bar = new CFolder(QStringLiteral("Bar"));
        root->AddFolder(bar);
    }

    // Can be called again after syncer.reset(). The new syncer reads the same browser-sync.json
    // from dir, which is how the restart tests bring a pair back.
    void Start() {
        CBrowserSyncer::Services services;
        // Always allows syncing, so no pair waits for a sign-in.
        // APairWaitsForItsBrowserAndForTheSignIn swaps this for a flag of its own.
        services.canSync = [] { return true; };
        // Records each backed-up browser mirror's Size and returns true. In the first merge test,
        // the browser folder holding B and C gives {3}, because the folder itself is counted.
        services.backup = [this](const SPair&, const CBrowserMirror& mirror) {
            backups.append(mirror.Size());
            return true;
        };
        syncer = std::make_unique<CBrowserSyncer>(doc, browser, dir.filePath("browser-sync.json"),
                                                  services);
    }

    // Pairs Bar with browser folder "1" of profile-1, which is the CFakeBrowser's default profile.
    // Spin(400) leaves time for the tree to arrive in parts of partLimit nodes and for the applied
    // operations, so the first sync is over before the caller checks anything.
    QString Pair(FirstSync mode) {
        SPair pair;
        pair.TesselFolder = bar->Uid;
        pair.Profile = QStringLiteral("profile-1");
        pair.BrowserFolder = QStringLiteral("1");
        pair.Mode = mode;
        const QString id = syncer->AddPair(pair);
        Spin(400);
        return id;
    }

    void AddTessel(CFolder& folder, const QString& name, const QString& url) {
        // CBookmark's constructor takes the address first and the name second, the reverse of this
        // helper's parameters.
        folder.AddBookmark(new CBookmark(url, name));
    }

    // Holds browser-sync.json and, in the kill test, the document file and the journals; it is
    // removed when the world ends.
    QTemporaryDir dir;
    CBookmarkDocument doc;
    CFolder* root = nullptr;
    CFolder* bar = nullptr;
    CFakeBrowser browser;
    // Declared after doc and browser, so it is destroyed before the document and the browser it
    // was built over.
    std::unique_ptr<CBrowserSyncer> syncer;
    // Mirror sizes handed to the backup service, in the order the calls came.
    QList<int> backups;
};

// The fixture's own world serves tests that need one start. Table-driven tests build a fresh
// SyncWorld for each case instead.
class BrowserSyncTest : public ::testing::Test, public SyncWorld {};

TEST_F(BrowserSyncTest, FirstMergeOfBothCountsTheSameEntryOnceAndKeepsTesselsFields) {
    AddTessel(*bar, "A", "http://a/");
    AddTessel(*bar, "B", "http://b/");
    Bookmark(*bar, "B")->Comment = QStringLiteral("mine");
    Bookmark(*bar, "B")->Rating = 4;
    // These exist before the pair does, so the first sync can only learn of them by reading the
    // browser folder.
    browser.Create("1", "B", "http://b/");
    browser.Create("1", "C", "http://c/");
    browser.SetConnected(true);
    Start();
    // B has the same title and address on both sides and must be matched into one entry. Tessel's
    // copy keeps its Comment and Rating.
    const QString pairId = Pair(FirstSync::MergeBoth);

    EXPECT_EQ(backups, QList<int>{3}); // both sides backed up first, the browser folder read whole
    EXPECT_EQ(syncer->StateOf(pairId), PairState::Live);
    QStringList tessel;
    // Sorted on both sides because only the set of entries is checked here, not their order.
    for (const CBookmark* b : bar->Bookmarks)
        tessel.append(b->Name);
    tessel.sort();
    EXPECT_EQ(tessel, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Bookmark(*bar, "B")->Comment, "mine");
    EXPECT_EQ(Bookmark(*bar, "B")->Rating, 4);
    QStringList inBrowser;
    for (const QString& id : browser.Nodes()["1"].children)
        inBrowser.append(browser.Nodes()[id].title);
    inBrowser.sort();
    EXPECT_EQ(inBrowser, (QStringList{"A", "B", "C"}));
    // The merge took C into the document, so the document counts as changed.
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(syncer->Pairs().size(), 1);
    // Started and LastSynced show that the first sync finished. The restart test checks that
    // Started is still set after reading the pair file again.
    EXPECT_TRUE(syncer->Pairs()[0].Started);
    EXPECT_TRUE(syncer->Pairs()[0].LastSynced.isValid());
}

TEST_F(BrowserSyncTest, FirstSyncOneWayMakesTheOtherSideTheSame) {
    struct Case {
        FirstSync mode;
        QString tessel;
    } cases[] = {
        {FirstSync::BrowserToTessel, "[F/[x=http://x/], B=http://b/, C=http://c/]"},
        {FirstSync::TesselToBrowser, "[A=http://a/, B=http://b/]"},
    };
    // For each mode, a fresh world starts with A and B (with a comment) in Tessel, and with folder
    // F (holding x), B and C in the browser. BrowserToTessel drops A and takes F and C.
    // TesselToBrowser drops F and C and adds A. In both, B stays matched.
    for (const Case& c : cases) {
        // Shows the mode's number in a failure, so the failing case is known.
        SCOPED_TRACE(int(c.mode));
        SyncWorld fresh;
        fresh.AddTessel(*fresh.bar, "A", "http://a/");
        fresh.AddTessel(*fresh.bar, "B", "http://b/");
        Bookmark(*fresh.bar, "B")->Comment = QStringLiteral("kept");
        // Create without an address makes a folder and returns its new id, which becomes the
        // parent of x.
        const QString f = fresh.browser.Create("1", "F");
        fresh.browser.Create(f, "x", "http://x/");
        fresh.browser.Create("1", "B", "http://b/");
        fresh.browser.Create("1", "C", "http://c/");
        fresh.browser.SetConnected(true);
        fresh.Start();
        fresh.Pair(c.mode);
        EXPECT_EQ(Describe(*fresh.bar), c.tessel);
        // The same string on both sides means the same entries in the same order.
        EXPECT_EQ(Contents(fresh.browser, "1"), c.tessel);
        EXPECT_EQ(Bookmark(*fresh.bar, "B")->Comment, "kept"); // the same entry, matched
    }
}

TEST_F(BrowserSyncTest, LiveChangesReachTheOtherSideAndDoNotEcho) {
    AddTessel(*bar, "A", "http://a/");
    AddTessel(*bar, "B", "http://b/");
    browser.SetConnected(true);
    Start();
    Pair(FirstSync::TesselToBrowser);
    ASSERT_EQ(Contents(browser, "1"), "[A=http://a/, B=http://b/]");

    // In the browser: a folder with a bookmark, a rename, a move into the folder, a removal.
    browser.requests.clear();
    // Index 0 puts F first in the browser folder. Describe lists Tessel's subfolders first anyway.
    const QString f = browser.Create("1", "F", {}, 0);
    browser.Create(f, "x", "http://x/");
    browser.Rename(browser.FindByTitle("A"), "A2");
    browser.Move(browser.FindByTitle("B"), f);
    // The CFakeBrowser reports the four edits as events after 50 ms, and the syncer applies them
    // to Bar during this Spin.
    Spin(400);
    EXPECT_EQ(Describe(*bar), "[F/[x=http://x/, B=http://b/], A2=http://a/]");
    browser.Remove(browser.FindByTitle("x"));
    // An address change arrives as an event of its own, after the removal of x.
    browser.SetUrl(browser.FindByTitle("A2"), "http://a2/");
    Spin(400);
    EXPECT_EQ(Describe(*bar), "[F/[B=http://b/], A2=http://a2/]");
    EXPECT_EQ(doc.Trash().Bookmarks.size(), 1); // the removed one is in Deleted Bookmarks
    // Edits that came from the browser must not be sent back to it as an apply request.
    EXPECT_FALSE(browser.requests.contains("bookmarks-apply"))
        << browser.requests.join(",").toStdString();

    // In Tessel: a new bookmark, a rename, a move out of the folder, a removal.
    AddTessel(*bar, "N", "http://n/");
    CBookmark* a2 = Bookmark(*bar, "A2");
    // The rename is made on the field and then announced with RaiseBookmarkChanged. Every
    // Tessel-side rename in these tests pairs the two.
    a2->Name = QStringLiteral("A3");
    bar->RaiseBookmarkChanged(a2);
    CFolder* tf = bar->Folders.first();
    // F holds only B at this point, since x was removed, so index 0 with a count of 1 moves B to
    // Bar.
    tf->RemoveBookmarks(0, 1, bar); // B back into the bar
    Spin(400);
    // B reached the browser folder after N, so it is last there.
    EXPECT_EQ(Contents(browser, "1"), "[F/[], A3=http://a2/, N=http://n/, B=http://b/]");
    // Moving a bookmark to the trash is how Tessel removes it.
    bar->RemoveBookmarks(bar->FindBookmark(Bookmark(*bar, "N")), 1, &doc.Trash());
    Spin(400);
    EXPECT_EQ(Contents(browser, "1"), "[F/[], A3=http://a2/, B=http://b/]");
    // Nothing comes back: the browser applied our changes and reported none of them.
    const QStringList before = browser.requests;
    Spin(400);
    EXPECT_EQ(browser.requests, before);
    EXPECT_EQ(Describe(*bar), "[F/[], A3=http://a2/, B=http://b/]");
}

// Both sides change apart (the browser closed, Tessel closed), then catch up three-way.
TEST_F(BrowserSyncTest, CatchingUpMergesEveryKindOfChangeOnEachSide) {
    using Edit = std::function<void(SyncWorld&)>;
    // The t edits change the document directly and the b edits go through the CFakeBrowser. Both
    // run while no syncer exists, so only the catch-up can find them.
    const auto tRename = [](const QString& from, const QString& to) {
        return [=](SyncWorld& t) {
            CBookmark* b = Bookmark(*t.bar, from);
            b->Name = to;
            // Announced through the parent folder, as the live test does for Bar.
            b->Parent->RaiseBookmarkChanged(b);
        };
    };
    const auto tUrl = [](const QString& name, const QString& url) {
        return [=](SyncWorld& t) { Bookmark(*t.bar, name)->SetUrl(url); };
    };
    const auto tRemove = [](const QString& name) {
        return [=](SyncWorld& t) {
            CBookmark* b = Bookmark(*t.bar, name);
            // Removal moves the bookmark to the document's trash at its index in the parent.
            b->Parent->RemoveBookmarks(b->Parent->FindBookmark(b), 1, &t.doc.Trash());
        };
    };
    const auto tMove = [](const QString& name) { // into F
        return [=](SyncWorld& t) {
            CBookmark* b = Bookmark(*t.bar, name);
            // The destination is Bar's first subfolder, which is the F each case makes before
            // anything else.
            b->Parent->RemoveBookmarks(b->Parent->FindBookmark(b), 1, t.bar->Folders.first());
        };
    };
    const auto bRename = [](const QString& from, const QString& to) {
        return [=](SyncWorld& t) { t.browser.Rename(t.browser.FindByTitle(from), to); };
    };
    const auto bUrl = [](const QString& name, const QString& url) {
        return [=](SyncWorld& t) { t.browser.SetUrl(t.browser.FindByTitle(name), url); };
    };
    const auto bRemove = [](const QString& name) {
        return [=](SyncWorld& t) { t.browser.Remove(t.browser.FindByTitle(name)); };
    };
    // A negative index moves into F and appends. Otherwise the move stays within "1" at that
    // index. For example, bMove("C", 1) on F, A, B, C gives F, C, A, B, matching the "reordered in
    // the browser" case.
    const auto bMove = [](const QString& name, int index = -1) { // into F, or within the bar
        return [=](SyncWorld& t) {
            t.browser.Move(t.browser.FindByTitle(name),
                           index < 0 ? t.browser.FindByTitle("F") : QStringLiteral("1"), index);
        };
    };
    // Leaves its side as it was.
    const Edit none = [](SyncWorld&) {};
    struct Case {
        const char* what;
        Edit tessel;
        Edit browser;
        QString both;   // the bar's contents on both sides afterwards
        // An empty noteOn means the case has no conflict to check in a comment.
        QString noteOn; // a bookmark whose comment holds the losing value
        QString note;
    } cases[] = {
        {"added in Tessel", [](SyncWorld& t) { t.AddTessel(*t.bar, "D", "http://d/"); }, none,
         "[F/[], A=http://a/, B=http://b/, C=http://c/, D=http://d/]"},
        {"added in the browser", none,
         [](SyncWorld& t) { t.browser.Create("1", "D", "http://d/"); },
         "[F/[], A=http://a/, B=http://b/, C=http://c/, D=http://d/]"},
        {"renamed in Tessel", tRename("A", "A1"), none,
         "[F/[], A1=http://a/, B=http://b/, C=http://c/]"},
        {"renamed in the browser", none, bRename("A", "A1"),
         "[F/[], A1=http://a/, B=http://b/, C=http://c/]"},
        {"address changed in Tessel", tUrl("A", "http://a1/"), none,
         "[F/[], A=http://a1/, B=http://b/, C=http://c/]"},
        {"address changed in the browser", none, bUrl("A", "http://a1/"),
         "[F/[], A=http://a1/, B=http://b/, C=http://c/]"},
        {"moved in Tessel", tMove("A"), none, "[F/[A=http://a/], B=http://b/, C=http://c/]"},
        {"moved in the browser", none, bMove("A"), "[F/[A=http://a/], B=http://b/, C=http://c/]"},
        {"reordered in the browser", none, bMove("C", 1),
         "[F/[], C=http://c/, A=http://a/, B=http://b/]"},
        {"removed in Tessel", tRemove("A"), none, "[F/[], B=http://b/, C=http://c/]"},
        {"removed in the browser", none, bRemove("A"), "[F/[], B=http://b/, C=http://c/]"},
        {"changed on each side, different bookmarks", tRename("A", "A1"), bRename("B", "B1"),
         "[F/[], A1=http://a/, B1=http://b/, C=http://c/]"},
        {"renamed on both sides: the newer stays, the other is noted", tRename("A", "T"),
         bRename("A", "W"), "[F/[], T=http://a/, B=http://b/, C=http://c/]", "T", "W"},
        {"removed in Tessel, renamed in the browser: kept", tRemove("A"), bRename("A", "W"),
         "[F/[], W=http://a/, B=http://b/, C=http://c/]"},
        {"renamed in Tessel, removed in the browser: kept", tRename("A", "T"), bRemove("A"),
         "[F/[], T=http://a/, B=http://b/, C=http://c/]"},
        {"moved in Tessel, removed in the browser: kept", tMove("A"), bRemove("A"),
         "[F/[A=http://a/], B=http://b/, C=http://c/]"},
        {"moved on both sides: one place", tMove("A"), bMove("A", 3),
         "[F/[A=http://a/], B=http://b/, C=http://c/]"},
        {"removed on both sides", tRemove("A"), bRemove("A"), "[F/[], B=http://b/, C=http://c/]"},
        {"the same new bookmark on both sides",
         [](SyncWorld& t) { t.AddTessel(*t.bar, "D", "http://d/"); },
         [](SyncWorld& t) { t.browser.Create("1", "D", "http://d/"); },
         "[F/[], A=http://a/, B=http://b/, C=http://c/, D=http://d/]"},
    };
    // Each case starts from F, A, B, C copied Tessel to browser and checked. Then both sides are
    // closed, edited apart and started again. Expectations are read from both sides with the same
    // string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncWorld t;
        // F is added before the bookmarks. Describe puts subfolders first in any case, so the
        // browser shows it first too.
        t.bar->AddFolder(new CFolder(QStringLiteral("F")));
        t.AddTessel(*t.bar, "A", "http://a/");
        t.AddTessel(*t.bar, "B", "http://b/");
        t.AddTessel(*t.bar, "C", "http://c/");
        t.browser.SetConnected(true);
        t.Start();
        t.Pair(FirstSync::TesselToBrowser);
        ASSERT_EQ(Contents(t.browser, "1"), "[F/[], A=http://a/, B=http://b/, C=http://c/]");
        // Both close; each side is changed alone.
        t.syncer.reset();
        t.browser.SetConnected(false);
        c.tessel(t);
        c.browser(t);
        // Both start again.
        t.browser.SetConnected(true);
        // No CatchUp call follows. The case relies on a new syncer with a connected browser
        // catching up on its own from the saved pair.
        t.Start();
        // Longer than the live tests' spins, because the tree is read again in parts before both
        // sides are written.
        Spin(500);
        EXPECT_EQ(Describe(*t.bar), c.both);
        EXPECT_EQ(Contents(t.browser, "1"), c.both);
        // Used only by the conflict case: the losing value must be kept in the winning bookmark's
        // comment.
        if (!c.noteOn.isEmpty()) {
            ASSERT_NE(Bookmark(*t.bar, c.noteOn), nullptr);
            EXPECT_TRUE(Bookmark(*t.bar, c.noteOn)->Comment.contains(c.note))
                << Bookmark(*t.bar, c.noteOn)->Comment.toStdString();
        }
    }
}

TEST_F(BrowserSyncTest, FoldersMoveWithWhatTheyHoldEitherWay) {
    auto* f = new CFolder(QStringLiteral("F"));
    bar->AddFolder(f);
    AddTessel(*f, "x", "http://x/");
    // A field only Tessel has. It must survive the move that comes back from the browser.
    f->Comment = QStringLiteral("Tessel's own");
    auto* g = new CFolder(QStringLiteral("G"));
    bar->AddFolder(g);
    browser.SetConnected(true);
    Start();
    Pair(FirstSync::TesselToBrowser);
    ASSERT_EQ(Contents(browser, "1"), "[F/[x=http://x/], G/[]]");
    // A folder move in the browser must move Tessel's F with its contents, not rebuild it.
    browser.Move(browser.FindByTitle("F"), browser.FindByTitle("G"));
    Spin(400);
    EXPECT_EQ(Describe(*bar), "[G/[F/[x=http://x/]]]");
    ASSERT_EQ(g->Folders.size(), 1);
    EXPECT_EQ(g->Folders.first(), f); // the same folder, with its own fields
    EXPECT_EQ(f->Comment, "Tessel's own");
    // A folder made in Tessel comes after what the browser folder held.
    auto* h = new CFolder(QStringLiteral("H"));
    // A new, empty subfolder inside F is a live Tessel change that needs no extra announcement in
    // this test.
    f->AddFolder(h);
    Spin(400);
    EXPECT_EQ(Contents(browser, "1"), "[G/[F/[x=http://x/, H/[]]]]");
}

TEST_F(BrowserSyncTest, PairsAndTheirStateSurviveARestartAndEndingOneLeavesBothSides) {
    AddTessel(*bar, "A", "http://a/");
    browser.SetConnected(true);
    Start();
    // Only A is in Tessel and the browser folder is empty, so after the merge each side holds A.
    const QString id = Pair(FirstSync::MergeBoth);
    syncer.reset();
    // Read straight from the file after the syncer has ended, so what is checked is what a restart
    // gets.
    const QList<SPair> pairs = LoadPairs(dir.filePath("browser-sync.json"));
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs[0].Id, id);
    EXPECT_EQ(pairs[0].TesselFolder, bar->Uid);
    EXPECT_EQ(pairs[0].Browser, "Chromium");
    EXPECT_TRUE(pairs[0].Started);
    // BrowserIds maps a Tessel Uid to the browser id of the same entry.
    EXPECT_EQ(pairs[0].BrowserIds.value(Bookmark(*bar, "A")->Uid), browser.FindByTitle("A"));

    // Same file and a browser still connected, so the pair comes back Live without any new first
    // sync.
    Start();
    Spin(300);
    EXPECT_EQ(syncer->StateOf(id), PairState::Live);
    syncer->EndPair(id);
    EXPECT_TRUE(syncer->Pairs().isEmpty());
    // After EndPair, a browser rename must stay in the browser. Each side keeps what it holds, and
    // the pair file is left empty.
    browser.Rename(browser.FindByTitle("A"), "A1");
    Spin(300);
    EXPECT_EQ(Describe(*bar), "[A=http://a/]");
    EXPECT_EQ(Contents(browser, "1"), "[A1=http://a/]");
    EXPECT_TRUE(LoadPairs(dir.filePath("browser-sync.json")).isEmpty());
}

// Tessel killed after the browser's additions were applied and counted as synced: the pair
// record never runs ahead of what the file and its journal hold, so the restart keeps them on
// both sides instead of taking them for Tessel's deletions.
TEST_F(BrowserSyncTest, AKillAfterTheBrowsersAdditionsKeepsThemOnBothSides) {
    CDocumentServices services;
    // The journal folder sits next to the document file; the services are handed to the reopened
    // document as well.
    services.JournalFolder = dir.filePath("journals");
    doc.SetServices(services);
    const QString file = dir.filePath("bookmarks.tsb");
    doc.SetPathName(file);
    // Saved once before any bookmark exists. A, X, Y and the rename come later and are never saved
    // to the file itself.
    ASSERT_TRUE(doc.SaveFile(file));
    AddTessel(*bar, "A", "http://a/");
    browser.SetConnected(true);
    Start();
    Pair(FirstSync::TesselToBrowser);
    browser.Create("1", "X", "http://x/");
    browser.Create("1", "Y", "http://y/");
    browser.Rename(browser.FindByTitle("A"), "A2");
    Spin(400);
    ASSERT_EQ(Describe(*bar), "[A2=http://a/, X=http://x/, Y=http://y/]");
    // Killed: nothing saved, no goodbye to the browser.
    syncer.reset();
    // Kept because the reopened document is a different object, and the paired folder is found
    // again by this Uid.
    const quint64 barId = bar->Uid;

    // Opened with the same services, so it reads the same journal folder. The expectations need X,
    // Y and A2 to come back from it.
    CBookmarkDocument again(services);
    ASSERT_TRUE(again.Open(file));
    CBrowserSyncer::Services syncServices;
    syncServices.canSync = [] { return true; };
    // Built over the reopened document and the same still-connected browser, with the same pair
    // file and no backup service.
    CBrowserSyncer restarted(again, browser, dir.filePath("browser-sync.json"), syncServices);
    restarted.CatchUp();
    Spin(500);
    // Found by Uid, since Bar's pointer belongs to the first document.
    CFolder* paired = CBrowserSyncer::FindFolder(again, barId);
    ASSERT_TRUE(paired);
    EXPECT_EQ(Describe(*paired), "[A2=http://a/, X=http://x/, Y=http://y/]");
    EXPECT_EQ(Contents(browser, "1"), "[A2=http://a/, X=http://x/, Y=http://y/]");
}

// A browser folder nested deeper than any way into the document accepts is not taken in (the
// file could not hold it, or not be read again): the pair waits, and neither side changes.
TEST_F(BrowserSyncTest, FoldersNestedTooDeepAreNotTakenIn) {
    AddTessel(*bar, "A", "http://a/");
    QString parent = "1";
    // MaxIn + 10 nested folders under "1", with one bookmark at the bottom, so the browser folder
    // is deeper than the document accepts.
    for (int i = 0; i < FolderDepth::MaxIn + 10; ++i)
        parent = browser.Create(parent, QStringLiteral("level %1").arg(i));
    browser.Create(parent, "deep", "http://deep/");
    // Snapshot of the whole browser folder, to show that no operation reached it.
    const QString before = browser.Describe("1");
    browser.SetConnected(true);
    Start();
    const QString id = Pair(FirstSync::MergeBoth);
    EXPECT_EQ(syncer->StateOf(id), PairState::NotAvailable);
    EXPECT_EQ(Describe(*bar), "[A=http://a/]");
    EXPECT_EQ(browser.Describe("1"), before);
    // The document's tree stays within the depth limit after the refused pair.
    EXPECT_LE(FolderDepth::Below(*doc.FirstRoot()), FolderDepth::MaxIn);
}

// Two browsers (two profiles) paired with the same Tessel folder: what one of them adds reaches
// the other through Tessel, without a change of the other's own.
TEST_F(BrowserSyncTest, TwoBrowsersPairedWithOneFolderReachEachOther) {
    // Puts two CFakeBrowser objects behind one link. Send goes to the second for "profile-2" and
    // to the first for any other profile. Both get the same handlers, so events from either reach
    // the one syncer. Profiles lists the first's profiles before the second's.
    class CTwoBrowsers final : public IBrowserBookmarkLink {
    public:
        CTwoBrowsers(CFakeBrowser& a, CFakeBrowser& b) : m_a(a), m_b(b) {}
        void SetHandlers(Handlers handlers) override {
            m_a.SetHandlers(handlers);
            m_b.SetHandlers(handlers);
        }
        std::vector<SBrowserProfile> Profiles() const override {
            std::vector<SBrowserProfile> all = m_a.Profiles();
            for (const SBrowserProfile& p : m_b.Profiles())
                all.push_back(p);
            return all;
        }
        qint64 Send(const QString& profile, QJsonObject request) override {
            return profile == QLatin1String("profile-2") ? m_b.Send(profile, std::move(request))
                                                         : m_a.Send(profile, std::move(request));
        }

    private:
        CFakeBrowser& m_a;
        CFakeBrowser& m_b;
    };
    CFakeBrowser firefox(QStringLiteral("profile-2"), QStringLiteral("Firefox"));
    CTwoBrowsers both(browser, firefox);
    AddTessel(*bar, "A", "http://a/");
    browser.SetConnected(true);
    firefox.SetConnected(true);
    CBrowserSyncer::Services services;
    services.canSync = [] { return true; };
    syncer =
        std::make_unique<CBrowserSyncer>(doc, both, dir.filePath("browser-sync.json"), services);
    // Two pairs on the same Tessel folder, each with folder "1" of its own profile. Each
    // CFakeBrowser has its own ids. A Spin after each lets one first sync finish before the next
    // starts.
    for (const char* profile : {"profile-1", "profile-2"}) {
        SPair pair;
        pair.TesselFolder = bar->Uid;
        pair.Profile = QString::fromLatin1(profile);
        pair.BrowserFolder = QStringLiteral("1");
        pair.Mode = FirstSync::MergeBoth;
        syncer->AddPair(pair);
        Spin(400);
    }
    ASSERT_EQ(Contents(browser, "1"), "[A=http://a/]");
    ASSERT_EQ(Contents(firefox, "1"), "[A=http://a/]");
    firefox.Create("1", "F", "http://f/");
    // Longer than a single hop: the addition goes from the second browser to Tessel, then from
    // Tessel to the first.
    Spin(600);
    EXPECT_EQ(Describe(*bar), "[A=http://a/, F=http://f/]");
    EXPECT_EQ(Contents(browser, "1"), "[A=http://a/, F=http://f/]");
    browser.Rename(browser.FindByTitle("A"), "A from Chromium");
    Spin(600);
    // The same way back, for a rename made in the first browser.
    EXPECT_EQ(Contents(firefox, "1"), "[A from Chromium=http://a/, F=http://f/]");
}

TEST_F(BrowserSyncTest, APairWaitsForItsBrowserAndForTheSignIn) {
    bool signedIn = false;
    CBrowserSyncer::Services services;
    // Captures signedIn by reference, so the flag changed later in the test is what the syncer
    // sees.
    services.canSync = [&] { return signedIn; };
    AddTessel(*bar, "A", "http://a/");
    syncer =
        std::make_unique<CBrowserSyncer>(doc, browser, dir.filePath("browser-sync.json"), services);
    SPair pair;
    pair.TesselFolder = bar->Uid;
    pair.Profile = QStringLiteral("profile-1");
    pair.BrowserFolder = QStringLiteral("1");
    const QString id = syncer->AddPair(pair);
    // The browser is not connected yet, so the pair waits instead of starting.
    EXPECT_EQ(syncer->StateOf(id), PairState::Waiting);
    browser.SetConnected(true);
    Spin(300);
    // Connected but not signed in: the pair is not available and nothing is written to the
    // browser.
    EXPECT_EQ(syncer->StateOf(id), PairState::NotAvailable);
    EXPECT_EQ(Contents(browser, "1"), "[]");
    signedIn = true;
    // After the sign-in the test calls CatchUp itself; it does not wait for a retry.
    syncer->CatchUp();
    Spin(300);
    EXPECT_EQ(syncer->StateOf(id), PairState::Live);
    EXPECT_EQ(Contents(browser, "1"), "[A=http://a/]");
    browser.SetConnected(false);
    // Checked without a Spin, so the state must turn to Waiting as soon as the browser goes.
    EXPECT_EQ(syncer->StateOf(id), PairState::Waiting);
}

TEST(BrowserMirror, FollowsTheAddonsEvents) {
    CBrowserMirror mirror;
    // The mirror follows only the subtree under "1". Nodes and events outside it are left out.
    mirror.Reset("1");
    mirror.AddNodes(QJsonArray{
        QJsonObject{{"id", "1"}, {"parentId", "0"}, {"title", "Bar"}},
        QJsonObject{{"id", "5"}, {"parentId", "1"}, {"title", "F"}},
        QJsonObject{{"id", "6"}, {"parentId", "1"}, {"title", "a"}, {"url", "http://a/"}}});
    ASSERT_EQ(mirror.Size(), 3);
    EXPECT_EQ(mirror.Find("1")->Children, (QStringList{"5", "6"}));
    // Index 0 places the new bookmark before the existing children.
    EXPECT_TRUE(mirror.Apply({{"type", "created"},
                              {"id", "7"},
                              {"parentId", "1"},
                              {"index", 0},
                              {"title", "b"},
                              {"url", "http://b/"}}));
    EXPECT_EQ(mirror.Find("1")->Children, (QStringList{"7", "5", "6"}));
    // A creation under a parent outside the mirror is accepted but not kept.
    EXPECT_TRUE(mirror.Apply(
        {{"type", "created"}, {"id", "9"}, {"parentId", "99"}, {"title", "elsewhere"}}));
    EXPECT_EQ(mirror.Find("9"), nullptr);
    EXPECT_TRUE(mirror.Apply({{"type", "moved"}, {"id", "6"}, {"parentId", "5"}, {"index", 0}}));
    EXPECT_EQ(mirror.Find("5")->Children, QStringList{"6"});
    EXPECT_TRUE(
        mirror.Apply({{"type", "changed"}, {"id", "6"}, {"title", "a2"}, {"url", "http://a2/"}}));
    EXPECT_EQ(mirror.Find("6")->Url, "http://a2/");
    // The listed children replace the folder's order. 6 had already moved into 5, so the list is
    // 5, 7.
    EXPECT_TRUE(
        mirror.Apply({{"type", "reordered"}, {"id", "1"}, {"children", QJsonArray{"5", "7"}}}));
    EXPECT_EQ(mirror.Find("1")->Children, (QStringList{"5", "7"}));
    // A move to a parent outside the mirror drops the node from it.
    EXPECT_TRUE(mirror.Apply({{"type", "moved"}, {"id", "7"}, {"parentId", "99"}, {"index", 0}}));
    EXPECT_EQ(mirror.Find("7"), nullptr); // moved out
    EXPECT_FALSE(mirror.Apply({{"type", "moved"}, {"id", "42"}, {"parentId", "5"}, {"index", 0}}))
        << "moved in from outside: its contents are unknown";
    // Removing folder 5 takes 6 with it. Only "1" is left, so Size is 1.
    EXPECT_TRUE(mirror.Apply({{"type", "removed"}, {"id", "5"}}));
    EXPECT_EQ(mirror.Find("6"), nullptr);
    EXPECT_EQ(mirror.Size(), 1);
}

// An add-on that reports what no browser does (a folder moved into itself or below itself, the
// synchronized folder moved into its own contents, a node twice or under itself) is not
// believed: the mirror stays a tree, and the tree Tessel makes of it ends.
TEST(BrowserMirror, RefusesCyclesAndSelfParents) {
    struct Case {
        const char* name;
        QJsonArray extraNodes;
        QJsonObject event;
    };
    const std::vector<Case> cases = {
        {"the synced folder into its subfolder",
         {},
         {{"type", "moved"}, {"id", "1"}, {"parentId", "6"}}},
        {"a folder into its own subfolder",
         {},
         {{"type", "moved"}, {"id", "5"}, {"parentId", "6"}}},
        {"a folder into itself", {}, {{"type", "moved"}, {"id", "5"}, {"parentId", "5"}}},
        {"a node under itself in the tree",
         QJsonArray{QJsonObject{{"id", "8"}, {"parentId", "8"}, {"title", "loop"}}},
         {}},
        {"a folder listed again under its subfolder",
         QJsonArray{QJsonObject{{"id", "5"}, {"parentId", "6"}, {"title", "again"}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBrowserMirror mirror;
        mirror.Reset("1");
        // The base tree is 1, then 5 under it, 6 under 5 and bookmark 7 under 6. Each case adds a
        // bad node or a bad event to it.
        QJsonArray nodes{
            QJsonObject{{"id", "1"}, {"parentId", "0"}, {"title", "Bar"}},
            QJsonObject{{"id", "5"}, {"parentId", "1"}, {"title", "F"}},
            QJsonObject{{"id", "6"}, {"parentId", "5"}, {"title", "G"}},
            QJsonObject{{"id", "7"}, {"parentId", "6"}, {"title", "a"}, {"url", "http://a/"}}};
        for (const QJsonValue& extra : c.extraNodes)
            nodes.append(extra);
        mirror.AddNodes(nodes);
        if (!c.event.isEmpty())
            EXPECT_FALSE(mirror.Apply(c.event)) << "the tree must be read again";
        // Still the tree it was.
        EXPECT_EQ(mirror.Size(), 4);
        EXPECT_EQ(mirror.Find("1")->Children, QStringList{"5"});
        EXPECT_EQ(mirror.Find("5")->Children, QStringList{"6"});
        EXPECT_EQ(mirror.Find("5")->ParentId, "1");
        QHash<QString, quint64> fresh;
        // Uid 100 is mapped to browser folder "1". Nodes without a mapped Uid are collected in
        // fresh.
        const Merge::CTree tree = BrowserTree(mirror, 100, {{100, "1"}}, fresh);
        EXPECT_EQ(tree.Size(), 5); // the top, Bar, F, G, a
    }
}

} // namespace

namespace {

TEST(BrowserOps, LeaveFirefoxSeparatorsWhereTheyAre) {
    CBrowserMirror mirror;
    mirror.Reset("toolbar");
    mirror.AddNodes(QJsonArray{
        QJsonObject{{"id", "toolbar"}, {"parentId", "root"}, {"title", "Toolbar"}},
        QJsonObject{{"id", "s1"}, {"parentId", "toolbar"}, {"title", ""}, {"separator", true}},
        QJsonObject{{"id", "a"}, {"parentId", "toolbar"}, {"title", "A"}, {"url", "http://a/"}}});
    // Every node apart from the separator has a Uid here, so BrowserTree has nothing to put in
    // fresh.
    QHash<quint64, QString> ids{{50, "toolbar"}, {51, "a"}};
    QHash<QString, quint64> fresh;
    // The result has 3 nodes: the top, the toolbar and A.
    const Merge::CTree browserSide = BrowserTree(mirror, 50, ids, fresh);
    ASSERT_EQ(browserSide.Size(), 3) << "the separator takes no part";
    EXPECT_TRUE(fresh.isEmpty());

    Merge::CTree merged;
    // Each Add takes a parent, a Uid and whether the node is a folder. The merged tree adds B with
    // Uid 52, which has no browser id yet.
    const int root = merged.Add(merged.Top(), 50, true, {QString("Toolbar"), QString(), QString()});
    merged.Add(root, 51, false, {QString("A"), QString("http://a/"), QString()});
    merged.Add(root, 52, false, {QString("B"), QString("http://b/"), QString()});
    QList<quint64> created;
    // B is the only difference, so the operations are a single create, and created reports 52 for
    // it. Nothing moves or removes the separator.
    const QJsonArray ops = BrowserOps(mirror, merged, ids, created);
    ASSERT_EQ(ops.size(), 1) << QJsonDocument(ops).toJson().toStdString();
    EXPECT_EQ(ops[0].toObject().value("op"), "create");
    EXPECT_EQ(created, QList<quint64>{52});
}

TEST(BrowserOps, AReorderInTesselLeavesTheSeparatorsInTheirPlaces) {
    // The toolbar holds a, |, b, |, c; Tessel sorts its folder to c, b, a.
    CBrowserMirror mirror;
    mirror.Reset("toolbar");
    QJsonArray nodes{QJsonObject{{"id", "toolbar"}, {"parentId", "root"}, {"title", "Toolbar"}}};
    for (const char* id : {"a", "s1", "b", "s2", "c"}) {
        // Titles are the upper-cased ids. Ids starting with 's' become separators and the others
        // bookmarks with their own address.
        QJsonObject n{{"id", id}, {"parentId", "toolbar"}, {"title", QString(id).toUpper()}};
        if (id[0] == 's')
            n.insert("separator", true);
        else
            n.insert("url", QStringLiteral("http://%1/").arg(id));
        nodes.append(n);
    }
    mirror.AddNodes(nodes);
    QHash<quint64, QString> ids{{50, "toolbar"}, {51, "a"}, {52, "b"}, {53, "c"}};
    Merge::CTree merged;
    const int root = merged.Add(merged.Top(), 50, true, {QString("Toolbar"), QString(), QString()});
    // The merged order C, B, A, with the same addresses as in the mirror.
    for (const auto& [id, name] : {std::pair{53, "C"}, {52, "B"}, {51, "A"}})
        merged.Add(
            root, quint64(id), false,
            {QString(name), QStringLiteral("http://%1/").arg(QString(name).toLower()), QString()});
    // The first round's moves are applied to the mirror as "moved" events, as the browser would
    // report them. The second round must then find nothing to do.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QList<quint64> created;
        const QJsonArray ops = BrowserOps(mirror, merged, ids, created);
        if (round == 1)
            EXPECT_TRUE(ops.isEmpty()) << "in order: nothing more to do";
        // The browser carries them out.
        for (const QJsonValue& v : ops) {
            const QJsonObject op = v.toObject();
            ASSERT_EQ(op.value("op"), "move") << QJsonDocument(op).toJson().toStdString();
            ASSERT_TRUE(mirror.Apply({{"type", "moved"},
                                      {"id", op.value("id")},
                                      {"parentId", op.value("parentId")},
                                      {"index", op.value("index")}}));
        }
        // The separators keep places 1 and 3, and the merged order c, b, a fills the places around
        // them.
        EXPECT_EQ(mirror.Find("toolbar")->Children, (QStringList{"c", "s1", "b", "s2", "a"}));
    }
}

} // namespace

namespace {

TEST_F(BrowserSyncTest, ThePairChoiceListsProfilesAndFoldersAndPreviewsTheFirstSync) {
    AddTessel(*bar, "A", "http://a/");
    // A folder with a folder inside it. Local is made with no address, so it is a folder too, and
    // B is a bookmark beside News.
    const QString news = browser.Create("1", "News");
    browser.Create(news, "Local", {});
    browser.Create("1", "B", "http://b/");
    browser.SetConnected(true);
    Start();
    CSyncPairChoice choice(syncer->Profiles(), bar->Uid, QStringLiteral("/Bar"));
    EXPECT_EQ(choice.ProfileNames(), QStringList{"Chromium (profile-)"});
    // Nothing can start before a browser tree has been given.
    EXPECT_FALSE(choice.CanStart());
    const CBrowserMirror* tree = nullptr;
    CBrowserMirror whole;
    // An empty folder id reads the whole profile. The callback copies the mirror into a local
    // object the test keeps.
    syncer->ReadBrowserFolder("profile-1", {}, [&](const CBrowserMirror* m) {
        whole = *m;
        tree = &whole;
    });
    Spin(200);
    ASSERT_NE(tree, nullptr);
    choice.SetTree(tree);
    QStringList paths;
    for (const auto& f : choice.Folders())
        paths.append(f.Path);
    // Only folders are listed, nested paths included, so B does not appear.
    EXPECT_EQ(paths, (QStringList{"Bookmarks bar", "Bookmarks bar/News", "Bookmarks bar/News/Local",
                                  "Other bookmarks"}));
    ASSERT_TRUE(choice.CanStart());
    const SPair pair = choice.Pair();
    EXPECT_EQ(pair.BrowserFolder, "1");
    EXPECT_EQ(pair.Browser, "Chromium");
    EXPECT_EQ(pair.Mode, FirstSync::MergeBoth);

    CBrowserMirror folder;
    // Reads only folder "1", the one the chosen pair uses, for the previews below.
    syncer->ReadBrowserFolder("profile-1", "1", [&](const CBrowserMirror* m) { folder = *m; });
    Spin(200);
    // Merge both: Tessel gains the browser's three entries, the browser Tessel's one.
    choice.SetPreview(syncer->Preview(pair, folder));
    // News, Local and B make the three additions to Tessel; A is the one addition to the browser.
    EXPECT_EQ(choice.PreviewLines(),
              (QStringList{"In Tessel: 3 added, 0 changed, 0 removed, 0 moved",
                           "In Chromium: 1 added, 0 changed, 0 removed, 0 moved"}));
    SPair oneWay = pair;
    oneWay.Mode = FirstSync::BrowserToTessel;
    choice.SetPreview(syncer->Preview(oneWay, folder));
    // One-way from the browser: Tessel gains the same three and loses A, and the browser gets no
    // change.
    EXPECT_EQ(choice.PreviewLines(),
              (QStringList{"In Tessel: 3 added, 0 changed, 1 removed, 0 moved",
                           "In Chromium: 0 added, 0 changed, 0 removed, 0 moved"}));
    EXPECT_TRUE(syncer->Pairs().isEmpty()) << "a preview changes nothing";
    EXPECT_EQ(Describe(*bar), "[A=http://a/]");
}

} // namespace
