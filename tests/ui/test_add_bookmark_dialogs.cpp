// The chooser of collected URLs, the add-bookmark dialog and the adding commands of the window.

#include "WindowFixture.h"
#include "siteicons/SiteIconCache.h"

#include "app/OptionsSheet.h"
#include "browsers/BrowserPageSource.h"
#include "browsers/GrabURLs.h"
#include "common/CommandIds.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/browsers/AddBookmarkCommands.h"
#include "ui/browsers/AddBookmarkDialog.h"
#include "ui/browsers/GrabURLsDialog.h"
#include "ui/browsers/PlainAddBookmarkSheet.h"
#include "ui/commands/ActionCollection.h"
#include "ui/commands/PaneCommandRouter.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/SiteIcons.h"
#include "ui/search/FolderPickerTree.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

CGrabURLs Collection(std::initializer_list<std::pair<const char*, bool>> urls) {
    CGrabURLs grab;
    for (const auto& [url, chosen] : urls) {
        CGrabURLs::Item item;
        item.Url = QString::fromUtf8(url);
        item.Title = u"Title of "_s + item.Url;
        item.Chosen = chosen;
        grab.Add(item);
    }
    return grab;
}

// Reads the column-0 check state of each top-level row, in row order, so that the ticks of a whole
// list compare against one vector.
std::vector<bool> Ticks(const QTreeWidget* list) {
    std::vector<bool> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.push_back(list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return out;
}

// Collects the names of the folder's bookmarks in the folder's own order. Subfolders are not
// listed.
QStringList Names(const CFolder* folder) {
    QStringList names;
    for (const CBookmark* b : folder->Bookmarks)
        names << b->Name;
    return names;
}

// A document with My Bookmarks > {Alpha, Beta}.
struct DocFixture {
    // The fixture has two sibling folders under the root, so the dialog's target can be moved
    // between folders. The current folder differs from the root, so a test can tell which folder
    // the dialog chose.
    DocFixture() {
        doc.NewFile();
        root = doc.CurrentFolder(); // My Bookmarks
        alpha = new CFolder(u"Alpha"_s);
        beta = new CFolder(u"Beta"_s);
        root->AddFolder(alpha);
        root->AddFolder(beta);
        alpha->AddBookmark(new CBookmark(u"http://known/"_s, u"Known"_s));
        // Beta becomes the viewed folder. The dialog opens on it while no folder is preselected.
        doc.SetCurrentFolder(beta);
        // A new document preselects My Bookmarks; these tests start without.
        doc.SetPreselectedFolder(nullptr);
    }
    // Uses the plain sheet and empty actions, so no site icons. The dialog is shown because
    // several checks rely on isVisible.
    std::unique_ptr<CAddBookmarkDialog> Dialog(CGrabURLs& urls) {
        auto dlg = std::make_unique<CAddBookmarkDialog>(doc, urls,
                                                        CPlainAddBookmarkSheet::Factory(nullptr),
                                                        CAddBookmarkDialog::CActions{}, nullptr);
        dlg->show();
        return dlg;
    }
    // The cast holds only for dialogs made by Dialog, which always uses CPlainAddBookmarkSheet's
    // factory.
    static CPlainAddBookmarkSheet& Plain(CAddBookmarkDialog& dlg) {
        return static_cast<CPlainAddBookmarkSheet&>(dlg.Sheet());
    }
    CBookmarkDocument doc;
    // These point into doc's folder tree and are set by the constructor.
    CFolder* root;
    CFolder* alpha;
    CFolder* beta;
};

} // namespace

