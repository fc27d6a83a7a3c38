// The folder tree and bookmark list panes over a real document: order of the tree, selection
// and current folder, the list following the store's events, sorting, info bar text.

#include "store/BookmarkDocument.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/InfoBarText.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Collects what QAbstractItemModelTester reports, so that a broken model contract fails the
// test that caused it.
class ModelTestLog {
public:
    // The static list is cleared first, so messages from an earlier test are not counted. The
    // replaced handler is kept so the destructor can restore it.
    ModelTestLog() {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&Handler);
    }
    // Restoring the earlier handler stops collection once the log goes out of scope.
    ~ModelTestLog() { qInstallMessageHandler(m_previous); }
    QStringList Messages() const { return s_messages; }

private:
    // Only messages of the "qt.modeltest" category are kept; all others are dropped and not passed
    // on to the earlier handler.
    static void Handler(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category && QByteArray(context.category) == "qt.modeltest")
            s_messages.append(text);
    }
    // Static because Qt's message handler is a plain function pointer with no object to reach.
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Returns the shown texts of the rows below parent, in row order.
QStringList ChildNames(const CFolderTreeModel& model, const QModelIndex& parent) {
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.data(model.index(row, 0, parent)).toString();
    return names;
}

// Reads the bookmarks behind the rows rather than the cell texts, so the result reflects which
// bookmark sits in each row.
QStringList RowNames(const CBookmarkListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.BookmarkAt(row)->Name;
    return names;
}

// Returns the first bookmark with that name, or nullptr if none matches.
CBookmark* Named(const CFolder* folder, const char* name) {
    for (CBookmark* b : folder->Bookmarks)
        if (b->Name == QLatin1String(name))
            return b;
    return nullptr;
}

QStringList Names(const QList<CBookmark*>& bookmarks) {
    QStringList names;
    for (const CBookmark* b : bookmarks)
        names << b->Name;
    return names;
}

// A new document: Bookmarks / My Bookmarks plus three folders whose custom positions differ
// from their name order; My Bookmarks holds c, a, b; zeta holds one bookmark.
class PanesTest : public testing::Test {
protected:
    // zeta 0, beta 1, Alpha 2 and My Bookmarks 3 give a custom order that differs from the name
    // order. My Bookmarks receives c, a, b in that store order.
    void SetUp() override {
        doc.NewFile();
        root = doc.FirstRoot();
        mine = root->Folders.first();
        mine->CustomPosition = 3;
        zeta = AddFolder(root, "zeta", 0);
        alpha = AddFolder(root, "Alpha", 2);
        beta = AddFolder(root, "beta", 1);
        for (const char* name : {"c", "a", "b"})
            AddBookmark(mine, name);
        AddBookmark(zeta, "z1");
    }

    CFolder* AddFolder(CFolder* parent, const char* name, int position) {
        auto* folder = new CFolder(QString::fromLatin1(name));
        folder->CustomPosition = position;
        parent->AddFolder(folder);
        return folder;
    }

    CBookmark* AddBookmark(CFolder* folder, const char* name) {
        auto* b = new CBookmark(QStringLiteral("https://example.com/") + QLatin1String(name),
                                QString::fromLatin1(name));
        folder->AddBookmark(b);
        return b;
    }

    CBookmarkDocument doc;
    CFolder* root = nullptr;
    CFolder* mine = nullptr;
    CFolder* zeta = nullptr;
    CFolder* alpha = nullptr;
    CFolder* beta = nullptr;
};

// Two linked panes in a splitter, shown offscreen.
class PanesWindow {
public:
    // LinkPanes runs before either pane gets the document, so the folder the tree announces while
    // being filled already reaches the list.
    explicit PanesWindow(CBookmarkDocument& doc) {
        splitter.addWidget(tree);
        splitter.addWidget(list);
        LinkPanes(*tree, *list);
        // Either order: the list keeps a folder of its document that the tree announced.
        tree->SetDocument(&doc);
        list->SetDocument(&doc);
        // The window is resized and shown so the views are laid out; visualRect and the header
        // section positions used for mouse clicks depend on it.
        splitter.resize(800, 400);
        splitter.show();
    }
    QSplitter splitter;
    // Both views are handed to the splitter in the constructor, and the splitter then deletes them
    // as its children.
    CFolderTree* tree = new CFolderTree;
    CBookmarkList* list = new CBookmarkList;
};

