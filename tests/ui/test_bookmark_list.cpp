// The bookmark list pane in the real window: column layouts and their settings, header sort
// with remembered directions, the refused first-column drag, command enabling, context menus,
// deleting, renaming, type-ahead, info tips, highlight and rating-bar drawing.

#include "WindowFixture.h"

#include "common/StringTable.h"
#include "store/HighlightManager.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListCommands.h"
#include "ui/panes/BookmarkListDelegate.h"
#include "ui/panes/BookmarkListHeader.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/CellTextCache.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/ListColumnLayout.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace BookmarkColumn;

// Names of the rows in model order, which is the order the list displays after sorting.
QStringList RowNames(const CBookmarkList& list) {
    QStringList names;
    for (int row = 0; row < list.ListModel()->rowCount(); ++row)
        names << list.ListModel()->BookmarkAt(row)->Name;
    return names;
}

// The window on a new document with a folder "List" of four bookmarks (b, d, a, c: ratings 5, 0,
// 10, 2; visits 1, 4, 3, 2; a never visited) and a folder "Other" of two, "List" shown.
class BookmarkListTest : public testing::Test {
protected:
    // The window is sized and shown before ShowFolder so that header sections have real positions
    // for clicks, drags and painting; the two folders go under the first folder of the first root,
    // whose path shows later as Bookmarks/My Bookmarks/List.
    void SetUp() override {
        frame = &f.Make();
        list = frame->ListView();
        // The commands object is found as the frame's first child of that type.
        commands = frame->findChild<CBookmarkListCommands*>();
        ASSERT_NE(commands, nullptr);
        CFolder* mine = f.doc->FirstRoot()->Folders.first();
        folder = new CFolder(QStringLiteral("List"));
        mine->AddFolder(folder);
        other = new CFolder(QStringLiteral("Other"));
        mine->AddFolder(other);
        // Inserted as b, d, a, c so every sort must reorder them. Last visits ascending are a (0),
        // c (44000), b (45000.5), d (45003), which gives the LastVisit sort a, c, b, d; a's zero
        // shows as Unvisited.
        const struct {
            const char* name;
            int rating;
            int visits;
            double lastVisit;
        } rows[] = {
            {"b", 5, 1, 45000.5}, {"d", 0, 4, 45003.0}, {"a", 10, 3, 0.0}, {"c", 2, 2, 44000}};
        for (const auto& r : rows) {
            auto* b = new CBookmark(
                QStringLiteral("https://www.%1.example.org/").arg(QLatin1String(r.name)),
                QString::fromLatin1(r.name));
            b->Rating = r.rating;
            b->Visits = r.visits;
            b->LastVisit = COleDateTime(r.lastVisit);
            folder->AddBookmark(b);
        }
        // Added as y then x, so the name sort of Other shows x, y.
        for (const char* name : {"y", "x"})
            other->AddBookmark(
                new CBookmark(QStringLiteral("https://o.example/"), QString::fromLatin1(name)));
        frame->resize(1200, 600);
        frame->show();
        list->ShowFolder(folder);
        // Lets the shown window finish its layout before the tests measure or click it.
        QCoreApplication::processEvents();
    }

    // Searches only List, by exact name; returns null once the bookmark has left List or been
    // renamed.
    CBookmark* Named(const char* name) const {
        for (CBookmark* b : folder->Bookmarks)
            if (b->Name == QLatin1String(name))
                return b;
        return nullptr;
    }

