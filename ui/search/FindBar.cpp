/*
 * Builds the find toolbar: a history combo box for the search text, a Find All button with a
 * drop-down of find commands, built-in searches and saved searches, and the wiring between them.
 * Typed text goes into m_finder. After a typing pause, and depending on the auto-find setting, the
 * bar runs FindAll or FindNext through a CPaneFindHost that works on the document, folder tree and
 * bookmark list. Start restores the search text and history from the settings store, and the
 * destructor writes them back. A document signal keeps the finder's folder following the current
 * folder.
 */
#include "ui/search/FindBar.h"

#include "app/OptionsSheet.h"
#include "app/SettingsStore.h"
#include "common/CommandIds.h"
#include "common/DateTime.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "search/HistoryList.h"
#include "store/BookmarkDocument.h"
#include "ui/commands/ActionCollection.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"
#include "ui/search/HistoryCombo.h"
#include "ui/search/SavedSearchMenuActions.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Message ids for StringTable and the prompter; the section and key name the settings entry that
// holds the last search text.
constexpr int kFindCaption = 281;
constexpr int kEmptySearchText = 142;
const QString kFindSection = QStringLiteral("Find");
const QString kTextKey = QStringLiteral("Text");

// Ties each built-in search command to the ready-made finder it runs; CreateMenu, RegisterCommands
// and RunBuiltInSearch all walk this table.
struct BuiltInSearch {
    int command;
    ReadyMadeSearch which;
};

// In the order the menu shows them.
constexpr BuiltInSearch kBuiltInSearches[] = {
    {FindBarCmd::Added7Days, ReadyMadeSearch::Added7Days},
    {FindBarCmd::Added30Days, ReadyMadeSearch::Added30Days},
    {FindBarCmd::Visited7Days, ReadyMadeSearch::Visited7Days},
    {FindBarCmd::Visited30Days, ReadyMadeSearch::Visited30Days},
};

// Default-constructed option values, used by every setting getter when m_services.Options is null.
const COptionsValues& Defaults() {
    static const COptionsValues values;
    return values;
}

} // namespace

// Counts only letters and digits, so spaces and punctuation do not count toward kMinSearchChars:
// "a b!" counts 2.
int CountLettersAndDigits(const QString& text) {
    return int(
        std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }));
}

CFindBar::CFindBar(const CFindBarServices& services, QWidget* parent)
    : QToolBar(StringTable::Text(kFindCaption), parent), m_services(services) {
    // Doc and Actions are required. Tree, List, Options, Store and Prompter may be null and are
    // checked where the bar uses them.
    Q_ASSERT(m_services.Doc && m_services.Actions);
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(StringTable::Text(kFindCaption));
    setMovable(false);
    // Every search, including built-in and saved ones, runs against this one host, and PrepareHost
    // prepares it again before each run.
    m_host = std::make_unique<CPaneFindHost>(*m_services.Doc, m_services.Tree, m_services.List,
                                             m_services.Options);

    auto* caption = new QLabel(StringTable::Text(kFindCaption) + QLatin1Char(' '), this);
    m_box = new CHistoryCombo(FindHistory::MakeFindBox(), this);
    m_box->setObjectName(QStringLiteral("findBox"));
    m_box->setMinimumContentsLength(24);
    m_box->setAccessibleName(tr("Find text"));
    m_box->lineEdit()->setPlaceholderText(tr("Search bookmarks"));
    // Filtering both the combo box and its line edit lets HandleKey see key presses whichever of
    // the two has the focus.
    m_box->installEventFilter(this);
    m_box->lineEdit()->installEventFilter(this);
    caption->setBuddy(m_box);
    addWidget(caption);
    addWidget(m_box);
    // Giving the bar the focus puts it into the box.
    setFocusProxy(m_box);

    CreateMenu();
    m_findAllButton = new QToolButton(this);
    m_findAllButton->setObjectName(QStringLiteral("findAllButton"));
    m_findAllButton->setDefaultAction(m_services.Actions->Action(FindBarCmd::FindAll));
    m_findAllButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Clicking the main part of the button runs Find All; its arrow opens m_menu, which holds the
    // same actions.
    m_findAllButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_findAllButton->setMenu(m_menu);
    addWidget(m_findAllButton);

    m_typingTimer = new QTimer(this);
    m_typingTimer->setObjectName(QStringLiteral("findTypingTimer"));
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(kTypingDelayMs);
    connect(m_typingTimer, &QTimer::timeout, this, &CFindBar::OnTypingPause);
    // textEdited is emitted for user edits only, not for programmatic setText, so the text
    // restored in Start does not start a search.
    connect(m_box->lineEdit(), &QLineEdit::textEdited, this, &CFindBar::OnTextEdited);
    connect(m_box, qOverload<int>(&QComboBox::activated), this, &CFindBar::OnEntryChosen);

    // Start writes the restored text into the box, so it runs only after the box and the timer
    // exist.
    Start();
    RegisterCommands();
}

