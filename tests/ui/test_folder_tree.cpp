// The folder tree pane in the real window: its commands enabled by the folders' capabilities,
// the context menu, deleting, renaming, new folders, the folder history and single expand.

#include "WindowFixture.h"

#include "common/StringTable.h"
#include "ui/FramePlacement.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeCommands.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/search/FindBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace FolderTreeCmd;

// A window on a new document: Bookmarks > {My Bookmarks, zeta > {z1 > {z2}}, Alpha}; Alpha
// holds two bookmarks, z1 one.
class FolderTreeTest : public testing::Test {
protected:
    // SetUp builds the same window for every test; the tests that need several fresh states (each
    // delete case, each sort mode) call Make again themselves.
    void SetUp() override { Make(); }

    // A new window (again).
    void Make() {
        // The old fixture is destroyed before the new one is constructed, so the previous window
        // and document are gone before the next ones are built.
        fxp.reset();
        fxp = std::make_unique<WindowFixture>();
        CMainWindow& frame = fx().Make();
        doc = fx().doc.get();
        root = doc->FirstRoot();
        // The root's first existing subfolder is the one the expected name lists below call "My
        // Bookmarks"; zeta and Alpha are appended after it.
        mine = root->Folders.first();
        // zeta is added before Alpha on purpose. The custom order (My Bookmarks, zeta, Alpha) then
        // differs from the name order (Alpha, My Bookmarks, zeta), and the sort tests rely on that
        // difference.
        zeta = Add(root, "zeta");
        z1 = Add(zeta, "z1");
        z2 = Add(z1, "z2");
        alpha = Add(root, "Alpha");
        Bookmark(alpha, "a0");
        Bookmark(alpha, "a1");
        Bookmark(z1, "z1b");
        tree = frame.FolderTree();
        // show() and processEvents() run the new window's pending events before any test looks at
        // the tree, its expansion or its editors.
        frame.show();
        QCoreApplication::processEvents();
        // The tree is made the active pane because its commands are disabled while another pane is
        // active, as the first test checks.
        frame.PaneCommands().SetActivePane(tree);
        // The flag is cleared last, so a test that checks IsModified sees only the effect of the
        // command it runs.
        doc->SetModified(false);
    }

    // CustomPosition is the sibling count before the add, so each folder takes the next custom
    // slot. Under the root, with three entries counted after the add in the new-folder test, zeta
    // gets 1 and Alpha 2.
    static CFolder* Add(CFolder* parent, const char* name) {
        auto* f = new CFolder(QString::fromLatin1(name));
        f->CustomPosition = int(parent->Folders.size());
        parent->AddFolder(f);
        return f;
    }
    // Each address is the example.com prefix plus the bookmark's name, so a0, a1 and z1b get
    // distinct URLs.
    static void Bookmark(CFolder* folder, const char* name) {
        folder->AddBookmark(
            new CBookmark(QStringLiteral("https://example.com/") + QLatin1String(name),
                          QString::fromLatin1(name)));
    }

    WindowFixture& fx() { return *fxp; }
    CMainWindow& Frame() { return *fx().frame; }
    QAction* Action(int id) { return Frame().Actions().Action(id); }
    // UpdateAll runs first so isEnabled reflects the current selection and active pane. An id with
    // no registered action counts as disabled rather than crashing.
    bool Enabled(int id) {
        Frame().Actions().UpdateAll();
        return Action(id) && Action(id)->isEnabled();
    }
    bool Run(int id) { return Frame().Actions().Execute(id); }
    // Names are read from the model's rows, not from CFolder::Folders, so the result is the order
    // the tree shows (sorted or custom).
    QStringList ChildNames(CFolder* folder) {
        const CFolderTreeModel* m = tree->FolderModel();
        const QModelIndex parent = m->IndexFor(folder);
        QStringList names;
        for (int row = 0; row < m->rowCount(parent); ++row)
            names << m->FolderFor(m->index(row, 0, parent))->Name;
        return names;
    }
    // The inline name editor is a QLineEdit child of the viewport. A null result means no edit is
    // open, and tests use that to tell whether renaming started.
    QLineEdit* Editor() { return tree->viewport()->findChild<QLineEdit*>(); }

