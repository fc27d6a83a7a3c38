// The find bar in the main window: searching while typing, the history of the search box, the
// not-found mark, Find Next, the keys in the box, the scope and the drop-down menu.

#include "WindowFixture.h"

#include "search/SavedSearchMenu.h"
#include "store/SavedSearch.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/search/FindBar.h"
#include "ui/search/HistoryCombo.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Settings group in the store where the find bar keeps its text and its Recent entries.
const QString kFind = QStringLiteral("Find");

// Five passes let events posted by earlier events, such as pane updates queued by a model change,
// also run before the test reads the window.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The names of a list of bookmarks, in order.
QStringList Names(const QList<CBookmark*>& bookmarks) {
    QStringList names;
    for (const CBookmark* b : bookmarks)
        names << b->Name;
    return names;
}

// A shown main window whose "My Bookmarks" holds the named bookmarks and one subfolder "Work"
// with two more.
class FindBarTest : public testing::Test {
protected:
    // The bookmarks are added after the window exists; the rebuild hint afterwards makes the panes
    // show them, and the folder is then selected in the tree and shown in the list so both start
    // on My Bookmarks.
    void Open(std::initializer_list<const char*> names = {"alpha", "beta", "gamma"}) {
        CMainWindow& w = f.Make();
        mine = f.doc->FirstRoot()->Folders.first();
        for (const char* name : names)
            Add(mine, name);
        work = new CFolder(QStringLiteral("Work"));
        mine->AddFolder(work);
        Add(work, "alpha report");
        Add(work, "delta");
        f.doc->ContentsChanged(CFolderTreeModel::HintRebuild);
        w.SetBarVisible(Bars::FindBar, true);
        w.show();
        QApplication::setActiveWindow(&w);
        Settle();
        // The panes show the model as it is now.
        w.FolderTree()->SelectFolder(mine);
        w.ListView()->ShowFolder(mine);
        bar = w.FindBar();
        box = bar->Box();
    }

    CBookmark* Add(CFolder* folder, const char* name) {
        auto* b = new CBookmark(QStringLiteral("https://example.com/%1").arg(++m_count),
                                QString::fromLatin1(name));
        folder->AddBookmark(b);
        return b;
    }

    QStringList Results() const { return Names(f.doc->SearchResults().Bookmarks); }
    QString Selected() const {
        const CBookmark* b = f.frame->ListView()->FirstSelectedBookmark();
        return b ? b->Name : QString();
    }
    // Waits for the pause in typing to end (the timer fires once and stops).
    bool WaitForTypingPause() {
        // True once the typing timer has stopped within five seconds; false if it is still
        // running, which the callers turn into a failed assertion.
        return QTest::qWaitFor([this] { return !bar->TypingTimer()->isActive(); }, 5000);
    }

    WindowFixture f;
    CFolder* mine = nullptr;
    CFolder* work = nullptr;
    CFindBar* bar = nullptr;
    CHistoryCombo* box = nullptr;

private:
    int m_count = 0;
};

TEST_F(FindBarTest, BarHasCaptionBoxAndFindAllButtonWithItsMenu) {
    Open();
    EXPECT_EQ(bar->objectName(), QStringLiteral("findBar"));
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(box->objectName(), QStringLiteral("findBox"));
    EXPECT_EQ(box->lineEdit()->maxLength(), 200);
    EXPECT_EQ(bar->focusProxy(), box);
    QMenu* menu = bar->DropDownMenu();
    ASSERT_NE(menu, nullptr);
    // Clicking the button itself, rather than the arrow, runs Find All, the menu's default action.
    EXPECT_EQ(menu->defaultAction(), f.frame->Actions().Action(FindBarCmd::FindAll));
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts,
              (QStringList{"Find &all", "Find &next", "Ad&vanced find...", "&Built-in searches",
                           "&Saved searches", "&Clear all search history", "Search &options..."}));
}