CFindBar::~CFindBar() {
    // Stopped first so no pending typing search fires while the bar is torn down.
    m_typingTimer->stop();
    ISettingsStore* store = m_services.Store;
    if (!store)
        return;
    // With history keeping off, the entries are cleared before SaveHistory writes the history out.
    if (!KeepHistory())
        m_box->ClearHistory(nullptr, false);
    m_box->SaveHistory(*store);
    // The search text is saved even when history is off; Start reads it back from the same section
    // and key.
    store->WriteText(kFindSection, kTextKey, m_finder.Text);
}

void CFindBar::Start() {
    ISettingsStore* store = m_services.Store;
    const QString text = store ? store->GetText(kFindSection, kTextKey) : QString();
    m_finder.Text = text;
    m_box->SetText(text);
    if (store && KeepHistory()) {
        FindHistory::StartFindBarHistory(m_box->History(), *store);
        m_box->ShowHistory();
        // A restored entry's text becomes the finder's; otherwise the search text stays.
        if (m_box->History().Selected() >= 0 || !m_box->History().EditText().isEmpty())
            m_finder.Text = m_box->Text();
        else
            m_box->SetText(text);
    }
    // The finder starts in the current folder and follows every later change through the signal,
    // whose connection is held in m_folderChanged.
    CBookmarkDocument& doc = *m_services.Doc;
    m_finder.Folder = doc.CurrentFolder();
    m_folderChanged =
        doc.CurrentFolderChanged.connect([this](CFolder* folder) { m_finder.Folder = folder; });
}

void CFindBar::CreateMenu() {
    CActionCollection& actions = *m_services.Actions;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("findBarMenu"));
    QAction* findAll = actions.Action(FindBarCmd::FindAll);
    m_menu->addAction(findAll);
    m_menu->setDefaultAction(findAll);
    m_menu->addAction(actions.Action(FindBarCmd::FindNext));
    m_menu->addAction(actions.Action(FindBarCmd::AdvancedFind));
    m_menu->addSeparator();

    QMenu* builtIn = m_menu->addMenu(tr("&Built-in searches"));
    builtIn->setObjectName(QStringLiteral("builtInSearchesMenu"));
    // A built-in search whose command has no action in the collection is left out of the submenu.
    for (const BuiltInSearch& search : kBuiltInSearches) {
        if (QAction* action = actions.Action(search.command))
            builtIn->addAction(action);
    }
    m_savedMenu = m_menu->addMenu(tr("&Saved searches"));
    m_savedMenu->setObjectName(QStringLiteral("savedSearchesMenu"));
    m_menu->addSeparator();

    m_menu->addAction(actions.Action(FindBarCmd::ClearAllSearchHistory));
    m_menu->addAction(actions.Action(FindBarCmd::SearchOptions));

    // Each time the menu opens: the saved searches as they are now, the command states.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        FillSavedSearches();
        m_services.Actions->UpdateAll();
    });
    // Filled once here as well, so the saved-search submenu has its entries before the menu is
    // first shown.
    FillSavedSearches();
}

void CFindBar::FillSavedSearches() {
    // Each chosen entry calls RunSavedSearch with its id; the handler ignores the second argument.
    SavedSearchMenuActions::Fill(m_savedMenu, m_savedFill, m_services.Doc->SavedSearches(),
                                 *m_services.Actions,
                                 [this](qint32 id, int) { RunSavedSearch(id); });
}

void CFindBar::RegisterCommands() {
    CActionCollection& actions = *m_services.Actions;
    actions.SetHandler(FindBarCmd::FindAll, [this] { FindAll(); });
    actions.SetHandler(FindBarCmd::FindNext, [this] { FindNext(); });
    // The commands of the bar's menu.
    for (const BuiltInSearch& search : kBuiltInSearches) {
        const int command = search.command;
        // command is captured by value; RunBuiltInSearch looks it up in kBuiltInSearches again.
        actions.SetHandler(command, [this, command] { RunBuiltInSearch(command); });
    }
    actions.SetHandler(FindBarCmd::ClearAllSearchHistory, [this] { ClearAllSearchHistory(); });
    actions.SetHandler(FindBarCmd::SearchOptions, [this] { ShowSearchOptions(); });
}

