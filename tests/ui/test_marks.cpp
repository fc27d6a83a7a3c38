// Tags, highlights and the duplicate URL check in the window: the "Tag" and "Customize Tags"
// dialogs, "Customize Highlights", the highlight menus and their commands, the duplicate URL
// windows with locate and delete, and the enabling of their commands.
#include "WindowFixture.h"

#include "store/DuplicateCheck.h"
#include "store/HighlightDefaultFaces.h"
#include "store/HighlightManager.h"
#include "store/TagManagerChoice.h"
#include "store/TagManagerEdit.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/marks/DuplicateCheckDialog.h"
#include "ui/marks/HighlightManagerDialog.h"
#include "ui/marks/HighlightMenu.h"
#include "ui/marks/MarksCommands.h"
#include "ui/marks/TagDialog.h"
#include "ui/marks/TagManagerDialog.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Saves a picture of the window when TESSEL_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget& window, const char* name) {
    // qEnvironmentVariable gives an empty string when the variable is unset, so both unset and
    // empty mean no picture: the widget is then neither shown nor grabbed.
    const QString folder = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // grab() renders the widget as it is now, so it is shown and pending events are processed
    // first; layout and painting then settle and the picture matches what a user would see.
    window.show();
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Acts on the modal dialog that the next command opens, once its loop runs.
void WhenModal(std::function<void(QDialog&)> act) {
    // A zero-delay single shot runs only when an event loop next turns, which is inside the exec()
    // of the dialog the caller's next command opens. It must therefore be queued before that
    // command, because exec() blocks until the dialog closes.
    QTimer::singleShot(0, [act] {
        // activeModalWidget is the topmost modal widget, so a WhenModal queued from inside another
        // one acts on the nested dialog, not on the outer one.
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // ADD_FAILURE records a non-fatal failure, so the test keeps running and its later
        // expectations still report.
        if (!dlg) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        // act has to close the dialog by accepting or rejecting it, or the exec() that the command
        // started never returns.
        act(*dlg);
    });
}