    // Rows are indexes into the current sort order, not insertion order; the Rows flag marks whole
    // rows, as a click would.
    void SelectRows(std::initializer_list<int> rows) {
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->ListModel()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // sectionViewportPosition takes the logical column, so the point stays on the right section
    // after columns are moved.
    QPoint HeaderPoint(int column) const {
        QHeaderView* h = list->header();
        return {h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2};
    }

    // Commands are updated first so the action reflects the current selection and folder when it
    // is read.
    bool Enabled(int id) {
        frame->UpdateCommands();
        return frame->Actions().Action(id)->isEnabled();
    }

    WindowFixture f;
    CMainWindow* frame = nullptr;
    CBookmarkList* list = nullptr;
    CBookmarkListCommands* commands = nullptr;
    CFolder* folder = nullptr;
    CFolder* other = nullptr;
};

// A column's first click sorts ascending, the second descending, and the direction is stored on
// the folder. Rating ascending puts d (0), c (2), b (5), a (10); Visits ascending gives b (1), c
// (2), a (3), d (4). Name is clicked last, while LastVisit is the sort, so it too starts
// ascending.
TEST_F(BookmarkListTest, HeaderClicksSortReverseAndEachFolderKeepsItsSort) {
    // Shown in its stored sort: by name, ascending.
    ASSERT_EQ(RowNames(*list), QStringList({"a", "b", "c", "d"}));
    const struct {
        int column;
        QStringList first;  // after the first click on the header
        QStringList second; // after a second click
    } cases[] = {
        {Rating, {"d", "c", "b", "a"}, {"a", "b", "c", "d"}},
        {Visits, {"b", "c", "a", "d"}, {"d", "a", "c", "b"}},
        {LastVisit, {"a", "c", "b", "d"}, {"d", "b", "c", "a"}},
        {Name, {"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
    };
    // The loop leaves every column with a remembered descending direction.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // A new column sorts in its remembered direction (ascending at first).
        QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, HeaderPoint(c.column));
        EXPECT_EQ(RowNames(*list), c.first);
        EXPECT_EQ(folder->SortColumn, c.column);
        EXPECT_TRUE(folder->SortAscending);
        QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, HeaderPoint(c.column));
        EXPECT_EQ(RowNames(*list), c.second);
        EXPECT_FALSE(folder->SortAscending);
        EXPECT_EQ(list->header()->sortIndicatorSection(), c.column);
        EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    // Rating keeps its descending direction: clicking it again after another column sorts
    // descending at once.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, HeaderPoint(Rating));
    // Rating descending: a (10), b (5), c (2), d (0).
    EXPECT_EQ(RowNames(*list), QStringList({"a", "b", "c", "d"}));
    EXPECT_FALSE(folder->SortAscending);

    // Another folder shows in its own sort; back again, the first folder keeps Rating
    // descending.
    list->ShowFolder(other);
    // Other was never sorted by a click and shows its stored name sort; back on List the header
    // shows Rating descending again, so each folder carries its own sort.
    EXPECT_EQ(RowNames(*list), QStringList({"x", "y"}));
    EXPECT_EQ(list->header()->sortIndicatorSection(), Name);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    list->ShowFolder(folder);
    EXPECT_EQ(RowNames(*list), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(list->header()->sortIndicatorSection(), Rating);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The sort commands do what a header click does and show the sort column checked.
    EXPECT_TRUE(frame->Actions().Execute(32818)); // Visits: its remembered direction, descending
    // Descending Visits gives d (4), a (3), c (2), b (1); only the command of the sort column is
    // checked.
    EXPECT_EQ(RowNames(*list), QStringList({"d", "a", "c", "b"}));
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Actions().Action(32818)->isChecked());
    EXPECT_FALSE(frame->Actions().Action(32819)->isChecked());
}

// Two column layouts are kept: ordinary folders hide Folder and show URL second, search results
// show Folder second, and the results' Folder cell gives the bookmark's folder path.
TEST_F(BookmarkListTest, SearchResultsHaveTheirOwnLayoutAndBothAreSavedAndRead) {
    QHeaderView* h = list->header();
    EXPECT_EQ(list->ActiveLayoutKind(), CBookmarkList::OrdinaryLayout);
    EXPECT_TRUE(h->isSectionHidden(Folder));
    EXPECT_EQ(h->visualIndex(Url), 1);
    CSearchResultsFolder& results = f.doc->SearchResults();
    results.AddBookmark(Named("a"));
    list->ShowFolder(&results);
    EXPECT_EQ(list->ActiveLayoutKind(), CBookmarkList::SearchResultsLayout);
    EXPECT_FALSE(h->isSectionHidden(Folder));
    EXPECT_EQ(h->visualIndex(Folder), 1);
    EXPECT_EQ(list->ListModel()->CellText(Named("a"), Folder),
              QStringLiteral("Bookmarks/My Bookmarks/List"));

    // Hiding URL in the results (command "Show columns: URL") leaves ordinary folders alone.
    EXPECT_TRUE(frame->Actions().Execute(33217));
    // The URL hide applies to the results layout only, so returning to List shows URL again and
    // still hides Folder.
    EXPECT_TRUE(h->isSectionHidden(Url));
    list->ShowFolder(folder);
    EXPECT_FALSE(h->isSectionHidden(Url));
    EXPECT_TRUE(h->isSectionHidden(Folder));
    h->resizeSection(Name, 321);

    // SaveLayouts writes ordinary folders to ColLayout0 and results to ColLayout1, one key per
    // column id in uppercase hex (C0cx, CDcx) and the order under L2R; the 321 set on Name comes
    // back from ColLayout0.
    list->SaveLayouts();
    EXPECT_EQ(f.store->GetInt(QStringLiteral("ColLayout0"), QStringLiteral("C0cx"), 0), 321);
    EXPECT_EQ(f.store->GetInt(QStringLiteral("ColLayout1"), QStringLiteral("C1flg"), 0), 0x2);
    EXPECT_EQ(f.store->GetInt(QStringLiteral("ColLayout0"), QStringLiteral("CDcx"), 0), 150);
    EXPECT_EQ(f.store->ReadBinary(QStringLiteral("ColLayout1"), QStringLiteral("L2R"))->size(), 56);

    // A new list reads both layouts.
    CBookmarkList again;
    // A list made without a frame reads both layouts as soon as it is given the store.
    again.SetSettingsStore(f.store.get());
    EXPECT_EQ(again.header()->sectionSize(Name), 321);
    EXPECT_FALSE(again.Layout(CBookmarkList::SearchResultsLayout).IsVisible(Url));
    EXPECT_TRUE(again.Layout(CBookmarkList::OrdinaryLayout).IsVisible(Url));
    EXPECT_EQ(again.Layout(CBookmarkList::SearchResultsLayout).Order().at(1), Folder);

    // Stored flags that hide every column still leave the first one shown.
    for (int id = 0; id < Count; ++id)
        f.store->WriteInt(QStringLiteral("ColLayout0"),
                          QStringLiteral("C%1flg").arg(QString::number(id, 16).toUpper()), 0);
    // With every stored C<id>flg key zeroed all columns would be hidden; loading still keeps Name,
    // the first column, visible.
    CListColumnLayout hidden = CListColumnLayout::OrdinaryDefaults();
    hidden.LoadLayout(*f.store, QStringLiteral("ColLayout0"));
    EXPECT_EQ(hidden.VisibleOrder(), QList<int>({Name}));

    // An order that does not name every column once is not taken.
    QByteArray bad(13 * 4, '\0');
    // 52 zero bytes against the 56 SaveLayouts wrote: the order is refused and the defaults' order
    // kept.
    f.store->WriteBinary(QStringLiteral("ColLayout0"), QStringLiteral("L2R"), bad);
    CListColumnLayout layout = CListColumnLayout::OrdinaryDefaults();
    layout.LoadLayout(*f.store, QStringLiteral("ColLayout0"));
    EXPECT_EQ(layout.Order(), CListColumnLayout::OrdinaryDefaults().Order());
}

// Drags a header section from one visual place to another with the mouse.
void DragSection(QHeaderView* h, int fromVisual, int toVisual) {
    // The drag is made from raw events so the header sees a press, moves with the left button held
    // and a release, as from a user. to lies 10 pixels past the target's centre in the direction
    // of travel; the four moves step a quarter each, so from x 50 to x 250 they reach 100, 150,
    // 200, 250.
    const auto centre = [h](int visual) {
        const int logical = h->logicalIndex(visual);
        return QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2,
                      h->height() / 2);
    };
    QWidget* vp = h->viewport();
    const QPoint from = centre(fromVisual);
    QPoint to = centre(toVisual);
    to.rx() += toVisual > fromVisual ? 10 : -10;
    QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    for (int step = 1; step <= 4; ++step) {
        const QPoint p = from + (to - from) * step / 4;
        QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
}

// A drag that would change the first shown column is refused, whether it moves that column away or
// drops another in front of it; other drags land at the target. Cases run in sequence on one
// header, so each starts from the order the previous one left, and SetColumnShown sets Name's
// visibility before each.
TEST_F(BookmarkListTest, HeaderDragsThatMoveTheFirstColumnAreRefused) {
    QHeaderView* h = list->header();
    auto* header = static_cast<CBookmarkListHeader*>(h);
    const struct {
        bool nameHidden; // URL is the first shown column then
        int from;
        int to;
        bool moves;
    } cases[] = {{false, 0, 2, false}, {false, 3, 0, false}, {false, 3, 1, true},
                 {false, 1, 4, true},  {true, 0, 2, false},  {true, 2, 0, false},
                 {true, 2, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nameHidden << ": " << c.from << " -> " << c.to);
        list->SetColumnShown(Name, !c.nameHidden);
        // first and moved are read before the drag, so the checks compare against the state it
        // started from.
        const int first = header->FirstShownSection();
        const int moved = h->logicalIndex(c.from);
        DragSection(h, c.from, c.to);
        EXPECT_EQ(header->FirstShownSection(), first);
        if (c.moves)
            EXPECT_EQ(h->visualIndex(moved), c.to);
        else
            EXPECT_NE(h->visualIndex(moved), c.to);
    }
}

// The opener and properties editor are stubbed so the commands that need them are available
// without opening anything. Each expected row matches ids by position; the last id is the
// hide-column command, disabled because no header menu is open.
TEST_F(BookmarkListTest, CommandsAreEnabledBySelectionAndCapabilities) {
    commands->SetOpener([](const QList<CBookmark*>&, int) {});
    commands->SetPropertiesEditor([](CBookmark*) { return false; });
    const int ids[] = {32785, 32775, 32781, 33201, 32778, 32780, 57642, 32971, 33579};
    const struct {
        const char* name;
        quint32 capabilities;
        bool select;
        bool expected[std::size(ids)];
    } cases[] = {
        {"ordinary, nothing selected",
         FolderCaps::Folder,
         false,
         {false, false, false, false, false, true, true, true, false}},
        {"ordinary, selected",
         FolderCaps::Folder,
         true,
         {true, true, true, true, true, true, true, true, false}},
        {"copy only",
         FolderCaps::CopyOut,
         true,
         {true, false, false, false, false, false, true, true, false}},
        {"search results",
         FolderCaps::SearchResults,
         true,
         {true, true, true, true, true, false, true, true, false}},
    };
    // Each case overwrites the folder's capabilities and the selection before the actions are
    // read.
    list->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder->Capabilities = c.capabilities;
        if (c.select)
            SelectRows({1});
        else
            list->clearSelection();
        for (std::size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(Enabled(ids[i]), c.expected[i]) << ids[i];
    }
    // Hide column: only while the header menu opened on a column.
    std::unique_ptr<QMenu> menu = commands->MakeHeaderMenu(Url);
    // The menu is kept alive while the command is checked; replacing it with a menu on no column
    // (-1) destroys the first one and disables the command again.
    EXPECT_TRUE(Enabled(33579));
    frame->Actions().Execute(33579);
    EXPECT_TRUE(list->header()->isSectionHidden(Url));
    menu = commands->MakeHeaderMenu(-1);
    EXPECT_FALSE(Enabled(33579));
}

// a (10) and b (5) differ, so none of the rating commands 33201 to 33211 is checked; the document
// is marked unmodified first so IsModified shows the command set it.
TEST_F(BookmarkListTest, RatingCommandsSetTheSelectedAndShowTheCommonRating) {
    folder->Capabilities = FolderCaps::Folder;
    SelectRows({0, 1}); // a (10), b (5)
    f.doc->SetModified(false);
    frame->UpdateCommands();
    for (int id = 33201; id <= 33211; ++id)
        EXPECT_FALSE(frame->Actions().Action(id)->isChecked()) << id;
    EXPECT_TRUE(frame->Actions().Execute(33208)); // 7
    // 33208, seven above 33201, set both selected bookmarks to 7, and the command of the now
    // common rating is checked.
    EXPECT_EQ(Named("a")->Rating, 7);
    EXPECT_EQ(Named("b")->Rating, 7);
    EXPECT_TRUE(f.doc->IsModified());
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Actions().Action(33208)->isChecked());
}