// --- settings ---

int CFindBar::AutoFind() const {
    const COptionsValues& o = m_services.Options ? *m_services.Options : Defaults();
    // Clamped to the three modes OnTypingPause knows: 0 means no search while typing, 1 means Find
    // All and 2 means Find Next. A stored 5 acts as 2, and -1 acts as 0.
    return std::clamp(o.FindBarAutoFind, 0, 2);
}

bool CFindBar::Beep() const {
    return (m_services.Options ? *m_services.Options : Defaults()).FindBarBeep;
}

bool CFindBar::KeepHistory() const {
    return (m_services.Options ? *m_services.Options : Defaults()).FindBarHistory;
}

// --- typing ---

void CFindBar::OnTextEdited(const QString& text) {
    m_finder.Text = text;
    const int letters = CountLettersAndDigits(text);
    // Below the minimum, the not-found mark is removed at once, even when auto-find is off.
    if (letters < kMinSearchChars)
        ShowNotFound(false);
    if (AutoFind() == 0)
        return;
    // A space typed at the end starts a new word: the search waits for it.
    if (text.endsWith(QLatin1Char(' ')) && m_box->lineEdit()->cursorPosition() == text.size())
        return;
    // start restarts a running single-shot timer, so the search runs kTypingDelayMs after the last
    // qualifying keystroke.
    if (letters >= kMinSearchChars)
        m_typingTimer->start();
}

void CFindBar::OnTypingPause() {
    m_typingTimer->stop();
    if (m_box->Text().isEmpty())
        return;
    if (AutoFind() == 2)
        FindNext();
    else if (AutoFind() == 1)
        FindAll();
}

void CFindBar::OnEntryChosen(int index) {
    const QString entry = m_box->itemText(index);
    if (entry.isEmpty())
        return;
    m_finder.Text = entry;
    // Runs on the next event-loop pass rather than inside the activated signal; FindAll then takes
    // its text from the box.
    QTimer::singleShot(0, this, [this] { FindAll(); });
}

// --- the searches ---

void CFindBar::PrepareHost() {
    m_host->Prepare(m_services.Prompter, AutoFind());
}

void CFindBar::ShowNotFound(bool notFound) {
    m_box->SetNotFound(notFound);
}

int CFindBar::FindAll() {
    m_typingTimer->stop();
    // The search always uses the text now in the box, which replaces whatever m_finder held.
    m_finder.Text = m_box->Text();
    PrepareHost();
    const int mode = AutoFind();
    // The second argument is true whenever auto-find is on, the same quiet flag that FindNext
    // passes.
    const int found = m_finder.FindAll(*m_host, mode != 0);
    ShowNotFound(found == 0);
    if (found == 0) {
        // When nothing is found in manual mode, the focus and a full selection go back to the box
        // for retyping; in auto modes there is only a beep, if enabled.
        if (mode == 0)
            FocusBox();
        else if (Beep())
            QApplication::beep();
    }
    return found;
}

bool CFindBar::FindNext() {
    m_typingTimer->stop();
    m_finder.Text = m_box->Text();
    // Blank or whitespace-only text gets warning message kEmptySearchText instead of a search.
    if (m_finder.Text.trimmed().isEmpty()) {
        if (m_services.Prompter)
            m_services.Prompter->Ask(kEmptySearchText, PromptButtons::Ok, PromptIcon::Warning);
        FocusBox();
        return false;
    }
    m_finder.StartOver = false;
    PrepareHost();
    const bool quiet = AutoFind() != 0;
    const bool found = m_finder.FindNext(*m_host, quiet);
    if (!found && quiet && Beep())
        QApplication::beep();
    ShowNotFound(!found);
    return found;
}

int CFindBar::RunBuiltInSearch(int command) {
    for (const BuiltInSearch& search : kBuiltInSearches) {
        if (search.command != command)
            continue;
        // A fresh finder for each run, built for the current time, so the text and flags of
        // m_finder are left untouched.
        CBookmarkFinder finder =
            CBookmarkFinder::ReadyMade(search.which, COleDateTime::GetCurrentTime());
        PrepareHost();
        return finder.FindAll(*m_host, false);
    }
    // -1 marks a command that is not in kBuiltInSearches.
    return -1;
}

int CFindBar::RunSavedSearch(qint32 id) {
    PrepareHost();
    return SavedSearchMenu::RunSavedSearch(m_services.Doc->SavedSearches(), id, *m_host);
}

