/*
 * Builds the pages of the Options dialog: General, Bookmark & folder, Search, Hotkey and Startup.
 * Each constructor first lays out grouped controls made by the OptionsFields helpers, then loads
 * the values it was given into them, and only then connects the toggles that keep dependent
 * controls in step. Store later copies the control states back into a values object. Only the
 * Bookmark page reads typed numbers, so only its Store can refuse. The General page keeps a
 * reference to the dialog's values so that its three sub-dialogs can edit them directly.
 */
#include "ui/dialogs/OptionsPages.h"

#include "app/OptionsSheet.h"
#include "ui/dialogs/HotKeyEdit.h"
#include "ui/dialogs/OptionsFields.h"
#include "ui/dialogs/OptionsSubDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace OptionsFields;

namespace {

// Numbered texts for the entries of the zoom lists and the search-as-you-type list; MakeChoices
// builds each list from one of these and the values passed beside it.
constexpr int kStringZoom = 341;
constexpr int kStringAutoFind = 346;
// Left margin, in pixels, that Indented gives a control placed under the one it depends on.
constexpr int kIndent = 22;

QGroupBox* Group(const QString& title, QWidget* parent) {
    return new QGroupBox(title, parent);
}

// A control placed below another and indented, to show that it depends on it.
QHBoxLayout* Indented(QWidget* widget) {
    // The trailing stretch keeps the widget at its natural width on the left instead of letting it
    // spread across the row.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kIndent, 0, 0, 0);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

// Label first, then its control, then a stretch, so the pair stays together at the left edge.
QHBoxLayout* LabelledRow(QLabel* label, QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

QComboBox* ZoomChoices(const QString& name, QWidget* parent) {
    // Nine levels, 100 to 300 in steps of 25, shared by the bookmark list and the folder tree;
    // Store reads back one of these values through SelectedValue.
    return MakeChoices(name, kStringZoom, {100, 125, 150, 175, 200, 225, 250, 275, 300}, parent);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// General

COptionsGeneralPage::COptionsGeneralPage(COptionsValues& values,
                                         const COptionsDialogContext& context, QWidget* parent)
    : COptionsPage(parent), m_values(values), m_context(context) {
    setObjectName(QStringLiteral("GeneralPage"));

    auto* windowGroup = Group(QStringLiteral("Main window"), this);
    m_minOnOpen = MakeCheck(QStringLiteral("&Minimize after opening a bookmark"),
                            QStringLiteral("MinOnOpenBM"), windowGroup);
    m_minOnSwitch = MakeCheck(QStringLiteral("Minimize when another program becomes &active"),
                              QStringLiteral("MinOnSwitch"), windowGroup);
    m_minOnClose = MakeCheck(QStringLiteral("The &close button minimizes the window"),
                             QStringLiteral("MinOnClose"), windowGroup);
    m_alwaysOnTop =
        MakeCheck(QStringLiteral("Always on &top"), QStringLiteral("AlwaysOnTop"), windowGroup);
    m_trayIcon = MakeCheck(QStringLiteral("Show an icon in the &notification area"),
                           QStringLiteral("TrayIcon"), windowGroup);
    m_hideOnMin = MakeCheck(QStringLiteral("&Hide from the taskbar when minimized"),
                            QStringLiteral("HideOnMin"), windowGroup);
    auto* windowLayout = new QVBoxLayout(windowGroup);
    windowLayout->addWidget(m_minOnOpen);
    windowLayout->addWidget(m_minOnSwitch);
    windowLayout->addWidget(m_minOnClose);
    windowLayout->addWidget(m_alwaysOnTop);
    windowLayout->addWidget(m_trayIcon);
    // Indented under the tray icon box because it is only enabled while that box is checked (see
    // SetDependent below).
    windowLayout->addLayout(Indented(m_hideOnMin));

    auto* file = Group(QStringLiteral("Bookmark file and info bar"), this);
    m_watchDoc = MakeCheck(QStringLiteral("&Watch the bookmark file for changes by other programs"),
                           QStringLiteral("WatchDoc"), file);
    m_infoBar = new QLineEdit(file);
    m_infoBar->setObjectName(QStringLiteral("InfoBarTxt"));
    // The tooltip is the only guide to the placeholders; the text itself is stored as typed, with
    // no check here.
    m_infoBar->setToolTip(
        QStringLiteral("The text shown below the panes for the selected bookmark: %1 name, "
                       "%2 URL, %3 first comment line, %21 folder path, %23 tags, %% a percent "
                       "sign."));
    auto* fileLayout = new QGridLayout(file);
    // The watch box spans both columns, and row 1 holds the label and the edit; the stretch on
    // column 1 lets the edit take the spare width.
    fileLayout->addWidget(m_watchDoc, 0, 0, 1, 2);
    fileLayout->addWidget(MakeLabel(QStringLiteral("&Info bar text:"), m_infoBar, file), 1, 0);
    fileLayout->addWidget(m_infoBar, 1, 1);
    fileLayout->setColumnStretch(1, 1);

    auto* more = Group(QStringLiteral("More settings"), this);
    auto* confirmations =
        MakeButton(QStringLiteral("C&onfirmations..."), QStringLiteral("Confirmations"), more);
    // "&&" shows a literal ampersand, so the mnemonic of this button is the B.
    auto* backup = MakeButton(QStringLiteral("Auto-save && &Backup..."),
                              QStringLiteral("AutoSaveBackup"), more);
    auto* pageSetup =
        MakeButton(QStringLiteral("&Page setup..."), QStringLiteral("PageSetup"), more);
    auto* moreLayout = new QHBoxLayout(more);
    moreLayout->addWidget(confirmations);
    moreLayout->addWidget(backup);
    moreLayout->addWidget(pageSetup);
    moreLayout->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(windowGroup);
    layout->addWidget(file);
    layout->addWidget(more);
    layout->addStretch(1);

    m_minOnOpen->setChecked(values.MinOnOpenBM);
    m_minOnSwitch->setChecked(values.MinOnSwitch);
    m_minOnClose->setChecked(values.MinOnClose);
    m_alwaysOnTop->setChecked(values.AlwaysOnTop);
    m_trayIcon->setChecked(values.TrayIcon);
    m_hideOnMin->setChecked(values.HideOnMin);
    // Called after setChecked so that the tray icon's state wins: with TrayIcon false and
    // HideOnMin true, the box shows cleared and disabled, and Store then writes HideOnMin false.
    SetDependent(m_hideOnMin, values.TrayIcon);
    m_watchDoc->setChecked(values.WatchDoc);
    m_infoBar->setText(values.InfoBarTxt);

    // Connected after the initial load, so loading the check states fires no toggles; the
    // SetDependent call above covers the starting state.
    connect(m_trayIcon, &QCheckBox::toggled, this,
            [this](bool on) { SetDependent(m_hideOnMin, on); });
    connect(confirmations, &QPushButton::clicked, this,
            [this] { COptionsConfirmDialog(m_values, m_context, window()).exec(); });
    connect(backup, &QPushButton::clicked, this,
            [this] { COptionsBackupDialog(m_values, m_context, window()).exec(); });
    connect(pageSetup, &QPushButton::clicked, this,
            [this] { COptionsPageSetupDialog(m_values, m_context, window()).exec(); });
}

// Answers true every time and ignores the prompter, because this page has no typed value to check.
bool COptionsGeneralPage::Store(COptionsValues& values, IPrompter&) {
    values.MinOnOpenBM = m_minOnOpen->isChecked();
    values.MinOnSwitch = m_minOnSwitch->isChecked();
    values.MinOnClose = m_minOnClose->isChecked();
    values.AlwaysOnTop = m_alwaysOnTop->isChecked();
    values.TrayIcon = m_trayIcon->isChecked();
    values.HideOnMin = m_hideOnMin->isChecked();
    values.WatchDoc = m_watchDoc->isChecked();
    values.InfoBarTxt = m_infoBar->text();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bookmark & folder

COptionsBookmarkPage::COptionsBookmarkPage(const COptionsValues& values, QWidget* parent)
    : COptionsPage(parent) {
    setObjectName(QStringLiteral("BookmarkPage"));

    auto* list = Group(QStringLiteral("Bookmark list"), this);
    m_gridLines = MakeCheck(QStringLiteral("Show &grid lines"), QStringLiteral("GridLines"), list);
    m_infoTip = MakeCheck(QStringLiteral("Show &info tips for"), QStringLiteral("InfoTip"), list);
    // At most four digits; the range itself is checked only in Store.
    m_infoTipDur = MakeNumberBox(QStringLiteral("InfoTipDur"), 4, list);
    // This box has no label of its own (the check box beside it says what it is for), so it gets
    // an accessible name directly.
    m_infoTipDur->setAccessibleName(QStringLiteral("Info tip seconds"));
    m_oneClick = MakeCheck(QStringLiteral("Open bookmarks with a &single click"),
                           QStringLiteral("1Click"), list);
    m_clkRename = MakeCheck(QStringLiteral("Click the selected bookmark to &rename it"),
                            QStringLiteral("ClkRenameBM"), list);
    m_editOnDrop = MakeCheck(QStringLiteral("&Edit the properties of a dropped bookmark"),
                             QStringLiteral("EditOnDrop"), list);
    m_siteIconsFromWeb = MakeCheck(QStringLiteral("Get site ic&ons from the web"),
                                   QStringLiteral("SiteIconsFromWeb"), list);
    m_siteIconsFromWeb->setToolTip(
        QStringLiteral("When asked to, and from the pages the dead link check and \"Retrieve "
                       "from website\" fetch anyway. Icons from the browsers are always kept."));
    m_bookmarkZoom = ZoomChoices(QStringLiteral("BookmarkPaneZoom"), list);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->addWidget(m_gridLines);
    auto* tipRow = new QHBoxLayout;
    tipRow->addWidget(m_infoTip);
    tipRow->addWidget(m_infoTipDur);
    tipRow->addWidget(new QLabel(QStringLiteral("seconds"), list));
    tipRow->addStretch(1);
    listLayout->addLayout(tipRow);
    listLayout->addWidget(m_oneClick);
    listLayout->addLayout(Indented(m_clkRename));
    listLayout->addWidget(m_editOnDrop);
    listLayout->addWidget(m_siteIconsFromWeb);
    listLayout->addLayout(LabelledRow(
        MakeLabel(QStringLiteral("Text si&ze:"), m_bookmarkZoom, list), m_bookmarkZoom));
    // Set after MakeLabel, which gives the buddy the label's name; this later call replaces it
    // with a name that tells this list apart from the folder tree's.
    m_bookmarkZoom->setAccessibleName(QStringLiteral("Bookmark list text size"));

    auto* passwords = Group(QStringLiteral("Typing passwords"), this);
    m_pwdFallbackDomain =
        MakeCheck(QStringLiteral("When no URL matches exactly, use a bookmark of the same &domain"),
                  QStringLiteral("PwdFallbackDomain"), passwords);
    m_pwdFallbackSelected =
        MakeCheck(QStringLiteral("As a last resort, use the selected b&ookmark"),
                  QStringLiteral("PwdFallbackSelected"), passwords);
    // At most four digits, which still allows the 3600 upper limit that Store checks.
    m_clipboardClearSecs = MakeNumberBox(QStringLiteral("PwdClipboardClearSecs"), 4, passwords);
    m_clipboardClearSecs->setAccessibleName(
        QStringLiteral("Seconds before a copied password is cleared from the clipboard"));
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(
        MakeLabel(QStringLiteral("Clear a copied password from the clip&board after"),
                  m_clipboardClearSecs, passwords));
    clearRow->addWidget(m_clipboardClearSecs);
    clearRow->addWidget(new QLabel(QStringLiteral("seconds"), passwords));
    clearRow->addStretch(1);
    auto* passwordLayout = new QVBoxLayout(passwords);
    passwordLayout->addWidget(m_pwdFallbackDomain);
    passwordLayout->addWidget(m_pwdFallbackSelected);
    passwordLayout->addLayout(clearRow);

    auto* folders = Group(QStringLiteral("Folder tree"), this);
    m_autoSort = MakeCheck(QStringLiteral("&Keep folders sorted by name"),
                           QStringLiteral("FolderAutoSortByName"), folders);
    m_singleExpand = MakeCheck(QStringLiteral("E&xpanding a folder collapses the others"),
                               QStringLiteral("FolderSingleExpand"), folders);
    m_emptyTrash = MakeCheck(QStringLiteral("Empty Deleted Bookmarks on e&xit"),
                             QStringLiteral("EmptyTrashOnExit"), folders);
    m_folderZoom = ZoomChoices(QStringLiteral("FolderPaneZoom"), folders);
    auto* folderLayout = new QVBoxLayout(folders);
    folderLayout->addWidget(m_autoSort);
    folderLayout->addWidget(m_singleExpand);
    folderLayout->addWidget(m_emptyTrash);
    folderLayout->addLayout(
        LabelledRow(MakeLabel(QStringLiteral("Te&xt size:"), m_folderZoom, folders), m_folderZoom));
    m_folderZoom->setAccessibleName(QStringLiteral("Folder tree text size"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(passwords);
    layout->addWidget(folders);
    layout->addStretch(1);

    m_gridLines->setChecked(values.GridLines);
    m_siteIconsFromWeb->setChecked(values.SiteIconsFromWeb);
    m_infoTip->setChecked(values.InfoTip);
    m_infoTipDur->setText(QString::number(values.InfoTipDur));
    // The duration text is loaded even when the box starts disabled, so checking the info tip box
    // shows the stored number again.
    m_infoTipDur->setEnabled(values.InfoTip);
    m_oneClick->setChecked(values.OneClick);
    m_clkRename->setChecked(values.ClkRenameBM);
    // Inverted dependency: click-to-rename is only offered while single-click opening is off. With
    // OneClick true, the rename box is shown cleared and disabled, and Store writes ClkRenameBM
    // false.
    SetDependent(m_clkRename, !values.OneClick);
    m_editOnDrop->setChecked(values.EditOnDrop);
    // The stored zoom goes through COptionsSheet::NearestZoom before it is matched against the
    // nine list values.
    SelectValue(m_bookmarkZoom, COptionsSheet::NearestZoom(values.BookmarkPaneZoom));
    m_pwdFallbackDomain->setChecked(values.PwdFallbackDomain);
    m_pwdFallbackSelected->setChecked(values.PwdFallbackSelected);
    m_clipboardClearSecs->setText(QString::number(values.PwdClipboardClearSecs));
    m_autoSort->setChecked(values.FolderAutoSortByName);
    m_singleExpand->setChecked(values.FolderSingleExpand);
    m_emptyTrash->setChecked(values.EmptyTrashOnExit);
    SelectValue(m_folderZoom, COptionsSheet::NearestZoom(values.FolderPaneZoom));

    // The toggled signal drives setEnabled directly, matching the initial setEnabled call above.
    connect(m_infoTip, &QCheckBox::toggled, m_infoTipDur, &QWidget::setEnabled);
    connect(m_oneClick, &QCheckBox::toggled, this,
            [this](bool on) { SetDependent(m_clkRename, !on); });
}

bool COptionsBookmarkPage::Store(COptionsValues& values, IPrompter& prompter) {
    // Starts from the stored duration, so with the info tip off the disabled box is not read: text
    // such as "abc" is then neither refused nor stored, and InfoTipDur stays as it was.
    int infoTipDur = values.InfoTipDur;
    if (m_infoTip->isChecked() && !ReadInt(prompter, m_infoTipDur, 1, 1000, infoTipDur))
        return false;
    int clearSecs = values.PwdClipboardClearSecs;
    // The clipboard delay is always checked, with or without the fallbacks: "0" or "3601" is
    // refused, while "1" and "3600" pass.
    if (!ReadInt(prompter, m_clipboardClearSecs, 1, 3600, clearSecs))
        return false;
    // No field is written until both numbers have passed, so a refused value leaves values just as
    // they were and the user stays on the page.
    values.PwdClipboardClearSecs = clearSecs;
    values.GridLines = m_gridLines->isChecked();
    values.SiteIconsFromWeb = m_siteIconsFromWeb->isChecked();
    values.InfoTip = m_infoTip->isChecked();
    values.InfoTipDur = infoTipDur;
    values.OneClick = m_oneClick->isChecked();
    values.ClkRenameBM = m_clkRename->isChecked();
    values.EditOnDrop = m_editOnDrop->isChecked();
    // The value of the selected entry, such as 150, not its index in the list.
    values.BookmarkPaneZoom = SelectedValue(m_bookmarkZoom);
    values.PwdFallbackDomain = m_pwdFallbackDomain->isChecked();
    values.PwdFallbackSelected = m_pwdFallbackSelected->isChecked();
    values.FolderAutoSortByName = m_autoSort->isChecked();
    values.FolderSingleExpand = m_singleExpand->isChecked();
    values.EmptyTrashOnExit = m_emptyTrash->isChecked();
    values.FolderPaneZoom = SelectedValue(m_folderZoom);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Search

COptionsSearchPage::COptionsSearchPage(const COptionsValues& values,
                                       const COptionsDialogContext& context, QWidget* parent)
    : COptionsPage(parent) {
    setObjectName(QStringLiteral("SearchPage"));

    auto* findBar = Group(QStringLiteral("Find bar"), this);
    m_autoFind =
        MakeChoices(QStringLiteral("FindBarAutoFind"), kStringAutoFind, {0, 1, 2}, findBar);
    m_listInteract = MakeCheck(
        QStringLiteral("Shift+Enter, Shift+Up and Shift+Down select &bookmarks while typing"),
        QStringLiteral("FindBarListInteract"), findBar);
    m_focus =
        MakeCheck(QStringLiteral("Put the &focus in the find box when the window is activated"),
                  QStringLiteral("FindBarFocus"), findBar);
    m_beep = MakeCheck(QStringLiteral("B&eep when nothing is found"), QStringLiteral("FindBarBeep"),
                       findBar);
    m_clickLocate = MakeCheck(
        QStringLiteral("Double-click or Enter on a search result shows it in its &folder"),
        QStringLiteral("FindBarClickLocate"), findBar);
    auto* findLayout = new QVBoxLayout(findBar);
    findLayout->addLayout(LabelledRow(
        MakeLabel(QStringLiteral("&Search as you type:"), m_autoFind, findBar), m_autoFind));
    findLayout->addWidget(m_listInteract);
    findLayout->addWidget(m_focus);
    findLayout->addWidget(m_beep);
    findLayout->addWidget(m_clickLocate);

    auto* history = Group(QStringLiteral("Search history"), this);
    m_history = MakeCheck(QStringLiteral("&Remember the search history between runs"),
                          QStringLiteral("FindBarHistory"), history);
    m_clearHistory = MakeButton(QStringLiteral("&Clear all search history"),
                                QStringLiteral("ClearSearchHistory"), history);
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->addWidget(m_history);
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(m_clearHistory);
    clearRow->addStretch(1);
    historyLayout->addLayout(clearRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(findBar);
    layout->addWidget(history);
    layout->addStretch(1);

    // Stored values are matched against the entries' values, not their positions in the list.
    SelectValue(m_autoFind, values.FindBarAutoFind);
    m_listInteract->setChecked(values.FindBarListInteract);
    m_focus->setChecked(values.FindBarFocus);
    m_beep->setChecked(values.FindBarBeep);
    m_history->setChecked(values.FindBarHistory);
    m_clickLocate->setChecked(values.FindBarClickLocate);

    // The lambda holds its own copy of the callback, not a reference into the context. The button
    // is enabled only when the context supplies a non-empty callback, so clear() is never called
    // while empty.
    const std::function<void()> clear = context.clearSearchHistory;
    m_clearHistory->setEnabled(static_cast<bool>(clear));
    connect(m_clearHistory, &QPushButton::clicked, this, [this, clear] {
        clear();
        // Nothing left to clear until something is searched again.
        m_clearHistory->setEnabled(false);
    });
}

bool COptionsSearchPage::Store(COptionsValues& values, IPrompter&) {
    values.FindBarAutoFind = SelectedValue(m_autoFind);
    values.FindBarListInteract = m_listInteract->isChecked();
    values.FindBarFocus = m_focus->isChecked();
    values.FindBarBeep = m_beep->isChecked();
    values.FindBarHistory = m_history->isChecked();
    values.FindBarClickLocate = m_clickLocate->isChecked();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Hotkey

namespace {

// One row of the hotkey table: id indexes m_edits and selects a field through HotkeyField, name
// becomes the edit's object name, and label is the mnemonic text of its label.
struct HotkeyRow {
    int id;
    const char* name;
    const char* label;
};

// In the order of the settings.
constexpr HotkeyRow kHotkeyRows[] = {
    {Hotkey::AddBookmark, "HKAddBookmark", "Add the page of the active &browser:"},
    {Hotkey::AddBookmarkClipboard, "HKAddBookmarkClipboard", "Add a bookmark from the &clipboard:"},
    {Hotkey::MainWindow, "HKMainWnd", "Show or hide the &main window:"},
    {Hotkey::User, "HKUser", "Type the &user name:"},
    {Hotkey::Password, "HKPwd", "Type the &password:"},
    {Hotkey::Custom, "HKCustom", "Type the custom &text:"},
};

// Returns a reference, so the constructor reads through it and Store writes through it. Any id not
// listed, not just Hotkey::Custom, falls to HKCustom.
int& HotkeyField(COptionsValues& values, int id) {
    switch (id) {
    case Hotkey::AddBookmark:
        return values.HKAddBookmark;
    case Hotkey::AddBookmarkClipboard:
        return values.HKAddBookmarkClipboard;
    case Hotkey::MainWindow:
        return values.HKMainWnd;
    case Hotkey::User:
        return values.HKUser;
    case Hotkey::Password:
        return values.HKPwd;
    default:
        return values.HKCustom;
    }
}

bool TypesLogOnDetails(int id) {
    // These three ids decide both the group a row goes into and whether its edit refuses Alt.
    return id == Hotkey::User || id == Hotkey::Password || id == Hotkey::Custom;
}

} // namespace

COptionsHotkeyPage::COptionsHotkeyPage(const COptionsValues& values, QWidget* parent)
    : COptionsPage(parent) {
    setObjectName(QStringLiteral("HotkeyPage"));

    auto* bookmarks = Group(QStringLiteral("Hotkeys that work in every program"), this);
    auto* logOn = Group(QStringLiteral("Hotkeys that type the log-on details of a bookmark"), this);
    auto* bookmarkGrid = new QGridLayout(bookmarks);
    auto* logOnGrid = new QGridLayout(logOn);
    int bookmarkRow = 0;
    int logOnRow = 0;
    // HotkeyField needs a non-const reference while values is const, so the edits are loaded from
    // a local copy; nothing is written back to the caller's values.
    COptionsValues copy = values;
    // The table order sets the row order inside each group; every row lands in exactly one of the
    // two grids.
    for (const HotkeyRow& row : kHotkeyRows) {
        const bool logOnKey = TypesLogOnDetails(row.id);
        QWidget* group = logOnKey ? logOn : bookmarks;
        auto* edit = new CHotKeyEdit(group);
        edit->setObjectName(QString::fromLatin1(row.name));
        edit->SetRefuseAlt(logOnKey);
        edit->SetValue(HotkeyField(copy, row.id));
        edit->setMinimumWidth(180);
        QGridLayout* grid = logOnKey ? logOnGrid : bookmarkGrid;
        // A reference to the chosen group's counter, so ++line advances only the grid that just
        // received the row.
        int& line = logOnKey ? logOnRow : bookmarkRow;
        grid->addWidget(MakeLabel(QString::fromLatin1(row.label), edit, group), line, 0);
        grid->addWidget(edit, line, 1);
        ++line;
        // The edits are stored by hotkey id, and Store and Control both read them back through
        // that id.
        m_edits[row.id] = edit;
    }
    bookmarkGrid->setColumnStretch(1, 1);
    logOnGrid->setColumnStretch(1, 1);
    auto* note =
        new QLabel(QStringLiteral("These hotkeys cannot use Alt. Click a box and press the keys; "
                                  "Backspace removes a hotkey."),
                   logOn);
    note->setWordWrap(true);
    // The note goes into the first row after the log-on hotkeys: with three of them in rows 0 to
    // 2, it lands in row 3 and spans both columns.
    logOnGrid->addWidget(note, logOnRow, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bookmarks);
    layout->addWidget(logOn);
    layout->addStretch(1);
}

// Inserts before the last item, the stretch added by the constructor. With bookmarks, logOn and
// the stretch present, count() is 3, so the group goes in at index 2, below logOn. Nothing happens
// if the page's layout is not a QVBoxLayout.
void COptionsHotkeyPage::AddBelow(QWidget* group) {
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(box->count() - 1, group);
}

CHotKeyEdit* COptionsHotkeyPage::Control(int hotkeyId) const {
    // Ids outside 1 to 6 answer null rather than reading outside the seven-slot m_edits.
    return hotkeyId >= 1 && hotkeyId <= 6 ? m_edits[hotkeyId] : nullptr;
}

bool COptionsHotkeyPage::Store(COptionsValues& values, IPrompter&) {
    // Writes each table row's edit value into its field through HotkeyField. It relies on the
    // constructor having filled m_edits for every id in the table.
    for (const HotkeyRow& row : kHotkeyRows)
        HotkeyField(values, row.id) = m_edits[row.id]->Value();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Startup

COptionsStartupPage::COptionsStartupPage(const COptionsValues& values, bool portable,
                                         QWidget* parent)
    : COptionsPage(parent) {
    setObjectName(QStringLiteral("StartupPage"));

    auto* session = Group(QStringLiteral("Starting and ending Tessel"), this);
    m_withSession = MakeCheck(QStringLiteral("Start Tessel when I &log in"),
                              QStringLiteral("StartWithWindows"), session);
    m_withBrowser = MakeCheck(QStringLiteral("Start Tessel with my &web browser"),
                              QStringLiteral("StartWithBrowser"), session);
    m_exitWithBrowser = MakeCheck(QStringLiteral("E&xit Tessel when the web browser is closed"),
                                  QStringLiteral("ExitWithBrowser"), session);
    m_exitOnIdle = MakeCheck(QStringLiteral("Exit Tessel after 5 minutes without &input"),
                             QStringLiteral("ExitOnIdle"), session);
    auto* sessionLayout = new QVBoxLayout(session);
    sessionLayout->addWidget(m_withSession);
    sessionLayout->addWidget(m_withBrowser);
    sessionLayout->addWidget(m_exitWithBrowser);
    sessionLayout->addWidget(m_exitOnIdle);
    // In portable mode a greyed-out note says why the three session boxes above are unavailable.
    if (portable) {
        auto* note =
            new QLabel(QStringLiteral("A portable Tessel does not start with the session or "
                                      "the browser."),
                       session);
        note->setWordWrap(true);
        note->setEnabled(false);
        sessionLayout->addWidget(note);
    }

    auto* start = Group(QStringLiteral("At start"), this);
    m_splash =
        MakeCheck(QStringLiteral("Show the &splash window"), QStringLiteral("Splash"), start);
    m_startMin =
        MakeCheck(QStringLiteral("Always start &minimized"), QStringLiteral("StartMin"), start);
    m_reselect = MakeCheck(QStringLiteral("&Reselect the folder that was selected when the file "
                                          "was saved"),
                           QStringLiteral("ReselectFolder"), start);
    m_balloon = MakeCheck(QStringLiteral("Show a &balloon when starting in the notification area"),
                          QStringLiteral("TrayBalloon"), start);
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(m_splash);
    startLayout->addWidget(m_startMin);
    startLayout->addWidget(m_reselect);
    startLayout->addWidget(m_balloon);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(session);
    layout->addWidget(start);
    layout->addStretch(1);

    m_withSession->setChecked(values.StartWithWindows);
    m_withBrowser->setChecked(values.StartWithBrowser);
    m_exitWithBrowser->setChecked(values.ExitWithBrowser);
    m_exitOnIdle->setChecked(values.ExitOnIdle);
    m_splash->setChecked(values.Splash);
    m_startMin->setChecked(values.StartMin);
    m_reselect->setChecked(values.ReselectFolder);
    m_balloon->setChecked(values.TrayBalloon);
    // Done after loading the stored values, so the three boxes end up cleared and disabled, and
    // Store writes them as false. ExitOnIdle stays editable in portable mode.
    if (portable) {
        SetDependent(m_withSession, false);
        SetDependent(m_withBrowser, false);
        SetDependent(m_exitWithBrowser, false);
    }
}

// Answers true every time, because this page has no typed value to check.
bool COptionsStartupPage::Store(COptionsValues& values, IPrompter&) {
    values.StartWithWindows = m_withSession->isChecked();
    values.StartWithBrowser = m_withBrowser->isChecked();
    values.ExitWithBrowser = m_exitWithBrowser->isChecked();
    values.ExitOnIdle = m_exitOnIdle->isChecked();
    values.Splash = m_splash->isChecked();
    values.StartMin = m_startMin->isChecked();
    values.ReselectFolder = m_reselect->isChecked();
    values.TrayBalloon = m_balloon->isChecked();
    return true;
}