    std::unique_ptr<WindowFixture> fxp;
    CBookmarkDocument* doc = nullptr;
    CFolder* root = nullptr;
    CFolder* mine = nullptr;
    CFolder* zeta = nullptr;
    CFolder* z1 = nullptr;
    CFolder* z2 = nullptr;
    CFolder* alpha = nullptr;
    CFolderTree* tree = nullptr;
};

} // namespace

// Each case selects one folder and compares the enabled state of all twelve commands against its
// row of flags.
TEST_F(FolderTreeTest, CommandsFollowTheCapabilitiesOfTheSelectedFolder) {
    // The order of ids is the order of every Case's flag vector, so adding an id needs a flag in
    // each row.
    const int ids[] = {
        NewFolder,        NewSiblingFolder,   Rename,           Delete,    SortSubfoldersByName,
        ExpandSubfolders, CollapseSubfolders, ToggleSubfolders, ExpandAll, CollapseAll,
        FindInFolder,     FindInSubfolders};
    struct Case {
        const char* folder;
        std::vector<bool> enabled; // in the order of ids
    };
    const Case cases[] = {
        // Search Results 0x61: nothing to add, rename or delete; no subfolders, no parent.
        {"results",
         {false, false, false, false, false, false, false, false, true, true, true, true}},
        // The root 0x7D: not to be deleted; top level, so no sibling.
        {"root", {true, false, true, false, true, true, true, true, true, true, true, true}},
        // An ordinary folder without subfolders.
        {"mine", {true, true, true, true, false, false, false, false, true, true, true, true}},
        // An ordinary folder with subfolders.
        {"zeta", {true, true, true, true, true, true, true, true, true, true, true, true}},
        // Deleted Bookmarks 0x71.
        {"trash", {false, false, false, false, false, false, false, false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        const std::string name = c.folder;
        CFolder* folder = name == "results" ? &doc->SearchResults()
                          : name == "root"  ? root
                          : name == "mine"  ? mine
                          : name == "zeta"  ? zeta
                                            : &doc->Trash();
        // On failure the message names the folder and the command id, since the same loop checks
        // sixty pairs.
        ASSERT_TRUE(tree->SelectFolder(folder));
        for (std::size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(Enabled(ids[i]), c.enabled[i]) << c.folder << " " << ids[i];
    }
    // The list pane active: the tree's commands are not its own.
    ASSERT_TRUE(tree->SelectFolder(zeta));
    // With the list pane active, zeta is still selected in the tree, yet the tree's commands go
    // disabled.
    Frame().PaneCommands().SetActivePane(Frame().ListView());
    EXPECT_FALSE(Enabled(NewFolder));
    EXPECT_FALSE(Enabled(SortSubfoldersByName));
}

TEST_F(FolderTreeTest, ContextMenuLeavesOutWhatDoesNotApplyToItsFolder) {
    CFolderTreeCommands& commands = *Frame().Features().Tree;
    // Each call builds a fresh menu, owned by the unique_ptr. It lists action object names, with
    // "-" for each separator, so separators can be checked by position.
    const auto entries = [&](CFolder* folder) {
        std::unique_ptr<QMenu> menu(commands.BuildContextMenu(folder, nullptr));
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return texts;
    };
    struct Case {
        CFolder* folder;
        std::vector<const char*> absent;
        std::vector<const char*> present;
    };
    const Case cases[] = {
        {&doc->Trash(),
         {"actionDelete", "actionRename", "menuFolderHighlight"},
         {"actionEmptyTrash", "actionFindInFolder"}},
        {zeta,
         {"actionEmptyTrash"},
         {"actionDelete", "actionRename", "actionFindInSubfolders", "menuFolderHighlight"}},
        {&doc->SearchResults(),
         {"actionEmptyTrash", "actionFindInFolder", "actionFindInSubfolders",
          "menuFolderHighlight"},
         {"actionDelete"}},
    };
    for (const Case& c : cases) {
        const QStringList texts = entries(c.folder);
        for (const char* name : c.absent)
            EXPECT_FALSE(texts.contains(QLatin1String(name)))
                << c.folder->Name.toStdString() << name;
        for (const char* name : c.present)
            EXPECT_TRUE(texts.contains(QLatin1String(name)))
                << c.folder->Name.toStdString() << name;
        // No leading, trailing or doubled separator may remain. Hiding entries must also drop the
        // separators around them; "-,-" in the joined list means two separators in a row.
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_NE(texts.first(), "-");
        EXPECT_NE(texts.last(), "-");
        EXPECT_FALSE(texts.join(u',').contains(QStringLiteral("-,-")));
    }
    // The Highlight sub-menu of a folder lists the styles when it opens.
    std::unique_ptr<QMenu> menu(commands.BuildContextMenu(zeta, nullptr));
    QMenu* highlight = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QStringLiteral("menuFolderHighlight"))
            highlight = a->menu();
    ASSERT_NE(highlight, nullptr);
    // The sub-menu is filled when it is about to show. Emitting the signal runs that filling
    // without opening a menu, giving at least three fixed entries plus one per highlight style.
    Q_EMIT highlight->aboutToShow();
    EXPECT_GE(highlight->actions().size(), 3 + doc->Highlights().Count());
    // While a menu's command runs, the menu's folder counts: Delete of the trash's menu is not
    // Delete of the selected folder.
    ASSERT_TRUE(tree->SelectFolder(zeta));
    // The menu folder outranks the selection. With the trash set, Delete is disabled although zeta
    // is selected; clearing it brings back zeta's Delete.
    tree->SetMenuFolder(&doc->Trash());
    EXPECT_FALSE(Enabled(Delete));
    tree->SetMenuFolder(nullptr);
    EXPECT_TRUE(Enabled(Delete));
}

// zeta holds z1, which holds the one bookmark z1b, so a delete into the trash leaves 1 bookmark
// there. In the last case Shift deletes zeta outright and the trash stays at 0.
TEST_F(FolderTreeTest, DeleteAsksAndFillsDeletedBookmarksUnlessShiftIsHeld) {
    struct Case {
        bool ask;
        PromptAnswer answer;
        bool shift;
        bool deleted;
        int inTrash;
    };
    const Case cases[] = {
        {true, PromptAnswer::Yes, false, true, 1},
        {true, PromptAnswer::No, false, false, 0},
        {false, PromptAnswer::Yes, false, true, 1},
        {true, PromptAnswer::Yes, true, true, 0},
    };
    for (const Case& c : cases) {
        // Each case needs its own window because a deleted zeta cannot be selected in the next
        // case.
        Make(); // a fresh window for each case
        fx().options->AskDelFolder = c.ask;
        // No answer is queued when asking is off, and the check below requires the prompter to
        // have been asked nothing.
        fx().prompter.asked.clear();
        fx().prompter.answers.clear();
        if (c.ask)
            fx().prompter.Then(c.answer);
        ASSERT_TRUE(tree->SelectFolder(zeta));
        doc->SetModified(false); // (the selected folder is kept in the file)
        CFolderTreeCommands& commands = *Frame().Features().Tree;
        // DeleteFolder is called directly with the Shift state, bypassing the key handling tested
        // further down.
        commands.DeleteFolder(c.shift);
        QCoreApplication::processEvents();
        ASSERT_EQ(fx().prompter.asked.size(), c.ask ? 1u : 0u);
        if (c.ask) {
            EXPECT_EQ(fx().prompter.asked[0].messageId, 132);
            EXPECT_EQ(fx().prompter.asked[0].text,
                      QStringLiteral("You are about to delete folder 'zeta'. Delete this folder?"));
        }
        // The folder must be gone, or kept, both in the document and in the rows the tree's model
        // shows.
        EXPECT_EQ(root->FindSubfolder(QStringLiteral("zeta")) == nullptr, c.deleted);
        EXPECT_EQ(ChildNames(root).contains(QStringLiteral("zeta")), !c.deleted);
        EXPECT_EQ(doc->Trash().Bookmarks.size(), c.inTrash);
        EXPECT_EQ(doc->IsModified(), c.deleted);
        // Another folder is shown at once.
        EXPECT_NE(tree->SelectedFolder(), nullptr);
    }
}

// The trimmed name "aardvark" sorts before "Alpha", which plain character-code order would put
// first ('A' is below 'a'). The expected order therefore shows that the name sort ignores case.
TEST_F(FolderTreeTest, RenamedFolderIsTrimmedAndMovesToItsSortedPlace) {
    ASSERT_EQ(ChildNames(root), QStringList({"Alpha", "My Bookmarks", "zeta"}));
    ASSERT_TRUE(tree->SelectFolder(zeta));
    ASSERT_TRUE(Run(Rename));
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("   aardvark  "));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(zeta->Name, QStringLiteral("aardvark"));
    EXPECT_EQ(ChildNames(root), QStringList({"aardvark", "Alpha", "My Bookmarks"}));
    // The selection follows the renamed folder to its new row.
    EXPECT_EQ(tree->SelectedFolder(), zeta);
    EXPECT_TRUE(doc->IsModified());

    // An empty name is refused; folders without the capability are not edited at all.
    ASSERT_TRUE(Run(Rename));
    Editor()->setText(QStringLiteral("   "));
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(zeta->Name, QStringLiteral("aardvark"));
    ASSERT_TRUE(tree->SelectFolder(&doc->Trash()));
    EXPECT_FALSE(tree->Rename());
}

// In name order "New Folder" lands between "My Bookmarks" and "zeta". In custom order it takes the
// last slot, after Alpha.
TEST_F(FolderTreeTest, NewFolderTakesItsPlaceAndNumbersThePositions) {
    for (const bool byName : {true, false}) {
        Make();
        // Make() above resets everything, so each pass starts from the fixture's three subfolders
        // under the root.
        tree->SetAutoSortByName(byName);
        ASSERT_TRUE(tree->SelectFolder(root));
        ASSERT_TRUE(Run(NewFolder));
        CFolder* added = tree->SelectedFolder();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Name, QStringLiteral("New Folder"));
        EXPECT_EQ(added->Parent, root);
        EXPECT_NE(Editor(), nullptr); // its name is being edited
        const QStringList expected =
            byName ? QStringList({"Alpha", "My Bookmarks", "New Folder", "zeta"})
                   : QStringList({"My Bookmarks", "zeta", "Alpha", "New Folder"});
        EXPECT_EQ(ChildNames(root), expected) << byName;
        // The shown order is the custom order now.
        for (int i = 0; i < root->Folders.size(); ++i)
            EXPECT_EQ(root->SubfoldersInDisplayOrder(false).at(i)->Name, expected.at(i));
        EXPECT_TRUE(doc->IsModified());
        // A sibling goes into the parent.
        QTest::keyClick(Editor(), Qt::Key_Escape);
        ASSERT_TRUE(tree->SelectFolder(z1));
        ASSERT_TRUE(Run(NewSiblingFolder));
        // The new sibling of z1 goes under z1's parent, zeta.
        EXPECT_EQ(tree->SelectedFolder()->Parent, zeta);
    }
}