// The default item follows the options: 32785, the id the opener receives on Return, normally;
// 33532 in an ordinary folder with OpenNewWnd; 33181 in search results with FindBarClickLocate,
// which wins over OpenNewWnd there. 33181 is in the menu only for search results.
TEST_F(BookmarkListTest, ContextMenuDefaultItemsAndLocate) {
    const struct {
        const char* name;
        bool results;
        bool openNewWnd;
        bool clickLocate;
        int defaultId;
        bool hasLocate;
    } cases[] = {
        {"ordinary", false, false, true, 32785, false},
        {"ordinary, new tab", false, true, false, 33532, false},
        {"results", true, false, false, 32785, true},
        {"results, locate", true, true, true, 33181, true},
    };
    // Puts a into the search results so that folder has a row.
    f.doc->SearchResults().AddBookmark(Named("a"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.options->OpenNewWnd = c.openNewWnd;
        f.options->FindBarClickLocate = c.clickLocate;
        list->ShowFolder(c.results ? static_cast<CFolder*>(&f.doc->SearchResults()) : folder);
        std::unique_ptr<QMenu> menu = commands->MakePaneMenu();
        EXPECT_EQ(menu->defaultAction(), frame->Actions().Action(c.defaultId));
        EXPECT_EQ(menu->actions().contains(frame->Actions().Action(33181)), c.hasLocate);
    }
    // The pane menu's Highlight sub-menu fills with the document's styles when it opens.
    list->ShowFolder(folder);
    std::unique_ptr<QMenu> pane = commands->MakePaneMenu();
    QMenu* highlight = nullptr;
    for (QAction* a : pane->actions())
        if (a->menu() && a->text() == QStringLiteral("&Highlight"))
            highlight = a->menu();
    ASSERT_NE(highlight, nullptr);
    // The sub-menu's own items are counted before aboutToShow, so the growth shows at least one
    // item added per highlight style.
    const qsizetype fixedItems = highlight->actions().size();
    Q_EMIT highlight->aboutToShow();
    EXPECT_GE(highlight->actions().size(), fixedItems + f.doc->Highlights().Count());
    // The header menu opened on Name holds these four entries in this order.
    std::unique_ptr<QMenu> header = commands->MakeHeaderMenu(Name);
    QStringList titles;
    for (QAction* a : header->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"Sort &bookmarks by", "Apply current &sort to", "Show &columns",
                                   "&Hide column"}));
}

