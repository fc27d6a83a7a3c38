// Clipboard and drag and drop of the two panes in the real window: the commands' enabling,
// cut and paste in both panes, the folder tree's drop places (thirds, own subtree, hover
// expand, the move questions) and the list's drops (custom order, EditOnDrop, menu 327).

#include "WindowFixture.h"

#include "browsers/GrabURLs.h"
#include "exchange/TransferFormats.h"
#include "store/BookmarkUrls.h"
#include "ui/browsers/AddBookmarkCommands.h"
#include "ui/browsers/GrabURLsDialog.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/transfer/BookmarkListDrop.h"
#include "ui/transfer/FolderTreeDrop.h"
#include "ui/transfer/MimeTransfer.h"
#include "ui/transfer/TransferCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Collects each bookmark's Name in the list's own order, so an assertion on it checks order as
// well as content; an empty list gives an empty QStringList.
QStringList Names(const QList<CBookmark*>& bookmarks) {
    QStringList names;
    for (const CBookmark* b : bookmarks)
        names << b->Name;
    return names;
}

// Same for folders, in the order of the list passed in: a raw Folders list keeps insertion order,
// while SubfoldersInDisplayOrder gives the order the tree shows.
QStringList FolderNames(const QList<CFolder*>& folders) {
    QStringList names;
    for (const CFolder* f : folders)
        names << f->Name;
    return names;
}

// Delivers a drag to a pane's handler as the platform would: enter, move, drop at one point.
// The drop's effect, or IgnoreAction when a step was refused.
struct Delivery {
    // Whether DragEnter accepted the enter event; when false, no later event is sent.
    bool entered = false;
    // Whether DragMove accepted the move event; when false, the drag is ended with a leave instead
    // of a drop.
    bool moved = false;
    // Stays IgnoreAction unless the drop event was accepted, just as a refused drag would report
    // to its source.
    Qt::DropAction result = Qt::IgnoreAction;
};

// Every event carries the same point, actions, data, buttons and modifiers, so the handler sees
// one steady position. Delivery stops at the first refused step.
Delivery Deliver(IPaneDragDrop& target, const QMimeData* mime, Qt::DropActions allowed, QPoint pos,
                 Qt::MouseButtons buttons = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Delivery d;
    QDragEnterEvent enter(pos, allowed, mime, buttons, modifiers);
    target.DragEnter(&enter);
    d.entered = enter.isAccepted();
    if (!d.entered)
        return d;
    QDragMoveEvent move(pos, allowed, mime, buttons, modifiers);
    target.DragMove(&move);
    d.moved = move.isAccepted();
    // A refused move gets a DragLeave, so the handler sees the drag end and can drop any state it
    // set on enter or move, such as a hover timer.
    if (!d.moved) {
        QDragLeaveEvent leave;
        target.DragLeave(&leave);
        return d;
    }
    QDropEvent drop(QPointF(pos), allowed, mime, buttons, modifiers);
    target.Drop(&drop);
    // An accepted drop reports the action the handler set on the event; a refused drop counts as
    // IgnoreAction.
    d.result = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return d;
}

// Bookmarks / [A: a1..a5, B: [B1: b1], C: [C1], Z]; custom positions in this order.
class TransferPanes : public testing::Test {
protected:
    // Each test starts from the same tree: Bookmarks / [A: a1..a5, B: [B1: b1], C: [C1], Z].
    void SetUp() override { Build(); }

    // A new window on a new document (tests of several cases start again for each).
    void Build() {
        // w points into the fixture, so it is cleared before the old fixture and its window are
        // destroyed.
        w = nullptr;
        fx.reset();
        fx = std::make_unique<WindowFixture>();
        WindowFixture& f = *fx;
        // A clipboard left over from an earlier case could enable or feed a paste, so every Build
        // starts with it empty.
        QApplication::clipboard()->clear();
        // The setting is written before Make, so the window built from this store starts without
        // automatic sorting by name.
        f.store->WriteInt(QStringLiteral("Settings"), QStringLiteral("FolderAutoSortByName"), 0);
        w = &f.Make();
        doc = f.doc.get();
        root = doc->FirstRoot();
        // A copy is iterated because each Delete changes root->Folders; afterwards the root holds
        // only the folders made below.
        for (CFolder* old : QList<CFolder*>(root->Folders))
            old->Delete(nullptr);
        a = Folder(root, "A", 0);
        b = Folder(root, "B", 1);
        b1 = Folder(b, "B1", 0);
        b1->AddBookmark(
            new CBookmark(QStringLiteral("http://b1.example.org/"), QStringLiteral("b1")));
        c = Folder(root, "C", 2);
        Folder(c, "C1", 0);
        // C starts collapsed, so its child C1 has no visible row until something expands it.
        c->Expanded = false;
        z = Folder(root, "Z", 3);
        // a1..a5 get CustomOrder 0..4, matching their positions in A, so a custom-order list shows
        // them in this order.
        for (int i = 1; i <= 5; ++i) {
            auto* item = new CBookmark(QStringLiteral("http://a%1.example.org/").arg(i),
                                       QStringLiteral("a%1").arg(i));
            item->CustomOrder = i - 1;
            a->AddBookmark(item);
        }
        tree = w->FolderTree();
        list = w->ListView();
        tree->SetAutoSortByName(false);
        // The folders were added straight to the document after the window was made, so the tree's
        // model is reset to show them.
        tree->FolderModel()->Reset();
        commands = w->findChild<CTransferCommands*>();
        ASSERT_NE(commands, nullptr);
        w->resize(1000, 700);
        w->show();
        // Drop points come from visualRect, which needs the window laid out and on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        Show(a);
    }