// Typing searches after a pause when FindBarAutoFind is on, never right away and never for
// a text without letters or digits.
TEST_F(FindBarTest, TypingStartsTheSearchAfterThePause) {
    struct Case {
        const char* name;
        int autoFind;
        const char* typed;
        bool timerStarts;
        QStringList results;
        QString selected; // mode 2 selects instead of listing
    };
    // Mode 1 lists the matches as search results; mode 2 selects the first match after the current
    // selection and lists nothing. Text without letters or digits, or mode 0, starts no timer, so
    // nothing is ever searched.
    const Case cases[] = {
        {"word, Find All", 1, "alp", true, {"alpha", "alpha report"}, {}},
        {"punctuation only", 1, "!?-.", false, {}, {}},
        {"automatic search off", 0, "alp", false, {}, {}},
        {"word, Find Next", 2, "delt", true, {}, "delta"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.options->FindBarAutoFind = c.autoFind;
        box->SetText(QString());
        f.doc->SearchResults().ClearResults();
        box->setFocus();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        // The finder's text follows every keystroke even though the search waits.
        EXPECT_EQ(bar->Finder().Text, QString::fromLatin1(c.typed));
        EXPECT_EQ(bar->TypingTimer()->isActive(), c.timerStarts);
        // Nothing is searched while the user types.
        EXPECT_TRUE(Results().isEmpty());
        ASSERT_TRUE(WaitForTypingPause());
        // The extra wait past the typing delay makes sure no search was merely late, which matters
        // most for the cases expecting no results.
        QTest::qWait(CFindBar::kTypingDelayMs + 50);
        QStringList results = Results();
        results.sort();
        EXPECT_EQ(results, c.results);
        if (!c.selected.isEmpty()) {
            EXPECT_EQ(Selected(), c.selected);
        }
    }
}

TEST_F(FindBarTest, SpaceAtTheEndStartsNoSecondSearch) {
    Open();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("gamma"));
    ASSERT_TRUE(WaitForTypingPause());
    EXPECT_EQ(Results(), QStringList{"gamma"});
    f.doc->SearchResults().ClearResults();
    // A space typed at the end of the text starts no timer, and after twice the delay still
    // nothing has been searched.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(bar->TypingTimer()->isActive());
    QTest::qWait(CFindBar::kTypingDelayMs * 2);
    EXPECT_TRUE(Results().isEmpty());
    // A space inside the text (the caret not at the end) is an ordinary change.
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(bar->TypingTimer()->isActive());
    ASSERT_TRUE(WaitForTypingPause());
    EXPECT_EQ(Results(), QStringList{"gamma"});
}

TEST_F(FindBarTest, FindAllShowsSearchResultsInTheListAndTree) {
    Open();
    box->SetText(QStringLiteral("alpha"));
    // Two matches: "alpha" in My Bookmarks and "alpha report" in Work, the default scope taking in
    // subfolders.
    EXPECT_EQ(bar->FindAll(), 2);
    EXPECT_EQ(f.frame->ListView()->Folder(), &f.doc->SearchResults());
    EXPECT_EQ(f.frame->FolderTree()->SelectedFolder(), &f.doc->SearchResults());
    // The first result is selected, so exactly one bookmark is selected.
    EXPECT_EQ(Names(f.frame->ListView()->SelectedBookmarks()).size(), 1);
    // The search results folder never becomes the current folder: the scope stays.
    EXPECT_EQ(f.doc->CurrentFolder(), mine);
    EXPECT_EQ(bar->Finder().Folder, mine);
}