TEST(GrabURLsDialog, ChooseMenuTicksRowsAndOkFollowsTheTicks) {
    // The dialog's initial ticks come from each item's Chosen, so rows 0 and 2 start ticked.
    CGrabURLs urls = Collection({{"http://1/", true},
                                 {"http://2/", false},
                                 {"http://3/", true},
                                 {"http://4/", false},
                                 {"http://5/", false}});
    CGrabURLsDialog dlg(urls, nullptr);
    EXPECT_EQ(dlg.windowTitle(), u"Tessel - Add Bookmarks"_s);
    QTreeWidget* list = dlg.List();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(2)->text(0), u"http://3/"_s);
    EXPECT_EQ(list->topLevelItem(2)->text(1), u"Title of http://3/"_s);
    EXPECT_EQ(Ticks(list), (std::vector<bool>{true, false, true, false, false}));
    // On opening, the first row is selected. OK is enabled because at least one row is ticked.
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    QStringList menu;
    for (QAction* a : dlg.ChooseMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{u"Check &selected"_s, u"Check &all"_s, u"Check &none"_s}));

    // Each step gives the rows selected beforehand, the command to run, and the ticks and OK state
    // expected afterwards. Steps run in order, and each one starts from the ticks the previous
    // step left.
    struct Step {
        const char* name;
        std::vector<int> selected;
        int command; // 0: toggle the selected rows
        std::vector<bool> ticks;
        bool ok;
    };
    // The steps show that kCheckSelected sets each row's tick to whether the row is selected, not
    // merely adding ticks. In the last step, with nothing selected, every tick clears. Trace of
    // the toggle step: it starts from all five ticked, and the selected rows 0 and 4 flip, giving
    // {false, true, true, true, false}.
    const Step steps[] = {
        {"check none", {}, CGrabURLsDialog::kCheckNone, {false, false, false, false, false}, false},
        {"check selected, two of five",
         {1, 3},
         CGrabURLsDialog::kCheckSelected,
         {false, true, false, true, false},
         true},
        {"check all", {}, CGrabURLsDialog::kCheckAll, {true, true, true, true, true}, true},
        {"toggling selected rows", {0, 4}, 0, {false, true, true, true, false}, true},
        {"check selected with none selected",
         {},
         CGrabURLsDialog::kCheckSelected,
         {false, false, false, false, false},
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Clearing first means each step acts only on its own selected rows.
        list->clearSelection();
        for (int row : s.selected)
            list->topLevelItem(row)->setSelected(true);
        // A command of 0 stands for ToggleSelected, which is not one of the menu's commands.
        if (s.command)
            dlg.RunChooseCommand(s.command);
        else
            dlg.ToggleSelected();
        EXPECT_EQ(Ticks(list), s.ticks);
        EXPECT_EQ(dlg.OkButton()->isEnabled(), s.ok);
    }
    // A tick set by the user is followed too; OK writes the ticks into the items.
    list->topLevelItem(4)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    // Accept copies the ticks back into urls' items. By this point only row 4 is ticked.
    dlg.accept();
    std::vector<bool> chosen;
    for (const CGrabURLs::Item& item : urls.Items())
        chosen.push_back(item.Chosen);
    EXPECT_EQ(chosen, (std::vector<bool>{false, false, false, false, true}));
}

TEST(GrabURLsDialog, CancelChangesNothingAndANewerCollectionReplacesTheList) {
    CGrabURLs urls = Collection({{"http://1/", true}, {"http://2/", false}});
    CGrabURLsDialog dlg(urls, nullptr);
    dlg.RunChooseCommand(CGrabURLsDialog::kCheckAll);
    // Reject leaves the items untouched, so item 1 stays unchosen even though Check all ticked its
    // row.
    dlg.reject();
    EXPECT_FALSE(urls.Items()[1].Chosen);
    auto newer = std::make_unique<CGrabURLs>(Collection({{"http://n/", false}}));
    // TakeOver rebuilds the list from the newer collection. Its only item is unticked, so OK is
    // disabled.
    dlg.TakeOver(std::move(newer));
    ASSERT_EQ(dlg.List()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.List()->topLevelItem(0)->text(0), u"http://n/"_s);
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    // TakeNewer returns the newer collection to the caller as a unique_ptr.
    const std::unique_ptr<CGrabURLs> back = dlg.TakeNewer();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Count(), 1);
}