// Each icon must be found under the resource prefix ":/icons/", so a missing entry fails by name.
TEST(PaneResources, IconsAreCompiledIn) {
    for (const char* name : {"folder", "folder-open", "search-results", "trash", "trash-full",
                             "bookmark-web", "bookmark-file"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))))
            << name;
}

// The top level is fixed: Search Results, Bookmarks, Deleted Bookmarks. Only the order below the
// root depends on the sorting mode.
TEST_F(PanesTest, TreeShowsSearchResultsFirstAndDeletedBookmarksLast) {
    struct Case {
        bool autoSort;
        QStringList children;
    };
    // The name case expects a case-insensitive order; in plain code-point order "My Bookmarks"
    // would come before "beta". The custom case follows positions 0, 1, 2, 3.
    const Case cases[] = {
        {true, {"Alpha", "beta", "My Bookmarks", "zeta"}},
        {false, {"zeta", "beta", "Alpha", "My Bookmarks"}},
    };
    for (const Case& c : cases) {
        CFolderTreeModel model;
        model.SetAutoSortByName(c.autoSort);
        model.SetDocument(&doc);
        EXPECT_EQ(ChildNames(model, {}),
                  QStringList({"Search Results", "Bookmarks", "Deleted Bookmarks"}));
        const QModelIndex rootIndex = model.IndexFor(root);
        ASSERT_TRUE(rootIndex.isValid());
        EXPECT_EQ(ChildNames(model, rootIndex), c.children) << "auto sort " << c.autoSort;
        EXPECT_EQ(model.FolderFor(model.index(0, 0)), &doc.SearchResults());
        EXPECT_EQ(model.FolderFor(model.index(2, 0)), &doc.Trash());
        EXPECT_EQ(model.FolderFor(model.IndexFor(beta)), beta);
        // A null folder has no index.
        EXPECT_FALSE(model.IndexFor(nullptr).isValid());
    }
}