    // The position is set before the folder is added, so the parent receives it already placed.
    static CFolder* Folder(CFolder* parent, const char* name, int position) {
        auto* folder = new CFolder(QString::fromLatin1(name));
        folder->CustomPosition = position;
        parent->AddFolder(folder);
        return folder;
    }

    // Selecting a folder in the tree must also make the list show it; both are asserted, so later
    // row numbers refer to that folder.
    void Show(CFolder* folder) {
        ASSERT_TRUE(tree->SelectFolder(folder));
        ASSERT_EQ(list->Folder(), folder);
    }

    // Clears first, then selects whole rows. Row numbers index the list model's current order,
    // which can differ from the folder's Bookmarks order when the list is sorted.
    void SelectRows(std::initializer_list<int> rows) {
        list->selectionModel()->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The active pane is set first, so the window routes the command to that pane's handler; the
    // result is whatever Execute returns.
    bool Run(QWidget* pane, int id) {
        w->PaneCommands().SetActivePane(pane);
        return w->Actions().Execute(id);
    }

    // UpdateCommands runs after the pane is chosen, so the action's enabled state reflects that
    // pane, its selection and the current clipboard.
    bool Enabled(QWidget* pane, int id) {
        w->PaneCommands().SetActivePane(pane);
        w->UpdateCommands();
        return w->Actions().Action(id)->isEnabled();
    }

    // A point in the given third (0 top, 1 middle, 2 bottom) of a folder's row.
    QPoint InThird(CFolder* folder, int third) {
        const QRect r = tree->visualRect(tree->FolderModel()->IndexFor(folder));
        // The y value is the centre of the chosen third, as height*(2*third+1)/6 with integer
        // division. For a row with top 100 and height 18: third 0 gives 103, third 1 gives 109,
        // third 2 gives 115.
        return QPoint(r.center().x(), r.top() + r.height() * (2 * third + 1) / 6);
    }

    // The centre of the row's first column; a drop there lands on that row.
    QPoint AtRow(int row) { return list->visualRect(list->model()->index(row, 0)).center(); }

    // The fixture owns the window and the document; every raw pointer below points into it and is
    // set again by each Build.
    std::unique_ptr<WindowFixture> fx;
    CMainWindow* w = nullptr;
    CBookmarkDocument* doc = nullptr;
    CFolder *root = nullptr, *a = nullptr, *b = nullptr, *b1 = nullptr, *c = nullptr, *z = nullptr;
    CFolderTree* tree = nullptr;
    CBookmarkList* list = nullptr;
    CTransferCommands* commands = nullptr;
};

// --- commands ---

TEST_F(TransferPanes, EnablingByCapabilitiesAndSelection) {
    enum Pane { Tree, List };
    enum Where { Ordinary, Root, Trash, Results };
    struct Case {
        Pane pane;
        Where where;
        bool selection;
        bool clipboardUrl;
        int command;
        bool enabled;
    };
    // Each row gives the pane, the folder shown, whether a row is selected, whether the clipboard
    // holds a URL, a command id and whether that command should be enabled.
    const std::vector<Case> cases = {
        {Tree, Ordinary, true, false, 57634, true},  {Tree, Ordinary, true, false, 57635, true},
        {Tree, Ordinary, true, false, 57637, true},  {Tree, Root, true, false, 57635, false},
        {Tree, Root, true, false, 57634, true},      {Tree, Trash, true, false, 57637, false},
        {Tree, Results, true, false, 57635, false},  {Tree, Results, true, false, 57634, true},
        {List, Ordinary, true, false, 57634, true},  {List, Ordinary, false, false, 57634, false},
        {List, Ordinary, true, false, 57635, true},  {List, Ordinary, false, false, 57635, false},
        {List, Ordinary, true, false, 33538, true},  {List, Ordinary, false, false, 33541, false},
        {List, Ordinary, true, false, 57637, false}, {List, Ordinary, false, true, 57637, true},
        {List, Trash, false, true, 57637, false},    {List, Results, false, true, 57637, false},
    };
    // The Trash gets a bookmark, so the Trash cases run on a folder that is not empty.
    auto* trashed = new CBookmark(QStringLiteral("http://t/"), QStringLiteral("t"));
    doc->Trash().AddBookmark(trashed);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        // Ordinary is folder A, Root the document's first root, and Results the document's search
        // results.
        CFolder* folder = k.where == Ordinary ? a
                          : k.where == Root   ? root
                          : k.where == Trash  ? static_cast<CFolder*>(&doc->Trash())
                                              : &doc->SearchResults();
        if (k.pane == Tree) {
            ASSERT_TRUE(tree->SelectFolder(folder));
        } else {
            list->ShowFolder(folder);
            list->selectionModel()->clearSelection();
            // A row is selected only when the shown folder has rows; otherwise the selection stays
            // empty despite the case's flag.
            if (k.selection && list->model()->rowCount() > 0)
                SelectRows({0});
        }
        if (k.clipboardUrl)
            QApplication::clipboard()->setText(QStringLiteral("http://x.example.org/"));
        else
            QApplication::clipboard()->clear();
        // The case index is printed, so a failure names the table row.
        EXPECT_EQ(Enabled(k.pane == Tree ? static_cast<QWidget*>(tree) : list, k.command),
                  k.enabled)
            << "case " << i;
    }
}