void CFindBar::ClearAllSearchHistory() {
    // The text in the box stays.
    m_box->SetText(m_box->Text());
    // Without a settings store only the in-memory history is cleared.
    if (m_services.Store)
        FindHistory::ClearAllSearchHistory(m_box->History(), *m_services.Store);
    else
        m_box->History().ClearHistory(nullptr, false);
    m_box->ShowHistory();
}

void CFindBar::ShowSearchOptions() {
    COptionsSheet* options = m_services.Options;
    if (!options) {
        // Without an options sheet the Options command runs with no page chosen.
        m_services.Actions->Execute(FindBarCmd::Options);
        return;
    }
    // StartPage is switched to the search page only for this Execute and then restored, so a later
    // plain Options command opens on its previous page. A negative SearchOptionsPage leaves the
    // page unchanged.
    const int page = options->StartPage;
    if (m_services.SearchOptionsPage >= 0)
        options->StartPage = m_services.SearchOptionsPage;
    m_services.Actions->Execute(FindBarCmd::Options);
    options->StartPage = page;
}

void CFindBar::FocusBox() {
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->lineEdit()->selectAll();
}

void CFindBar::SetScope(bool includeSubfolders) {
    // Both scope flags are cleared, then IncludeSubfolders is set as asked, so AllFolders is
    // always off after this call.
    m_finder.SetFlag(FindFlag::AllFolders | FindFlag::IncludeSubfolders, false);
    m_finder.SetFlag(FindFlag::IncludeSubfolders, includeSubfolders);
    m_finder.Folder = m_services.Doc->CurrentFolder();
}

// --- keys ---

bool CFindBar::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the box or its line edit are handled here; everything else goes to the
    // base filter.
    if ((watched == m_box || watched == m_box->lineEdit()) && event->type() == QEvent::KeyPress &&
        HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QToolBar::eventFilter(watched, event);
}

bool CFindBar::HandleKey(QKeyEvent* key) {
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool interact =
        (m_services.Options ? *m_services.Options : Defaults()).FindBarListInteract;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            FindAll();
            return true;
        }
        // Shift+Enter opens the list's selected bookmark, but only when list interaction is
        // enabled.
        if (mods == Qt::ShiftModifier && interact) {
            OpenSelectedBookmark();
            return true;
        }
        return false;
    case Qt::Key_Tab:
        // Tab jumps straight to the bookmark list and Backtab to the folder tree, bypassing the
        // toolbar's own focus chain.
        if (mods == Qt::NoModifier && m_services.List) {
            m_services.List->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    case Qt::Key_Backtab:
        if (m_services.Tree) {
            m_services.Tree->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Shift+Up and Shift+Down move the list selection while the focus stays in the box.
        if (mods == Qt::ShiftModifier && interact) {
            MoveListSelection(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CFindBar::MoveListSelection(int step) {
    CBookmarkList* list = m_services.List;
    if (!list || !list->model())
        return;
    const int rows = list->model()->rowCount();
    if (rows == 0)
        return;
    const int current = list->currentIndex().row();
    // With no current row the first row is selected; otherwise the step is clamped to the list.
    // With 5 rows, current row 4 and step 1, the result stays 4.
    const int next = current < 0 ? 0 : std::clamp(current + step, 0, rows - 1);
    const QModelIndex index = list->model()->index(next, 0);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    list->scrollTo(index);
}

void CFindBar::OpenSelectedBookmark() {
    CBookmarkList* list = m_services.List;
    CBookmark* bookmark = list ? list->FirstSelectedBookmark() : nullptr;
    if (!bookmark)
        return;
    const bool locate = (m_services.Options ? *m_services.Options : Defaults()).FindBarClickLocate;
    // Locating happens only while the list shows the document's search results and the bookmark
    // has a parent; otherwise the normal open command runs.
    if (locate && list->Folder() == &m_services.Doc->SearchResults() && bookmark->Parent) {
        // Locate: the bookmark in its own folder.
        PrepareHost();
        // indexOf gives the bookmark's position among its parent's bookmarks, which the host uses
        // to show that row.
        m_host->ShowBookmark(bookmark->Parent, bookmark->Parent->Bookmarks.indexOf(bookmark),
                             false);
        return;
    }
    m_services.Actions->Execute(Cmd::OpenBookmark);
}

void CFindBar::hideEvent(QHideEvent* event) {
    QToolBar::hideEvent(event);
    // Hidden by the user (not with the window) while the history is not kept: forget it.
    if (isHidden() && !KeepHistory())
        m_box->ClearHistory(m_services.Store, true);
}
