// The search windows: Find Settings, Advanced Find, adding to and customizing saved searches,
// the saved-search menus, Locate bookmark from Search Results, the scope set from the folder
// tree, and the folder chooser controls (the folder tree, the "Find folder:" box and the
// folder picker).

#include "WindowFixture.h"

#include "common/StringTable.h"
#include "search/SavedSearchMenu.h"
#include "store/SavedSearch.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/search/FindBar.h"
#include "ui/search/FindSettingsDialog.h"
#include "ui/search/FolderPickerDialog.h"
#include "ui/search/FolderPickerTree.h"
#include "ui/search/FolderSelectorComboBox.h"
#include "ui/search/HistoryCombo.h"
#include "ui/search/SavedSearchManagerDialog.h"
#include "ui/search/SearchCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the event loop five times so that events posted while earlier ones are being handled also
// run before the test checks the window. It is a fixed number of passes, not a wait until nothing
// is pending.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Keeps the bookmarks' own order. Results sorts the list afterwards so that comparisons do not
// depend on the order in which the search found the bookmarks.
QStringList Names(const QList<CBookmark*>& bookmarks) {
    QStringList names;
    for (const CBookmark* b : bookmarks)
        names << b->Name;
    return names;
}

// findChild searches all descendants by object name. A missing child records a non-fatal failure
// carrying the name and returns nullptr, so a caller that goes on to use the pointer must ASSERT
// it first.
template <class T> T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Runs work on the next modal dialog of type T once it is open (inside its event loop).
template <class T> void WhenModal(std::function<void(T*)> work) {
    // A zero-time single shot only runs once an event loop turns. Here that is the modal dialog's
    // own exec, so WhenModal must be called before the action that opens the dialog. The lambda
    // keeps its own copy of work.
    QTimer::singleShot(0, [work] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // If another modal window is open instead, it is rejected so its exec returns and the test
        // fails rather than hanging.
        if (!dialog) {
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            if (QWidget* other = QApplication::activeModalWidget())
                qobject_cast<QDialog*>(other)->reject();
            return;
        }
        // work must accept or reject the dialog itself. Otherwise its exec never returns and the
        // caller stays blocked.
        work(dialog);
    });
}

// Saves a picture of a window when TESSEL_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget* w, const char* file) {
    // The grab is checked on every run. The file is written only when the variable is set, so
    // screenshots cost nothing in normal runs.
    const QString dir = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    const QImage image = w->grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(dir).filePath(QString::fromLatin1(file))));
    }
}

// A shown main window: "My Bookmarks" with alpha, beta, gamma (rated 3), and its subfolder
// "Work" with "alpha report" and "delta".
class SearchWindowTest : public testing::Test {
protected:
    // The order matters. Folders are added straight into the document, then the tree is told to
    // rebuild. The window is shown and made active before selecting, and modified is cleared last
    // so that IsModified checks see only the test's own changes.
    void Open() {
        CMainWindow& w = f.Make();
        // mine points into the document, which owns it. The same holds for work below.
        mine = f.doc->FirstRoot()->Folders.first();
        Add(mine, "alpha");
        Add(mine, "beta");
        Add(mine, "gamma")->Rating = 3;
        work = new CFolder(QStringLiteral("Work"));
        mine->AddFolder(work);
        Add(work, "alpha report");
        Add(work, "delta");
        // The folders and bookmarks went into the model without the tree hearing of them, so the
        // tree is asked to rebuild from the document.
        f.doc->ContentsChanged(CFolderTreeModel::HintRebuild);
        w.SetBarVisible(Bars::FindBar, true);
        w.show();
        QApplication::setActiveWindow(&w);
        Settle();
        // The tree selection and the list both show My Bookmarks. Advanced Find later takes this
        // shown folder as its scope.
        w.FolderTree()->SelectFolder(mine);
        w.ListView()->ShowFolder(mine);
        bar = w.FindBar();
        // Later tests call methods on commands, so a missing child stops Open here.
        commands = w.findChild<CSearchCommands*>(QStringLiteral("searchCommands"));
        ASSERT_NE(commands, nullptr);
        f.doc->SetModified(false);
    }

    CBookmark* Add(CFolder* folder, const char* name) {
        // The pre-increment gives each bookmark a different URL, numbered from 1 in each fixture:
        // alpha gets /1 and delta gets /5.
        auto* b = new CBookmark(QStringLiteral("https://example.com/%1").arg(++m_count),
                                QString::fromLatin1(name));
        folder->AddBookmark(b);
        return b;
    }

    QStringList Results() const {
        QStringList names = Names(f.doc->SearchResults().Bookmarks);
        names.sort();
        return names;
    }