// Each pause in typing with FindBarAutoFind 2 selects the next match after the selected one.
TEST_F(FindBarTest, AutoFindNextWalksThroughTheMatches) {
    // With "note 1" selected, typing "note" moves to "note 2". Backspace leaves "not", whose next
    // match is "note 3". Another backspace leaves "no", which wraps around to "note 1", because
    // "other" does not contain "no".
    Open({"note 1", "note 2", "other", "note 3"});
    f.options->FindBarAutoFind = 2;
    ASSERT_TRUE(f.frame->ListView()->SelectBookmark(mine->Bookmarks.first()));
    ASSERT_EQ(Selected(), QStringLiteral("note 1"));
    box->setFocus();
    struct Step {
        Qt::Key key; // Key_unknown: type "note"
        const char* selected;
    };
    const Step steps[] = {
        {Qt::Key_unknown, "note 2"}, {Qt::Key_Backspace, "note 3"}, {Qt::Key_Backspace, "note 1"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.selected);
        if (s.key == Qt::Key_unknown)
            QTest::keyClicks(box, QStringLiteral("note"));
        else
            QTest::keyClick(box, s.key);
        ASSERT_TRUE(bar->TypingTimer()->isActive());
        ASSERT_TRUE(WaitForTypingPause());
        EXPECT_EQ(Selected(), QString::fromLatin1(s.selected));
        EXPECT_FALSE(box->NotFound());
    }
    // The list kept the search folder; the box keeps the focus.
    EXPECT_EQ(f.frame->ListView()->Folder(), mine);
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(FindBarTest, NotFoundMarkColoursTheBoxUntilTheNextSuccess) {
    Open();
    // The mark colour is fixed at (255, 170, 170).
    EXPECT_EQ(CHistoryCombo::NotFoundColour(), QColor(255, 170, 170));
    const QColor normal = box->lineEdit()->palette().color(QPalette::Base);
    struct Case {
        const char* text;
        bool notFound;
    };
    const Case cases[] = {{"zzzz", true}, {"beta", false}, {"qqqq", true}, {"gam", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box->SetText(QString::fromLatin1(c.text));
        bar->FindAll();
        EXPECT_EQ(box->NotFound(), c.notFound);
        const QColor base = box->lineEdit()->palette().color(QPalette::Base);
        EXPECT_EQ(base, c.notFound ? CHistoryCombo::NotFoundColour() : normal);
        // The edit part is drawn in that colour (right of the text).
        const QImage image = box->grab().toImage();
        const QRect edit = box->lineEdit()->geometry();
        const QColor drawn = image.pixelColor(edit.right() - 2, edit.center().y());
        EXPECT_EQ(drawn == CHistoryCombo::NotFoundColour(), c.notFound)
            << drawn.name().toStdString();
    }
    // Deleting every letter and digit clears the mark too.
    box->SetText(QStringLiteral("zzzz"));
    bar->FindAll();
    ASSERT_TRUE(box->NotFound());
    box->setFocus();
    // Ctrl+A selects all, so the typed "-" replaces the text and leaves none of its letters or
    // digits.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("-"));
    EXPECT_FALSE(box->NotFound());
}

// A search that finds nothing tells it with a message only while FindBarAutoFind is off; the
// focus then goes to the box.
TEST_F(FindBarTest, NothingFoundIsQuietWhileSearchingAsYouType) {
    Open();
    struct Case {
        int autoFind;
        bool message;
    };
    // Only mode 0 answers the "nothing found" message, id 141; modes 1 and 2 must show none, and
    // the prompter has no answer queued for them.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}}) {
        SCOPED_TRACE(c.autoFind);
        f.options->FindBarAutoFind = c.autoFind;
        f.prompter.asked.clear();
        if (c.message)
            f.prompter.Then(PromptAnswer::Ok);
        f.frame->ListView()->setFocus();
        box->SetText(QStringLiteral("zzzz"));
        EXPECT_EQ(bar->FindAll(), 0);
        EXPECT_TRUE(box->NotFound());
        ASSERT_EQ(f.prompter.asked.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(f.prompter.asked[0].messageId, 141);
            EXPECT_TRUE(box->hasFocus());
        }
    }
}

TEST_F(FindBarTest, FindNextWithEmptyBoxShowsMessage142) {
    Open();
    f.options->FindBarAutoFind = 0;
    f.frame->ListView()->SelectBookmark(mine->Bookmarks.at(1));
    // An empty text and one of only spaces are both refused with message 142, and the selection
    // stays on "beta" where it was.
    for (const char* text : {"", "   "}) {
        SCOPED_TRACE(text);
        f.prompter.Then(PromptAnswer::Ok);
        f.prompter.asked.clear();
        box->SetText(QString::fromLatin1(text));
        f.frame->ListView()->setFocus();
        EXPECT_TRUE(f.frame->Actions().Execute(FindBarCmd::FindNext));
        ASSERT_EQ(f.prompter.asked.size(), 1u);
        EXPECT_EQ(f.prompter.asked[0].messageId, 142);
        EXPECT_EQ(f.prompter.asked[0].text, QStringLiteral("You cannot search if this field is "
                                                           "empty. Please enter text to search "
                                                           "for."));
        EXPECT_EQ(Selected(), QStringLiteral("beta"));
        EXPECT_TRUE(box->hasFocus());
    }
}

// Mode 1 is set so that reaching the end asks nothing and just marks the box.
TEST_F(FindBarTest, FindNextCommandsMoveTheSelectionAndMarkTheEnd) {
    Open();
    f.options->FindBarAutoFind = 1; // quiet: no questions
    box->SetText(QStringLiteral("alpha"));
    // Starting from the root makes Find Next go through every folder. "alpha" in My Bookmarks
    // comes first, then "alpha report" in Work, and the third step wraps back to "alpha".
    ASSERT_TRUE(f.frame->FolderTree()->SelectFolder(f.doc->FirstRoot()));
    const char* expected[] = {"alpha", "alpha report", "alpha"};
    for (const char* name : expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f.frame->Actions().Execute(FindBarCmd::FindNext));
        EXPECT_EQ(Selected(), QString::fromLatin1(name));
        EXPECT_FALSE(box->NotFound());
    }
    box->SetText(QStringLiteral("nowhere"));
    // A text with no match returns false and marks the box, and no message is shown.
    EXPECT_FALSE(bar->FindNext());
    EXPECT_TRUE(box->NotFound());
    EXPECT_TRUE(f.prompter.asked.empty());
}