TEST_F(TransferPanes, CutFolderDestroysAtOnceAndPasteMakesACopy) {
    ASSERT_TRUE(tree->SelectFolder(b));
    // The URL is read before the command, because the cut bookmark no longer exists afterwards.
    const QString url = b1->Bookmarks.first()->Url();
    ASSERT_TRUE(Run(tree, 57635));
    // B leaves the root without passing through the Trash, its bookmark's URL is no longer
    // indexed, and the document is marked modified.
    EXPECT_EQ(FolderNames(root->SubfoldersInDisplayOrder(false)), (QStringList{"A", "C", "Z"}));
    EXPECT_TRUE(doc->Trash().Folders.isEmpty());
    EXPECT_FALSE(doc->Urls().IsBookmarked(QStringLiteral("http://b1.example.org/"), true));
    EXPECT_TRUE(doc->IsModified());

    ASSERT_TRUE(tree->SelectFolder(z));
    // The paste goes into Z, now the selected folder, and rebuilds B with its subfolder and
    // bookmark.
    ASSERT_TRUE(Run(tree, 57637));
    ASSERT_EQ(z->Folders.size(), 1);
    CFolder* copy = z->Folders.first();
    EXPECT_EQ(copy->Name, QStringLiteral("B"));
    ASSERT_EQ(copy->Folders.size(), 1);
    ASSERT_EQ(copy->Folders.first()->Bookmarks.size(), 1);
    EXPECT_EQ(copy->Folders.first()->Bookmarks.first()->Url(), url);
    // The pasted bookmark is registered in the document's URL index like any other.
    EXPECT_TRUE(doc->Urls().Contains(copy->Folders.first()->Bookmarks.first()));
    EXPECT_EQ(tree->SelectedFolder(), copy);
    // Pasting again makes another copy.
    ASSERT_TRUE(tree->SelectFolder(z));
    ASSERT_TRUE(Run(tree, 57637));
    EXPECT_EQ(z->Folders.size(), 2);
}

TEST_F(TransferPanes, CutBookmarksAndPasteThemIntoAnotherFolder) {
    // Rows 1 and 3 are a2 and a4, since A's list is in custom order.
    SelectRows({1, 3});
    ASSERT_TRUE(Run(list, 57635));
    EXPECT_EQ(Names(a->Bookmarks), (QStringList{"a1", "a3", "a5"}));
    EXPECT_TRUE(doc->Trash().Bookmarks.isEmpty());
    EXPECT_EQ(list->model()->rowCount(), 3);
    Show(z);
    // The command is enabled in Z's list even though Z's list has nothing selected.
    ASSERT_TRUE(Enabled(list, 57637));
    ASSERT_TRUE(Run(list, 57637));
    EXPECT_EQ(Names(z->Bookmarks), (QStringList{"a2", "a4"}));
    // The cut ones were destroyed (their memory may hold the copies now): the copies are in
    // the URL index and the list.
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_TRUE(doc->Urls().Contains(z->Bookmarks[0]));
    EXPECT_TRUE(doc->Urls().Contains(z->Bookmarks[1]));
}