    // The Edit menu's "Saved searches" sub-menu, filled as when the Edit menu opens.
    QMenu* SavedMenu() {
        // The Edit menu is found by object name anywhere under the menu bar.
        QMenu* edit = f.frame->menuBar()->findChild<QMenu*>(QStringLiteral("menuEdit"));
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return nullptr;
        // Emitting the signal runs whatever is connected to it without opening the menu on screen,
        // so the sub-menu is filled as the test then reads it.
        Q_EMIT edit->aboutToShow();
        return edit->findChild<QMenu*>(QStringLiteral("menuSavedsearches"));
    }
    QStringList SavedMenuTexts() {
        QStringList texts;
        if (QMenu* menu = SavedMenu())
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Items are matched on their full text, including "&" mnemonics, so menu texts must be given
    // exactly as shown, for example "Gamma && Co". It returns false when no item has that text or
    // the menu is missing.
    bool RunFromMenu(const QString& text) {
        QMenu* menu = SavedMenu();
        for (QAction* a : menu ? menu->actions() : QList<QAction*>()) {
            // trigger runs the item's command at once, so the results can be checked right after
            // this returns.
            if (a->text() == text) {
                a->trigger();
                return true;
            }
        }
        return false;
    }

    // f owns the window and the document. The pointers below are only views into them and are set
    // by Open.
    WindowFixture f;
    CFolder* mine = nullptr;
    CFolder* work = nullptr;
    CFindBar* bar = nullptr;
    CSearchCommands* commands = nullptr;

private:
    // A new fixture is made for every test, so numbering restarts for each test.
    int m_count = 0;
};

// --- Find Settings ---

class FindSettingsTest : public testing::Test {
protected:
    // No main window here: each dialog is built directly on a document and a services record. Root
    // gives the folder picker its tree, and Prompter records the messages the dialog asks.
    void SetUp() override {
        doc.NewFile();
        mine = doc.FirstRoot()->Folders.first();
        work = new CFolder(QStringLiteral("Work"));
        mine->AddFolder(work);
        services.Root = doc.FirstRoot();
        services.Prompter = &prompter;
        // The range test refuses OK without queuing any answer, so it depends on how the prompter
        // behaves when its queue is empty.
        prompter.answerOkWhenEmpty = true;
    }
    CBookmarkDocument doc;
    CFolder* mine = nullptr;
    CFolder* work = nullptr;
    // prompter is declared before services, which holds its address. Members are destroyed in
    // reverse order, so services goes first.
    ScriptedPrompter prompter;
    CFindSettingsServices services;
};

// Each check box sets exactly its field's bit; OK copies the bits into the criteria.
TEST_F(FindSettingsTest, EachFieldBoxIsItsBit) {
    const struct {
        const char* box;
        quint32 bit;
    } cases[] = {
        {"fieldName", FindFlag::FindInName},
        {"fieldUrl", FindFlag::FindInUrl},
        {"fieldComment", FindFlag::FindInComment},
        {"fieldTags", FindFlag::FindInTags},
        {"fieldNotes", FindFlag::FindInNotes},
        {"fieldKeyword", FindFlag::FindInKeyword},
        {"fieldDescription", FindFlag::FindInDescription},
        {"fieldFolderName", FindFlag::FindInFolderName},
        {"fieldFolderPath", FindFlag::FindInFolderPath},
        {"fieldFolderComment", FindFlag::FindInFolderComment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // A fresh finder for each box makes sure only that box's bit can differ from the defaults.
        CBookmarkFinder finder;
        const bool before = finder.Has(c.bit);
        CFindSettingsDialog dlg(finder, services);
        auto* box = Child<QCheckBox>(&dlg, c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), before);
        // Flipping the box from its starting state tests both directions. A bit that is on by
        // default gets cleared and one that is off gets set.
        box->setChecked(!before);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // XOR with the default flags covers both cases. For example, if FindInName is in Default,
        // the result is Default without it; if not, Default plus it.
        EXPECT_EQ(finder.FindFlags, FindFlag::Default ^ c.bit);
    }
}

// The scope buttons rebuild AllFolders and IncludeSubfolders; ticking "Include subfolders"
// selects "This folder"; any/all words set their bits.
TEST_F(FindSettingsTest, ScopeAndWordButtons) {
    const struct {
        const char* name;
        const char* click; // the button clicked last
        bool subfolders;   // "Include subfolders" ticked first
        quint32 scopeBits;
    } cases[] = {
        {"all folders", "allFolders", false, FindFlag::AllFolders | FindFlag::IncludeSubfolders},
        {"this folder", "thisFolder", false, 0},
        {"this folder and subfolders", "thisFolder", true, FindFlag::IncludeSubfolders},
        {"ticking subfolders alone", nullptr, true, FindFlag::IncludeSubfolders},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBookmarkFinder finder;
        // A folder is set so the scope text has a path to show even while "All folders" is
        // selected.
        finder.Folder = work;
        CFindSettingsDialog dlg(finder, services);
        // A default finder opens on "All folders" regardless of its Folder.
        EXPECT_TRUE(Child<QRadioButton>(&dlg, "allFolders")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(&dlg, "scopeFolderText")->text(),
                  QStringLiteral("Bookmarks/My Bookmarks/Work"));
        // Ticking subfolders comes before the last click, so in the "this folder" case the click
        // made afterwards does not undo the subfolder bit.
        if (c.subfolders)
            Child<QCheckBox>(&dlg, "includeSubfolders")->setChecked(true);
        if (c.click)
            Child<QRadioButton>(&dlg, c.click)->setChecked(true);
        // Choosing "any word" must set MatchAnyWord and also clear MatchAllWords.
        Child<QRadioButton>(&dlg, "anyWord")->setChecked(true);
        dlg.accept();
        // Only the two scope bits are compared. "All folders" gives both bits, "This folder"
        // neither, and the subfolders tick gives IncludeSubfolders alone.
        EXPECT_EQ(finder.FindFlags & (FindFlag::AllFolders | FindFlag::IncludeSubfolders),
                  c.scopeBits);
        EXPECT_TRUE(finder.Has(FindFlag::MatchAnyWord));
        EXPECT_FALSE(finder.Has(FindFlag::MatchAllWords));
        // Switching to "All folders" still keeps the chosen folder in the finder.
        EXPECT_EQ(finder.Folder, work);
    }
}

// Each range's drop-down sets its bits; the limits are disabled while it is Any; OK refuses a
// reversed pair with message 344 and stays open, unless that range is Any.
TEST_F(FindSettingsTest, RangesTheirModesAndChecks) {
    const COleDateTime today = COleDateTime::GetCurrentTime();
    // The date edits take a QDate, so the current time is converted once and shared by all cases.
    const QDate day = today.ToQDateTime().date();
    const struct {
        const char* name;
        const char* prefix;
        quint32 onBit;
        FindRangeMode mode;
        bool reversed;
        bool accepted;
    } cases[] = {
        {"rating and", "rating", FindFlag::FindRating, FindRangeMode::And, false, true},
        {"rating or", "rating", FindFlag::FindRating, FindRangeMode::Or, false, true},
        {"rating reversed", "rating", FindFlag::FindRating, FindRangeMode::And, true, false},
        {"rating reversed but any", "rating", FindFlag::FindRating, FindRangeMode::Any, true, true},
        {"visits or", "visits", FindFlag::FindVisits, FindRangeMode::Or, false, true},
        {"visits reversed", "visits", FindFlag::FindVisits, FindRangeMode::Or, true, false},
        {"added and", "added", FindFlag::FindAdded, FindRangeMode::And, false, true},
        {"added reversed", "added", FindFlag::FindAdded, FindRangeMode::And, true, false},
        {"visited or", "visited", FindFlag::FindVisited, FindRangeMode::Or, false, true},
        {"visited reversed", "visited", FindFlag::FindVisited, FindRangeMode::Or, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.asked.clear();
        CBookmarkFinder finder;
        CFindSettingsDialog dlg(finder, services);
        dlg.show();
        const QString prefix = QString::fromLatin1(c.prefix);
        auto* mode = dlg.findChild<QComboBox*>(prefix + QStringLiteral("Mode"));
        ASSERT_NE(mode, nullptr);
        // The three entries are used with FindRangeMode values as indices. Index 0 is the mode
        // that disables the limits.
        EXPECT_EQ(mode->count(), 3);
        EXPECT_EQ(mode->currentIndex(), 0);
        const bool dates = c.onBit == FindFlag::FindAdded || c.onBit == FindFlag::FindVisited;
        // The date ranges use From and To date edits and the counted ranges use Min and Max spin
        // boxes. The cast to QWidget gives both ternary branches one type.
        QWidget* low = dates ? static_cast<QWidget*>(dlg.findChild<QDateEdit*>(prefix + "From"))
                             : dlg.findChild<QSpinBox*>(prefix + "Min");
        QWidget* high = dates ? static_cast<QWidget*>(dlg.findChild<QDateEdit*>(prefix + "To"))
                              : dlg.findChild<QSpinBox*>(prefix + "Max");
        ASSERT_TRUE(low && high);
        EXPECT_FALSE(low->isEnabled());
        // Moving to index 1 first proves that the limits really get enabled. The next step then
        // shows the effect of the case's own mode rather than just the starting state.
        mode->setCurrentIndex(1);
        EXPECT_TRUE(low->isEnabled() && high->isEnabled());
        mode->setCurrentIndex(int(c.mode));
        EXPECT_EQ(low->isEnabled(), c.mode != FindRangeMode::Any);
        if (dates) {
            // Dates run three days ago to today, or today back to three days ago when reversed.
            static_cast<QDateEdit*>(low)->setDate(c.reversed ? day : day.addDays(-3));
            static_cast<QDateEdit*>(high)->setDate(c.reversed ? day.addDays(-3) : day);
        } else {
            // Spin values run 2 to 7, or 5 down to 3 when reversed.
            static_cast<QSpinBox*>(low)->setValue(c.reversed ? 5 : 2);
            static_cast<QSpinBox*>(high)->setValue(c.reversed ? 3 : 7);
        }
        dlg.accept();
        // A refused OK leaves the dialog on screen, while an accepted one hides it.
        EXPECT_EQ(dlg.isVisible(), !c.accepted);
        // ASSERT on the count makes indexing asked[0] below valid.
        ASSERT_EQ(prompter.asked.size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            EXPECT_EQ(prompter.asked[0].messageId, 344);
            // After a refusal the finder keeps its default flags, so nothing from the dialog was
            // written.
            EXPECT_EQ(finder.FindFlags, FindFlag::Default) << "nothing taken";
            continue;
        }
        EXPECT_EQ(finder.RangeMode(c.onBit), c.mode);
        // The rating case with mode Any is excluded even though it is accepted, because its limits
        // were entered reversed. Only the ordered 2 to 7 rating cases are checked.
        if (c.onBit == FindFlag::FindRating && !c.reversed) {
            EXPECT_EQ(std::pair(finder.RatingMin, finder.RatingMax), std::pair(2, 7));
        }
        if (c.onBit == FindFlag::FindVisits) {
            EXPECT_EQ(std::pair(finder.VisitsMin, finder.VisitsMax), std::pair(2, 7));
        }
        if (c.onBit == FindFlag::FindAdded) {
            EXPECT_EQ(finder.AddedFrom.ToQDateTime().date(), day.addDays(-3));
            EXPECT_EQ(finder.AddedTo.ToQDateTime().date(), day);
        }
    }
}

// The dialog shows the criteria it is given; Reset shows the defaults.
TEST_F(FindSettingsTest, ShowsTheCriteriaAndResets) {
    CBookmarkFinder finder;
    finder.Text = QStringLiteral("news -sport");
    // Only FindInUrl is among the field bits, so the name box must show unticked. This shows the
    // dialog displays the given flags as they are.
    finder.FindFlags = FindFlag::FindInUrl | FindFlag::MatchAnyWord | FindFlag::IncludeSubfolders |
                       FindFlag::FindVisits;
    finder.VisitsMin = 4;
    finder.VisitsMax = 9;
    finder.Folder = work;
    CFindSettingsDialog dlg(finder, services);
    EXPECT_EQ(Child<QLineEdit>(&dlg, "findText")->text(), QStringLiteral("news -sport"));
    EXPECT_TRUE(Child<QRadioButton>(&dlg, "anyWord")->isChecked());
    // IncludeSubfolders without AllFolders shows as "This folder" with the subfolders box ticked.
    EXPECT_TRUE(Child<QRadioButton>(&dlg, "thisFolder")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&dlg, "includeSubfolders")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&dlg, "fieldUrl")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&dlg, "fieldName")->isChecked());
    EXPECT_EQ(Child<QComboBox>(&dlg, "visitsMode")->currentIndex(), int(FindRangeMode::Or));
    EXPECT_EQ(Child<QSpinBox>(&dlg, "visitsMin")->value(), 4);
    EXPECT_EQ(Child<QSpinBox>(&dlg, "visitsMax")->value(), 9);
    EXPECT_EQ(Child<QSpinBox>(&dlg, "visitsMax")->maximum(), 9999999);
    EXPECT_EQ(Child<QSpinBox>(&dlg, "ratingMax")->maximum(), 10);
    // Edited builds criteria from the widgets without writing to finder. Here it round-trips the
    // flags unchanged.
    EXPECT_EQ(dlg.Edited().FindFlags, finder.FindFlags);

    // Reset changes only the widgets. Edited shows the defaults while finder still holds the old
    // text.
    Child<QPushButton>(&dlg, "resetButton")->click();
    const CBookmarkFinder shown = dlg.Edited();
    EXPECT_EQ(shown.FindFlags, FindFlag::Default);
    EXPECT_TRUE(shown.Text.isEmpty());
    EXPECT_TRUE(Child<QRadioButton>(&dlg, "allFolders")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(&dlg, "ratingMax")->value(), 10);
    // Cancel leaves the criteria as they were.
    dlg.reject();
    // reject leaves the finder untouched, so neither Reset nor the other edits reached it.
    EXPECT_EQ(finder.Text, QStringLiteral("news -sport"));
}