TEST_F(FindBarTest, HistoryKeepsFortyNewestFirstWithoutDuplicatesAndTenAfterRestart) {
    Open();
    struct Case {
        const char* name;
        int added;         // "search 0" .. "search N-1"
        const char* again; // added once more at the end (empty: none)
        int size;
        const char* first;
        const char* second;
    };
    // The history holds at most forty entries, newest first. Forty-five additions keep 44 down to
    // 5. Adding "SEARCH 1" again replaces "search 1" regardless of case and moves it to the top,
    // so the count stays 5.
    const Case cases[] = {
        {"three", 3, "", 3, "search 2", "search 1"},
        {"forty-five", 45, "", 40, "search 44", "search 43"},
        {"duplicate moves up", 5, "SEARCH 1", 5, "SEARCH 1", "search 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->ClearHistory(nullptr, false);
        for (int i = 0; i < c.added; ++i)
            box->AddToHistory(QStringLiteral("search %1").arg(i));
        if (*c.again)
            box->AddToHistory(QString::fromLatin1(c.again));
        ASSERT_EQ(box->count(), c.size);
        EXPECT_EQ(box->itemText(0), QString::fromLatin1(c.first));
        EXPECT_EQ(box->itemText(1), QString::fromLatin1(c.second));
        EXPECT_EQ(box->History().Entries().size(), c.size);
    }

    // Forty remembered; after a restart the ten newest are offered, the last text restored.
    box->ClearHistory(nullptr, false);
    for (int i = 0; i < 40; ++i)
        box->AddToHistory(QStringLiteral("search %1").arg(i));
    box->SetText(QStringLiteral("search 39"));
    bar->FindAll();
    f.options->SetApplyHook(nullptr);
    // Destroying the window writes the find bar's last text and its history to the store, which
    // the next two checks read.
    f.frame.reset();
    EXPECT_EQ(f.store->GetText(kFind, QStringLiteral("Text")), QStringLiteral("search 39"));
    EXPECT_EQ(f.store->GetText(kFind, QStringLiteral("Recent0")), QStringLiteral("search 39"));
    CMainWindow& w = f.Make();
    CHistoryCombo* again = w.FindBar()->Box();
    // After the restart only ten entries are offered, "search 39" down to "search 30", and the
    // last text is back in both the box and the finder.
    ASSERT_EQ(again->count(), 10);
    EXPECT_EQ(again->itemText(0), QStringLiteral("search 39"));
    EXPECT_EQ(again->itemText(9), QStringLiteral("search 30"));
    EXPECT_EQ(again->Text(), QStringLiteral("search 39"));
    EXPECT_EQ(w.FindBar()->Finder().Text, QStringLiteral("search 39"));
    // From now on forty are kept again.
    for (int i = 0; i < 35; ++i)
        again->AddToHistory(QStringLiteral("new %1").arg(i));
    EXPECT_EQ(again->count(), 40);
}

TEST_F(FindBarTest, LeavingTheBoxRemembersItsTextAndChoosingAnEntrySearches) {
    Open();
    f.options->FindBarAutoFind = 0;
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("beta"));
    // Moving the focus out of the box adds its text to the history, with no search run.
    f.frame->ListView()->setFocus();
    Settle();
    ASSERT_GE(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral("beta"));

    box->AddToHistory(QStringLiteral("gamma"));
    box->SetText(QString());
    f.doc->SearchResults().ClearResults();
    const int at = box->findText(QStringLiteral("beta"));
    ASSERT_GE(at, 0);
    box->setCurrentIndex(at);
    // The activated signal is emitted by hand, as choosing an entry from the drop-down would emit
    // it. That sets the finder's text and runs the search, here in mode 0, so no typing timer is
    // involved.
    Q_EMIT box->activated(at);
    EXPECT_EQ(bar->Finder().Text, QStringLiteral("beta"));
    Settle();
    EXPECT_EQ(Results(), QStringList{"beta"});
}

