// What a new user meets on the first day in the window itself: the bookmark bar with nothing
// selected, the View menu's toolbar entry, and the layout when the window is resized or a
// folder is changed.

#include "WindowFixture.h"

#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/bars/BookmarkBar.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/properties/BookmarkSheet.h"
#include "ui/properties/ItemPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QMenu* TopMenu(CMainWindow& w, const QString& objectName) {
    return w.menuBar()->findChild<QMenu*>(objectName);
}

QString Plain(QString text) {
    return text.remove(u'&');
}

} // namespace

// --- the bookmark bar with nothing selected ---

TEST(BookmarkBarEmptyState, SaysNoBookmarkSelectedInsteadOfBareButtons) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    auto* folder = new CFolder(u"Folder"_s);
    f.doc->FirstRoot()->AddFolder(folder);
    folder->AddBookmark(new CBookmark(u"https://a.example/"_s, u"A"_s));
    w.resize(1100, 700);
    w.show();
    w.SetBarVisible(Bars::BookmarkBar, true);
    Settle();
    QDockWidget* dock = w.BookmarkBar();
    auto* bar = qobject_cast<CBookmarkBar*>(dock->widget());
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(Plain(dock->windowTitle()), u"Bookmark bar"_s); // it shows properties
    EXPECT_TRUE(dock->windowTitle().contains(u"Properties"_s));

    w.ListView()->ShowFolder(nullptr);
    Settle();
    ASSERT_EQ(bar->Bookmark(), nullptr);
    auto* empty = bar->findChild<QLabel*>(u"bookmarkBarEmpty"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(bar));
    EXPECT_TRUE(empty->text().contains(u"No bookmark selected"_s));
    EXPECT_FALSE(bar->ToolBar()->isVisibleTo(bar)); // no Apply, Undo, Close over nothing

    w.ListView()->ShowFolder(folder);
    w.ListView()->SelectRow(0);
    Settle();
    ASSERT_EQ(bar->Bookmark(), folder->Bookmarks[0]);
    EXPECT_FALSE(empty->isVisibleTo(bar));
    EXPECT_TRUE(bar->ToolBar()->isVisibleTo(bar));
    EXPECT_TRUE(bar->Sheet()->isVisibleTo(bar));

    // The bookmark goes: the empty state comes back.
    ASSERT_TRUE(folder->RemoveBookmarks(0, 1, &f.doc->Trash()));
    Settle();
    EXPECT_TRUE(empty->isVisibleTo(bar));
    EXPECT_FALSE(bar->ToolBar()->isVisibleTo(bar));
}

// --- the View menu ---

TEST(ViewMenu, HasOneToolbarEntryHoldingShowLabelsAndCustomize) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    QMenu* view = TopMenu(w, u"menuView"_s);
    ASSERT_NE(view, nullptr);
    std::vector<QAction*> toolbarEntries;
    for (QAction* a : view->actions())
        if (Plain(a->text()).contains(u"Toolbar"_s, Qt::CaseInsensitive))
            toolbarEntries.push_back(a);
    ASSERT_EQ(toolbarEntries.size(), 1u);
    QMenu* sub = toolbarEntries[0]->menu();
    ASSERT_NE(sub, nullptr);
    const QList<QAction*> items = sub->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], w.Actions().Action(59392)); // show or hide
    EXPECT_TRUE(items[0]->isCheckable());
    EXPECT_EQ(items[1], w.Actions().Action(32782)); // text labels
    EXPECT_EQ(items[2], w.Actions().Action(32783)); // customize
}

// --- the layout ---

namespace {

// A window as on the first day: a folder with a long name from an import, with bookmarks, and a
// bookmark shown in the bookmark bar.
struct FirstDayWindow {
    explicit FirstDayWindow(const QString& split = QString()) {
        if (!split.isEmpty())
            f.store->WriteText(u"FrmWnd"_s, u"Split"_s, split);
        w = &f.Make();
        imported = new CFolder(u"Chromium (Default) bookmarks imported 2026-12-13"_s);
        f.doc->FirstRoot()->AddFolder(imported);
        for (int i = 0; i < 3; ++i)
            imported->AddBookmark(
                new CBookmark(u"https://%1.example/"_s.arg(i), u"Page number %1"_s.arg(i)));
        other = new CFolder(u"Other"_s);
        f.doc->FirstRoot()->AddFolder(other);
        other->AddBookmark(new CBookmark(u"https://o.example/"_s, u"O"_s));
        f.doc->ContentsChanged(2); // the tree is built again
        w->setGeometry(40, 40, 1200, 700);
        w->FirstShow();
        w->SetBarVisible(Bars::BookmarkBar, true);
        Settle();
    }
    int TreeWidth() const { return w->FolderTree()->width(); }
    int ListWidth() const { return w->ListView()->width(); }
    int BarWidth() const { return w->BookmarkBar()->width(); }
    void ResizeTo(int width) {
        w->resize(width, 700);
        Settle();
        Settle();
    }