// Four selections build the back list mine, zeta, z1, with alpha current. Three Backs walk to
// mine, and one Forward returns to zeta.
TEST_F(FolderTreeTest, HistoryGoesBackAndForwardAndForgetsDeletedFolders) {
    for (CFolder* f : {mine, zeta, z1, alpha})
        ASSERT_TRUE(tree->SelectFolder(f));
    EXPECT_TRUE(Enabled(Back));
    EXPECT_FALSE(Enabled(Forward));
    // Back three times: the list shows each folder in turn.
    for (CFolder* f : {z1, zeta, mine}) {
        ASSERT_TRUE(Run(Back));
        EXPECT_EQ(tree->SelectedFolder(), f);
        EXPECT_EQ(Frame().ListView()->Folder(), f);
    }
    EXPECT_TRUE(Enabled(Forward));
    ASSERT_TRUE(Run(Forward));
    EXPECT_EQ(tree->SelectedFolder(), zeta);
    // Selecting another folder clears the forward history.
    ASSERT_TRUE(tree->SelectFolder(alpha));
    EXPECT_FALSE(Enabled(Forward));
    // A deleted folder leaves the history: back goes past it.
    ASSERT_TRUE(tree->SelectFolder(z1));
    ASSERT_TRUE(tree->SelectFolder(mine));
    ASSERT_TRUE(tree->History().BackList().contains(z1));
    // z1 is deleted through the document rather than a tree command, yet the history still drops
    // it.
    ASSERT_TRUE(z1->Delete(nullptr));
    EXPECT_FALSE(tree->History().BackList().contains(z1));
    ASSERT_TRUE(Run(Back));
    EXPECT_EQ(tree->SelectedFolder(), alpha);
    // Emptying the document forgets everything.
    doc->Clear();
    EXPECT_FALSE(tree->History().CanGoBack());
    EXPECT_FALSE(tree->History().CanGoForward());
}