// The prompt counts the rows or, for one row, names it in curly quotes; each No leaves all four
// rows.
TEST_F(BookmarkListTest, DeleteAsksThenMovesOrDestroysAndSelectsTheNextRow) {
    SelectRows({1, 2}); // b, c
    f.prompter.Then(PromptAnswer::No);
    list->DeleteSelection(true, &f.doc->Trash());
    EXPECT_EQ(f.prompter.asked.back().messageId, 204);
    EXPECT_EQ(f.prompter.asked.back().text, QStringLiteral("Delete 2 bookmarks?"));
    EXPECT_EQ(RowNames(*list), QStringList({"a", "b", "c", "d"}));
    // One bookmark is named.
    SelectRows({2}); // c
    f.prompter.Then(PromptAnswer::No);
    list->DeleteSelection(true, &f.doc->Trash());
    EXPECT_EQ(f.prompter.asked.back().text, QString::fromUtf8("Delete \u201Cc\u201D?"));
    SelectRows({1, 2});

    // Yes moves b and c to the trash; the selection passes to d, the row after them.
    f.prompter.Then(PromptAnswer::Yes);
    list->DeleteSelection(true, &f.doc->Trash());
    EXPECT_EQ(RowNames(*list), QStringList({"a", "d"}));
    EXPECT_EQ(f.doc->Trash().Bookmarks.size(), 2);
    EXPECT_EQ(list->FirstSelectedBookmark(), Named("d"));
    EXPECT_TRUE(f.doc->IsModified());

    // Without a target the bookmarks are destroyed (Shift+Delete); the last row is selected.
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    list->setFocus();
    SelectRows({0, 1}); // a, d
    f.prompter.Then(PromptAnswer::No);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(RowNames(*list), QStringList({"a", "d"}));
    SelectRows({1}); // d
    f.prompter.Then(PromptAnswer::Yes);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(RowNames(*list), QStringList({"a"}));
    EXPECT_EQ(f.doc->Trash().Bookmarks.size(), 2);
    EXPECT_EQ(list->FirstSelectedBookmark(), Named("a"));
    // Without asking (AskDelBM off).
    f.options->AskDelBM = false;
    const std::size_t asked = f.prompter.asked.size();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(f.prompter.asked.size(), asked);
    EXPECT_TRUE(RowNames(*list).isEmpty());
    EXPECT_EQ(f.doc->Trash().Bookmarks.size(), 3);
}