    WindowFixture f;
    CMainWindow* w = nullptr;
    CFolder* imported = nullptr;
    CFolder* other = nullptr;
};

} // namespace

// The folder tree starts wide enough for the names it shows until the user sets its width.
TEST(FirstDayLayout, FolderTreeStartsWideEnoughForItsNames) {
    FirstDayWindow d;
    CFolderTree* tree = d.w->FolderTree();
    tree->expandAll();
    Settle();
    Settle();
    const int needed = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0);
    EXPECT_GE(tree->viewport()->width(), needed) << "tree " << d.TreeWidth();
    EXPECT_LE(d.TreeWidth(), d.w->width() / 3 + 1);

    // A width the user chose stays.
    FirstDayWindow stored(u"160 600"_s);
    stored.w->FolderTree()->expandAll();
    Settle();
    EXPECT_EQ(stored.TreeWidth(), 160);
}

// Narrowing the window takes width from the bookmark bar before the list; widening gives it back.
TEST(FirstDayLayout, ListKeepsTheStretchWhenTheWindowNarrows) {
    FirstDayWindow d;
    d.w->ListView()->ShowFolder(d.imported);
    d.w->ListView()->SelectRow(0); // the bar shows a bookmark with its sheet
    Settle();
    const int barBefore = d.BarWidth();
    const int treeBefore = d.TreeWidth();

    d.ResizeTo(760);
    EXPECT_GE(d.ListWidth(), 300);
    EXPECT_LT(d.BarWidth(), barBefore); // the side panes gave way, the list did not
    EXPECT_LT(d.TreeWidth(), treeBefore);
    // However narrow the bar, the buttons of its General page keep their width inside it (the
    // Retrieve button moves below Highlight), and come back beside it when it widens.
    auto* bar = qobject_cast<CBookmarkBar*>(d.w->BookmarkBar()->widget());
    ASSERT_NE(bar, nullptr);
    QWidget* page = bar->Sheet()->General();
    QAbstractButton* highlight = bar->Sheet()->General()->HighlightButton();
    QAbstractButton* retrieve = bar->Sheet()->General()->RetrieveButton();
    for (int width : {760, 640, 1200}) {
        d.ResizeTo(width);
        for (QAbstractButton* button : {highlight, retrieve}) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << width << " " << button->text().toStdString();
            EXPECT_LE(button->mapTo(page, QPoint(button->width(), 0)).x(), page->width())
                << width << " " << button->text().toStdString();
        }
        const bool besideHighlight = retrieve->y() == highlight->y();
        EXPECT_EQ(besideHighlight, width == 1200) << width;
    }

    d.ResizeTo(1200);
    EXPECT_EQ(d.BarWidth(), barBefore);
    EXPECT_EQ(d.TreeWidth(), treeBefore);
}

// Switching folders keeps the list's columns where they were.
TEST(FirstDayLayout, ColumnsStayWhenSwitchingFolders) {
    FirstDayWindow d;
    CBookmarkList* list = d.w->ListView();
    QHeaderView* header = list->horizontalHeader();
    const auto columns = [header] {
        std::vector<std::pair<int, int>> c; // position and width of each shown section
        for (int s = 0; s < header->count(); ++s)
            if (!header->isSectionHidden(s))
                c.emplace_back(header->sectionViewportPosition(s), header->sectionSize(s));
        return c;
    };
    list->ShowFolder(d.imported);
    Settle();
    const auto first = columns();
    CFolder* trash = &d.f.doc->Trash();
    for (CFolder* folder : {d.other, d.f.doc->FirstRoot(), trash, d.imported}) {
        SCOPED_TRACE(folder->Name.toStdString());
        list->ShowFolder(folder);
        Settle();
        EXPECT_EQ(columns(), first);
    }
}

// The Tag dialog's check boxes are drawn inside the list, not against its frame.
TEST(FirstDayLayout, TagCheckBoxesAreNotCutAtTheLeft) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    auto* folder = new CFolder(u"F"_s);
    f.doc->FirstRoot()->AddFolder(folder);
    folder->AddBookmark(new CBookmark(u"https://a.example/"_s, u"A"_s));
    w.resize(1000, 700);
    w.show();
    w.ListView()->ShowFolder(folder);
    w.ListView()->SelectRow(0);
    Settle();
    QListWidget* list = nullptr;
    QTimer::singleShot(0, [&list] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == u"tagDlg"_s && top->isVisible()) {
                list = top->findChild<QListWidget*>(u"tagList"_s);
                ASSERT_NE(list, nullptr);
                ASSERT_GT(list->count(), 0);
                EXPECT_GE(list->visualItemRect(list->item(0)).left(), 2);
                EXPECT_GE(list->visualItemRect(list->item(0)).top(), 2);
                static_cast<QDialog*>(top)->reject();
            }
    });
    EXPECT_TRUE(w.Actions().Execute(33213));
    EXPECT_NE(list, nullptr);
}