TEST(AddBookmarkDialog, CaptionCountsAddAndSkipThroughThreeItems) {
    DocFixture f;
    // Only chosen items are walked. Four items with three chosen give "of 3" in the caption. The
    // caption reads position, count of chosen items and number added.
    CGrabURLs urls = Collection({{"http://a/", true},
                                 {"http://not-chosen/", false},
                                 {"http://b/", true},
                                 {"http://c/", true}});
    auto dlg = f.Dialog(urls);
    EXPECT_TRUE(dlg->SkipButton()->isEnabled());
    EXPECT_EQ(dlg->windowTitle(), u"Add Bookmark 1 of 3 (0 Added) to Tessel"_s);
    // The tree opens on the current folder (no preselected folder).
    EXPECT_EQ(dlg->TargetFolder(), f.beta);
    EXPECT_EQ(dlg->PathLabel()->text(), u"Bookmarks/My Bookmarks/Beta"_s);
    EXPECT_EQ(f.Plain(*dlg).UrlEdit()->text(), u"http://a/"_s);
    EXPECT_EQ(f.Plain(*dlg).NameEdit()->text(), u"Title of http://a/"_s);
    // Add puts the bookmark in the target folder and makes its URL findable through the document's
    // Urls(). It marks the document modified and moves to the next chosen item, passing over
    // unchosen ones.
    dlg->Add();
    EXPECT_EQ(Names(f.beta), QStringList{u"Title of http://a/"_s});
    EXPECT_EQ(f.beta->Bookmarks.first()->Url(), u"http://a/"_s);
    EXPECT_NE(f.doc.Urls().Lookup(u"http://a/"_s), nullptr);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(dlg->windowTitle(), u"Add Bookmark 2 of 3 (1 Added) to Tessel"_s);
    // The item not chosen is passed by.
    EXPECT_EQ(f.Plain(*dlg).UrlEdit()->text(), u"http://b/"_s);
    // Skip advances the position to 3 without adding, so the Added count stays at 1.
    dlg->Skip();
    EXPECT_EQ(dlg->windowTitle(), u"Add Bookmark 3 of 3 (1 Added) to Tessel"_s);
    EXPECT_EQ(f.Plain(*dlg).UrlEdit()->text(), u"http://c/"_s);
    // Another folder, then the last Add ends the walk with OK.
    dlg->Tree()->SelectItem(dlg->Tree()->ItemOf(f.alpha));
    EXPECT_EQ(dlg->TargetFolder(), f.alpha);
    // On the last item, Add accepts and hides the dialog instead of moving on.
    dlg->Add();
    EXPECT_EQ(Names(f.alpha), (QStringList{u"Known"_s, u"Title of http://c/"_s}));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());
    // The walk ends with two adds and one skip. The unchosen item counts as neither.
    EXPECT_EQ(dlg->Added(), 2);
    EXPECT_EQ(dlg->Skipped(), 1);
}