// Browse opens the folder picker over the whole tree; its folder becomes the scope and
// "This folder" is selected.
TEST_F(FindSettingsTest, BrowseTakesThePickedFolder) {
    CBookmarkFinder finder;
    CFindSettingsDialog dlg(finder, services);
    // The dialog is shown before Browse so the picker opens as a modal dialog over a visible
    // window.
    dlg.show();
    bool picked = false;
    WhenModal<CFolderPickerDialog>([&](CFolderPickerDialog* picker) {
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Browse Tessel Folders"));
        EXPECT_EQ(picker->Tree()->SelectedFolder(), nullptr) << "nothing selected at first";
        Screenshot(picker, "folder_picker.png");
        // picked is set inside the picker's exec and is only read after click returns, once the
        // picker has closed.
        picked = picker->Tree()->SelectItem(picker->Tree()->ItemOf(work));
        picker->accept();
    });
    Child<QPushButton>(&dlg, "browseButton")->click();
    EXPECT_TRUE(picked);
    EXPECT_EQ(dlg.ScopeFolder(), work);
    EXPECT_TRUE(Child<QRadioButton>(&dlg, "thisFolder")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&dlg, "scopeFolderText")->text(),
              QStringLiteral("Bookmarks/My Bookmarks/Work"));
    Screenshot(&dlg, "find_settings.png");
    dlg.accept();
    EXPECT_EQ(finder.Folder, work);
    // The picked folder with neither scope bit means "This folder" without subfolders.
    EXPECT_EQ(finder.FindFlags & (FindFlag::AllFolders | FindFlag::IncludeSubfolders), 0u);
}