TEST_F(BookmarkListTest, ActivatingOpensOrLocatesAndTabMovesBetweenPanes) {
    // The opener and locator are replaced by lambdas that record what they receive.
    QStringList opened;
    int command = 0;
    CBookmark* located = nullptr;
    commands->SetOpener([&](const QList<CBookmark*>& bookmarks, int id) {
        for (const CBookmark* b : bookmarks)
            opened << b->Name;
        command = id;
    });
    commands->SetLocator([&](CBookmark* b) { located = b; });
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    list->setFocus();
    // Selected as c then a, but opened in list order a, c, with the command id passed to the
    // opener.
    SelectRows({2, 0}); // in list order: a, c
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList({"a", "c"}));
    EXPECT_EQ(command, 32785);
    EXPECT_EQ(located, nullptr);

    // A search result is located instead with FindBarClickLocate.
    f.doc->SearchResults().AddBookmark(Named("b"));
    // In search results with FindBarClickLocate on, Return hands b to the locator and the opener
    // gets nothing.
    list->ShowFolder(&f.doc->SearchResults());
    f.options->FindBarClickLocate = true;
    opened.clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(located, Named("b"));
    EXPECT_TRUE(opened.isEmpty());

    // Tab goes to the folder tree; Shift+Tab to the find bar while it is shown.
    list->setFocus();
    // Tab goes to the folder tree; Shift+Tab reaches the find bar only while it is visible, and
    // once it is hidden Shift+Tab lands on the folder tree as well.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(frame->FolderTree()));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    if (frame->FindBar()->isVisible()) {
        EXPECT_TRUE(frame->FindBar()->isAncestorOf(QApplication::focusWidget()));
    }
    frame->FindBar()->hide();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(frame->FolderTree()));
}