TEST(AddBookmarkDialog, OneItemSkipDisabledAndARefusedSheetStays) {
    DocFixture f;
    CGrabURLs urls = Collection({{"http://only/", true}});
    auto dlg = f.Dialog(urls);
    // With one item there is nothing to skip to, so Skip is disabled and Add is the default
    // button.
    EXPECT_FALSE(dlg->SkipButton()->isEnabled());
    EXPECT_TRUE(dlg->AddButton()->isDefault());
    // An empty URL is refused: the dialog stays on the item.
    f.Plain(*dlg).UrlEdit()->clear();
    // An Add with an empty URL leaves the dialog on the same item and the folder empty. After the
    // URL is refilled, the same item can still be added.
    dlg->Add();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(f.beta->Bookmarks.isEmpty());
    f.Plain(*dlg).UrlEdit()->setText(u"http://only/"_s);
    dlg->Add();
    EXPECT_EQ(Names(f.beta), QStringList{u"Title of http://only/"_s});
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST(AddBookmarkDialog, PreselectedFolderIsRememberedForTheNextAdd) {
    DocFixture f;
    CGrabURLs urls = Collection({{"http://p/", true}});
    {
        auto dlg = f.Dialog(urls);
        EXPECT_FALSE(dlg->PreselectBox()->isChecked());
        dlg->Tree()->SelectItem(dlg->Tree()->ItemOf(f.alpha));
        // Ticking the box stores the tree's selected folder in the document as its preselected
        // folder at once, marking the document modified. The later reject does not undo this.
        dlg->PreselectBox()->setChecked(true);
        EXPECT_EQ(f.doc.PreselectedFolder(), f.alpha);
        EXPECT_TRUE(f.doc.IsModified());
        dlg->reject();
    }
    // The window shows Beta; the next dialog still opens on Alpha, ticked.
    f.doc.SetCurrentFolder(f.beta);
    {
        // A preselected folder wins over the viewed folder as the opening target, and the box
        // opens ticked.
        auto dlg = f.Dialog(urls);
        EXPECT_EQ(dlg->TargetFolder(), f.alpha);
        EXPECT_TRUE(dlg->PreselectBox()->isChecked());
        // Another folder clears the box; "Select viewed" goes to the shown folder.
        dlg->SelectViewed();
        EXPECT_EQ(dlg->TargetFolder(), f.beta);
        EXPECT_FALSE(dlg->PreselectBox()->isChecked());
        dlg->Tree()->SelectItem(dlg->Tree()->ItemOf(f.alpha));
        // Unticking the box while Alpha is selected sets the document's preselected folder back to
        // null.
        dlg->PreselectBox()->setChecked(false);
        EXPECT_EQ(f.doc.PreselectedFolder(), nullptr);
    }
    // With no preselected folder, the next dialog opens on the viewed folder Beta again.
    auto dlg = f.Dialog(urls);
    EXPECT_EQ(dlg->TargetFolder(), f.beta);
}

TEST(AddBookmarkDialog, NameRetrievalDuplicateWarningAndNewFolder) {
    DocFixture f;
    CGrabURLs urls;
    // Items are given as {Chosen, Title, Url}. The first has no title, and its URL is the one
    // DocFixture bookmarked in Alpha.
    urls.Add({true, QString(), u"http://known/"_s});
    urls.Add({true, u"Has a title"_s, u"http://new/"_s});
    auto dlg = f.Dialog(urls);
    // An empty title starts the name retrieval; the URL is already bookmarked.
    EXPECT_EQ(f.Plain(*dlg).Retrievals(), 1);
    EXPECT_TRUE(dlg->DuplicateText()->isVisible());
    EXPECT_TRUE(dlg->DuplicatesButton()->isVisible());
    EXPECT_EQ(dlg->DuplicatesButton()->text(),
              u"URL already bookmarked - click to show duplicates"_s);
    EXPECT_EQ(dlg->DuplicateText()->palette().color(QPalette::Window), QColor(255, 170, 170));
    // Editing the URL re-evaluates the warning.
    f.Plain(*dlg).UrlEdit()->setText(u"http://other/"_s);
    EXPECT_FALSE(dlg->DuplicatesButton()->isVisible());
    f.Plain(*dlg).UrlEdit()->setText(u"http://known/"_s);
    EXPECT_TRUE(dlg->DuplicatesButton()->isVisible());
    dlg->Skip();
    // The second item has a title, so no new retrieval starts. Its URL is new, so the warning
    // hides.
    EXPECT_EQ(f.Plain(*dlg).Retrievals(), 1);
    EXPECT_FALSE(dlg->DuplicatesButton()->isVisible());

    // New folder below the target, selected; cancelled asks change nothing.
    dlg->SetAskFolderName([](QWidget*) { return std::optional<QString>(); });
    dlg->NewFolder();
    EXPECT_TRUE(f.beta->Folders.isEmpty());
    // The answer is trimmed, so " Gamma " becomes "Gamma". The folder is made under the target
    // Beta, Beta's node is expanded and the new folder becomes the target.
    dlg->SetAskFolderName([](QWidget*) { return std::optional<QString>(u" Gamma "_s); });
    dlg->NewFolder();
    ASSERT_EQ(f.beta->Folders.size(), 1);
    CFolder* gamma = f.beta->Folders.first();
    EXPECT_EQ(gamma->Name, u"Gamma"_s);
    EXPECT_EQ(dlg->TargetFolder(), gamma);
    EXPECT_TRUE(dlg->Tree()->ItemOf(f.beta)->isExpanded());
    // The second item now goes into Gamma.
    dlg->Add();
    EXPECT_EQ(Names(gamma), QStringList{u"Has a title"_s});
}

// The page's site icon stands beside its host, drawn for the screen's scale; it follows the URL
// as it is edited and icons stored meanwhile (the page's fetch brings them).
TEST(AddBookmarkDialog, ShowsThePagesSiteIconBesideItsHost) {
    DocFixture f;
    QTemporaryDir dir;
    // The icon cache lives in a temporary folder and must open before any icon can be stored.
    auto cache = std::make_shared<CSiteIconCache>();
    ASSERT_TRUE(cache->Open(dir.filePath(u"icons.sqlite"_s)));
    // Encodes a square of a single colour as PNG bytes, so icons of two sizes can be stored for
    // one page.
    const auto png = [](int side, QColor colour) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return bytes;
    };
    // Stored before the dialog opens, so the first item's icon is available at once.
    ASSERT_TRUE(cache->Put(u"http://red.example/"_s, {png(16, Qt::red), png(32, Qt::red)},
                           ESiteIconSource::Browser));
    CSiteIcons icons(cache);
    CGrabURLs urls;
    urls.Add({true, u"Red"_s, u"http://red.example/"_s});
    CAddBookmarkDialog::CActions actions;
    actions.SiteIcons = &icons;
    // The only difference from DocFixture::Dialog is the SiteIcons action. Without it the icon
    // stays hidden, as the last check shows.
    CAddBookmarkDialog dlg(f.doc, urls, CPlainAddBookmarkSheet::Factory(nullptr), actions, nullptr);
    dlg.show();
    // The centre pixel tells which colour's icon is shown without comparing whole images.
    const auto centre = [&dlg] {
        const QPixmap pixmap = dlg.SiteIcon()->pixmap();
        return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
    };
    ASSERT_TRUE(dlg.SiteIcon()->isVisible());
    EXPECT_EQ(dlg.SiteIcon()->accessibleName(), u"Site icon"_s);
    EXPECT_EQ(dlg.SiteHost()->text(), u"red.example"_s);
    const QPixmap shown = dlg.SiteIcon()->pixmap();
    // The pixmap carries the dialog's device pixel ratio and is 16 logical pixels a side. At a
    // ratio of 2 it measures 32 by 32 device pixels.
    EXPECT_EQ(shown.devicePixelRatio(), dlg.devicePixelRatioF());
    EXPECT_EQ(shown.size(), QSize(16, 16) * dlg.devicePixelRatioF());
    EXPECT_EQ(centre(), QColor(Qt::red));
    // Another page: its icon once it is stored.
    f.Plain(dlg).UrlEdit()->setText(u"https://green.example/a"_s);
    EXPECT_EQ(dlg.SiteHost()->text(), u"green.example"_s);
    EXPECT_NE(centre(), QColor(Qt::green));
    ASSERT_TRUE(cache->Put(u"https://green.example/a"_s, {png(16, Qt::green), png(32, Qt::green)},
                           ESiteIconSource::Web));
    // Once NoteStored reports the newly stored icon, the dialog shows it for the URL being edited.
    icons.NoteStored();
    EXPECT_EQ(centre(), QColor(Qt::green));
    // Without the window's icons there is nothing to show.
    auto plain = f.Dialog(urls);
    EXPECT_FALSE(plain->SiteIcon()->isVisible());
}