// --- in the window ---

// Advanced Find: "FindAdv" criteria, the shown folder as scope; OK finds and remembers them
// (only an empty text without FindBarHistory).
TEST_F(SearchWindowTest, AdvancedFindSearchesAndRemembersItsCriteria) {
    // Each pass sets the history setting and the saved text before Open, so the new window reads
    // them when it is made.
    for (const bool history : {true, false}) {
        SCOPED_TRACE(history ? "history" : "no history");
        f.store->WriteInt(QStringLiteral("Settings"), QStringLiteral("FindBarHistory"), history);
        f.store->WriteText(QStringLiteral("FindAdv"), QStringLiteral("Text"),
                           QStringLiteral("beta"));
        Open();
        WhenModal<CAdvancedFindDialog>([](CAdvancedFindDialog* dlg) {
            auto* text = dlg->findChild<QLineEdit*>(QStringLiteral("findText"));
            EXPECT_EQ(text->text(), QStringLiteral("beta"));
            // Scope is the folder Open shows in the list.
            EXPECT_EQ(dlg->ScopeFolder()->Name, QStringLiteral("My Bookmarks"));
            text->setText(QStringLiteral("alpha"));
            // "This folder" without subfolders keeps "alpha report", which is in Work, out of the
            // results.
            dlg->findChild<QRadioButton*>(QStringLiteral("thisFolder"))->setChecked(true);
            dlg->accept();
        });
        // Execute returns only after the dialog's exec has ended, so the results are ready here.
        ASSERT_TRUE(f.frame->Actions().Execute(CSearchCommands::AdvancedFind));
        EXPECT_EQ(Results(), QStringList{"alpha"}) << "My Bookmarks without subfolders";
        EXPECT_EQ(f.frame->ListView()->Folder(), &f.doc->SearchResults());
        // With history on, the accepted text replaces the stored one. With it off, the stored text
        // ends up empty.
        EXPECT_EQ(f.store->GetText(QStringLiteral("FindAdv"), QStringLiteral("Text")),
                  history ? QStringLiteral("alpha") : QString());
        // The apply hook is cleared before the window and document are destroyed. Both are reset
        // so the next pass's Open makes new ones.
        f.options->SetApplyHook(nullptr);
        f.frame.reset();
        f.doc.reset();
    }
}