// A move by cut and paste or by a drag keeps the ids of what moved, by which a merge with
// another machine's version of the file matches entries; a copy beside its original, or a
// second paste of the same cut, gets new ones.
TEST_F(TransferPanes, AMoveKeepsTheIdsACopyGetsNewOnes) {
    // The ids are read before the cut, because the objects themselves are replaced.
    const quint64 bId = b->Uid, b1Id = b1->Uid, bookmarkId = b1->Bookmarks.first()->Uid;
    ASSERT_TRUE(tree->SelectFolder(b));
    ASSERT_TRUE(Run(tree, 57635)); // Cut
    ASSERT_TRUE(tree->SelectFolder(z));
    ASSERT_TRUE(Run(tree, 57637)); // Paste
    ASSERT_EQ(z->Folders.size(), 1);
    CFolder* moved = z->Folders.first();
    EXPECT_EQ(moved->Uid, bId);
    ASSERT_EQ(moved->Folders.size(), 1);
    EXPECT_EQ(moved->Folders.first()->Uid, b1Id);
    EXPECT_EQ(moved->Folders.first()->Bookmarks.first()->Uid, bookmarkId);
    ASSERT_TRUE(tree->SelectFolder(z));
    ASSERT_TRUE(Run(tree, 57637));
    ASSERT_EQ(z->Folders.size(), 2);
    // The loop skips the folder that kept B's ids; the other one, from the second paste, must have
    // new ids for the folder and its bookmark.
    for (const CFolder* f : z->Folders)
        if (f != moved) {
            EXPECT_NE(f->Uid, bId);
            EXPECT_NE(f->Folders.first()->Bookmarks.first()->Uid, bookmarkId);
        }

    // Bookmarks 1 and 3 of A are a2 and a4, the rows selected below.
    const quint64 a2 = a->Bookmarks[1]->Uid, a4 = a->Bookmarks[3]->Uid;
    Show(a);
    SelectRows({1, 3});
    ASSERT_TRUE(Run(list, 57634)); // Copy
    Show(c);
    ASSERT_TRUE(Run(list, 57637));
    ASSERT_EQ(c->Bookmarks.size(), 2);
    // A copy pasted while the originals still exist gets new ids.
    EXPECT_NE(c->Bookmarks[0]->Uid, a2);
    EXPECT_NE(c->Bookmarks[1]->Uid, a4);
    Show(a);
    SelectRows({1, 3});
    ASSERT_TRUE(Run(list, 57635));
    Show(z);
    ASSERT_TRUE(Run(list, 57637));
    ASSERT_EQ(Names(z->Bookmarks), (QStringList{"a2", "a4"}));
    // After a cut and paste the ids of a2 and a4 carry over to Z.
    EXPECT_EQ(z->Bookmarks[0]->Uid, a2);
    EXPECT_EQ(z->Bookmarks[1]->Uid, a4);

    // Dragged into another folder: the copy takes the ids once the original is gone.
    const quint64 cId = c->Uid;
    // The prompter answers Yes to the move question the drop asks.
    fx->prompter.Then(PromptAnswer::Yes);
    ASSERT_TRUE(tree->SelectFolder(c));
    CFolderTreeDrop& drop = commands->TreeDrop();
    // The middle third of A's row, which drops into A rather than beside it.
    const QPoint point = InThird(a, 1);
    Delivery d;
    // RunDrag stands in for the platform's drag loop: it delivers the data straight to the same
    // handler, frees the data and returns the effect as the drag's result.
    drop.RunDrag = [&](QWidget*, QMimeData* mime, Qt::DropActions allowed) {
        d = Deliver(drop, mime, allowed, point);
        delete mime;
        return d.result;
    };
    drop.StartDrag(Qt::MoveAction);
    ASSERT_EQ(d.result, Qt::MoveAction);
    // C now sits under A with its old id, and no C is left under the root.
    const CFolder* dragged = a->FindSubfolder(QStringLiteral("C"));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->Uid, cId);
    EXPECT_EQ(root->FindSubfolder(QStringLiteral("C")), nullptr);
}

TEST_F(TransferPanes, CopyAsTextPutsTheLinesOnTheClipboard) {
    // The name holds <, > and &, so the HTML variant's escaping is tested.
    a->Bookmarks[1]->Name = QStringLiteral("<two> & more");
    SelectRows({0, 1});
    // Each command with the exact clipboard text expected. Lines are joined by CRLF, and only the
    // last form escapes the name.
    const std::vector<std::pair<int, QString>> cases = {
        {33538, "http://a1.example.org/\r\nhttp://a2.example.org/"},
        {33539, "a1\r\n<two> & more"},
        {33540, "http://a1.example.org/ a1\r\nhttp://a2.example.org/ <two> & more"},
        {33541, "<a href=\"http://a1.example.org/\">a1</a>\r\n"
                "<a href=\"http://a2.example.org/\">&lt;two&gt; &amp; more</a>"},
    };
    for (const auto& [command, text] : cases) {
        ASSERT_TRUE(Run(list, command));
        EXPECT_EQ(QApplication::clipboard()->text(), text) << command;
        // None of these commands puts the private item format on the clipboard, only text.
        EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(TransferFormat::Item));
    }
}

// --- the folder tree's drops ---