TEST(AddBookmarkDialog, EmptiedDocumentClosesTheDialog) {
    DocFixture f;
    CGrabURLs urls = Collection({{"http://a/", true}, {"http://b/", true}});
    auto dlg = f.Dialog(urls);
    // Clear empties the document, and ContentsChanged with HintEmptied announces it. In response
    // the dialog hides itself and drops its target folder.
    f.doc.Clear();
    f.doc.ContentsChanged(CBookmarkDocument::HintEmptied);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->TargetFolder(), nullptr);
    dlg->Add(); // nothing left to add to, nothing happens
    EXPECT_EQ(dlg->Added(), 0);
}

TEST(AddBookmarkCommands, HandedOverPagesAndDocumentBookmarksReachTheDocument) {
    WindowFixture f;
    CMainWindow& w = f.Make();
    // Features().Adding is null when the window has no adding commands, hence the assert.
    CAddBookmarkCommands* add = w.Features().Adding;
    ASSERT_NE(add, nullptr);
    CFolder* shown = f.doc->CurrentFolder();
    int dialogs = 0;
    // The commands hand each dialog they make to this hook. Here the hook adds the current item at
    // once, as a press of Add would.
    add->RunAddDialog = [&](CAddBookmarkDialog& dlg) {
        ++dialogs;
        dlg.Add();
    };
    // The hand-over is answered first; the dialog comes with the event loop.
    w.AddUrls({{u"http://handed.example/"_s, u"Handed over"_s}});
    EXPECT_EQ(dialogs, 0);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(shown->Bookmarks.size(), 1);
    EXPECT_EQ(shown->Bookmarks.first()->Url(), u"http://handed.example/"_s);
    // After the add, the list pane selects the new bookmark.
    EXPECT_EQ(w.ListView()->FirstSelectedBookmark(), shown->Bookmarks.first());

    // A document bookmark: the file URL, named after the file without its extension.
    f.files.answers.push_back(u"/home/user/Reports/annual report.pdf"_s);
    ASSERT_TRUE(w.Actions().Execute(CAddBookmarkCommands::kAddDocumentBookmark));
    ASSERT_EQ(shown->Bookmarks.size(), 2);
    EXPECT_EQ(shown->Bookmarks.last()->Url(), u"file:///home/user/Reports/annual%20report.pdf"_s);
    EXPECT_EQ(shown->Bookmarks.last()->Name, u"annual report"_s);
    // A folder gives a file URL too, named after its last path part since there is no extension to
    // drop.
    f.files.answers.push_back(u"/home/user/Music"_s);
    ASSERT_TRUE(w.Actions().Execute(CAddBookmarkCommands::kAddFolderBookmark));
    EXPECT_EQ(shown->Bookmarks.last()->Url(), u"file:///home/user/Music"_s);
    EXPECT_EQ(shown->Bookmarks.last()->Name, u"Music"_s);

    // No page source in the window: message 254.
    f.prompter.Then(PromptAnswer::Ok);
    ASSERT_TRUE(w.Actions().Execute(Cmd::AddFromBrowser));
    ASSERT_EQ(f.prompter.asked.size(), 1u);
    EXPECT_TRUE(f.prompter.asked[0].text.startsWith(u"Unable to add bookmarks"_s));
    // Three dialogs ran: the hand-over and the two file bookmarks each went through the hook. The
    // failed browser add made none.
    EXPECT_EQ(dialogs, 3);
}