TEST_F(FindBarTest, WithoutHistoryHidingTheBarForgetsIt) {
    Open();
    box->AddToHistory(QStringLiteral("kept"));
    box->SaveHistory(*f.store);
    ASSERT_EQ(f.store->GetText(kFind, QStringLiteral("Recent0")), QStringLiteral("kept"));
    struct Case {
        bool history;
        int left;
    };
    // Hiding the bar with history on keeps the entry in the box and in the store; with history
    // off, both the box and the stored Recent0 are emptied.
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.history);
        f.options->FindBarHistory = c.history;
        f.frame->SetBarVisible(Bars::FindBar, false);
        EXPECT_EQ(box->count(), c.left);
        EXPECT_EQ(f.store->GetText(kFind, QStringLiteral("Recent0")).isEmpty(), c.left == 0);
        f.frame->SetBarVisible(Bars::FindBar, true);
    }
}

TEST_F(FindBarTest, KeysInTheBox) {
    Open();
    CBookmarkList* list = f.frame->ListView();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool listInteract;
        QWidget* focus; // where the focus goes (nullptr: stays in the box)
        const char* selected;
    };
    // With list interaction on, Tab and Shift+Tab move the focus to the list or the tree, and
    // Shift+Down and Shift+Up move the list's selection while the focus stays in the box. Shift+Up
    // on the first bookmark leaves it selected. With interaction off, Shift+Down moves nothing.
    const Case cases[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, true, list, "alpha"},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, true, f.frame->FolderTree(), "alpha"},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, true, nullptr, "beta"},
        {"Shift+Up at the top", Qt::Key_Up, Qt::ShiftModifier, true, nullptr, "alpha"},
        {"Shift+Down without list interaction", Qt::Key_Down, Qt::ShiftModifier, false, nullptr,
         "alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.options->FindBarListInteract = c.listInteract;
        // Showing the folder again resets the selection to its first bookmark before each case.
        list->ShowFolder(mine);
        ASSERT_EQ(Selected(), QStringLiteral("alpha"));
        bar->FocusBox();
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClick(box, c.key, c.modifiers);
        QWidget* expected = c.focus ? c.focus : box;
        EXPECT_EQ(QApplication::focusWidget(), expected);
        EXPECT_EQ(Selected(), QString::fromLatin1(c.selected));
    }
    // Enter runs Find All.
    f.options->FindBarAutoFind = 0;
    bar->FocusBox();
    box->SetText(QStringLiteral("delta"));
    // In mode 0, Return runs Find All at once, and the list switches to the search results folder.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Results(), QStringList{"delta"});
    EXPECT_EQ(list->Folder(), &f.doc->SearchResults());
}