TEST_F(BookmarkListTest, RenameInPlaceTrimsAndFollowsClkRenameBM) {
    list->setFocus();
    list->SelectRow(1); // b
    ASSERT_TRUE(list->StartRename());
    auto* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("  renamed  "));
    // Return commits the edit; Named finding exactly renamed shows the spaces were trimmed, and
    // the info bar then has text.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->IsRenaming());
    EXPECT_EQ(folder->Bookmarks.contains(Named("renamed")), true);
    EXPECT_EQ(list->InfoBarText().isEmpty(), false);

    // While the name is edited, Delete acts on the edit box; on the list it is the command.
    QApplication::setActiveWindow(frame);
    // While the editor has focus, Delete edits text and asks nothing; after Escape ends the
    // rename, Delete on the list asks 204, and the No keeps all four bookmarks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    list->setFocus();
    ASSERT_TRUE(list->StartRename());
    QCoreApplication::processEvents();
    const std::size_t asked = f.prompter.asked.size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(f.prompter.asked.size(), asked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(list->IsRenaming());
    f.prompter.Then(PromptAnswer::No);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(f.prompter.asked.size(), asked + 1);
    EXPECT_EQ(f.prompter.asked.back().messageId, 204);
    EXPECT_EQ(folder->Bookmarks.size(), 4);

    // With ClkRenameBM off, a click on a selected row does not start renaming.
    list->SetClickRenames(false);
    // SetClickRenames switches the edit triggers between none and SelectedClicked; StartRename
    // works either way and leaves the triggers as they were.
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_TRUE(list->StartRename());
    QTest::keyClick(list->findChild<QLineEdit*>(), Qt::Key_Escape);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    list->SetClickRenames(true);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::SelectedClicked);

    // A folder that does not allow editing bookmarks does not rename.
    folder->Capabilities = FolderCaps::CopyOut;
    // A folder with only CopyOut refuses to start a rename.
    EXPECT_FALSE(list->StartRename());
}

TEST_F(BookmarkListTest, TypeAheadSearchesTheSortColumnAfterTheSelection) {
    const struct {
        int column;
        int selected;
        QChar typed;
        QString found; // empty: nothing found
    } cases[] = {
        {Name, 0, u'C', QStringLiteral("c")},
        {Name, 2, u'a', QStringLiteral("a")}, // wraps to the top
        {Url, 0, u'd', QStringLiteral("d")},  // after "://www."
        {Url, 0, u'w', QString()},
        {Visits, 0, u'4', QStringLiteral("d")},
        {Folder, 0, u'b', QString()}, // sort column not shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.typed.toLatin1());
        // The sort is set first, so the selected row refers to that sort's order.
        list->SetSort(c.column, true);
        list->SelectRow(c.selected);
        const int row = list->TypeAheadRow(c.typed);
        EXPECT_EQ(row >= 0 ? list->ListModel()->BookmarkAt(row)->Name : QString(), c.found);
    }
    list->SetSort(Name, true);
    list->SelectRow(0);
    list->setFocus();
    // A real key press on the focused list selects the row the search finds.
    QTest::keyClick(list, Qt::Key_D);
    EXPECT_EQ(list->FirstSelectedBookmark(), Named("d"));
}

// a's zero last visit shows as Unvisited in both the LastVisit cell and the info tip; the tip
// starts with the URL line, holds the last visit in parentheses then the rating, and ends with the
// folder path.
TEST_F(BookmarkListTest, UnvisitedShowsInTheColumnAndTheInfoTip) {
    const int row = list->ListModel()->RowOf(Named("a"));
    EXPECT_EQ(list->ListModel()->data(list->ListModel()->index(row, LastVisit)).toString(),
              QStringLiteral("Unvisited"));
    const QString tip = list->InfoTipText(row);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("URL: https://www.a.example.org/\n")))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("(Last visit: Unvisited)\nRating: 10\n")))
        << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("Folder: Bookmarks/My Bookmarks/List")))
        << tip.toStdString();
    // A cut-off label comes first.
    Named("a")->Name = QString(200, u'n');
    // A 200-character name cannot fit a 40-pixel Name column, so the tip starts with the whole
    // name on its own line.
    list->header()->resizeSection(Name, 40);
    EXPECT_TRUE(list->InfoTipText(row).startsWith(QString(200, u'n') + u'\n'));
}

// The outline starts one pixel inside the cell and ends one pixel before the number area at the
// right: a cell at 100, 90 wide, with number 30, gives 101 to 159, width 58, and 3 pixels off top
// and bottom. The fill is width × rating / 10 rounded down: 1 gives 5, 5 gives 29, 10 gives 58, 12
// is held at 58; ratings of 0 or below show nothing, and a 37-pixel cell leaves a 5-pixel outline,
// not shown, while 38 leaves 6.
TEST(RatingBar, Geometry) {
    const QRect cell(100, 20, 90, 20);
    const int number = 30;
    const struct {
        int rating;
        QRect cell;
        bool shown;
        int fillWidth;
    } cases[] = {
        {0, cell, false, 0},
        {-1, cell, false, 0},
        {1, cell, true, 5},
        {5, cell, true, 29},
        {10, cell, true, 58},
        {12, cell, true, 58},
        {10, QRect(0, 0, 37, 20), false, 0}, // outline 5 pixels wide
        {10, QRect(0, 0, 38, 20), true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rating);
        const CRatingBar bar = CRatingBar::For(c.cell, number, c.rating);
        EXPECT_EQ(bar.Shown, c.shown);
        if (!bar.Shown)
            continue;
        EXPECT_EQ(bar.Outline.left(), c.cell.left() + 1);
        EXPECT_EQ(bar.Outline.left() + bar.Outline.width(),
                  c.cell.left() + c.cell.width() - number - 1);
        EXPECT_EQ(bar.Outline.top(), c.cell.top() + 3);
        EXPECT_EQ(bar.Outline.height(), c.cell.height() - 6);
        EXPECT_EQ(bar.Fill.width(), c.fillWidth);
    }
}