TEST_F(PanesTest, TreeFollowsANewDocumentAndTheEmptiedOne) {
    ModelTestLog log;
    CFolderTreeModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.SetDocument(&doc);
    ASSERT_TRUE(model.IndexFor(beta).isValid());

    // The trash shows whether it holds bookmarks; moving one there comes with hint 4.
    const QModelIndex trash = model.IndexFor(&doc.Trash());
    // The icon's cache key serves to compare the trash icon before and after a change.
    const auto iconKey = [&] {
        return model.data(trash, Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    const qint64 emptyKey = iconKey();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The move is followed by an explicit HintFolderChanged, and exactly one dataChanged is
    // expected for it.
    ASSERT_TRUE(zeta->RemoveBookmarks(0, 1, &doc.Trash()));
    doc.ContentsChanged(CFolderTreeModel::HintFolderChanged);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NE(iconKey(), emptyKey);
    // No hint is sent here, so EmptyTrash itself must bring the empty-trash icon back.
    EXPECT_TRUE(doc.EmptyTrash());
    EXPECT_EQ(iconKey(), emptyKey);

    doc.NewFile(); // destroys the old roots, hint 3, new roots without an event
    // Right after NewFile the tree has already dropped the destroyed root. The new root appears
    // only once the event loop has run.
    EXPECT_EQ(ChildNames(model, {}), QStringList({"Search Results", "Deleted Bookmarks"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(ChildNames(model, {}),
              QStringList({"Search Results", "Bookmarks", "Deleted Bookmarks"}));
    EXPECT_EQ(ChildNames(model, model.IndexFor(doc.FirstRoot())), QStringList({"My Bookmarks"}));
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
}

// Checks that the document's current folder, the tree selection and the listed folder stay in
// step, whichever side starts the change.
TEST_F(PanesTest, SelectingAFolderMakesItCurrentAndListsIt) {
    PanesWindow w(doc);
    QCoreApplication::processEvents();
    // After opening, the document's current folder is selected and listed.
    EXPECT_EQ(w.tree->SelectedFolder(), mine);
    EXPECT_EQ(w.list->Folder(), mine);

    QSignalSpy selected(w.tree, &CFolderTree::FolderSelected);
    const QRect rect = w.tree->visualRect(w.tree->FolderModel()->IndexFor(zeta));
    ASSERT_TRUE(rect.isValid());
    // A real mouse click on the centre of zeta's row goes through the view's own selection path,
    // not through SelectFolder.
    QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(doc.CurrentFolder(), zeta);
    EXPECT_EQ(w.list->Folder(), zeta);
    EXPECT_EQ(RowNames(*w.list->ListModel()), QStringList({"z1"}));
    // The click must announce the folder exactly once.
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<CFolder*>(), zeta);

    // Search Results is listed but the document keeps its current folder.
    doc.SearchResults().AddBookmark(Named(mine, "a"));
    // The search results can be listed without becoming the current folder, so CurrentFolder stays
    // zeta.
    ASSERT_TRUE(w.tree->SelectFolder(&doc.SearchResults()));
    EXPECT_EQ(doc.CurrentFolder(), zeta);
    EXPECT_EQ(w.list->Folder(), &doc.SearchResults());
    EXPECT_EQ(RowNames(*w.list->ListModel()), QStringList({"a"}));
    // The Folder column is shown for the search results, whose bookmarks come from several
    // folders, and hidden again for an ordinary folder below.
    EXPECT_FALSE(w.list->isColumnHidden(BookmarkColumn::Folder));

    // A folder made current elsewhere is selected in the tree.
    doc.SetCurrentFolder(alpha);
    EXPECT_EQ(w.tree->SelectedFolder(), alpha);
    EXPECT_EQ(w.list->Folder(), alpha);
    EXPECT_TRUE(w.list->isColumnHidden(BookmarkColumn::Folder));
}

TEST_F(PanesTest, TreeSelectsTheStoredCurrentFolderOfAReadFile) {
    doc.SetCurrentFolder(beta);
    // The archive stores beta as the current folder. The other document starts new, with My
    // Bookmarks selected.
    const QByteArray archive = doc.WriteArchive();
    CBookmarkDocument other;
    other.NewFile();
    PanesWindow w(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.tree->SelectedFolder()->Name, QStringLiteral("My Bookmarks"));

    // After reading the archive the tree selects the stored current folder and the list shows it
    // too.
    other.ReadArchive(archive);
    QCoreApplication::processEvents();
    ASSERT_NE(w.tree->SelectedFolder(), nullptr);
    EXPECT_EQ(w.tree->SelectedFolder(), other.CurrentFolder());
    EXPECT_EQ(w.tree->SelectedFolder()->Name, QStringLiteral("beta"));
    EXPECT_EQ(w.list->Folder(), other.CurrentFolder());
}

TEST_F(PanesTest, RebuildKeepsTheSelectedFolderAndShowsNewFolders) {
    PanesWindow w(doc);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.tree->SelectFolder(beta));
    QSignalSpy selected(w.tree, &CFolderTree::FolderSelected);
    // The folder is added without any notice; only the HintRebuild below brings it into the tree.
    CFolder* added = AddFolder(alpha, "added", 0);
    doc.ContentsChanged(CFolderTreeModel::HintRebuild);
    EXPECT_TRUE(w.tree->FolderModel()->IndexFor(added).isValid());
    EXPECT_EQ(w.tree->SelectedFolder(), beta);
    // Rebuilding keeps beta selected and does not announce it again.
    EXPECT_EQ(selected.count(), 0); // the same folder stays shown
    EXPECT_EQ(w.list->Folder(), beta);
}

TEST(PanesWithoutDocument, ADocumentThatGoesAwayLeavesEmptyPanes) {
    ModelTestLog log;
    auto doc = std::make_unique<CBookmarkDocument>();
    doc->NewFile();
    PanesWindow w(*doc);
    QAbstractItemModelTester tester(w.tree->FolderModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QCoreApplication::processEvents();
    ASSERT_NE(w.list->Folder(), nullptr);
    // The document is destroyed while both panes still use it. Both must be empty at once, before
    // any events run.
    doc.reset();
    EXPECT_EQ(w.tree->FolderModel()->rowCount(), 0);
    EXPECT_EQ(w.tree->Document(), nullptr);
    EXPECT_EQ(w.list->ListModel()->rowCount(), 0);
    EXPECT_EQ(w.list->Folder(), nullptr);
    QCoreApplication::processEvents();
    // grab paints the emptied panes, so drawing without a document is exercised and any tester
    // message it causes is caught.
    w.splitter.grab();
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
}

TEST_F(PanesTest, ExpandedStateFollowsTheFolders) {
    // zeta and beta each get a child so their rows can actually be expanded or collapsed.
    AddFolder(zeta, "inner", 0);
    auto* closed = AddFolder(beta, "hidden", 0);
    (void)closed;
    // beta is stored collapsed before the panes open, so the tree must start with it closed.
    beta->Expanded = false;
    PanesWindow w(doc);
    const CFolderTreeModel* model = w.tree->FolderModel();
    EXPECT_TRUE(w.tree->isExpanded(model->IndexFor(zeta)));
    EXPECT_FALSE(w.tree->isExpanded(model->IndexFor(beta)));

    // The modified flag is cleared first, so the expand below is shown to both set Expanded and
    // mark the document modified.
    doc.SetModified(false);
    w.tree->expand(model->IndexFor(beta));
    EXPECT_TRUE(beta->Expanded);
    EXPECT_TRUE(doc.IsModified());

    // The top-level items stay open.
    w.tree->collapse(model->IndexFor(root));
    EXPECT_TRUE(w.tree->isExpanded(model->IndexFor(root)));
    EXPECT_TRUE(root->Expanded);
}

TEST_F(PanesTest, ListFollowsChangesAndRemovals) {
    ModelTestLog log;
    PanesWindow w(doc);
    QCoreApplication::processEvents();
    CBookmarkListModel* model = w.list->ListModel();
    QAbstractItemModelTester listTester(model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester treeTester(w.tree->FolderModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(w.list->Folder(), mine);
    // Sorting through the model reorders the store as well (c, a, b becomes a, b, c), so
    // Bookmarks.at(1) below is b, in row 1.
    model->sort(BookmarkColumn::Name, Qt::AscendingOrder);
    ASSERT_EQ(RowNames(*model), QStringList({"a", "b", "c"}));

    // A changed bookmark repaints its own row.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    CBookmark* b = mine->Bookmarks.at(1);
    b->Name = QStringLiteral("b2");
    // Only row 1 may be reported, and its cell must show the new name.
    mine->RaiseBookmarkChanged(b);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model->data(model->index(1, BookmarkColumn::Name)).toString(), "b2");

    // Removed bookmarks leave the list, moved or destroyed.
    ASSERT_TRUE(mine->RemoveBookmarks(0, 2, &doc.Trash()));
    EXPECT_EQ(RowNames(*model), QStringList({"c"}));
    // Added without an event: the hint for a changed folder brings them in.
    AddBookmark(mine, "d");
    doc.ContentsChanged(CFolderTreeModel::HintFolderChanged);
    EXPECT_EQ(RowNames(*model), QStringList({"c", "d"}));

    // The trash lists what was moved there; emptying it empties the list, and the selection
    // that went with the rows is announced once.
    ASSERT_TRUE(w.tree->SelectFolder(&doc.Trash()));
    EXPECT_EQ(model->rowCount(), 2);
    w.list->selectAll();
    QSignalSpy selection(w.list, &CBookmarkList::BookmarkSelectionChanged);
    EXPECT_TRUE(doc.EmptyTrash());
    EXPECT_EQ(model->rowCount(), 0);
    // The events are processed before counting, so a queued announcement is counted too; exactly
    // one is expected for all the removed rows.
    QCoreApplication::processEvents();
    EXPECT_EQ(selection.count(), 1);
    EXPECT_TRUE(w.list->SelectedBookmarks().isEmpty());
    EXPECT_EQ(w.list->InfoBarText(), QString());
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
}

// The results list must lose rows whenever their bookmarks leave their folders, whichever folder
// removes them.
TEST_F(PanesTest, SearchResultsLeaveTheListWithTheirBookmarks) {
    ModelTestLog log;
    for (CBookmark* b : mine->Bookmarks)
        doc.SearchResults().AddBookmark(b);
    CBookmark* onlyResult = zeta->Bookmarks.first();
    doc.SearchResults().AddBookmark(onlyResult);
    CBookmarkListModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.SetFolder(&doc.SearchResults());
    // The results keep the order in which they were added: c, a, b from My Bookmarks, then z1.
    ASSERT_EQ(RowNames(model), QStringList({"c", "a", "b", "z1"}));

    // The real folder removes a result: the results folder drops it without an event of its
    // own, the list follows all the same.
    ASSERT_TRUE(mine->RemoveBookmarks(1, 1, nullptr));
    EXPECT_EQ(RowNames(model), QStringList({"c", "b", "z1"}));
    // Removed through the results folder.
    ASSERT_TRUE(doc.SearchResults().RemoveBookmarks(0, 1, &doc.Trash()));
    EXPECT_EQ(RowNames(model), QStringList({"b", "z1"}));
    // A real folder destroyed with its bookmarks.
    ASSERT_TRUE(zeta->Delete(nullptr));
    EXPECT_EQ(RowNames(model), QStringList({"b"}));
    EXPECT_EQ(model.BookmarkAt(0), doc.SearchResults().Bookmarks.at(0));
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
}

TEST_F(PanesTest, SortingByAColumnKeepsTheSelection) {
    PanesWindow w(doc);
    QCoreApplication::processEvents();
    CBookmarkListModel* model = w.list->ListModel();
    // Shown in the folder's stored sort: by name, ascending.
    ASSERT_EQ(RowNames(*model), QStringList({"a", "b", "c"}));
    QItemSelection selection;
    // Selects rows 1 and 2 (b and c) across every column.
    for (int row : {1, 2})
        selection.select(model->index(row, 0), model->index(row, BookmarkColumn::Count - 1));
    w.list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

    // Clicks on the Name header reverse the order, then restore it.
    const int nameX = w.list->header()->sectionViewportPosition(BookmarkColumn::Name);
    // Clicks 20 pixels into the Name section, halfway down the header.
    const QPoint namePoint(nameX + 20, w.list->header()->height() / 2);
    QTest::mouseClick(w.list->header()->viewport(), Qt::LeftButton, {}, namePoint);
    EXPECT_EQ(RowNames(*model), QStringList({"c", "b", "a"}));
    // The click sorts the folder's store too, not only the view, and records Name and descending
    // as the folder's sort.
    EXPECT_EQ(Names(mine->Bookmarks), QStringList({"c", "b", "a"}));
    EXPECT_EQ(mine->SortColumn, BookmarkColumn::Name);
    EXPECT_FALSE(mine->SortAscending);
    // The selection follows its bookmarks. b and c now sit in rows 1 and 0, so they are listed in
    // row order as c, b.
    EXPECT_EQ(Names(w.list->SelectedBookmarks()), QStringList({"c", "b"}));
    QTest::mouseClick(w.list->header()->viewport(), Qt::LeftButton, {}, namePoint);
    EXPECT_EQ(RowNames(*model), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(mine->SortAscending);

    // Sorting by Visits through the model: the selection stays with its bookmarks.
    Named(mine, "a")->Visits = 5;
    Named(mine, "b")->Visits = 1;
    Named(mine, "c")->Visits = 3;
    model->sort(BookmarkColumn::Visits, Qt::DescendingOrder);
    EXPECT_EQ(mine->SortColumn, BookmarkColumn::Visits);
    EXPECT_FALSE(mine->SortAscending);
    EXPECT_EQ(RowNames(*model), QStringList({"a", "c", "b"}));
    EXPECT_EQ(Names(w.list->SelectedBookmarks()), QStringList({"c", "b"}));
}

TEST_F(PanesTest, AFolderShownAgainIsSortedByItsStoredSort) {
    mine->SortColumn = BookmarkColumn::Name;
    mine->SortAscending = false;
    // The store order c, a, b is not name-descending, so the folder is reported as unsorted until
    // it is shown.
    EXPECT_FALSE(CBookmarkListModel::IsSorted(mine));
    CBookmarkList list;
    list.SetDocument(&doc);
    list.ShowFolder(mine);
    EXPECT_EQ(RowNames(*list.ListModel()), QStringList({"c", "b", "a"}));
    EXPECT_TRUE(CBookmarkListModel::IsSorted(mine));
    EXPECT_EQ(list.header()->sortIndicatorSection(), BookmarkColumn::Name);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Showing a folder selects its first row.
    EXPECT_EQ(list.FirstSelectedBookmark(), mine->Bookmarks.first());

    // A renamed bookmark goes to its place when the folder is shown again.
    list.ShowFolder(zeta);
    // After the rename, descending by name puts d first: d, c, b.
    Named(mine, "a")->Name = QStringLiteral("d");
    mine->RaiseBookmarkChanged(Named(mine, "d"));
    list.ShowFolder(mine);
    EXPECT_EQ(RowNames(*list.ListModel()), QStringList({"d", "c", "b"}));
    // So does one added without an event.
    list.ShowFolder(zeta);
    // Added with no notice at all, e still ends up first when the folder is shown again.
    AddBookmark(mine, "e");
    list.ShowFolder(mine);
    EXPECT_EQ(RowNames(*list.ListModel()), QStringList({"e", "d", "c", "b"}));
}

TEST_F(PanesTest, DestroyedFolderEmptiesTheList) {
    ModelTestLog log;
    PanesWindow w(doc);
    QCoreApplication::processEvents();
    QAbstractItemModelTester treeTester(w.tree->FolderModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(w.tree->SelectFolder(zeta));
    ASSERT_EQ(w.list->ListModel()->rowCount(), 1);

    // Deleting the shown folder to the trash empties the list at once and moves the current folder
    // off zeta.
    ASSERT_TRUE(zeta->Delete(&doc.Trash()));
    EXPECT_EQ(w.list->ListModel()->rowCount(), 0);
    EXPECT_EQ(w.list->Folder(), nullptr);
    EXPECT_NE(doc.CurrentFolder(), zeta);
    EXPECT_EQ(ChildNames(*w.tree->FolderModel(), w.tree->FolderModel()->IndexFor(root)),
              QStringList({"Alpha", "beta", "My Bookmarks"}));
    // The tree's next choice becomes the current folder once the store is done.
    QCoreApplication::processEvents();
    CFolder* now = w.tree->SelectedFolder();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(doc.CurrentFolder(), now);
    EXPECT_EQ(w.list->Folder(), now);
    // zeta's one bookmark, z1, went to the trash with it.
    EXPECT_EQ(doc.Trash().Bookmarks.size(), 1);
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
}

TEST_F(PanesTest, InfoBarTextOfTheFirstSelectedBookmark) {
    CBookmark* a = Named(mine, "a");
    CBookmark* c = Named(mine, "c");
    // Only the comment's first line appears in the expected text below.
    a->Comment = QStringLiteral("first line\nsecond");
    EXPECT_EQ(InfoBarText(a, QStringLiteral("%21  >  %2  %3")),
              QStringLiteral("Bookmarks/My Bookmarks  >  https://example.com/a  first line"));
    // No bookmark gives an empty text.
    EXPECT_EQ(InfoBarText(nullptr, QStringLiteral("%1")), QString());

    CBookmarkList list;
    list.SetDocument(&doc);
    list.SetInfoBarTemplate(QStringLiteral("%1 (%4)"));
    list.ShowFolder(mine);
    // The first row is a, because My Bookmarks is shown in its stored name order. The expected
    // texts show name and visits in this template.
    EXPECT_EQ(list.InfoBarText(), QStringLiteral("a (0)"));
    QSignalSpy texts(&list, &CBookmarkList::InfoBarTextChanged);
    ASSERT_TRUE(list.SelectBookmark(c));
    EXPECT_EQ(list.InfoBarText(), QStringLiteral("c (0)"));
    c->Visits = 7;
    mine->RaiseBookmarkChanged(c);
    // A changed bookmark that is still selected refreshes the text.
    EXPECT_EQ(list.InfoBarText(), QStringLiteral("c (7)"));
    list.clearSelection();
    EXPECT_EQ(list.InfoBarText(), QString());
    // Three announcements: selecting c, the change of its visits, and clearing the selection.
    EXPECT_EQ(texts.count(), 3);
}

// Showing another folder goes from the old selection straight to the new folder's first
// bookmark: the bars that follow the selection are never emptied in between. An empty folder
// is announced once, with nothing selected.
TEST_F(PanesTest, ShowingAFolderAnnouncesItsFirstBookmarkOnce) {
    CBookmarkList list;
    list.SetDocument(&doc);
    list.ShowFolder(mine);
    ASSERT_NE(list.FirstSelectedBookmark(), nullptr);
    QList<CBookmark*> announced;
    // Records the first selected bookmark at each announcement, so an empty moment in between
    // would show up as an extra nullptr.
    QObject::connect(&list, &CBookmarkList::BookmarkSelectionChanged,
                     [&] { announced.append(list.FirstSelectedBookmark()); });
    list.ShowFolder(zeta);
    EXPECT_EQ(announced, QList<CBookmark*>({zeta->Bookmarks.first()}));
    announced.clear();
    list.ShowFolder(alpha);
    // Alpha has no bookmarks, so its one announcement carries nullptr.
    EXPECT_EQ(announced, QList<CBookmark*>({nullptr}));
}

TEST_F(PanesTest, CellTexts) {
    CBookmark* b = mine->Bookmarks.first();
    b->Visits = 12;
    b->Rating = 7;
    // Per the expected cell text, the line break and the spaces after it become one space, the tab
    // becomes one space, and the double space inside the text stays.
    b->Notes = QStringLiteral("one\r\n  two\tthree  four");
    // A default date shows as "Unvisited" in the Last Visit column.
    b->LastVisit = COleDateTime();
    // A file URL, appended after c, a, b, becomes row 3, whose icon is compared below.
    auto* file = new CBookmark(QStringLiteral("FILE:///home/u/doc.txt"), QStringLiteral("doc"));
    mine->AddBookmark(file);
    CBookmarkListModel model;
    model.SetFolder(mine);
    const QLocale locale;
    struct Case {
        int column;
        QString text;
    };
    const Case cases[] = {
        {BookmarkColumn::Name, "c"},
        {BookmarkColumn::Url, "https://example.com/c"},
        {BookmarkColumn::Visits, "12"},
        {BookmarkColumn::Rating, "7"},
        {BookmarkColumn::LastVisit, "Unvisited"},
        {BookmarkColumn::Added, locale.toString(b->DateAdded.ToQDateTime(), QLocale::ShortFormat)},
        {BookmarkColumn::Folder, "Bookmarks/My Bookmarks"},
        {BookmarkColumn::Notes, "one two three  four"},
        {BookmarkColumn::Highlight, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.data(model.index(0, c.column)).toString(), c.text) << c.column;
    // Numbers are right-aligned; only that bit of the alignment is checked.
    EXPECT_EQ(model.data(model.index(0, BookmarkColumn::Visits), Qt::TextAlignmentRole)
                      .value<Qt::Alignment>() &
                  Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(model.headerData(BookmarkColumn::LastVisit, Qt::Horizontal).toString(), "Last Visit");
    // Web pages and files have different row icons.
    const QIcon web = model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>();
    const QIcon doc = model.data(model.index(3, 0), Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(web.isNull());
    EXPECT_NE(web.cacheKey(), doc.cacheKey());
}

TEST(NotesOnOneLine, LineBreaksAndTabsBecomeOneSpace) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The cases show that a run of line breaks together with the whitespace after it becomes one
    // space, while spaces before a break and inside the text are kept ("a  \nb" gives "a   b").
    const Case cases[] = {
        {"", ""},
        {"plain  text", "plain  text"},
        {"a\r\nb", "a b"},
        {"a\n\n\t  b", "a b"},
        {"a  \nb", "a   b"},
        {"end\n", "end "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotesOnOneLine(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(PanesTest, ViewsNameThemselvesAndScaleTheirText) {
    PanesWindow w(doc);
    EXPECT_EQ(w.tree->accessibleName(), "Folders");
    EXPECT_EQ(w.list->accessibleName(), "Bookmarks");
    w.list->ApplyZoom(150);
    EXPECT_EQ(w.list->Zoom(), 150);
    // A zoom of 150 gives a font taller than the application's default font for the list.
    EXPECT_GT(QFontMetrics(w.list->font()).height(),
              QFontMetrics(QApplication::font(w.list)).height());
    w.tree->ApplyZoom(1000);
    // A zoom of 1000 is capped at 300.
    EXPECT_EQ(w.tree->Zoom(), 300);
    w.list->SetGridLines(true);
    EXPECT_TRUE(w.list->GridLines());
    // The pane sorts the folder itself on a header click.
    EXPECT_FALSE(w.list->isSortingEnabled());
    // The rows show no vertical header, and several bookmarks can be selected at once.
    EXPECT_TRUE(w.list->verticalHeader()->isHidden());
    EXPECT_EQ(w.list->selectionMode(), QAbstractItemView::ExtendedSelection);
}

} // namespace