namespace {

class OnePage : public IBrowserPageSource {
public:
    // One active page. AllPages returns the same list, so either list the commands consult holds
    // one entry.
    std::vector<SBrowserPage> ActivePages() override {
        return {{u"http://page.example/"_s, u"Page"_s, QString(), true}};
    }
    std::vector<SBrowserPage> AllPages() override { return ActivePages(); }
};

} // namespace

TEST(AddBookmarkCommands, HotKeysAddFromTheBrowserOnceAndPasteTheClipboard) {
    WindowFixture f;
    // The hot key values are written before Make, so the options the window loads contain them.
    f.store->WriteInt(u"Settings"_s, u"HKAddBookmark"_s, 0x30041);
    f.store->WriteInt(u"Settings"_s, u"HKAddBookmarkClipboard"_s, 0x30056);
    CMainWindow& w = f.Make();
    // Apply runs after Make, which hooked the window into the options, so the window receives the
    // applied settings.
    f.options->Apply();
    CAddBookmarkCommands* add = w.Features().Adding;
    ASSERT_NE(add, nullptr);
    OnePage pages;
    // The services are read, changed and written back, so only the page source is replaced and the
    // others stay.
    CAddBookmarkRequests::Services services = add->Requests().GetServices();
    services.Pages = &pages;
    add->Requests().SetServices(services);
    CFolder* shown = f.doc->CurrentFolder();
    int dialogs = 0;
    add->RunAddDialog = [&](CAddBookmarkDialog& dlg) {
        ++dialogs;
        // A further press while the first run is in progress only brings the window forward.
        f.hotKeys.Press(Hotkey::AddBookmark);
        dlg.Add();
    };
    // The active browser's page (no window matches, so all pages; one page goes straight to
    // the dialog).
    f.hotKeys.Press(Hotkey::AddBookmark);
    // Only one dialog ran, despite the second press inside the hook.
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(shown->Bookmarks.size(), 1);
    EXPECT_EQ(shown->Bookmarks.first()->Url(), u"http://page.example/"_s);
    EXPECT_EQ(shown->Bookmarks.first()->Name, u"Page"_s);

    // The clipboard hot key pastes into the focused pane; text adds the URLs it holds.
    add->RunAddDialog = [&](CAddBookmarkDialog& dlg) {
        ++dialogs;
        dlg.Add();
    };
    // The clipboard command pastes into the active pane, so the list pane is made active first.
    w.PaneCommands().SetActivePane(w.ListView());
    // Only the URL is taken out of the surrounding words.
    QApplication::clipboard()->setText(u"read https://clip.example/x later"_s);
    f.hotKeys.Press(Hotkey::AddBookmarkClipboard);
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(shown->Bookmarks.size(), 2);
    EXPECT_EQ(shown->Bookmarks.last()->Url(), u"https://clip.example/x"_s);
}