// The current folder is the scope of a search limited to one folder (with or without its
// subfolders).
TEST_F(FindBarTest, ScopeFollowsTheCurrentFolder) {
    Open();
    struct Case {
        const char* name;
        bool viaTree;
        bool subfolders;
        QStringList results;
    };
    // A search limited to one folder takes the current folder as its scope, however it was set.
    // Through the tree, My Bookmarks with subfolders finds both alphas, and without them only
    // "alpha". Set by the document, Work finds only "alpha report".
    const Case cases[] = {
        {"My Bookmarks with subfolders", true, true, {"alpha", "alpha report"}},
        {"My Bookmarks alone", true, false, {"alpha"}},
        {"Work set by the document", false, false, {"alpha report"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFolder* folder = c.viaTree ? mine : work;
        if (c.viaTree) {
            // Selecting the root first moves the selection away, so selecting the folder is a real
            // change even when it was already selected.
            f.frame->FolderTree()->SelectFolder(f.doc->FirstRoot());
            f.frame->FolderTree()->SelectFolder(folder);
        } else {
            f.doc->SetCurrentFolder(folder);
        }
        EXPECT_EQ(bar->Finder().Folder, folder);
        bar->Finder().SetFlag(FindFlag::AllFolders, false);
        bar->Finder().SetFlag(FindFlag::IncludeSubfolders, c.subfolders);
        box->SetText(QStringLiteral("alpha"));
        bar->FindAll();
        QStringList results = Results();
        results.sort();
        EXPECT_EQ(results, c.results);
    }
}

TEST_F(FindBarTest, DropDownRunsBuiltInAndSavedSearchesAndClearsHistory) {
    Open();
    // A saved search for "gamma".
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("gamma");
    // The name contains "&", which the menu shows doubled so it is not taken as a shortcut marker.
    f.doc->SavedSearches().AddSavedSearch(
        std::make_unique<CSavedSearchItem>(QStringLiteral("Only & gamma"), finder));
    // The saved searches submenu is filled when the menu is about to show, so the signal is
    // emitted before it is searched.
    Q_EMIT bar->DropDownMenu()->aboutToShow();
    auto* saved = bar->DropDownMenu()->findChild<QMenu*>(QStringLiteral("savedSearchesMenu"));
    ASSERT_NE(saved, nullptr);
    QAction* run = nullptr;
    for (QAction* a : saved->actions())
        if (a->text() == QStringLiteral("Only && gamma"))
            run = a;
    ASSERT_NE(run, nullptr);
    // The first saved search carries the first command number of the saved search range.
    EXPECT_EQ(run->data().toInt(), SavedSearchMenu::FirstCommand);
    run->trigger();
    EXPECT_EQ(Results(), QStringList{"gamma"});

    // Every bookmark was added just now.
    EXPECT_EQ(bar->RunBuiltInSearch(FindBarCmd::Added7Days), 5);
    EXPECT_EQ(Results().size(), 5);
    f.prompter.Then(PromptAnswer::Ok); // "nothing found"
    // None has been visited, so the thirty-day search finds nothing and shows a message that needs
    // an answer.
    EXPECT_EQ(bar->RunBuiltInSearch(FindBarCmd::Visited30Days), 0);

    // Clear all search history: the list, the stored entries and the Advanced Find text.
    box->AddToHistory(QStringLiteral("old"));
    box->SaveHistory(*f.store);
    f.store->WriteText(QStringLiteral("FindAdv"), QStringLiteral("Text"), QStringLiteral("adv"));
    box->SetText(QStringLiteral("typed"));
    // Clears the list, the stored Recent entries and the Advanced Find text, but leaves the text
    // in the box as it is.
    bar->ClearAllSearchHistory();
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->Text(), QStringLiteral("typed"));
    EXPECT_TRUE(f.store->GetText(kFind, QStringLiteral("Recent0")).isEmpty());
    EXPECT_TRUE(f.store->GetText(QStringLiteral("FindAdv"), QStringLiteral("Text")).isEmpty());

    // Search options: the Options command on the Search page.
    int page = -1;
    // The handler records the start page that is set while the Options command runs. Afterwards
    // the start page is back to 0, so only this call opens on the Search page.
    f.frame->Actions().SetHandler(FindBarCmd::Options,
                                  [this, &page] { page = f.options->StartPage; });
    bar->ShowSearchOptions();
    EXPECT_EQ(page, 3); // the Search page
    EXPECT_EQ(f.options->StartPage, 0);
}

// Pictures of the window after a search that found bookmarks and after one that found none,
// for a person to look at (saved when TESSEL_SCREENSHOT_DIR names a folder).
TEST_F(FindBarTest, ScreenshotAfterASearch) {
    Open();
    f.frame->resize(900, 500);
    const QString dir = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    struct Case {
        const char* text;
        int found;
        const char* file;
    };
    // Each search must find its expected count before the picture is taken, and Settle lets the
    // panes repaint first. A picture is saved only when the environment variable names a folder.
    for (const Case c : {Case{"alpha", 2, "find_bar.png"}, Case{"zzzz", 0, "find_bar_none.png"}}) {
        SCOPED_TRACE(c.text);
        box->SetText(QString::fromLatin1(c.text));
        ASSERT_EQ(bar->FindAll(), c.found);
        Settle();
        const QImage image = f.frame->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!dir.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(dir).filePath(QString::fromLatin1(c.file))));
        }
    }
}

} // namespace