// While Search Results are shown the status bar counts them, and the find bar shows the words
// of the search that made them, not words typed before.
TEST_F(SearchWindowTest, AdvancedFindResultsInTheStatusBarAndTheirWordsInTheFindBar) {
    Open();
    const auto* status = f.frame->findChild<QLabel*>(QStringLiteral("folderStatus"));
    ASSERT_NE(status, nullptr);
    // Only the three bookmarks directly in My Bookmarks are counted; Work's two are not.
    EXPECT_EQ(status->text(), QStringLiteral("My Bookmarks contains 3 bookmarks"));
    // Earlier words are typed into the find bar so the test can show that the search's own words
    // replace them.
    bar->Box()->SetText(QStringLiteral("older words"));
    struct Case {
        const char* words;
        bool subfolders;
        QString status;
    } cases[] = {
        {"alpha", false, QStringLiteral("Search Results contains 1 bookmark")},
        {"alpha", true, QStringLiteral("Search Results contains 2 bookmarks")},
        // Nothing found: a message, and the list stays where it was.
        {"nothing-like-this", false, QStringLiteral("My Bookmarks contains 3 bookmarks")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Whether a case finds anything is read from its expected status text.
        const bool found = c.status.startsWith(QStringLiteral("Search Results"));
        // The not-found message needs an answer queued before the search runs, or the prompt would
        // have none to return.
        if (!found)
            f.prompter.Then(PromptAnswer::Ok); // "Could not find a matching bookmark."
        // c is captured by reference, which works because the lambda runs inside Execute in the
        // same iteration.
        WhenModal<CAdvancedFindDialog>([&c](CAdvancedFindDialog* dlg) {
            dlg->findChild<QLineEdit*>(QStringLiteral("findText"))
                ->setText(QString::fromLatin1(c.words));
            dlg->findChild<QRadioButton*>(QStringLiteral("thisFolder"))->setChecked(true);
            dlg->findChild<QCheckBox*>(QStringLiteral("includeSubfolders"))
                ->setChecked(c.subfolders);
            dlg->accept();
        });
        ASSERT_TRUE(f.frame->Actions().Execute(CSearchCommands::AdvancedFind));
        Settle();
        // When nothing is found the list keeps showing My Bookmarks.
        EXPECT_EQ(f.frame->ListView()->Folder(), found ? &f.doc->SearchResults() : mine);
        EXPECT_EQ(status->text(), c.status);
        // The find bar shows the searched words even when nothing was found.
        EXPECT_EQ(bar->Box()->currentText(), QString::fromLatin1(c.words));
        // Selecting My Bookmarks again resets the status text, so each case starts from the same
        // baseline.
        f.frame->FolderTree()->SelectFolder(mine);
        Settle();
        EXPECT_EQ(status->text(), QStringLiteral("My Bookmarks contains 3 bookmarks"));
    }
    // Drops any queued answer that no prompt used.
    f.prompter.answers.clear();
}

// A saved search added from the find bar, run from the menu, edited in Find Settings through
// the manager, run again, renamed and deleted.
TEST_F(SearchWindowTest, SavedSearchAddedEditedRunAndDeleted) {
    Open();
    EXPECT_EQ(SavedMenuTexts(),
              (QStringList{"A&dd to saved searches...", "&Customize saved searches..."}))
        << "no trailing separator without saved searches";

    // The find bar's text is what Find Settings opens with when adding a saved search.
    bar->Box()->SetText(QStringLiteral("alpha"));
    WhenModal<CFindSettingsDialog>([](CFindSettingsDialog* dlg) {
        EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("findText"))->text(),
                  QStringLiteral("alpha"));
        dlg->accept();
    });
    ASSERT_TRUE(f.frame->Actions().Execute(SavedSearchMenu::AddCommand));
    // The new saved search is named after its text.
    ASSERT_EQ(f.doc->SavedSearches().GetCount(), 1);
    CSavedSearchItem* search = f.doc->SavedSearches().SavedSearches().first();
    EXPECT_EQ(search->Name, QStringLiteral("alpha"));
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(SavedMenuTexts(), (QStringList{"A&dd to saved searches...",
                                             "&Customize saved searches...", "-", "alpha"}));
    ASSERT_TRUE(RunFromMenu(QStringLiteral("alpha")));
    // The default criteria search all folders and their subfolders, so the match in Work is found
    // too.
    EXPECT_EQ(Results(), (QStringList{"alpha", "alpha report"}));

    // Edit in the manager: the name stays, the text and the scope text change.
    f.doc->SetModified(false);
    // The inner WhenModal is queued while the manager's exec is running and fires once Edit opens
    // Find Settings inside it.
    WhenModal<CSavedSearchManagerDialog>([&](CSavedSearchManagerDialog* mgr) {
        QTreeWidget* list = mgr->List();
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QTreeWidgetItem* row = list->topLevelItem(0);
        // The first row is selected when the manager opens, so Edit acts on it without a click.
        EXPECT_TRUE(row->isSelected());
        EXPECT_EQ(row->text(0), QStringLiteral("alpha"));
        EXPECT_EQ(row->text(1), QStringLiteral("alpha"));
        EXPECT_EQ(row->text(2), QStringLiteral("All folders"));
        WhenModal<CFindSettingsDialog>([this](CFindSettingsDialog* dlg) {
            dlg->findChild<QLineEdit*>(QStringLiteral("findText"))->setText(QStringLiteral("a"));
            dlg->findChild<QRadioButton*>(QStringLiteral("anyWord"))->setChecked(true);
            dlg->findChild<QCheckBox*>(QStringLiteral("includeSubfolders"))->setChecked(true);
            // The edit dialog's scope folder is My Bookmarks even though the saved search was "All
            // folders".
            EXPECT_EQ(dlg->ScopeFolder(), mine);
            dlg->accept();
        });
        mgr->findChild<QPushButton*>(QStringLiteral("editButton"))->click();
        // Columns 0 to 2 are name, text and scope. Editing changed only the last two.
        EXPECT_EQ(row->text(0), QStringLiteral("alpha"));
        EXPECT_EQ(row->text(1), QStringLiteral("a"));
        EXPECT_EQ(row->text(2), QStringLiteral("Bookmarks/My Bookmarks and subfolders"));
        Screenshot(mgr, "saved_search_manager.png");
        mgr->reject();
    });
    ASSERT_TRUE(f.frame->Actions().Execute(SavedSearchMenu::CustomizeCommand));
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(search->Finder.Text, QStringLiteral("a"));
    ASSERT_TRUE(RunFromMenu(QStringLiteral("alpha")));
    // With any word, "a", My Bookmarks and its subfolders, all five bookmarks match because each
    // name contains "a".
    EXPECT_EQ(Results(), (QStringList{"alpha", "alpha report", "beta", "delta", "gamma"}));

    // Rename as typed, then delete.
    WhenModal<CSavedSearchManagerDialog>([](CSavedSearchManagerDialog* mgr) {
        QTreeWidgetItem* row = mgr->List()->topLevelItem(0);
        // Setting the name column renames the search with the spaces kept. The row is then
        // deleted, so only the deletion shows.
        row->setText(0, QStringLiteral(" A & b "));
        mgr->Delete();
        EXPECT_EQ(mgr->List()->topLevelItemCount(), 0);
        mgr->reject();
    });
    ASSERT_TRUE(f.frame->Actions().Execute(SavedSearchMenu::CustomizeCommand));
    // Delete took effect even though the manager was cancelled.
    EXPECT_EQ(f.doc->SavedSearches().GetCount(), 0);
    EXPECT_EQ(SavedMenuTexts(),
              (QStringList{"A&dd to saved searches...", "&Customize saved searches..."}));
}