// Lets deleteLater and queued label-edit ends happen.
void Settle() {
    // processEvents does not deliver DeferredDelete events, so they are sent explicitly. Three
    // rounds let work posted by one round, such as an editor ending and then being deleted, run in
    // the next.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Hands a new bookmark to the folder and returns it, so tests can set its tags and compare it
// against rows and selections.
CBookmark* Add(CFolder* folder, const QString& url, const QString& name) {
    auto* b = new CBookmark(url, name);
    folder->AddBookmark(b);
    return b;
}

// Texts of all rows in list order, which is the order the dialogs sort them into.
QStringList Rows(const QListWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

// Only rows that are fully Checked count, so a partially checked row is left out.
QStringList CheckedRows(const QListWidget& list) {
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            rows << list.item(i)->text();
    return rows;
}

// "text" per top-level row, "  text" per child row.
QStringList TreeRows(const QTreeWidget& tree) {
    // Reads two levels only. A group with two children gives three strings, such as the URL, then
    // "  path/a" and "  path/b".
    QStringList rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tree.topLevelItem(i);
        rows << group->text(0);
        for (int j = 0; j < group->childCount(); ++j)
            rows << "  " + group->child(j)->text(0);
    }
    return rows;
}

// A window on a new document: "My Bookmarks" holds a, b, c (a and c share a URL), folder "Sub"
// below it holds d (a's URL too) and e.
class MarksTest : public ::testing::Test {
protected:
    // fx is declared before the pointers, so it is built first; the constructor body fills every
    // pointer from the fixture's document and window.
    MarksTest() {
        frame = &fx.Make();
        doc = fx.doc.get();
        // The first folder under the first root serves as "My Bookmarks", as the paths in the
        // duplicate windows show.
        mine = doc->FirstRoot()->Folders.first();
        sub = new CFolder(QStringLiteral("Sub"));
        mine->AddFolder(sub);
        a = Add(mine, "http://same.example/", "a");
        b = Add(mine, "http://b.example/", "b");
        c = Add(mine, "http://same.example/", "c");
        d = Add(sub, "http://same.example/", "d");
        e = Add(sub, "file:///home/me/notes.txt", "e");
        // As bookmarks read from a file: their tags are named by this document.
        for (CBookmark* bm : {a, b, c, d, e})
            bm->Tags.Manager = &doc->Tags();
        // The changes are announced before ShowFolder asks the tree to select Sub's parent, so the
        // tree can find the new folder.
        doc->ContentsChanged(2);
        ShowFolder(mine);
        doc->ContentsChanged(4); // the list takes the bookmarks added
        // Building the fixture counts as editing the document. Clearing the flag lets each test
        // check that only the command under test sets IsModified.
        doc->SetModified(false);
        // Tests reach the duplicate windows, the highlight menu filler and the style commands
        // through this feature object.
        marks = frame->Features().Marks;
    }

    // ASSERT in a void helper only returns from the helper, so a failure here is recorded but does
    // not end the calling test.
    void ShowFolder(CFolder* folder) {
        ASSERT_TRUE(frame->FolderTree()->SelectFolder(folder));
        ASSERT_EQ(frame->ListView()->Folder(), folder);
    }
    // Selects the bookmarks in the list (none: clears the selection).
    void Select(std::initializer_list<CBookmark*> bookmarks) {
        // Rows are found by asking the model which bookmark each row shows. A bookmark that is not
        // in the shown folder matches no row and is skipped without a failure.
        CBookmarkList* list = frame->ListView();
        list->clearSelection();
        const CBookmarkListModel* model = list->ListModel();
        for (CBookmark* bm : bookmarks) {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->BookmarkAt(row) == bm)
                    list->selectionModel()->select(model->index(row, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
            }
        }
    }
    // UpdateAll is run before each read, so the result reflects the current selection and active
    // pane rather than an earlier state.
    bool Enabled(int id) {
        frame->Actions().UpdateAll();
        return frame->Actions().Action(id)->isEnabled();
    }
    // Looks up the top menu by object name among the menu bar's children, then the submenu named
    // menuHighlight inside it. Returns null if either is missing, which callers check.
    QMenu* HighlightSubmenu(const char* topMenu) {
        auto* top = frame->menuBar()->findChild<QMenu*>(QString::fromLatin1(topMenu));
        return top ? top->findChild<QMenu*>(QStringLiteral("menuHighlight")) : nullptr;
    }
    // Style entries are the actions that carry the highlightStyleCommand property. The submenu's
    // three other entries lack it, as the 3 + 12 count below relies on.
    QList<QAction*> StyleEntries(QMenu* menu) {
        QList<QAction*> styles;
        for (QAction* action : menu->actions())
            if (action->property("highlightStyleCommand").isValid())
                styles << action;
        return styles;
    }

    WindowFixture fx;
    CMainWindow* frame = nullptr;
    CBookmarkDocument* doc = nullptr;
    CMarksCommands* marks = nullptr;
    CFolder* mine = nullptr;
    CFolder* sub = nullptr;
    CBookmark *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

// --- enabling ---

TEST_F(MarksTest, CommandsAreEnabledBySelectionAndCapabilities) {
    ASSERT_NE(marks, nullptr);
    auto* locked = new CFolder(QStringLiteral("Locked"));
    // The folder keeps every folder capability except editing bookmarks, which separates the
    // commands that change bookmarks from those that only read them.
    locked->Capabilities = FolderCaps::Folder & ~FolderCaps::EditBookmarks;
    doc->FirstRoot()->AddFolder(locked);
    CBookmark* x = Add(locked, "http://x/", "x");
    doc->ContentsChanged(2);

    // Each case gives the expected enabled states of Tag, the list's No highlight and the
    // duplicate check of the selection.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool tag, noHighlight, dupSelected;
    };
    // Each setUp uses the comma operator to run ShowFolder and then Select in one expression. In
    // the locked folder, Tag and No highlight are off, but the duplicate check of the selection
    // stays on because it changes nothing.
    const Case cases[] = {
        {"nothing selected", [&] { ShowFolder(mine), Select({}); }, false, false, false},
        {"one bookmark", [&] { ShowFolder(mine), Select({b}); }, true, true, true},
        {"two bookmarks",
         [&] {
             ShowFolder(mine), Select({a, c});
         },
         true, true, true},
        {"folder without editing", [&] { ShowFolder(locked), Select({x}); }, false, false, true},
    };
    // The list is made the active pane after each setUp, because the list commands are judged
    // against the active pane.
    for (const Case& k : cases) {
        k.setUp();
        frame->PaneCommands().SetActivePane(frame->ListView());
        EXPECT_EQ(Enabled(CMarksCommands::Tag), k.tag) << k.name;
        EXPECT_EQ(Enabled(CHighlightManager::NoHighlightListCommand), k.noHighlight) << k.name;
        EXPECT_EQ(Enabled(CMarksCommands::DuplicatesSelected), k.dupSelected) << k.name;
        // Customizing tags and highlights and checking all duplicates do not depend on the
        // selection, so every case expects them on.
        for (int always : {CMarksCommands::CustomizeTags, CHighlightManager::CustomizeCommand,
                           CMarksCommands::DuplicatesAll})
            EXPECT_TRUE(Enabled(always)) << k.name << " " << always;
        // Folder commands belong to the tree.
        EXPECT_FALSE(Enabled(CMarksCommands::DuplicatesFolder)) << k.name;
    }

    // For a folder selected in the tree: the expected states of the duplicate checks of that
    // folder alone and with its subfolders, and of the tree's No highlight.
    struct FolderCase {
        const char* name;
        CFolder* folder;
        bool thisFolder, withSubfolders, noHighlight;
    };
    auto* empty = new CFolder(QStringLiteral("Empty"));
    doc->FirstRoot()->AddFolder(empty);
    auto* parent = new CFolder(QStringLiteral("Parent"));
    doc->FirstRoot()->AddFolder(parent);
    parent->AddFolder(new CFolder(QStringLiteral("Child")));
    doc->ContentsChanged(2);
    // Bookmarks allow both checks. An empty folder allows neither. A folder holding only a
    // subfolder allows just the check with subfolders. The Trash allows neither check and no
    // highlight.
    const FolderCase folders[] = {
        {"bookmarks", mine, true, true, true},
        {"empty", empty, false, false, true},
        {"only subfolders", parent, false, true, true},
        {"deleted bookmarks (no renaming)", &doc->Trash(), false, false, false},
    };
    for (const FolderCase& k : folders) {
        ASSERT_TRUE(frame->FolderTree()->SelectFolder(k.folder)) << k.name;
        frame->PaneCommands().SetActivePane(frame->FolderTree());
        EXPECT_EQ(Enabled(CMarksCommands::DuplicatesFolder), k.thisFolder) << k.name;
        EXPECT_EQ(Enabled(CMarksCommands::DuplicatesSubfolders), k.withSubfolders) << k.name;
        EXPECT_EQ(Enabled(CHighlightManager::NoHighlightTreeCommand), k.noHighlight) << k.name;
        // The list's No highlight stays off in every case, because the tree is the active pane.
        EXPECT_FALSE(Enabled(CHighlightManager::NoHighlightListCommand)) << k.name;
    }
}

// --- the "Tag" dialog ---

TEST_F(MarksTest, TagDialogReplacesTheTagsOfEverySelectedBookmark) {
    CTagManager& tags = doc->Tags();
    const qint32 art = tags.FindByName("Art")->Id;
    const qint32 news = tags.FindByName("News")->Id;
    const qint32 fun = tags.FindByName("Fun")->Id;
    b->Tags.Ids = {news, art}; // same set, other order: differs
    c->Tags.Ids = {art, news}; // already the chosen list
    a->Tags.Ids = {fun};
    // The three start differently: a has another set, b the same set in another order, and c
    // exactly the result.
    Select({a, b, c});
    int changed = 0;
    // BookmarkChanged on the folder holding all three shows which bookmarks were actually written.
    auto conn = mine->BookmarkChanged.connect([&](CFolder*, CBookmarkEventArgs&) { ++changed; });
    WhenModal([&](QDialog& dlg) {
        auto& tagDlg = static_cast<CTagDialog&>(dlg);
        // With several bookmarks selected nothing starts checked.
        EXPECT_TRUE(CheckedRows(*tagDlg.List()).isEmpty());
        // Rows are sorted by name, so "Art" comes first.
        EXPECT_EQ(Rows(*tagDlg.List()).first(), "Art"); // alphabetical
        Screenshot(dlg, "tag_dialog.png");
        // Clearing the list selection keeps each check to its own row. Checking a selected row
        // would check every selected row, as TagDialogRows shows.
        tagDlg.List()->clearSelection();
        tagDlg.List()->findItems("News", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        tagDlg.List()->findItems("Art", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        dlg.accept();
    });
    // Execute blocks inside the dialog's exec(). The queued WhenModal sets the checks and accepts,
    // and then Execute returns.
    EXPECT_TRUE(frame->Actions().Execute(CMarksCommands::Tag));
    // Disconnecting here stops the lambda, which captures the local counter, from being called
    // after the test.
    conn.disconnect();
    const QList<qint32> chosen{art, news}; // list order, not the order of checking
    EXPECT_EQ(a->Tags.Ids, chosen);
    EXPECT_EQ(b->Tags.Ids, chosen);
    EXPECT_EQ(c->Tags.Ids, chosen);
    EXPECT_EQ(changed, 2); // c already had the list
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(MarksTest, TagDialogRows) {
    CTagManager& tags = doc->Tags();
    // b holds Tools and Art. With rows in alphabetical order, the checked rows read Art, Tools.
    b->Tags.Ids = {tags.FindByName("Tools")->Id, tags.FindByName("Art")->Id};
    struct Case {
        const char* name;
        std::function<void(CTagDialog&)> act;
        QStringList checked;
    };
    // Worked example: the rows are Art, Business, Community, Design and Development. Toggling rows
    // 0 and 1 unchecks Art and checks Business, giving Business and Tools. Checking row 3 while
    // rows 2 and 3 are selected adds Community and Design. Checking the unselected row 4 adds only
    // Development.
    const Case cases[] = {
        {"one bookmark: its tags start checked", [](CTagDialog&) {}, {"Art", "Tools"}},
        {"None clears every check", [](CTagDialog& dlg) { dlg.ClearChecks(); }, {}},
        {"activating a row toggles it",
         [](CTagDialog& dlg) {
             dlg.ToggleRow(0);
             dlg.ToggleRow(1);
         },
         {"Business", "Tools"}},
        {"checking a selected row checks all selected rows",
         [](CTagDialog& dlg) {
             QListWidget* list = dlg.List();
             list->clearSelection();
             list->item(2)->setSelected(true);
             list->item(3)->setSelected(true);
             list->item(3)->setCheckState(Qt::Checked);
         },
         {"Art", "Community", "Design", "Tools"}},
        {"Space toggles the current row and leaves the dialog open",
         [](CTagDialog& dlg) {
             dlg.show();
             QListWidget* list = dlg.List();
             list->setCurrentRow(0);
             list->setFocus();
             QTest::keyClick(list, Qt::Key_Space);
             EXPECT_TRUE(dlg.isVisible());
             EXPECT_EQ(dlg.result(), QDialog::Rejected);
         },
         {"Tools"}},
        {"Enter presses OK and toggles nothing",
         [](CTagDialog& dlg) {
             dlg.show();
             QListWidget* list = dlg.List();
             list->setCurrentRow(0);
             list->setFocus();
             QTest::keyClick(list, Qt::Key_Return);
             EXPECT_FALSE(dlg.isVisible());
             EXPECT_EQ(dlg.result(), QDialog::Accepted);
         },
         {"Art", "Tools"}},
        {"checking an unselected row checks it alone",
         [](CTagDialog& dlg) {
             QListWidget* list = dlg.List();
             list->clearSelection();
             list->item(2)->setSelected(true);
             list->item(4)->setCheckState(Qt::Checked);
         },
         {"Art", "Development", "Tools"}},
    };
    // Each case builds a fresh choice and dialog from b's tags, so no case sees another case's
    // checks.
    for (const Case& k : cases) {
        CTagChoice choice(tags, {b});
        CTagDialog dlg(choice, {}, nullptr, frame);
        k.act(dlg);
        EXPECT_EQ(CheckedRows(*dlg.List()), k.checked) << k.name;
        // The choice's rows must match the widget in every case, including those never accepted,
        // so each check reaches the model as soon as it is made.
        QStringList model;
        for (const CTagChoice::Row& row : choice.Rows())
            if (row.Checked)
                model << row.Name;
        EXPECT_EQ(model, k.checked) << k.name;
    }
}

TEST_F(MarksTest, TagDialogCancelChangesNothingAndCustomizeRefreshesRows) {
    CTagManager& tags = doc->Tags();
    const QList<qint32> before{tags.FindByName("Fun")->Id};
    b->Tags.Ids = before;
    Select({b});
    WhenModal([&](QDialog& dlg) {
        auto& tagDlg = static_cast<CTagDialog&>(dlg);
        // Clearing the checks gives the cancel something to discard.
        tagDlg.ClearChecks();
        // "Customize..." opens "Customize Tags" over the dialog: a new tag, "Fun" renamed.
        WhenModal([&](QDialog& mgrDlg) {
            auto& m = static_cast<CTagManagerDialog&>(mgrDlg);
            m.NewTag();
            // NewTag appends its row, so count() - 1 is that row's index.
            m.EndLabelEdit(m.List()->count() - 1, "Zebra");
            m.EndLabelEdit(Rows(*m.List()).indexOf("Fun"), "Joy");
            mgrDlg.accept();
        });
        // CustomizeTags runs the nested dialog's exec(). The inner WhenModal queued above renames
        // and accepts, and the Tag dialog's rows are rebuilt before the checks below.
        tagDlg.CustomizeTags();
        EXPECT_TRUE(Rows(*tagDlg.List()).contains("Zebra"));
        EXPECT_TRUE(Rows(*tagDlg.List()).contains("Joy"));
        EXPECT_FALSE(Rows(*tagDlg.List()).contains("Fun"));
        dlg.reject();
    });
    EXPECT_TRUE(frame->Actions().Execute(CMarksCommands::Tag));
    // Cancel keeps b's tag ids although the checks were cleared. The rename shows through the same
    // id, so b's text now reads "Joy".
    EXPECT_EQ(b->Tags.Ids, before);
    EXPECT_EQ(b->TagsText(), "Joy");
    EXPECT_TRUE(doc->IsModified()); // the tag list changed
}

// --- "Customize Tags" ---

TEST_F(MarksTest, CustomizeTagsEditsAndRefusals) {
    CTagManager& tags = doc->Tags();
    const qint32 art = tags.FindByName("Art")->Id;
    b->Tags.Ids = {art, tags.FindByName("Fun")->Id};
    // A bookmark in the Trash uses the same tag manager, to show that deleting a tag also reaches
    // deleted bookmarks.
    CBookmark* gone = Add(&doc->Trash(), "http://trash/", "gone");
    gone->Tags.Manager = &tags;
    gone->Tags.Ids = {art};

    // answers are queued for the prompter in the order they are expected to be asked. closes says
    // whether the dialog ends Accepted after accept() is called.
    struct Case {
        const char* name;
        std::function<void(CTagManagerDialog&)> act;
        std::vector<PromptAnswer> answers;
        std::vector<int> asked; // message numbers
        bool closes;
        std::function<void()> check;
    };
    // Every case works on the document's tag manager, so later cases see what earlier accepted
    // cases stored. A typed "two words" is stored as "twowords", and name lookups ignore letter
    // case.
    const Case cases[] = {
        {"a new tag typed with a space is stored joined",
         [](CTagManagerDialog& dlg) {
             dlg.NewTag();
             EXPECT_EQ(Rows(*dlg.List()).last(), "<New-Tag>");
             dlg.EndLabelEdit(dlg.List()->count() - 1, "two words");
         },
         {},
         {},
         true,
         [&] { EXPECT_NE(tags.FindByName("twowords"), nullptr); }},
        {"a new row left as <New-Tag> goes",
         [](CTagManagerDialog& dlg) {
             dlg.NewTag();
             dlg.EndLabelEdit(dlg.List()->count() - 1, "<New-Tag>");
             EXPECT_FALSE(Rows(*dlg.List()).contains("<New-Tag>"));
         },
         {},
         {},
         true,
         [&] { EXPECT_EQ(tags.Count(), 30); }},
        {"renaming to another tag's name in other letter case is refused",
         [](CTagManagerDialog& dlg) { dlg.EndLabelEdit(Rows(*dlg.List()).indexOf("Art"), "news"); },
         {PromptAnswer::Ok},
         {292},
         true,
         [&] {
             EXPECT_EQ(tags.FindTag(art)->Name, "Art");
             EXPECT_EQ(tags.FindByName("News")->Name, "News");
         }},
        {"deleting asks first; No keeps the dialog open and the tag",
         [](CTagManagerDialog& dlg) {
             dlg.List()->clearSelection();
             dlg.List()->item(Rows(*dlg.List()).indexOf("Art"))->setSelected(true);
             dlg.DeleteSelected();
         },
         {PromptAnswer::No},
         {291},
         false,
         [&] { EXPECT_NE(tags.FindTag(art), nullptr); }},
        {"deleting removes the tag from every bookmark, deleted ones too",
         [](CTagManagerDialog& dlg) {
             dlg.List()->clearSelection();
             dlg.List()->item(Rows(*dlg.List()).indexOf("Art"))->setSelected(true);
             dlg.DeleteSelected();
         },
         {PromptAnswer::Yes},
         {291},
         true,
         [&] {
             EXPECT_EQ(tags.FindTag(art), nullptr);
             EXPECT_EQ(b->TagsText(), "Fun");
             EXPECT_TRUE(gone->Tags.Ids.isEmpty());
         }},
    };
    for (const Case& k : cases) {
        // Clears the prompts recorded so far and queues this case's answers, so asked holds only
        // this case's questions.
        fx.prompter.asked.clear();
        for (PromptAnswer answer : k.answers)
            fx.prompter.Then(answer);
        CTagManagerEdit edit(tags);
        // The dialog gets a function that returns every bookmark's tag set, the trashed one
        // included, so a deleted tag can be removed from each of them.
        std::vector<CTags*> all;
        for (CBookmark* bm : {a, b, c, d, e, gone})
            all.push_back(&bm->Tags);
        CTagManagerDialog dlg(
            edit, fx.prompter, [&] { return all; }, nullptr, frame);
        // The dialog is shown so that its label editors can open during the actions.
        dlg.show();
        k.act(dlg);
        dlg.accept();
        // What OK asked; a label editor still open may end afterwards.
        std::vector<int> asked;
        for (const PromptRecord& r : fx.prompter.asked)
            asked.push_back(r.messageId);
        // answerOkWhenEmpty is set only around Settle, so a late prompt gets an answer without any
        // queued entry.
        fx.prompter.answerOkWhenEmpty = true;
        Settle();
        fx.prompter.answerOkWhenEmpty = false;
        EXPECT_EQ(asked, k.asked) << k.name;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, k.closes) << k.name;
        k.check();
        // A dialog still open after its deletion was refused is rejected, so the next case starts
        // without it.
        if (!k.closes)
            dlg.reject();
    }
}

TEST_F(MarksTest, CustomizeTagsCommandMarksModifiedOnlyWhenChanged) {
    // Accepting with no change must leave the document unmodified; the second run adds a tag and
    // must mark it modified.
    WhenModal([](QDialog& dlg) {
        Screenshot(dlg, "tag_manager.png");
        dlg.accept();
    });
    EXPECT_TRUE(frame->Actions().Execute(CMarksCommands::CustomizeTags));
    EXPECT_FALSE(doc->IsModified());
    WhenModal([](QDialog& dlg) {
        auto& m = static_cast<CTagManagerDialog&>(dlg);
        m.NewTag();
        m.EndLabelEdit(m.List()->count() - 1, "Later");
        dlg.accept();
    });
    EXPECT_TRUE(frame->Actions().Execute(CMarksCommands::CustomizeTags));
    EXPECT_TRUE(doc->IsModified());
    // The lookup ignores letter case, so "later" finds the new tag "Later", which gets id 30.
    EXPECT_EQ(doc->Tags().FindByName("later")->Id, 30);
}

TEST_F(MarksTest, LabelEditorsEndThroughTheDialogs) {
    CTagManagerEdit edit(doc->Tags());
    // Both dialogs get empty function arguments. These cases only edit labels, so no bookmark list
    // or colour picker is needed.
    CTagManagerDialog tagDlg(edit, fx.prompter, {}, nullptr, frame);
    tagDlg.show();
    CHighlightManagerDialog hlDlg(doc->Highlights(), {}, {}, frame);
    hlDlg.show();
    // A null text keeps whatever the editor holds, while any other text replaces it. Settle then
    // lets the queued end of the edit and the editor's deletion run before rows are read.
    const auto type = [](QWidget& dlg, const QString& text, Qt::Key key) {
        auto* editor = dlg.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        if (!text.isNull())
            editor->setText(text);
        QTest::keyClick(editor, key);
        Settle();
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<QStringList()> rows;
        QString last;
    };
    const auto tagRows = [&] { return Rows(*tagDlg.List()); };
    const auto styleRows = [&] { return Rows(*hlDlg.List()); };
    // The cases run in order and build on each other. Escape expects "Freshtag" from the first
    // case to stay last, and the second style case expects " Love " from the first. Tag names lose
    // their spaces, while style names keep them exactly as typed.
    const Case cases[] = {
        {"Enter ends a new tag's edit",
         [&] {
             tagDlg.NewTag();
             type(tagDlg, "Fresh tag", Qt::Key_Return);
         },
         tagRows, "Freshtag"},
        {"Escape on a new tag drops its row",
         [&] {
             tagDlg.NewTag();
             type(tagDlg, QString(), Qt::Key_Escape);
         },
         tagRows, "Freshtag"},
        {"Enter renames a style as typed",
         [&] {
             // Row 11 is the last of the 12 default styles, so the renamed style is also the last
             // row read.
             hlDlg.SetCurrentRow(11);
             hlDlg.RenameCurrent();
             type(hlDlg, " Love ", Qt::Key_Return);
         },
         styleRows, " Love "},
        {"Escape keeps the style's name",
         [&] {
             hlDlg.RenameCurrent();
             type(hlDlg, "Other", Qt::Key_Escape);
         },
         styleRows, " Love "},
    };
    for (const Case& k : cases) {
        k.act();
        EXPECT_EQ(k.rows().last(), k.last) << k.name;
        EXPECT_FALSE(k.rows().contains("<New-Tag>")) << k.name;
    }
    EXPECT_EQ(doc->Highlights().At(11)->Name, " Love ");
    // Once the edit ends, the row is no longer editable.
    EXPECT_FALSE(hlDlg.List()->item(11)->flags() & Qt::ItemIsEditable);
}

// --- "Customize Highlights" ---

TEST_F(MarksTest, CustomizeHighlightsChangesTakeEffectAtOnce) {
    CHighlightManager& mgr = doc->Highlights();
    int changedEvents = 0;
    // Counts HighlightChanged to tell changes to a style's look, which each raise one event, from
    // adding, renaming, selecting or deleting, which raise none.
    auto conn = mgr.HighlightChanged.connect(
        [&](CHighlightManager*, CHighlightEventArgs&) { ++changedEvents; });
    // The colour-picker stub returns this value; an empty optional stands for a cancelled colour
    // dialog.
    std::optional<QColor> nextColor;
    // The desktop's fixed-width face, the face of the default style "Typewriter".
    const QString fixed = HighlightDefaultFaces::Fixed();
    // Only the face box reads these names: "@Vertical" is dropped, and the fixed face ends up at
    // index 2 after "<Default>" and "Alpha Sans".
    const QStringList families{"Alpha Sans", "@Vertical", fixed};
    CHighlightManagerDialog dlg(
        mgr, families, [&](QWidget*, const QString&) { return nextColor; }, frame);
    Screenshot(dlg, "highlights.png");
    // 12 default styles, with the first current when the dialog opens.
    ASSERT_EQ(dlg.List()->count(), 12);
    EXPECT_EQ(dlg.Current(), mgr.At(0));
    EXPECT_TRUE(dlg.List()->item(0)->font().bold()); // "Bold" draws bold
    EXPECT_EQ(dlg.List()->item(1)->background().color(), QColor(255, 255, 0));
    EXPECT_EQ(dlg.FaceBox()->count(), 3); // "<Default>", no "@" names
    EXPECT_EQ(dlg.FaceBox()->itemText(0), "<Default>");

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
        int events;
    };
    // The cases run in order. The style added first stays current through the face, style and
    // colour cases, so its row 12 shows the blue background. Adding makes 13 styles with Id 13.
    // Row 6 is "Typewriter"; deleting it brings the count back to 12 and moves "Low Priority" into
    // row 6.
    const Case cases[] = {
        {"Add appends a style and makes it current",
         [&] {
             dlg.AddStyle();
             dlg.EndRename(dlg.List()->count() - 1, " Mine ");
         },
         [&] {
             ASSERT_EQ(mgr.Count(), 13);
             EXPECT_EQ(dlg.Current(), mgr.At(12));
             EXPECT_EQ(mgr.At(12)->Name, " Mine "); // as typed
             EXPECT_EQ(mgr.At(12)->Id, 13);
         },
         0},
        {"a face sets the face and its flag", [&] { dlg.ChooseFace(2); },
         [&] {
             EXPECT_EQ(dlg.Current()->FontFace, fixed);
             EXPECT_TRUE(dlg.Current()->HasFontFace());
         },
         1},
        {"<Default> clears the face", [&] { dlg.ChooseFace(0); },
         [&] { EXPECT_FALSE(dlg.Current()->HasFontFace()); }, 1},
        {"a style box sets its bit",
         [&] { dlg.findChild<QCheckBox*>("italicBox")->setChecked(true); },
         [&] { EXPECT_EQ(dlg.Current()->Style, CHighlightItem::Italic); }, 1},
        {"a colour chosen becomes the text colour",
         [&] {
             nextColor = QColor(255, 0, 0);
             dlg.ChooseTextColor();
         },
         [&] {
             EXPECT_EQ(dlg.Current()->TextColor, CHighlightItem::Rgb(255, 0, 0));
             EXPECT_TRUE(dlg.Current()->HasTextColor());
         },
         1},
        {"a cancelled colour dialog changes nothing",
         [&] {
             nextColor.reset();
             dlg.ChooseBackColor();
         },
         [&] { EXPECT_FALSE(dlg.Current()->HasBackColor()); }, 0},
        {"a background colour",
         [&] {
             nextColor = QColor(0, 0, 255);
             dlg.ChooseBackColor();
         },
         [&] {
             EXPECT_EQ(dlg.Current()->BackColor, CHighlightItem::Rgb(0, 0, 255));
             EXPECT_EQ(dlg.List()->item(12)->background().color(), QColor(0, 0, 255));
         },
         1},
        {"clicking a row makes it current and shows its look", [&] { dlg.SetCurrentRow(6); },
         [&] {
             EXPECT_EQ(dlg.Current()->Name, "Typewriter");
             EXPECT_EQ(dlg.FaceBox()->currentIndex(), 2); // the fixed-width face
             EXPECT_FALSE(dlg.findChild<QCheckBox*>("boldBox")->isChecked());
         },
         0},
        {"Delete removes the current style; the row at its place becomes current",
         [&] { dlg.DeleteCurrent(); },
         [&] {
             EXPECT_EQ(mgr.Count(), 12);
             EXPECT_EQ(dlg.Current()->Name, "Low Priority");
         },
         0},
    };
    // The counter is reset for each case, and Settle lets queued rename ends and deletions run
    // before the check.
    for (const Case& k : cases) {
        changedEvents = 0;
        k.act();
        Settle();
        k.check();
        EXPECT_EQ(changedEvents, k.events) << k.name;
    }
    Screenshot(dlg, "highlights_changed.png");
    conn.disconnect();

    // Styles are deleted until none remain. With no current style, every control that edits a
    // style is disabled, and only Add stays enabled.
    while (mgr.Count() > 0)
        dlg.DeleteCurrent();
    EXPECT_EQ(dlg.Current(), nullptr);
    for (const char* control : {"deleteButton", "renameButton", "faceBox", "textColorSwatch",
                                "backColorSwatch", "boldBox", "strikeoutBox"})
        EXPECT_FALSE(dlg.findChild<QWidget*>(control)->isEnabled()) << control;
    EXPECT_TRUE(dlg.findChild<QWidget*>("addButton")->isEnabled());
}

TEST_F(MarksTest, CustomizeHighlightsCommandMarksTheDocumentModified) {
    // Accepting without any change still marks the document modified, unlike Customize Tags, which
    // does so only when tags changed.
    WhenModal([](QDialog& dlg) { dlg.accept(); });
    EXPECT_TRUE(frame->Actions().Execute(CHighlightManager::CustomizeCommand));
    EXPECT_TRUE(doc->IsModified());
}

// --- highlight menus ---

TEST_F(MarksTest, HighlightMenusOfferTheStylesAndApplyThem) {
    CHighlightManager& mgr = doc->Highlights();
    QMenu* bookmarkMenu = HighlightSubmenu("menuBookmark");
    QMenu* folderMenu = HighlightSubmenu("menuFolder");
    ASSERT_TRUE(bookmarkMenu && folderMenu);
    CHighlightMenu& filler = marks->HighlightMenu();
    // The two menus have separate command ranges. Bookmark entries start at 32972 and folder
    // entries at 33072, 100 apart.
    EXPECT_EQ(filler.FirstCommandOf(bookmarkMenu), 32972);
    EXPECT_EQ(filler.FirstCommandOf(folderMenu), 33072);

    // Nothing selected: the entries are there but disabled.
    Select({});
    ASSERT_TRUE(filler.Fill(bookmarkMenu));
    QList<QAction*> styles = StyleEntries(bookmarkMenu);
    ASSERT_EQ(styles.size(), 12);
    EXPECT_EQ(styles[0]->text(), "Bold");
    EXPECT_TRUE(styles[0]->font().bold());
    // With nothing selected the entries are listed but cannot be used.
    EXPECT_FALSE(styles[0]->isEnabled());

    struct Case {
        const char* name;
        std::function<void()> act;
        qint32 a, c;
    };
    const qint32 third = mgr.At(2)->Id;
    // Worked example: entry 2 gives a and c the third style's id. No highlight with only a
    // selected sets a to 0 and leaves c. 32972 + 50 lies past the 12 entries (32972 to 32983), so
    // it changes nothing.
    const Case cases[] = {
        {"the third entry gives the selection the third style",
         [&] {
             Select({a, c});
             filler.Fill(bookmarkMenu);
             StyleEntries(bookmarkMenu)[2]->trigger();
         },
         third, third},
        {"No highlight clears it",
         [&] {
             Select({a});
             frame->Actions().Execute(CHighlightManager::NoHighlightListCommand);
         },
         0, third},
        {"a command beyond the styles does nothing",
         [&] {
             Select({a, c});
             marks->RunStyleCommand(32972 + 50);
         },
         0, third},
    };
    for (const Case& k : cases) {
        // Each case starts with the modified flag cleared.
        doc->SetModified(false);
        k.act();
        EXPECT_EQ(a->Highlight, k.a) << k.name;
        EXPECT_EQ(c->Highlight, k.c) << k.name;
    }
    EXPECT_EQ(bookmarkMenu->actions().size(), 3 + 12); // the previous fill went
    Select({a});
    // The menu is filled again with a selected, for the picture only, and hidden afterwards.
    filler.Fill(bookmarkMenu);
    Screenshot(*bookmarkMenu, "highlight_menu.png");
    bookmarkMenu->hide();

    // The folder menu gives the folder selected in the tree its style.
    ASSERT_TRUE(frame->FolderTree()->SelectFolder(sub));
    // The tree becomes the active pane, so the folder entries act on the folder selected there
    // rather than on the list's selection.
    frame->PaneCommands().SetActivePane(frame->FolderTree());
    filler.Fill(folderMenu);
    ASSERT_EQ(StyleEntries(folderMenu).size(), 12);
    EXPECT_TRUE(StyleEntries(folderMenu)[4]->isEnabled());
    StyleEntries(folderMenu)[4]->trigger();
    EXPECT_EQ(sub->Highlight, mgr.At(4)->Id);
    EXPECT_TRUE(doc->IsModified());
    // The tree's No highlight sets the folder's Highlight back to 0, the same value the list's
    // command leaves on bookmarks.
    EXPECT_TRUE(frame->Actions().Execute(CHighlightManager::NoHighlightTreeCommand));
    EXPECT_EQ(sub->Highlight, 0);

    // A range holds 100 commands.
    for (int i = 0; i < 95; ++i)
        mgr.AddNewHighlight();
    filler.Fill(folderMenu);
    EXPECT_EQ(StyleEntries(folderMenu).size(), 100);
    EXPECT_EQ(StyleEntries(folderMenu).last()->property("highlightStyleCommand").toInt(), 33171);
}

// --- duplicate URL windows ---

TEST_F(MarksTest, DuplicateWindowShowsGroupsAndItsButtonsAct) {
    // DuplicatesAll opens a modeless window that the marks feature keeps and returns from
    // AllWindow.
    ASSERT_TRUE(frame->Actions().Execute(CMarksCommands::DuplicatesAll));
    CDuplicateCheckDialog* window = marks->AllWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->minimumSize(), QSize(300, 250));
    // In the order the index received them: a folder's bookmarks from the last, then its
    // subfolders.
    const QStringList rows{"http://same.example/", "  Bookmarks/My Bookmarks/c",
                           "  Bookmarks/My Bookmarks/a", "  Bookmarks/My Bookmarks/Sub/d"};
    // Worked example: a, c and d share one URL and form the only group, while b and e are unique.
    // The group lists c before a, then Sub's d.
    EXPECT_EQ(TreeRows(*window->Tree()), rows);
    EXPECT_EQ(window->Tree()->currentItem(), window->Tree()->topLevelItem(0));
    Screenshot(*window, "duplicates.png");

    // The command again only brings the same window forward.
    ASSERT_TRUE(frame->Actions().Execute(CMarksCommands::DuplicatesAll));
    EXPECT_EQ(marks->AllWindow(), window);

    // On the group row every button asks for a bookmark.
    marks->SetPropertiesEditor([](QWidget*, CBookmark*) { return true; });
    // With the group row current, Locate and Delete each raise exactly one prompt, answered by the
    // queued Ok, and act on nothing.
    for (const char* button : {"locateButton", "deleteButton"}) {
        fx.prompter.asked.clear();
        fx.prompter.Then(PromptAnswer::Ok);
        window->findChild<QPushButton*>(button)->click();
        ASSERT_EQ(fx.prompter.asked.size(), 1u) << button;
        EXPECT_EQ(fx.prompter.asked[0].text, "Please select a bookmark.") << button;
    }
    EXPECT_FALSE(window->findChild<QPushButton*>("propertiesButton")->isEnabled());

    // Locate shows the bookmark in its folder.
    window->Tree()->setCurrentItem(window->RowOf(d));
    window->LocateSelected();
    EXPECT_EQ(frame->FolderTree()->SelectedFolder(), sub);
    EXPECT_EQ(doc->CurrentFolder(), sub);
    EXPECT_EQ(frame->ListView()->Folder(), sub);
    EXPECT_EQ(frame->ListView()->SelectedBookmarks(), QList<CBookmark*>{d});

    // Delete moves the bookmark to the Deleted Bookmarks folder; its row goes.
    doc->SetModified(false);
    window->Tree()->setCurrentItem(window->RowOf(c));
    window->DeleteSelected();
    EXPECT_EQ(c->Parent, &doc->Trash());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(TreeRows(*window->Tree()),
              (QStringList{"http://same.example/", "  Bookmarks/My Bookmarks/a",
                           "  Bookmarks/My Bookmarks/Sub/d"}));
    // The second-to-last takes the group with it; the last stays in its folder.
    window->Tree()->setCurrentItem(window->RowOf(a));
    window->DeleteSelected();
    // After a goes, d would be the group's only member, so the group row is dropped and d is
    // neither deleted nor moved.
    EXPECT_EQ(window->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(d->Parent, sub);

    // The feature forgets the window only after Settle has let the close and its deferred deletion
    // run.
    window->reject();
    Settle();
    EXPECT_EQ(marks->AllWindow(), nullptr);
}

TEST_F(MarksTest, DuplicateChecksOfSelectionAndFolderHaveTheirOwnWindows) {
    // Only c has a duplicate, of a and d, while b is unique, so the check of these two shows one
    // group.
    Select({b, c});
    ASSERT_TRUE(frame->Actions().Execute(CMarksCommands::DuplicatesSelected));
    CDuplicateCheckDialog* selected = marks->SelectedWindow();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Tree()->topLevelItemCount(), 1);

    ASSERT_TRUE(frame->FolderTree()->SelectFolder(sub));
    frame->PaneCommands().SetActivePane(frame->FolderTree());
    // The folder check is run with the tree active and Sub selected. It opens a window separate
    // from the selection's window.
    ASSERT_TRUE(frame->Actions().Execute(CMarksCommands::DuplicatesFolder));
    CDuplicateCheckDialog* folder = marks->FolderWindow();
    ASSERT_NE(folder, nullptr);
    EXPECT_NE(folder, selected);
    // d's URL occurs in "My Bookmarks" as well.
    EXPECT_EQ(TreeRows(*folder->Tree()).size(), 4);
    // The other folder command shares the window.
    ASSERT_TRUE(frame->Actions().Execute(CMarksCommands::DuplicatesSubfolders));
    EXPECT_EQ(marks->FolderWindow(), folder);

    // Moving a bookmark away while the window is open removes its row.
    mine->RemoveBookmarks(mine->FindBookmark(c), 1, sub);
    EXPECT_EQ(TreeRows(*folder->Tree()).size(), 3);

    // A new document empties the windows without leaving rows of destroyed bookmarks.
    ASSERT_TRUE(frame->Features().Documents->NewFile(false));
    EXPECT_EQ(folder->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(selected->Tree()->topLevelItemCount(), 0);
}

TEST_F(MarksTest, ModalChecksOfTheStatisticsAndOfOneUrl) {
    int shown = 0;
    // The outer action is queued first. The inner one is queued from inside it and fires once the
    // duplicate dialog's own exec() runs.
    WhenModal([&](QDialog& dlg) {
        // The statistics window: its "Duplicates" button opens the check over it.
        WhenModal([&](QDialog& dup) {
            auto* window = qobject_cast<CDuplicateCheckDialog*>(&dup);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->Tree()->topLevelItemCount(), 1);
            ++shown;
            dup.reject();
        });
        // The button is matched by its visible text, "&" mnemonic included, and the click blocks
        // until the inner action rejects the duplicate dialog.
        for (QPushButton* button : dlg.findChildren<QPushButton*>())
            if (button->text() == "&Duplicates")
                button->click();
        dlg.reject();
    });
    // The command is run by its number, and the dialog it opens is the one handled by the outer
    // action above.
    frame->Actions().Execute(33215);
    EXPECT_EQ(shown, 1);

    // e is the only bookmark with its URL, yet the check of that one URL still shows it as a group
    // with a single member.
    WhenModal([&](QDialog& dup) {
        auto* window = qobject_cast<CDuplicateCheckDialog*>(&dup);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(TreeRows(*window->Tree()),
                  (QStringList{"file:///home/me/notes.txt", "  Bookmarks/My Bookmarks/Sub/e"}));
        ++shown;
        dup.reject();
    });
    marks->CheckUrlModal(frame, "file:///home/me/notes.txt");
    EXPECT_EQ(shown, 2);
}

} // namespace