TEST_F(BookmarkListTest, RatingBarsAndHighlightsAreDrawn) {
    // Rows by rating: a 10, b 5, c 2, d 0. The Rating column in sight.
    frame->resize(1800, 600);
    // Wide enough for the Rating column to be on screen; the selection and current index are
    // cleared so the highlight colour in the image can only come from bar fills.
    QCoreApplication::processEvents();
    list->SetSort(Name, true);
    list->clearSelection();
    list->setCurrentIndex({});
    Named("c")->Highlight = 2;  // "Yellow Background"
    Named("d")->Highlight = 99; // no such style: drawn as none
    QCoreApplication::processEvents();
    const QImage image = list->viewport()->grab().toImage();
    const QColor selection = list->palette().color(QPalette::Active, QPalette::Highlight);
    const auto cell = [this](const char* name) {
        return list->visualRect(
            list->ListModel()->index(list->ListModel()->RowOf(Named(name)), Rating));
    };
    // The probes use the width of "10##" as the number area and rating 10, so every row, even d at
    // 0, yields an outline to sample; they assume the delegate reserves the same width.
    const int number = QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("10##"));
    const struct {
        const char* name;
        bool filledNearRight; // the last pixel of the bar is filled
        bool filledNearLeft;
    } cases[] = {{"a", true, true}, {"b", false, true}, {"d", false, false}};
    // a (10) is filled at both ends, b (5) only near the left, d (0) nowhere; the probes sit 2
    // pixels inside the outline's left edge and 3 inside its right.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = cell(c.name);
        const CRatingBar bar = CRatingBar::For(r, number, 10);
        ASSERT_TRUE(bar.Shown);
        const int y = bar.Outline.center().y();
        const QPoint left(bar.Outline.left() + 2, y);
        const QPoint right(bar.Outline.left() + bar.Outline.width() - 3, y);
        EXPECT_EQ(QColor(image.pixel(left)) == selection, c.filledNearLeft);
        EXPECT_EQ(QColor(image.pixel(right)) == selection, c.filledNearRight);
    }
    // The highlighted row's Name cell has the style's background.
    const QRect name =
        list->visualRect(list->ListModel()->index(list->ListModel()->RowOf(Named("c")), Name));
    // A pixel near the top right of c's Name cell is pure yellow from style 2; d's unknown style
    // 99 draws no such background.
    EXPECT_EQ(QColor(image.pixel(name.right() - 2, name.top() + 1)), QColor(255, 255, 0));
    const QRect none =
        list->visualRect(list->ListModel()->index(list->ListModel()->RowOf(Named("d")), Name));
    EXPECT_NE(QColor(image.pixel(none.right() - 2, none.top() + 1)), QColor(255, 255, 0));
}

// ApplyZoom sizes the list font in pixels from the base font's ascent, so an ascent of 12 at 150
// gives 18; at 100 the list takes the base font's own pixel size instead.
TEST_F(BookmarkListTest, TextScaleBuildsTheListFontFromTheAscent) {
    const QFont base = QApplication::font(list);
    list->ApplyZoom(150);
    EXPECT_EQ(list->Zoom(), 150);
    EXPECT_EQ(list->font().pixelSize(), QFontMetrics(base).ascent() * 150 / 100);
    // Cached highlight fonts are dropped with the change.
    CHighlightItem* bold = f.doc->Highlights().FindHighlight(1);
    // A highlight caches one font per zoom it was asked for, and a zoom change drops those fonts.
    ASSERT_NE(bold, nullptr);
    CQtHighlightFontFactory factory(base);
    bold->GetFont(150, factory);
    EXPECT_EQ(bold->CachedFontCount(), 1);
    list->ApplyZoom(100);
    EXPECT_EQ(bold->CachedFontCount(), 0);
    EXPECT_EQ(list->font().pixelSize(), base.pixelSize());
}

} // namespace