// The Edit menu's saved searches: by name by character code, "&" shown as written, each item
// running its own saved search.
TEST_F(SearchWindowTest, SavedSearchMenuOrderAndTexts) {
    Open();
    const struct {
        const char* name;
        const char* text;
    } searches[] = {{"beta", "beta"}, {"Gamma & Co", "gamma"}, {"alpha", "alpha"}};
    for (const auto& s : searches) {
        CFindCriteria criteria;
        criteria.Text = QString::fromLatin1(s.text);
        // Only the text is set; the rest of the criteria keep their defaults.
        f.doc->SavedSearches().AddSavedSearch(
            std::make_unique<CSavedSearchItem>(QString::fromLatin1(s.name), criteria));
    }
    // Sorting is by character code, so "G" (upper case) comes before "a" and "b". "&" is doubled
    // so the menu shows it instead of taking it as a mnemonic.
    EXPECT_EQ(SavedMenuTexts(),
              (QStringList{"A&dd to saved searches...", "&Customize saved searches...", "-",
                           "Gamma && Co", "alpha", "beta"}));
    const struct {
        const char* item;
        QStringList results;
    } runs[] = {{"Gamma && Co", {"gamma"}}, {"beta", {"beta"}}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.item);
        ASSERT_TRUE(RunFromMenu(QString::fromLatin1(r.item)));
        EXPECT_EQ(Results(), r.results);
    }
}

// The manager: rows sorted by name, renaming as typed, Add refused at 99 with message 296,
// deleting several rows selects the row that took the first one's place.
TEST_F(SearchWindowTest, SavedSearchManagerRowsAndLimits) {
    Open();
    CSavedSearchManager& searches = f.doc->SavedSearches();
    // Each search's text is its name in upper case.
    for (const char* name : {"beta", "Zed", "alpha", "Beta"}) {
        CFindCriteria criteria;
        criteria.Text = QString::fromLatin1(name).toUpper();
        searches.AddSavedSearch(
            std::make_unique<CSavedSearchItem>(QString::fromLatin1(name), criteria));
    }
    // The manager is built directly, not through the menu, using the same services the commands
    // use.
    CFindSettingsServices services = commands->DialogServices();
    {
        CSavedSearchManagerDialog mgr(*f.doc, services);
        QStringList names;
        for (int i = 0; i < mgr.List()->topLevelItemCount(); ++i)
            names << mgr.List()->topLevelItem(i)->text(0);
        // Character-code order: "B" < "Z" < "a" < "b".
        EXPECT_EQ(names, (QStringList{"Beta", "Zed", "alpha", "beta"}));
        EXPECT_EQ(mgr.List()->headerItem()->text(2), QStringLiteral("Folder"));
        // Rename: as typed.
        mgr.List()->topLevelItem(1)->setText(0, QStringLiteral(" Zed 2 "));
        EXPECT_EQ(mgr.SearchOf(mgr.List()->topLevelItem(1))->Name, QStringLiteral(" Zed 2 "));
        // Delete rows 1 and 2: row 1 ("beta") is selected afterwards.
        mgr.List()->clearSelection();
        mgr.List()->topLevelItem(1)->setSelected(true);
        mgr.List()->topLevelItem(2)->setSelected(true);
        // Rows 1 (" Zed 2 ") and 2 ("alpha") go, leaving 2 of 4. "beta" moves up into row 1 and is
        // selected.
        mgr.Delete();
        EXPECT_EQ(searches.GetCount(), 2);
        ASSERT_EQ(mgr.List()->selectedItems().size(), 1);
        EXPECT_EQ(mgr.List()->selectedItems().first()->text(0), QStringLiteral("beta"));
    }
    // Repeated names are accepted, so filling to the limit only needs one name.
    while (searches.GetCount() < SavedSearchMenu::MaxInDialog)
        searches.AddSavedSearch(
            std::make_unique<CSavedSearchItem>(QStringLiteral("n"), CFindCriteria()));
    CSavedSearchManagerDialog mgr(*f.doc, services);
    // An OK answer is queued for the refusal message that Add shows at the limit.
    f.prompter.Then(PromptAnswer::Ok);
    mgr.Add();
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_EQ(f.prompter.asked[0].messageId, 296);
    EXPECT_EQ(searches.GetCount(), SavedSearchMenu::MaxInDialog);
}

