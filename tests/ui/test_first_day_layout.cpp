// What a new user meets on the first day in the window itself: the bookmark bar with nothing
// selected, the View menu's toolbar entry, and the layout when the window is resized or a
// folder is changed.

#include "WindowFixture.h"

#include "store/RodoRuveFolder.h"
#include "store/RodoRuveItem.h"
#include "ui/bars/BookmarkBar.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/RodoRuveView.h"
#include "ui/properties/RodoRuveSheet.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QMenu* TopMenu(CMainFrame& w, const QString& objectName) {
    return w.menuBar()->findChild<QMenu*>(objectName);
}

QString Plain(QString text) {
    return text.remove(u'&');
}

} // namespace

// --- the bookmark bar with nothing selected ---

TEST(BookmarkBarEmptyState, SaysNoBookmarkSelectedInsteadOfBareButtons) {
    WindowFixture f;
    CMainFrame& w = f.Make();
    auto* folder = new CRodoRuveFolder(u"Folder"_s);
    f.doc->FirstRoot()->AddFolder(folder);
    folder->AddBookmark(new CRodoRuveItem(u"https://a.example/"_s, u"A"_s));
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
    CMainFrame& w = f.Make();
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