TEST_F(TransferPanes, FolderDropPlacesByThirdsAndAutoSort) {
    struct Case {
        bool autoSort;
        int third;
        QStringList rootOrder; // by custom position
        bool intoB;
    };
    // Z is dragged onto B. Without automatic sorting, the top third puts Z before B, the middle
    // third puts it into B and the bottom third after B. With automatic sorting, both thirds
    // tested put it into B.
    const std::vector<Case> cases = {
        {false, 0, {"A", "Z", "B", "C"}, false}, {false, 1, {"A", "B", "C"}, true},
        {false, 2, {"A", "B", "Z", "C"}, false}, {true, 0, {"A", "B", "C"}, true},
        {true, 2, {"A", "B", "C"}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        // Each case starts from a new window and document, so earlier moves don't carry over.
        Build();
        // With B collapsed, the row after B is C's, not B1's.
        tree->collapse(tree->FolderModel()->IndexFor(b));
        tree->SetAutoSortByName(k.autoSort);
        fx->prompter.Then(PromptAnswer::Yes);
        ASSERT_TRUE(tree->SelectFolder(z));
        const QPoint point = InThird(b, k.third);
        CFolderTreeDrop& drop = commands->TreeDrop();
        Delivery d;
        drop.RunDrag = [&](QWidget*, QMimeData* mime, Qt::DropActions allowed) {
            // A folder drag from the tree offers both copy and move.
            EXPECT_EQ(allowed, Qt::CopyAction | Qt::MoveAction);
            d = Deliver(drop, mime, allowed, point);
            delete mime;
            return d.result;
        };
        drop.StartDrag(Qt::MoveAction);
        EXPECT_EQ(d.result, Qt::MoveAction) << "case " << i;
        // Exactly one question is asked in every case, whether Z lands beside B or in it.
        ASSERT_EQ(fx->prompter.asked.size(), 1u);
        EXPECT_EQ(fx->prompter.asked.back().messageId, 212);
        // Sorted by custom position, as the tree shows it with automatic sorting off.
        EXPECT_EQ(FolderNames(root->SubfoldersInDisplayOrder(false)), k.rootOrder) << "case " << i;
        EXPECT_EQ(FolderNames(b->Folders).contains(QStringLiteral("Z")), k.intoB) << "case " << i;
        fx->prompter.asked.clear();
    }
}

TEST_F(TransferPanes, NoDropIntoTheOwnSubtree) {
    // B is expanded so that B1 has a visible row to drop on.
    tree->expand(tree->FolderModel()->IndexFor(b));
    ASSERT_TRUE(tree->SelectFolder(b));
    CFolderTreeDrop& drop = commands->TreeDrop();
    // B is dragged onto its own child and onto itself; both are refused.
    for (CFolder* onto : {b1, b}) {
        const QPoint point = InThird(onto, 1);
        Delivery d;
        drop.RunDrag = [&](QWidget*, QMimeData* mime, Qt::DropActions allowed) {
            d = Deliver(drop, mime, allowed, point);
            delete mime;
            return d.result;
        };
        drop.StartDrag(Qt::MoveAction);
        // Enter is accepted but move is refused; Deliver then sends a leave, so no drop happens,
        // nothing moves and no question is asked.
        EXPECT_TRUE(d.entered);
        EXPECT_FALSE(d.moved) << onto->Name.toStdString();
        EXPECT_EQ(d.result, Qt::IgnoreAction);
    }
    EXPECT_EQ(b->Folders.size(), 1);
    EXPECT_TRUE(b1->Folders.isEmpty());
    EXPECT_TRUE(fx->prompter.asked.empty());
}

TEST_F(TransferPanes, MoveQuestionsDecide) {
    struct Case {
        bool folder;
        PromptAnswer answer;
        int message;
        bool moved;
    };
    // A folder drag asks message 212 and a bookmark drag 213; No leaves everything where it was,
    // Yes moves it into C.
    const std::vector<Case> cases = {{true, PromptAnswer::No, 212, false},
                                     {true, PromptAnswer::Yes, 212, true},
                                     {false, PromptAnswer::No, 213, false},
                                     {false, PromptAnswer::Yes, 213, true}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        Build();
        fx->prompter.Then(k.answer);
        const QPoint point = InThird(c, 1);
        Delivery d;
        // One delivery serves both sources, and it always goes to the tree's handler, so each
        // drag, from either pane, ends on C's row in the tree.
        const auto deliver = [&](QWidget*, QMimeData* mime, Qt::DropActions allowed) {
            d = Deliver(commands->TreeDrop(), mime, allowed, point);
            delete mime;
            return d.result;
        };
        if (k.folder) {
            ASSERT_TRUE(tree->SelectFolder(z));
            commands->TreeDrop().RunDrag = deliver;
            commands->TreeDrop().StartDrag(Qt::MoveAction);
            EXPECT_EQ(FolderNames(c->Folders).contains(QStringLiteral("Z")), k.moved);
            EXPECT_EQ(FolderNames(root->Folders).contains(QStringLiteral("Z")), !k.moved);
        } else {
            // Row 0 of A's list is a1.
            SelectRows({0});
            commands->ListDrop().RunDrag = deliver;
            commands->ListDrop().StartDrag(Qt::MoveAction);
            EXPECT_EQ(Names(c->Bookmarks), k.moved ? QStringList{"a1"} : QStringList{});
            // After No, A still has all five bookmarks.
            EXPECT_EQ(a->Bookmarks.size(), k.moved ? 4 : 5);
        }
        ASSERT_EQ(fx->prompter.asked.size(), 1u) << "case " << i;
        EXPECT_EQ(fx->prompter.asked[0].messageId, k.message);
        // The question names what moves and where to.
        EXPECT_EQ(fx->prompter.asked[0].text,
                  k.folder ? QString::fromUtf8("Move the folder \u201CZ\u201D into \u201CC\u201D?")
                           : QString::fromUtf8("Move \u201Ca1\u201D to \u201CC\u201D?"))
            << "case " << i;
    }
}

TEST_F(TransferPanes, HoverOpensTheFolderAfterOneSecond) {
    const QModelIndex cIndex = tree->FolderModel()->IndexFor(c);
    tree->collapse(cIndex);
    CFolderTreeDrop& drop = commands->TreeDrop();
    // The data carries only text holding a URL.
    QMimeData mime;
    mime.setText(QStringLiteral("http://x/"));
    QDragEnterEvent enter(InThird(c, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.DragEnter(&enter);
    QDragMoveEvent move(InThird(c, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.DragMove(&move);
    EXPECT_TRUE(drop.HoverTimer().isActive());
    EXPECT_EQ(drop.HoverTimer().interval(), 1000);
    EXPECT_TRUE(drop.HoverTimer().isSingleShot());
    // The folder is still collapsed while the timer runs. OnHoverTimeout is called directly in
    // place of the timer firing, so the test doesn't wait a second.
    EXPECT_FALSE(tree->isExpanded(cIndex));
    drop.OnHoverTimeout();
    EXPECT_TRUE(tree->isExpanded(cIndex));
    QDragLeaveEvent leave;
    // Leaving the tree stops the pending hover timer.
    drop.DragLeave(&leave);
    EXPECT_FALSE(drop.HoverTimer().isActive());
}

// --- the list's drops ---

TEST_F(TransferPanes, ReorderAsksForCustomOrderFirst) {
    // A is sorted by name, so a reorder inside it must first ask to switch to custom order.
    a->SortColumn = BookmarkColumn::Name;
    CBookmarkListDrop& drop = commands->ListDrop();
    // Selects the rows, drags them onto the centre of the given row, and returns what the delivery
    // saw.
    const auto dragRows = [&](std::initializer_list<int> rows, int onto) {
        SelectRows(rows);
        const QPoint point = AtRow(onto);
        Delivery d;
        drop.RunDrag = [&](QWidget*, QMimeData* mime, Qt::DropActions allowed) {
            d = Deliver(drop, mime, allowed, point);
            delete mime;
            return d.result;
        };
        drop.StartDrag(Qt::MoveAction);
        return d;
    };
    // After No, nothing moves and the sort column stays Name.
    fx->prompter.Then(PromptAnswer::No);
    dragRows({0, 1}, 3);
    ASSERT_EQ(fx->prompter.asked.size(), 1u);
    EXPECT_EQ(fx->prompter.asked[0].messageId, 101);
    EXPECT_EQ(Names(a->Bookmarks), (QStringList{"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(a->SortColumn, BookmarkColumn::Name);

    // After Yes, the sort column becomes custom order, but this drag still moves nothing.
    fx->prompter.Then(PromptAnswer::Yes);
    dragRows({0, 1}, 3);
    EXPECT_EQ(Names(a->Bookmarks), (QStringList{"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(a->SortColumn, BookmarkColumn::CustomOrder);

    // In custom order: the first two onto the fourth row land directly before it.
    const CBookmark* fourth = a->Bookmarks[3];
    // A third drag asks no question, since the list is already in custom order.
    const Delivery d = dragRows({0, 1}, 3);
    EXPECT_EQ(d.result, Qt::IgnoreAction); // the source deletes nothing more
    // a1 and a2 dropped on a4's row land just before it: a3, a1, a2, a4, a5. CustomOrder is
    // renumbered 0..4, and the moved rows stay selected.
    EXPECT_EQ(Names(a->Bookmarks), (QStringList{"a3", "a1", "a2", "a4", "a5"}));
    EXPECT_EQ(a->Bookmarks[3], fourth);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a->Bookmarks[i]->CustomOrder, i);
    EXPECT_EQ(Names(list->SelectedBookmarks()), (QStringList{"a1", "a2"}));
    EXPECT_EQ(fx->prompter.asked.size(), 2u);
    // Six is A's five plus b1, so the move left no duplicate behind.
    EXPECT_EQ(doc->Urls().GetBookmarkCount(), 6);
}

TEST_F(TransferPanes, EditOnDropOnlyForForeignData) {
    struct Case {
        bool privateData;
        bool editOnDrop;
        bool propertiesAsked;
    };
    // The fields are private data, EditOnDrop and properties asked: only foreign data dropped with
    // EditOnDrop on asks for the properties.
    const std::vector<Case> cases = {
        {false, true, true}, {false, false, false}, {true, true, false}, {true, false, false}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        Build();
        fx->options->EditOnDrop = k.editOnDrop;
        int properties = 0;
        // Bookmark properties is the list's own; a command has one handler, so it makes way for
        // the probe (routed to the list as before).
        w->Actions().RemoveHandler(32778);
        // The probe counts how many times the bookmark properties command reaches the list.
        w->PaneCommands().SetHandler(list, 32778, [&] { ++properties; });
        CTransferData data;
        if (k.privateData) {
            // A bookmark outside the document, packed in the private format through the document's
            // tags and highlights.
            CBookmark other(QStringLiteral("http://www.other.example.org/"),
                            QStringLiteral("Other"));
            data = CBookmarkTransfer(doc->Tags(), doc->Highlights()).FillDataSource({&other});
        } else {
            // Foreign data is only a URI list holding one line.
            data.Set(TransferFormat::UriList, "http://www.other.example.org/\r\n");
        }
        std::unique_ptr<QMimeData> mime(MimeTransfer::ToMime(data));
        const Delivery d = Deliver(commands->ListDrop(), mime.get(),
                                   Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, AtRow(1));
        // Events are processed before counting, so work the drop queued is counted too.
        QCoreApplication::processEvents();
        EXPECT_NE(d.result, Qt::IgnoreAction) << "case " << i;
        EXPECT_EQ(properties, k.propertiesAsked ? 1 : 0) << "case " << i;
        // Private data goes where it was dropped; other data at the end.
        const int row = k.privateData ? 1 : 5;
        EXPECT_EQ(a->Bookmarks[row]->Name, QStringLiteral("Other")) << "case " << i;
        if (k.propertiesAsked) {
            // When the properties are asked, the new bookmark is the list's selection.
            EXPECT_EQ(Names(list->SelectedBookmarks()), QStringList{"Other"});
        }
    }
}

TEST_F(TransferPanes, RightButtonDropAsksWithMenu327) {
    struct Case {
        Qt::DropAction chosen;
        int added;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };
    // The right button asks; so does Alt held at the drop.
    for (const Case k : {Case{Qt::CopyAction, 1, Qt::RightButton, Qt::NoModifier},
                         Case{Qt::IgnoreAction, 0, Qt::RightButton, Qt::NoModifier},
                         Case{Qt::CopyAction, 1, Qt::LeftButton, Qt::AltModifier},
                         Case{Qt::IgnoreAction, 0, Qt::LeftButton, Qt::AltModifier}}) {
        Build();
        Qt::DropActions offered;
        Qt::DropAction proposed = Qt::IgnoreAction;
        // Stands in for menu 327: it records the actions offered and the one proposed, then
        // returns the case's choice; IgnoreAction adds nothing.
        commands->ListDrop().AskEffect = [&](QWidget*, QPoint, Qt::DropActions allowed,
                                             Qt::DropAction p) {
            offered = allowed;
            proposed = p;
            return k.chosen;
        };
        QMimeData mime;
        // Data in the MozUrl format only, given as these raw bytes.
        mime.setData(TransferFormat::MozUrl, QByteArray("h\0t\0t\0p\0:\0/\0/\0x\0/\0", 18));
        const Delivery d = Deliver(commands->ListDrop(), &mime, Qt::CopyAction | Qt::LinkAction,
                                   AtRow(0), k.buttons, k.modifiers);
        // The menu is offered exactly the drag's actions, with copy proposed.
        EXPECT_EQ(offered, Qt::CopyAction | Qt::LinkAction);
        EXPECT_EQ(proposed, Qt::CopyAction);
        EXPECT_EQ(d.result, k.chosen);
        // A chosen copy adds one bookmark to A's five.
        EXPECT_EQ(a->Bookmarks.size(), 5 + k.added);
    }
}

// A move chosen from menu 327 inside a list sorted by name: the copies go where they were
// dropped, the originals go (even though the paste reset the selection).
TEST_F(TransferPanes, RightButtonMoveInsideTheListMovesOnce) {
    CBookmarkListDrop& drop = commands->ListDrop();
    // The menu always answers move.
    drop.AskEffect = [](QWidget*, QPoint, Qt::DropActions, Qt::DropAction) {
        return Qt::MoveAction;
    };
    // a1 and a2 are dragged with the right button onto the row of a4.
    SelectRows({0, 1});
    const QPoint point = AtRow(3);
    drop.RunDrag = [&](QWidget*, QMimeData* mime, Qt::DropActions allowed) {
        const Delivery d = Deliver(drop, mime, allowed, point, Qt::RightButton);
        delete mime;
        return d.result;
    };
    drop.StartDrag(Qt::MoveAction);
    // The copies land before a4 and the originals are gone: five in A plus b1 makes six, and no
    // question was asked.
    EXPECT_EQ(Names(a->Bookmarks), (QStringList{"a3", "a1", "a2", "a4", "a5"}));
    EXPECT_EQ(doc->Urls().GetBookmarkCount(), 6);
    EXPECT_TRUE(fx->prompter.asked.empty());
}

TEST_F(TransferPanes, MalformedPrivateDataAddsNothing) {
    QMimeData mime;
    // The private item format holding these bytes, which the drop must refuse.
    mime.setData(TransferFormat::Item, QByteArray("\x05\0\0\0\x01\0\0\0\xff\xff\xff", 11));
    const Delivery d =
        Deliver(commands->ListDrop(), &mime, Qt::CopyAction | Qt::MoveAction, AtRow(0));
    // The drop is refused and A keeps its five bookmarks.
    EXPECT_EQ(d.result, Qt::IgnoreAction);
    EXPECT_EQ(a->Bookmarks.size(), 5);
    // Allocated on the heap because the clipboard takes ownership of the data it is given.
    auto* folderMime = new QMimeData;
    folderMime->setData(TransferFormat::Folder, QByteArray("\xff\xff\x03\0", 4));
    QApplication::clipboard()->setMimeData(folderMime);
    ASSERT_TRUE(tree->SelectFolder(z));
    // Only the effect is checked, not the command's result: Z gets no folder from the malformed
    // data.
    Run(tree, 57637);
    EXPECT_TRUE(z->Folders.isEmpty());
}

// A long list of URLs pasted goes through the chooser first; a short one is added at once.
TEST_F(TransferPanes, ALongUriListIsOfferedInTheChooserFirst) {
    enum Answer { NotAsked, Cancel, ChooseFirstThree, ChooseAll };
    struct Case {
        const char* name;
        bool intoTree;
        int urls;
        Answer answer;
        int added;
        bool cutMessage;
    };
    // most is the largest number of URLs the chooser lists; above is the largest count pasted
    // without asking, as the second case shows by adding exactly that many.
    const int most = int(CBookmarkTransfer::kMaxListedUrls);
    const int above = CPaneTransfer::kChooseAboveUrls;
    const Case cases[] = {
        {"a few, at once", false, 3, NotAsked, 3, false},
        {"as many as go without asking", false, above, NotAsked, above, false},
        {"a thousand, cancelled", false, 1000, Cancel, 0, false},
        {"a thousand, three chosen", false, 1000, ChooseFirstThree, 3, false},
        {"a thousand into the tree, cancelled", true, 1000, Cancel, 0, false},
        {"a thousand into the tree, all chosen", true, 1000, ChooseAll, 1000, false},
        {"over the most, cut and offered", false, most + 50, Cancel, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build();
        CAddBookmarkCommands* add = w->Features().Adding;
        ASSERT_NE(add, nullptr);
        int chooserRows = -1;
        QString firstRow;
        // Stands in for the chooser. It records its row count and first row, then cancels or
        // checks rows as the case says. chooserRows stays -1 when the chooser never opens.
        add->RunChooser = [&](CGrabURLsDialog& dlg) {
            chooserRows = dlg.List()->topLevelItemCount();
            firstRow = dlg.List()->topLevelItem(0)->text(0);
            switch (k.answer) {
            case NotAsked:
            case Cancel:
                dlg.reject();
                return false;
            case ChooseFirstThree:
                // All rows are unchecked first, then the first three checked, so exactly three are
                // added.
                dlg.RunChooseCommand(CGrabURLsDialog::kCheckNone);
                for (int row = 0; row < 3; ++row)
                    dlg.List()->topLevelItem(row)->setCheckState(0, Qt::Checked);
                break;
            case ChooseAll:
                dlg.RunChooseCommand(CGrabURLsDialog::kCheckAll);
                break;
            }
            dlg.accept();
            return dlg.result() == QDialog::Accepted;
        };
        // Only the case above most expects a message, answered Ok.
        if (k.cutMessage)
            fx->prompter.Then(PromptAnswer::Ok);
        // A comment line comes first, then one URL per line with CRLF; the comment line is not
        // counted, so exactly k.urls URLs are offered.
        QByteArray uris = "# pasted\r\n";
        for (int i = 0; i < k.urls; ++i)
            uris += "http://www.site" + QByteArray::number(i) + ".example.org/page\r\n";
        // On the heap, since the clipboard takes ownership.
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(TransferFormat::UriList), uris);
        QApplication::clipboard()->setMimeData(mime);

        CFolder* target = k.intoTree ? z : a;
        const qsizetype before = target->Bookmarks.size();
        const int indexedBefore = doc->Urls().GetBookmarkCount();
        if (k.intoTree) {
            ASSERT_TRUE(tree->SelectFolder(z));
            // The modified flag is cleared before the paste, so the last check shows whether the
            // paste itself changed the document.
            doc->SetModified(false);
            Run(tree, 57637);
        } else {
            doc->SetModified(false);
            Run(list, 57637);
        }
        // The chooser lists at most most rows: for most+50 URLs it lists most.
        EXPECT_EQ(chooserRows, k.answer == NotAsked ? -1 : std::min(k.urls, most));
        if (k.answer != NotAsked) {
            EXPECT_EQ(firstRow, u"http://www.site0.example.org/page"_s);
        }
        EXPECT_EQ(fx->prompter.asked.size(), k.cutMessage ? 1u : 0u);
        if (k.cutMessage && !fx->prompter.asked.empty()) {
            // The message names the limit as the locale formats it.
            EXPECT_TRUE(fx->prompter.asked[0].text.contains(QLocale().toString(most)));
        }
        ASSERT_EQ(target->Bookmarks.size(), before + k.added);
        EXPECT_EQ(doc->Urls().GetBookmarkCount(), indexedBefore + k.added);
        if (k.added > 0) {
            EXPECT_EQ(target->Bookmarks[before]->Url(), u"http://www.site0.example.org/page"_s);
            EXPECT_EQ(target->Bookmarks[before]->Name, u"Site0"_s);
            // The last added is site(added-1): with three chosen, site2.
            EXPECT_EQ(target->Bookmarks.last()->Url(),
                      u"http://www.site%1.example.org/page"_s.arg(k.added - 1));
        }
        // The document counts as modified only when something was added.
        EXPECT_EQ(doc->IsModified(), k.added > 0);
    }
}

} // namespace