// Text that fits comes back whole, text that does not is elided on the right, and neither is wider
// than asked; at width 12 the elision may leave nothing. A repeated request returns the same text
// and width without adding an entry.
TEST(CellTextCache, ElidesOnlyWhatDoesNotFitAndKeepsEachFontAndWidthApart) {
    CCellTextCache cache;
    QFont font = QApplication::font();
    const QString text = QStringLiteral("https://www.example.org/a/rather/long/path/to/a/page");
    // whole is the text's full advance; whole + 1 is the narrowest width in the cases that still
    // holds it.
    const int whole = QFontMetrics(font).horizontalAdvance(text);
    struct Case {
        const char* name;
        int width;
        bool elided;
    };
    const Case cases[] = {
        {"wide enough", whole + 10, false},
        {"exactly wide enough", whole + 1, false},
        {"narrower", whole / 2, true},
        {"very narrow", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CCellTextCache::Shown shown = cache.Get(text, font, c.width, Qt::ElideRight);
        EXPECT_LE(shown.width, c.width);
        EXPECT_EQ(shown.text.text() != text, c.elided);
        if (c.elided) {
            EXPECT_TRUE(shown.text.text().endsWith(QChar(0x2026)) || shown.text.text().isEmpty());
        }
        // Asked again: the same text and size, from the cache.
        const int count = cache.Count();
        const CCellTextCache::Shown again = cache.Get(text, font, c.width, Qt::ElideRight);
        EXPECT_EQ(again.text.text(), shown.text.text());
        EXPECT_EQ(again.width, shown.width);
        EXPECT_EQ(cache.Count(), count);
    }
    // Another font is laid out apart: a larger one is elided sooner.
    QFont large = font;
    // At twice the normal height the text no longer fits whole + 10, so a result cached for one
    // font is not reused for another.
    large.setPixelSize(QFontMetrics(font).height() * 2);
    EXPECT_EQ(cache.Get(text, font, whole + 10, Qt::ElideRight).text.text(), text);
    EXPECT_NE(cache.Get(text, large, whole + 10, Qt::ElideRight).text.text(), text);
}

// A name of megabytes is laid out only as far as a cell can show it: its start, its end or both,
// by the elision, never the whole text.
TEST(CellTextCache, AGiantTextIsLaidOutOnlyAsFarAsTheCellShows) {
    // Bounded cuts a text to at most 2 × width + 16 characters (616 for width 300) before any
    // layout, keeping what the elide mode shows: the start for right and none, the end for left,
    // both for middle. Eliding in the cache gives the same text as eliding the bounded string
    // directly.
    const QString giant =
        QStringLiteral("Start ") + QString(2'000'000, u'm') + QStringLiteral(" \U0001F600end");
    const int width = 300;
    struct Case {
        const char* name;
        Qt::TextElideMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
    const Case cases[] = {
        {"right", Qt::ElideRight, true, false},
        {"left", Qt::ElideLeft, false, true},
        {"middle", Qt::ElideMiddle, true, true},
        {"none", Qt::ElideNone, true, false},
    };
    CCellTextCache cache;
    const QFont font = QApplication::font();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bounded = CCellTextCache::Bounded(giant, width, c.mode);
        EXPECT_LE(bounded.size(), 2 * width + 16);
        EXPECT_EQ(bounded.startsWith(QStringLiteral("Start ")), c.keepsStart);
        EXPECT_EQ(bounded.endsWith(QStringLiteral(" \U0001F600end")), c.keepsEnd);
        // No half of a surrogate pair at a cut.
        EXPECT_FALSE(bounded.front().isLowSurrogate());
        EXPECT_FALSE(bounded.back().isHighSurrogate());
        const CCellTextCache::Shown shown = cache.Get(giant, font, width, c.mode);
        // ElideNone does not elide, so only the bound above is checked for it.
        if (c.mode != Qt::ElideNone) {
            EXPECT_LE(shown.width, width);
            EXPECT_EQ(shown.text.text(), QFontMetrics(font).elidedText(bounded, c.mode, width));
        }
    }
    // A text that fits is laid out whole, as before.
    EXPECT_EQ(CCellTextCache::Bounded(QStringLiteral("short"), width, Qt::ElideRight),
              QStringLiteral("short"));
    // The pair sits across the cut (characters 35 and 36 of a cut at 36).
    const QString cutPair = QStringLiteral("a") + QString(34, u'x') + QStringLiteral("\U0001F600");
    const QString head = CCellTextCache::Bounded(cutPair + QString(100, u'y'), 10, Qt::ElideRight);
    EXPECT_FALSE(head.back().isHighSurrogate());
}

// At least three rows, so row 1 is neither end; Home and End move a single selection to the first
// and last row.
TEST_F(BookmarkListTest, HomeAndEndGoToTheFirstAndLastRow) {
    list->SetSort(Name, true);
    const int last = list->ListModel()->rowCount() - 1;
    ASSERT_GT(last, 1);
    list->setFocus();
    list->SelectRow(1);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->FirstSelectedRow(), last);
    EXPECT_EQ(list->SelectedCount(), 1);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->FirstSelectedRow(), 0);
    EXPECT_EQ(list->SelectedCount(), 1);
    // With Shift they extend the selection as in any list.
    QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
    // From row 0, Shift+End selects every row, last + 1 of them.
    EXPECT_EQ(list->SelectedCount(), last + 1);
}