// Selecting z2 opens its ancestors zeta and z1. Selecting a folder under alpha opens alpha and
// closes zeta, and zeta's stored Expanded flag follows the view.
TEST_F(FolderTreeTest, SingleExpandKeepsOneBranchOpen) {
    tree->SetSingleExpand(true);
    auto* other = Add(alpha, "alpha sub");
    ASSERT_TRUE(tree->SelectFolder(z2));
    const CFolderTreeModel* m = tree->FolderModel();
    EXPECT_TRUE(tree->isExpanded(m->IndexFor(zeta)));
    EXPECT_TRUE(tree->isExpanded(m->IndexFor(z1)));
    ASSERT_TRUE(tree->SelectFolder(other));
    EXPECT_TRUE(tree->isExpanded(m->IndexFor(alpha)));
    EXPECT_FALSE(tree->isExpanded(m->IndexFor(zeta)));
    EXPECT_FALSE(zeta->Expanded);
    // The top level stays open; names are edited only through Rename.
    EXPECT_TRUE(tree->isExpanded(m->IndexFor(root)));
    // While single expand is on, no click or key starts an inline edit. Turning it off gives the
    // tree its edit triggers back.
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    tree->SetSingleExpand(false);
    EXPECT_NE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(FolderTreeTest, KeysLeftToTheParentAndShiftDeleteWithoutTrash) {
    fx().options->AskDelFolder = false;
    ASSERT_TRUE(tree->SelectFolder(z2));
    tree->setFocus();
    // z2 has no subfolders, so Left moves the selection to its parent z1.
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_EQ(tree->SelectedFolder(), z1);
    ASSERT_TRUE(tree->SelectFolder(alpha));
    // With AskDelFolder off no prompt appears. Shift deletes Alpha and its bookmarks a0 and a1
    // without putting them in the trash.
    QTest::keyClick(tree, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(root->FindSubfolder(QStringLiteral("Alpha")), nullptr);
    EXPECT_TRUE(doc->Trash().Bookmarks.isEmpty());
}

TEST_F(FolderTreeTest, TabGoesToTheFindBarWhenShownElseToTheList) {
    // Focus changes are only reported for the active window, so the test waits until the frame is
    // active before pressing Tab.
    QApplication::setActiveWindow(&Frame());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    for (const bool findBar : {true, false}) {
        Frame().SetBarVisible(Bars::FindBar, findBar);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // With the find bar shown, focus may land on any widget inside it. Without it, focus must
        // be the list view itself.
        EXPECT_EQ(Frame().FindBar()->isAncestorOf(focus), findBar) << findBar;
        EXPECT_EQ(focus == Frame().ListView(), !findBar) << findBar;
    }
}

TEST_F(FolderTreeTest, SortSubfoldersByNameAsksWhileFoldersAreSortedAutomatically) {
    // Folders start sorted automatically, as the name order of the fixture's rows shows. Sorting
    // then only shows message 348 (answered Ok) and leaves the document unmodified.
    ASSERT_TRUE(tree->SelectFolder(root));
    doc->SetModified(false);
    fx().prompter.Then(PromptAnswer::Ok);
    ASSERT_TRUE(Run(SortSubfoldersByName));
    ASSERT_EQ(fx().prompter.asked.size(), 1u);
    EXPECT_EQ(fx().prompter.asked[0].messageId, 348);
    EXPECT_FALSE(doc->IsModified());
    // With auto sort off the rows show the custom order. Sorting rewrites that order to the name
    // order and marks the document modified.
    tree->SetAutoSortByName(false);
    ASSERT_TRUE(tree->SelectFolder(root));
    ASSERT_EQ(ChildNames(root), QStringList({"My Bookmarks", "zeta", "Alpha"}));
    ASSERT_TRUE(Run(SortSubfoldersByName));
    EXPECT_EQ(ChildNames(root), QStringList({"Alpha", "My Bookmarks", "zeta"}));
    EXPECT_TRUE(doc->IsModified());
}

// The steps run in sequence on one window, each starting from the state the previous one left. The
// root stays open after every step, and zeta's stored Expanded flag must match the view.
TEST_F(FolderTreeTest, ExpandAndCollapseBranchesKeepTheTopLevelOpen) {
    const CFolderTreeModel* m = tree->FolderModel();
    const auto open = [&](CFolder* f) { return tree->isExpanded(m->IndexFor(f)); };
    struct Step {
        CFolder* selected;
        int command;
        bool root, zeta, z1; // expanded afterwards
    };
    const Step steps[] = {
        {mine, CollapseAll, true, false, false},        {mine, ExpandAll, true, true, true},
        {zeta, CollapseSubfolders, true, false, false}, {zeta, ToggleSubfolders, true, true, true},
        {zeta, ToggleSubfolders, true, false, false},   {root, ExpandSubfolders, true, true, true},
        {root, CollapseSubfolders, true, false, false},
    };
    // New folders show their stored state: open.
    EXPECT_TRUE(open(zeta));
    EXPECT_TRUE(open(z1));
    for (const Step& s : steps) {
        ASSERT_TRUE(tree->SelectFolder(s.selected));
        ASSERT_TRUE(Run(s.command)) << s.command;
        EXPECT_EQ(open(root), s.root) << s.command;
        EXPECT_EQ(open(zeta), s.zeta) << s.command;
        EXPECT_EQ(open(z1), s.z1) << s.command;
        EXPECT_EQ(zeta->Expanded, s.zeta) << s.command;
    }
}

TEST_F(FolderTreeTest, FindInFolderLimitsTheFindBarToTheFolder) {
    // Before each run the flags are set to the opposite of what the command must produce:
    // AllFolders on, and IncludeSubfolders the reverse of the case. Each flag checked below must
    // therefore be changed by the command.
    for (const bool subfolders : {false, true}) {
        CBookmarkFinder& finder = Frame().FindBar()->Finder();
        finder.SetFlag(FindFlag::AllFolders, true);
        finder.SetFlag(FindFlag::IncludeSubfolders, !subfolders);
        ASSERT_TRUE(tree->SelectFolder(mine));
        // mine is selected but the command comes from zeta's menu, so the find runs in zeta and
        // zeta becomes selected.
        tree->SetMenuFolder(zeta); // from zeta's context menu
        ASSERT_TRUE(Run(subfolders ? FindInSubfolders : FindInFolder));
        tree->SetMenuFolder(nullptr);
        EXPECT_EQ(tree->SelectedFolder(), zeta);
        EXPECT_FALSE(finder.Has(FindFlag::AllFolders));
        EXPECT_EQ(finder.Has(FindFlag::IncludeSubfolders), subfolders);
        EXPECT_TRUE(Frame().VisibleBars() & Bars::FindBar);
    }
}