// Locate bookmark: a result is shown in its own folder, selected in the list.
TEST_F(SearchWindowTest, LocateBookmarkShowsAResultInItsFolder) {
    Open();
    bar->Box()->SetText(QStringLiteral("report"));
    // FindAll returns the number found. Only "alpha report" contains "report", and it now fills
    // the list as Search Results.
    ASSERT_EQ(bar->FindAll(), 1);
    CBookmarkList* list = f.frame->ListView();
    ASSERT_EQ(list->Folder(), &f.doc->SearchResults());
    // The commands' enabled states are refreshed here and after each change, since the test checks
    // the action's state.
    f.frame->UpdateCommands();
    QAction* locate = f.frame->Actions().Action(CSearchCommands::LocateBookmark);
    // The user picks the result in the list.
    list->setFocus();
    Settle();
    // The single result is selected, which is what Locate acts on.
    ASSERT_TRUE(list->SelectBookmark(f.doc->SearchResults().Bookmarks.first()));
    f.frame->UpdateCommands();
    EXPECT_TRUE(locate->isEnabled());
    locate->trigger();
    // Locate moves both the tree and the list to the bookmark's own folder, Work, and selects it
    // there.
    EXPECT_EQ(f.frame->FolderTree()->SelectedFolder(), work);
    EXPECT_EQ(list->Folder(), work);
    ASSERT_NE(list->FirstSelectedBookmark(), nullptr);
    EXPECT_EQ(list->FirstSelectedBookmark()->Name, QStringLiteral("alpha report"));
    list->clearSelection();
    f.frame->UpdateCommands();
    // With nothing selected the action is disabled.
    EXPECT_FALSE(locate->isEnabled()) << "nothing selected";
}

// The folder tree's two scope commands limit the quick search to the selected folder.
TEST_F(SearchWindowTest, ScopeFromTheFolderTree) {
    Open();
    const struct {
        const char* name;
        bool subfolders;
        QStringList results;
    } cases[] = {
        {"this folder only", false, {"alpha"}},
        {"including subfolders", true, {"alpha", "alpha report"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the flags keeps one case's scope from carrying into the next.
        bar->Finder().FindFlags = FindFlag::Default;
        f.frame->FolderTree()->SelectFolder(mine);
        // SetScope takes the folder selected in the tree. The argument says whether subfolders are
        // included.
        bar->SetScope(c.subfolders);
        EXPECT_FALSE(bar->Finder().Has(FindFlag::AllFolders));
        EXPECT_EQ(bar->Finder().Has(FindFlag::IncludeSubfolders), c.subfolders);
        EXPECT_EQ(bar->Finder().Folder, mine);
        bar->Box()->SetText(QStringLiteral("alpha"));
        bar->FindAll();
        // Without subfolders only "alpha" is found; with them, "alpha report" from Work is found
        // too.
        EXPECT_EQ(Results(), c.results);
    }
}

// --- folder chooser controls ---

// A tree "My Bookmarks" with Projects (collapsed, holding Archive), Private, Work (holding
// Proposals); custom positions in the reverse order of the names.
class FolderChooserTest : public testing::Test {
protected:
    void SetUp() override {
        // The settings file lives in a temporary folder, so each test starts with an empty store.
        store = std::make_unique<CIniSettingsStore>(dir.filePath(QStringLiteral("s.ini")));
        doc.NewFile();
        mine = doc.FirstRoot()->Folders.first();
        const char* names[] = {"Work", "Private", "Projects"};
        for (int i = 0; i < 3; ++i) {
            auto* folder = new CFolder(QString::fromLatin1(names[i]));
            mine->AddFolder(folder);
            // Custom positions 0, 1, 2 follow the order Work, Private, Projects. By name the order
            // would be Private, Projects, Work.
            folder->CustomPosition = i;
            folders[QString::fromLatin1(names[i])] = folder;
        }
        auto* archive = new CFolder(QStringLiteral("Archive"));
        folders[QStringLiteral("Projects")]->AddFolder(archive);
        // Projects is collapsed, so Archive is hidden until it is expanded.
        folders[QStringLiteral("Projects")]->Expanded = false;
        folders[QStringLiteral("Archive")] = archive;
        auto* proposals = new CFolder(QStringLiteral("Proposals"));
        folders[QStringLiteral("Work")]->AddFolder(proposals);
        folders[QStringLiteral("Proposals")] = proposals;
    }

    QStringList ChildNames(QTreeWidgetItem* item) {
        QStringList names;
        for (int i = 0; i < item->childCount(); ++i)
            names << item->child(i)->text(0);
        return names;
    }

    // dir is declared before store so the store, whose file is inside it, is destroyed first.
    QTemporaryDir dir;
    std::unique_ptr<CIniSettingsStore> store;
    CBookmarkDocument doc;
    CFolder* mine = nullptr;
    QHash<QString, CFolder*> folders;
};

// The tree: by name or by custom position, expanded as the folders say, the map both ways.
TEST_F(FolderChooserTest, TreeOrderExpandedStateAndMap) {
    for (const bool byName : {true, false}) {
        SCOPED_TRACE(byName ? "by name" : "custom order");
        CFolderPickerTree tree;
        tree.SetSortByName(byName);
        // A null parent makes the root a top-level item, and the folders below it are inserted
        // with it.
        QTreeWidgetItem* top = tree.InsertFolder(doc.FirstRoot(), nullptr);
        ASSERT_NE(top, nullptr);
        QTreeWidgetItem* mineItem = tree.ItemOf(mine);
        ASSERT_NE(mineItem, nullptr);
        EXPECT_EQ(ChildNames(mineItem), byName ? (QStringList{"Private", "Projects", "Work"})
                                               : (QStringList{"Work", "Private", "Projects"}));
        // Each item's expanded state follows its folder's Expanded flag.
        EXPECT_FALSE(tree.ItemOf(folders[QStringLiteral("Projects")])->isExpanded());
        EXPECT_TRUE(tree.ItemOf(folders[QStringLiteral("Work")])->isExpanded());
        // FolderOf maps an item back to its folder, and ItemOf maps the other way.
        EXPECT_EQ(CFolderPickerTree::FolderOf(tree.ItemOf(folders[QStringLiteral("Archive")])),
                  folders[QStringLiteral("Archive")]);
        tree.Clear();
        // Clear also empties the folder-to-item map.
        EXPECT_EQ(tree.ItemOf(mine), nullptr);
    }
}

// Typing and F3 in the "Find folder:" box select folders; nothing found colours the box and
// leaves the selection; leaving the box remembers only a text that found a folder.
TEST_F(FolderChooserTest, FindFolderBoxSelectsAndRemembers) {
    const struct {
        const char* name;
        const char* selectedBefore; // nullptr: nothing selected
        const char* typed;
        bool f3;
        const char* selectedAfter;
        bool notFound;
        bool remembered;
    } cases[] = {
        {"typing keeps a selected folder that matches", "Projects", "pro", false, "Projects", false,
         true},
        {"typing searches on from the selection", "Private", "pro", false, "Projects", false, true},
        {"search wraps to the top", "Proposals", "pri", false, "Private", false, true},
        {"collapsed folders are searched", "Private", "arch", false, "Archive", false, true},
        {"no selection: first match from the top", nullptr, "wor", false, "Work", false, true},
        {"no match colours and keeps the selection", "Work", "zzz", false, "Work", true, false},
        {"F3 moves to the next match", "Projects", "pro", true, "Proposals", false, true},
        {"F3 with only the selected folder matching", "Archive", "arch", true, "Archive", false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the section gives each case an empty history, so Recent0 can only hold this
        // case's text.
        store->DeleteSection(QStringLiteral("FolderSelector"));
        // The tree and box are children of window, so they are destroyed with it at the end of
        // each iteration.
        QWidget window;
        window.show();
        auto* tree = new CFolderPickerTree(&window);
        tree->InsertFolder(doc.FirstRoot(), nullptr);
        auto* box = new CFolderSelectorComboBox(tree, store.get(), &window);
        // The box allows at most 30 characters and keeps up to 20 history entries.
        EXPECT_EQ(box->lineEdit()->maxLength(), 30);
        EXPECT_EQ(box->History().MaxEntries(), 20);
        if (c.selectedBefore) {
            QTreeWidgetItem* item = tree->ItemOf(folders[QString::fromLatin1(c.selectedBefore)]);
            ASSERT_TRUE(tree->SelectItem(item));
        }
        // The text is typed key by key, as a user would type it.
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        if (c.f3)
            QTest::keyClick(box, Qt::Key_F3);
        EXPECT_EQ(tree->SelectedFolder(), folders[QString::fromLatin1(c.selectedAfter)]);
        EXPECT_EQ(box->NotFound(), c.notFound);
        // Only a failed search gives the box its not-found base colour.
        EXPECT_EQ(box->palette().color(QPalette::Base) == CHistoryCombo::NotFoundColour(),
                  c.notFound);
        // The focus-out event is sent directly, so the box reacts as if focus left it without
        // another widget taking focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        // Only text that found a folder is stored. After "zzz" the entry stays empty.
        EXPECT_EQ(store->GetText(QStringLiteral("FolderSelector"), QStringLiteral("Recent0")),
                  c.remembered ? QString::fromLatin1(c.typed) : QString());
    }
}

// A remembered text is offered again and choosing it searches from the selection.
TEST_F(FolderChooserTest, RememberedTextIsOfferedAndSearches) {
    store->WriteText(QStringLiteral("FolderSelector"), QStringLiteral("Recent0"),
                     QStringLiteral("posal"));
    store->WriteText(QStringLiteral("FolderSelector"), QStringLiteral("Recent1"),
                     QStringLiteral("riv"));
    CFolderPickerTree tree;
    tree.InsertFolder(doc.FirstRoot(), nullptr);
    CFolderSelectorComboBox box(&tree, store.get());
    // Both stored entries are loaded into the drop-down.
    ASSERT_EQ(box.count(), 2);
    EXPECT_TRUE(box.currentText().isEmpty()) << "no current text restored";
    box.setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to run the search. "riv" finds Private.
    Q_EMIT box.activated(1);
    EXPECT_EQ(tree.SelectedFolder(), folders[QStringLiteral("Private")]);
}

// The picker: the whole tree by name whatever the custom order, nothing selected, its size
// kept under "FindSettings"; OK with nothing selected chooses none.
TEST_F(FolderChooserTest, PickerListsByNameAndKeepsItsSize) {
    {
        // The picker lives in a block so that it is gone before the store is read, with anything
        // it writes on accept or destruction already in place.
        CFolderPickerDialog picker(doc.FirstRoot(), store.get());
        picker.show();
        Settle();
        QTreeWidgetItem* mineItem = picker.Tree()->ItemOf(mine);
        ASSERT_NE(mineItem, nullptr);
        // The custom positions put Work first, yet the picker lists the folders by name.
        EXPECT_EQ(ChildNames(mineItem), (QStringList{"Private", "Projects", "Work"}));
        EXPECT_EQ(picker.Tree()->SelectedFolder(), nullptr);
        // The dialog is resized so there is a size for it to store.
        picker.resize(300, 420);
        picker.accept();
        // Accepting with no folder selected chooses none.
        EXPECT_EQ(picker.ChosenFolder(), nullptr);
    }
    // Only the presence of the stored entry is checked, not its contents.
    EXPECT_FALSE(store->GetText(QStringLiteral("FindSettings"), QStringLiteral("QzPersistDlg326"))
                     .isEmpty());
}

} // namespace
