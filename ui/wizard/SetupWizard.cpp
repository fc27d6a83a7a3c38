/*
 * Builds and runs the first-run setup wizard, which has eight QWizardPage subclasses. Each page
 * holds a reference to the CSetupWizard and reads and writes one shared CSetupWizardValues through
 * it. Each page copies values into its widgets in initializePage and copies them back in
 * validatePage, so the values change only when the user moves forward past a page. Run fills the
 * values, shows the wizard modally and calls Finish only when it is accepted. Finish creates a new
 * document, runs the chosen imports, copies the answers into the options, and then saves or opens
 * the bookmark file.
 */
#include "ui/wizard/SetupWizard.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "exchange/BrowserStores.h"
#include "exchange/Favorites.h"
#include "exchange/ImportExportBookmarks.h"
#include "exchange/OperaFile.h"
#include "exchange/StockSet.h"
#include "store/BookmarkDocument.h"
#include "store/Folder.h"
#include "ui/DocumentCommands.h"
#include "ui/WindowContext.h"
#include "ui/base/EnterActivatesRow.h"
#include "ui/browsers/BrowserProfileDialog.h"
#include "ui/dialogs/HotKeyEdit.h"
#include "ui/dialogs/OptionsBrowserPage.h"
#include "ui/exchange/ImportExportCommands.h"
#include "ui/panes/FolderTreeModel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWizardPage>

#include <algorithm>
#include <optional>

namespace {

// Index into StringTable for the warning shown when the preferred browser's location is empty or
// not a file; the browser page's validatePage appends the location to that text.
constexpr int kBadPath = 138;

// A function-local static, so the one process-wide finder is built on first use; SetLocationFinder
// and DiscoverLocation both go through it, and an empty std::function means no discovery is
// plugged in.
SetupWizard::LocationFinder& Finder() {
    static SetupWizard::LocationFinder finder;
    return finder;
}

// Word-wrapped label for the pages' explanatory paragraphs; the parent widget owns it.
QLabel* Text(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The check box is created without a parent and adding it to the layout reparents it to the
// layout's widget; its object name is built from a Latin-1 C string.
QCheckBox* Box(const QString& text, const char* name, QLayout* layout) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
}

// Base of every page: it keeps a reference to the owning wizard, which owns the pages through
// setPage and deletes them with itself.
class CWizardPage : public QWizardPage {
public:
    CWizardPage(CSetupWizard& wizard, const QString& title) : m_wizard(wizard) { setTitle(title); }

protected:
    // All pages share the one values object, which the wizard itself holds by reference from the
    // caller, so a page's answers are seen by later pages and by Finish.
    CSetupWizardValues& Values() { return m_wizard.Values(); }
    CSetupWizard& m_wizard;
};

// 1: Welcome.
class CSetupWizardWelcome final : public CWizardPage {
public:
    // Static text only; nothing is stored or validated, so QWizard's default validatePage accepts
    // the page.
    explicit CSetupWizardWelcome(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Welcome to the Setup Wizard")) {
        setObjectName(QStringLiteral("pageWelcome"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Text(QStringLiteral("This wizard sets up Tessel: where your bookmark "
                                              "file lives, the hot keys, your web browser, "
                                              "bookmarks to import and how Tessel starts.\n\n"
                                              "Click Next to continue."),
                               this));
    }
};

// 2: the bookmark file's place.
class CSetupWizardFile final : public CWizardPage {
public:
    // The button ids are the loop index 0 to 3 and must match CSetupWizardValues' choice
    // constants, because initializePage indexes m_choices with Choice and validatePage reads
    // checkedId back as the choice.
    explicit CSetupWizardFile(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Your Bookmarks File")) {
        setObjectName(QStringLiteral("pageFile"));
        auto* layout = new QVBoxLayout(this);
        const char* texts[] = {"&Save the bookmark file in the Documents folder",
                               "S&ave the bookmark file in the Tessel program folder",
                               "&Open an existing Tessel bookmark file:",
                               "&Don't save or open a bookmark file (not recommended)"};
        m_group = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            m_choices[i] = new QRadioButton(QString::fromUtf8(texts[i]));
            m_choices[i]->setObjectName(QStringLiteral("fileChoice%1").arg(i));
            m_group->addButton(m_choices[i], i);
            layout->addWidget(m_choices[i]);
            // The path row is created in this one iteration only and is added right after the
            // open-existing button, so it sits beneath that button.
            if (i == CSetupWizardValues::OpenExisting) {
                auto* row = new QHBoxLayout;
                m_path = new QLineEdit;
                m_path->setObjectName(QStringLiteral("filePath"));
                m_path->setAccessibleName(QStringLiteral("Existing bookmark file"));
                m_browse = new QPushButton(QStringLiteral("B&rowse..."));
                m_browse->setObjectName(QStringLiteral("fileBrowse"));
                row->addSpacing(20);
                row->addWidget(m_path, 1);
                row->addWidget(m_browse);
                layout->addLayout(row);
            }
        }
        // Where the file of the chosen place goes, in full.
        m_target = Text(QString(), this);
        m_target->setObjectName(QStringLiteral("fileTarget"));
        // Plain text, so a path containing markup characters is not read as rich text; selectable,
        // so the user can copy the path.
        m_target->setTextFormat(Qt::PlainText);
        m_target->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addSpacing(8);
        layout->addWidget(m_target);
        layout->addStretch(1);
        // idToggled fires for the button turned off as well as the one turned on, so
        // UpdateEnabling runs twice per change; both runs read the same checkedId.
        connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool) { UpdateEnabling(); });
        connect(m_browse, &QPushButton::clicked, this, [this] { Browse(); });
    }

    // Called each time the page is entered with Next, so the widgets are reloaded from the values.
    // The program-folder button is enabled per ProgramFolderChoiceEnabled but is still checked if
    // Choice already holds it.
    void initializePage() override {
        const CSetupWizardValues& v = Values();
        m_choices[CSetupWizardValues::InProgramFolder]->setEnabled(v.ProgramFolderChoiceEnabled());
        // Choice indexes m_choices directly, so it must be a valid button id on entry.
        m_choices[v.Choice]->setChecked(true);
        m_path->setText(v.Path);
        UpdateEnabling();
    }

    // The answers are written into the values before LeaveFilePage checks them, so the check sees
    // the current selection. If it refuses, focus goes to the path field for the open-existing
    // choice and to the chosen button otherwise, and the wizard stays on the page.
    bool validatePage() override {
        CSetupWizardValues& v = Values();
        // checkedId is -1 when no button is checked; std::max turns that into 0, so Choice always
        // indexes m_choices.
        v.Choice = std::max(0, m_group->checkedId());
        v.Path = m_path->text();
        if (!v.LeaveFilePage(m_wizard.Prompter())) {
            (v.Choice == CSetupWizardValues::OpenExisting ? static_cast<QWidget*>(m_path)
                                                          : m_choices[v.Choice])
                ->setFocus();
            return false;
        }
        return true;
    }

private:
    // Example: with InDocuments checked, the path row is disabled and the label shows "Bookmark
    // file: " plus PathFor(InDocuments) with native separators. With OpenExisting or the
    // don't-save choice checked, the label is emptied and hidden.
    void UpdateEnabling() {
        const bool open = m_group->checkedId() == CSetupWizardValues::OpenExisting;
        m_path->setEnabled(open);
        m_browse->setEnabled(open);
        const int choice = m_group->checkedId();
        const bool proposed = choice == CSetupWizardValues::InDocuments ||
                              choice == CSetupWizardValues::InProgramFolder;
        m_target->setText(proposed ? QStringLiteral("Bookmark file: %1")
                                         .arg(QDir::toNativeSeparators(Values().PathFor(choice)))
                                   : QString());
        m_target->setVisible(proposed);
    }

    // Returns without a dialog when the wizard has no file chooser. The dialog starts at the typed
    // path, or else at DocumentsTarget when that is an existing directory. A result without a
    // value, or an empty one, leaves the field as it was.
    void Browse() {
        IFileChooser* files = m_wizard.Files();
        if (!files)
            return;
        QString initial = m_path->text();
        if (initial.isEmpty() && QFileInfo(Values().DocumentsTarget).isDir())
            initial = Values().DocumentsTarget;
        const std::optional<QString> chosen = files->ChooseOpenFile(
            QString(), FileFilters::Filter(FileFilters::Id::Document), initial);
        if (chosen && !chosen->isEmpty())
            m_path->setText(*chosen);
    }

    QButtonGroup* m_group = nullptr;
    // Indexed by button id, which equals the file choice.
    QRadioButton* m_choices[4] = {};
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_target = nullptr;
};

// 3: the hot keys.
class CSetupWizardHotKey final : public CWizardPage {
public:
    explicit CSetupWizardHotKey(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Setup HotKeys")) {
        setObjectName(QStringLiteral("pageHotKey"));
        auto* form = new QFormLayout(this);
        m_add = new CHotKeyEdit;
        m_add->setObjectName(QStringLiteral("hotKeyAddBookmark"));
        m_add->setAccessibleName(QStringLiteral("Hotkey to add bookmarks"));
        m_show = new CHotKeyEdit;
        m_show->setObjectName(QStringLiteral("hotKeyMainWindow"));
        m_show->setAccessibleName(QStringLiteral("Hotkey to show or hide Tessel"));
        form->addRow(QStringLiteral("Hotkey to add bookmarks:"), m_add);
        form->addRow(QStringLiteral("Hotkey to show or hide Tessel:"), m_show);
        // A hotkey works in every program: the keys programs need for themselves, the wizard's
        // own Alt+N among them, are refused and keep their meaning.
        for (CHotKeyEdit* edit : {m_add, m_show})
            edit->SetRefuseOtherProgramsKeys(true);
        form->addRow(Text(QStringLiteral("A hotkey with a letter or a digit needs two of Ctrl, "
                                         "Alt and Shift: other programs use the letters and "
                                         "digits with one of them."),
                          this));
    }

    // Runs on each entry with Next, so edits abandoned by going Back are replaced by the stored
    // hot keys.
    void initializePage() override {
        m_add->SetValue(Values().HKAddBookmark);
        m_show->SetValue(Values().HKMainWnd);
    }

    // Always accepts; the edits' values are stored as they stand.
    bool validatePage() override {
        Values().HKAddBookmark = m_add->Value();
        Values().HKMainWnd = m_show->Value();
        return true;
    }

private:
    CHotKeyEdit* m_add = nullptr;
    CHotKeyEdit* m_show = nullptr;
};

// 4: the preferred browser and the program locations.
class CSetupWizardBrowser final : public CWizardPage {
public:
    explicit CSetupWizardBrowser(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Web Browser Program Location")) {
        setObjectName(QStringLiteral("pageBrowser"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        m_picker = new QComboBox;
        m_picker->setObjectName(QStringLiteral("preferredBrowser"));
        m_picker->setAccessibleName(QStringLiteral("Preferred web browser"));
        form->addRow(QStringLiteral("&Preferred web browser:"), m_picker);
        layout->addLayout(form);
        // Two columns: the browser name, whose item carries the browser id under Qt::UserRole, and
        // the location text. Rows are filled in initializePage.
        m_locations = new QTableWidget(0, 2);
        m_locations->setObjectName(QStringLiteral("browserLocations"));
        m_locations->setAccessibleName(QStringLiteral("Web browser program locations"));
        m_locations->setHorizontalHeaderLabels(
            {QStringLiteral("Browser"), QStringLiteral("Location")});
        m_locations->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_locations->horizontalHeader()->setStretchLastSection(true);
        m_locations->verticalHeader()->hide();
        m_locations->setWordWrap(false);
        m_locations->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Cells are never edited in place; a location changes only through EditRow when a row is
        // activated.
        m_locations->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(m_locations, 1);
        // A location is edited in the Browser Profile dialog, as on the Options page.
        connect(m_locations, &QTableWidget::itemActivated, this,
                [this](QTableWidgetItem* item) { EditRow(item->row()); });
        KeepEnterInList(m_locations);
    }

    // Rebuilt on each entry: the resolver follows the current Portable flag, and the picker is
    // refilled and set to PrefBrowser. When findData returns -1, as for an id the picker no longer
    // lists, the selection falls back to the first item.
    void initializePage() override {
        // Portable locations are relative to the program folder.
        if (Values().Portable)
            m_resolver.emplace(Values().ProgramFolder);
        else
            m_resolver.reset();
        SetupWizard::FillBrowserPicker(m_picker);
        const int index = m_picker->findData(Values().PrefBrowser);
        m_picker->setCurrentIndex(std::max(0, index));
        // The locations are found afresh each time the page opens.
        m_locations->setRowCount(0);
        // Each picker item except id 0 gets one row, in picker order, so the table rows follow the
        // catalogue order.
        for (int i = 0; i < m_picker->count(); ++i) {
            const int id = m_picker->itemData(i).toInt();
            if (id == 0)
                continue;
            const int row = m_locations->rowCount();
            m_locations->insertRow(row);
            auto* name = new QTableWidgetItem(m_picker->itemText(i));
            name->setFlags(name->flags() & ~Qt::ItemIsEditable);
            name->setData(Qt::UserRole, id);
            m_locations->setItem(row, 0, name);
            // Locations come from the process-wide finder, so every cell starts empty while no
            // finder is set.
            m_locations->setItem(row, 1, new QTableWidgetItem(SetupWizard::DiscoverLocation(id)));
        }
        m_locations->resizeRowsToContents();
        // Guarded because an empty table has no cell to select.
        if (m_locations->rowCount() > 0)
            m_locations->setCurrentCell(0, 1);
    }

    // Only the row whose id equals the picker's current id is checked. A non-empty location that
    // names an existing file, resolved against the program folder in portable mode, passes.
    // Otherwise the user is warned: Retry selects that cell and stays on the page, and Cancel
    // keeps the location and moves on. When no row has the preferred id, as for id 0, nothing is
    // checked.
    bool validatePage() override {
        CSetupWizardValues& v = Values();
        const int preferred = m_picker->currentData().toInt();
        // The preferred browser must be a program that exists, as on the Options page; the
        // user may keep it anyway.
        for (int row = 0; row < m_locations->rowCount(); ++row) {
            if (m_locations->item(row, 0)->data(Qt::UserRole).toInt() != preferred)
                continue;
            const QString location = m_locations->item(row, 1)->text().trimmed();
            // In portable mode a location may be relative to the program folder.
            const QString program = m_resolver ? m_resolver->Resolve(location) : location;
            if (!location.isEmpty() && QFileInfo(program).isFile())
                break;
            if (m_wizard.Prompter().AskText(
                    StringTable::Text(kBadPath) + QLatin1Char('\n') + location,
                    PromptButtons::RetryCancel, PromptIcon::Warning) == PromptAnswer::Retry) {
                m_locations->setCurrentCell(row, 1);
                m_locations->setFocus();
                return false;
            }
            break;
        }
        v.PrefBrowser = preferred;
        // The map is rebuilt from scratch, so a cleared location drops its id. Empty locations are
        // never stored, and the text is saved trimmed but unresolved, so relative portable paths
        // stay relative.
        v.BrowserPaths.clear();
        for (int row = 0; row < m_locations->rowCount(); ++row) {
            const QString location = m_locations->item(row, 1)->text().trimmed();
            if (!location.isEmpty())
                v.BrowserPaths[m_locations->item(row, 0)->data(Qt::UserRole).toInt()] = location;
        }
        return true;
    }

private:
    // A location editor set on the wizard takes precedence over the Browser Profile dialog; either
    // way, a result without a value leaves the cell unchanged.
    void EditRow(int row) {
        const int id = m_locations->item(row, 0)->data(Qt::UserRole).toInt();
        QTableWidgetItem* location = m_locations->item(row, 1);
        std::optional<QString> edited;
        if (const BrowserProfile::LocationEditor& edit = m_wizard.LocationEditor()) {
            edited = edit(id, location->text());
        } else {
            CBrowserProfileDialog::SContext context;
            context.portable = m_resolver.has_value();
            // The dialog gets a pointer into m_resolver, which is null outside portable mode.
            context.resolver = m_resolver ? &*m_resolver : nullptr;
            context.prompter = &m_wizard.Prompter();
            context.fileChooser = m_wizard.Files();
            edited = BrowserProfile::EditInDialog(id, location->text(), context, this);
        }
        if (edited)
            location->setText(*edited);
    }

    QComboBox* m_picker = nullptr;
    QTableWidget* m_locations = nullptr;
    // Present only while the values say portable; it is re-created on each entry to the page.
    std::optional<CPortablePathResolver> m_resolver;
};

// 5: the first-run imports.
class CSetupWizardImport final : public CWizardPage {
public:
    explicit CSetupWizardImport(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Import Bookmarks")) {
        setObjectName(QStringLiteral("pageImport"));
        auto* layout = new QVBoxLayout(this);
        m_stock =
            Box(QStringLiteral("Import &hundreds of useful bookmarks"), "importStock", layout);
        m_favorites =
            Box(QStringLiteral("Import a folder of Windows &Internet Shortcuts (.url files)"),
                "importFavorites", layout);
        // Starts with the text for no found browsers; initializePage replaces it with the text for
        // FoundBrowsers.
        m_netscape = Box(CSetupWizardValues::BrowserImportText({}), "importNetscape", layout);
        m_opera =
            Box(QStringLiteral("Import &Opera 12 bookmarks (.adr file)"), "importOpera", layout);
        layout->addStretch(1);
    }

    void initializePage() override {
        m_stock->setChecked(Values().ImportStock);
        m_favorites->setChecked(Values().ImportFavorites);
        m_netscape->setText(CSetupWizardValues::BrowserImportText(Values().FoundBrowsers));
        m_netscape->setChecked(Values().ImportNetscape);
        m_opera->setChecked(Values().ImportOpera);
    }

    // Only the four flags are stored here; the imports run in Finish after the wizard is accepted.
    bool validatePage() override {
        Values().ImportStock = m_stock->isChecked();
        Values().ImportFavorites = m_favorites->isChecked();
        Values().ImportNetscape = m_netscape->isChecked();
        Values().ImportOpera = m_opera->isChecked();
        return true;
    }

private:
    QCheckBox* m_stock = nullptr;
    QCheckBox* m_favorites = nullptr;
    QCheckBox* m_netscape = nullptr;
    QCheckBox* m_opera = nullptr;
};

// 6: how Tessel starts.
class CSetupWizardStartup final : public CWizardPage {
public:
    explicit CSetupWizardStartup(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Tessel Startup")) {
        setObjectName(QStringLiteral("pageStartup"));
        auto* layout = new QVBoxLayout(this);
        m_withLogin = Box(QStringLiteral("&Start Tessel when I log in"), "startWithLogin", layout);
        m_minimized = Box(QStringLiteral("Start &minimized to the notification area (system tray)"),
                          "startMinimized", layout);
        m_withBrowser =
            Box(QStringLiteral("S&tart Tessel with the web browser"), "startWithBrowser", layout);
        m_exitWithBrowser =
            Box(QStringLiteral("E&xit Tessel when you close the web browser window"),
                "exitWithBrowser", layout);
        layout->addStretch(1);
        // The values are updated on each toggle, not only on Next. Exit-with-browser is cleared
        // when start-with-browser goes off, and its box is enabled per ExitWithBrowserEnabled,
        // which reads the values just set.
        connect(m_withBrowser, &QCheckBox::toggled, this, [this](bool on) {
            Values().SetStartWithBrowser(on);
            Values().ExitWithBrowser = m_exitWithBrowser->isChecked() && on;
            m_exitWithBrowser->setChecked(Values().ExitWithBrowser);
            m_exitWithBrowser->setEnabled(Values().ExitWithBrowserEnabled());
        });
    }

    // The login and browser boxes are enabled per StartBoxesEnabled; the minimized box stays
    // enabled.
    void initializePage() override {
        const CSetupWizardValues& v = Values();
        m_withLogin->setChecked(v.StartWithWindows);
        m_minimized->setChecked(v.StartMin);
        m_withBrowser->setChecked(v.StartWithBrowser);
        m_exitWithBrowser->setChecked(v.ExitWithBrowser);
        m_exitWithBrowser->setEnabled(v.ExitWithBrowserEnabled());
        m_withLogin->setEnabled(v.StartBoxesEnabled());
        m_withBrowser->setEnabled(v.StartBoxesEnabled());
    }

    // ExitWithBrowser can be true only together with StartWithBrowser, the same rule that the
    // toggle handler keeps.
    bool validatePage() override {
        CSetupWizardValues& v = Values();
        v.StartWithWindows = m_withLogin->isChecked();
        v.StartMin = m_minimized->isChecked();
        v.SetStartWithBrowser(m_withBrowser->isChecked());
        v.ExitWithBrowser = v.StartWithBrowser && m_exitWithBrowser->isChecked();
        return true;
    }

    // Goes straight to Complete when ShowsBrowserOptionsPage is false, skipping the toolbar page;
    // the other pages keep QWizard's default of the next higher id.
    int nextId() const override {
        return m_wizard.Values().ShowsBrowserOptionsPage() ? CSetupWizard::Browser2
                                                           : CSetupWizard::Complete;
    }

private:
    QCheckBox* m_withLogin = nullptr;
    QCheckBox* m_minimized = nullptr;
    QCheckBox* m_withBrowser = nullptr;
    QCheckBox* m_exitWithBrowser = nullptr;
};

// 7: the browser toolbar option (not in portable mode).
class CSetupWizardBrowser2 final : public CWizardPage {
public:
    explicit CSetupWizardBrowser2(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Web Browser Options")) {
        setObjectName(QStringLiteral("pageBrowser2"));
        auto* layout = new QVBoxLayout(this);
        m_addToIE = Box(QStringLiteral("Add to Internet E&xplorer's toolbar (requires IE restart)"),
                        "addToIE", layout);
        layout->addStretch(1);
    }

    // In portable mode the box is shown unchecked and disabled, and validatePage applies the same
    // rule, so this page never stores AddToIE as true while Portable is set.
    void initializePage() override {
        m_addToIE->setChecked(Values().AddToIE && !Values().Portable);
        m_addToIE->setEnabled(!Values().Portable);
    }

    bool validatePage() override {
        Values().AddToIE = m_addToIE->isChecked() && !Values().Portable;
        return true;
    }

private:
    QCheckBox* m_addToIE = nullptr;
};

// 8: Complete.
class CSetupWizardComplete final : public CWizardPage {
public:
    explicit CSetupWizardComplete(CSetupWizard& wizard)
        : CWizardPage(wizard, QStringLiteral("Setup Wizard is Complete")) {
        setObjectName(QStringLiteral("pageComplete"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Text(QStringLiteral("Tessel is ready. Click Finish to set it up with "
                                              "your choices. You can change them later with "
                                              "Options in the Tools menu."),
                               this));
    }
};

} // namespace

// Pages are registered under the PageId values, so they are visited in id order except where a
// page overrides nextId, as the startup page does. Each page gets a reference back to this wizard.
CSetupWizard::CSetupWizard(CSetupWizardValues& values, IPrompter& prompter, IFileChooser* files,
                           QWidget* parent)
    : QWizard(parent), m_values(values), m_prompter(prompter), m_files(files) {
    setObjectName(QStringLiteral("setupWizard"));
    setWindowTitle(QStringLiteral("Setup Wizard"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setPage(Welcome, new CSetupWizardWelcome(*this));
    setPage(File, new CSetupWizardFile(*this));
    setPage(HotKey, new CSetupWizardHotKey(*this));
    setPage(Browser, new CSetupWizardBrowser(*this));
    setPage(Import, new CSetupWizardImport(*this));
    setPage(Startup, new CSetupWizardStartup(*this));
    setPage(Browser2, new CSetupWizardBrowser2(*this));
    setPage(Complete, new CSetupWizardComplete(*this));
    setStartId(Welcome);
    resize(560, 420);
}

// QDialog routes Cancel, Escape and closing the window here. On every page but the toolbar page
// the wizard closes only after a Yes to the cancel question; on the toolbar page it closes without
// asking.
void CSetupWizard::reject() {
    const int id = currentId();
    if (id != Browser2 &&
        m_prompter.Ask(CSetupWizardValues::CancelQuestion, {}, PromptButtons::YesNo,
                       PromptIcon::Question) != PromptAnswer::Yes)
        return;
    QWizard::reject();
}

namespace SetupWizard {

// Cleared first, because this runs on each entry to the browser page and would otherwise duplicate
// items. Obsolete ids are left out.
void FillBrowserPicker(QComboBox* picker) {
    picker->clear();
    for (const int id : BrowserCatalogue::kListOrder)
        if (!BrowserCatalogue::IsObsolete(id))
            picker->addItem(BrowserCatalogue::DisplayName(id), id);
}

// Replaces the finder for the whole process; an empty function turns discovery off again.
void SetLocationFinder(LocationFinder finder) {
    Finder() = std::move(finder);
}

// Calls the finder only when one is set and returns an empty string otherwise.
QString DiscoverLocation(int browserId) {
    return Finder() ? Finder()(browserId) : QString();
}

// The steps run in a fixed order: the imports land in the new document's root before the options
// are saved and applied and before the file is saved, so a saved file contains them.
void Finish(CWindowContext& frame, CDocumentCommands* documents, CImportExportCommands* imports,
            const CSetupWizardValues& values, const QString& programFolder) {
    CBookmarkDocument& doc = frame.Document();
    const CMainWindowServices& s = frame.Services();

    // 1. A new document.
    if (documents) {
        // With document commands the new file goes through NewFile(false); without them the
        // document is reset directly and its path name cleared.
        documents->NewFile(false);
    } else {
        doc.NewFile();
        doc.SetPathName(QString());
    }

    // 2. The chosen imports into its root folder.
    CFolder* root = doc.FirstRoot();
    CImportExportBookmarks io(&doc.Urls());
    bool imported = false;
    bool browserImport = false;
    // Each source runs on its own and ORs its result into imported, so one failing source does not
    // stop the others; the wait cursor is pushed and popped around each slow import.
    if (values.ImportStock) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        imported |= StockSet::ImportStandardSet(io, root, programFolder);
        QApplication::restoreOverrideCursor();
    }
    if (values.ImportFavorites) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        CFavoritesExchange favorites;
        imported |= favorites.ImportFavorites(root, CFavoritesExchange::FavoritesFolder(), true);
        QApplication::restoreOverrideCursor();
    }
    if (values.ImportNetscape) {
        if (CImportExportCommands* commands = imports) {
            if (const auto chosen = commands->ChooseBookmarkFiles()) {
                QStringList files = chosen->first;
                // The chosen files are passed in the reverse of the chooser's order. A count above
                // zero from ImportFiles marks a browser import, which decides whether the last
                // import is shown.
                std::reverse(files.begin(), files.end());
                browserImport = commands->ImportFiles(root, files, true) > 0;
                imported |= browserImport;
            }
        }
    }
    // This import needs the services' file access and is skipped without it.
    if (values.ImportOpera && s.Files)
        imported |= OperaFiles::ImportOperaBookmarks(io, root, *s.Files, QDir::homePath());
    // Modified is set only when something arrived, so without imports the new document stays
    // unmodified; the tree is rebuilt either way.
    if (imported)
        doc.SetModified();
    doc.ContentsChanged(CFolderTreeModel::HintRebuild);
    // The browsers' bookmarks shown (before the save, so that the file opens on them), and
    // what arrived said. An existing file chosen below replaces them.
    if (browserImport && values.Choice != CSetupWizardValues::OpenExisting)
        if (CImportExportCommands* commands = imports)
            commands->ShowLastImport();

    // 3. The answers into the settings, saved and applied.
    if (COptionsSheet* options = s.Options) {
        // The settings are saved before they are applied; without an options sheet in the services
        // this step is skipped.
        values.CopyTo(*options);
        options->Save();
        options->Apply();
    }

    // 4. The bookmark file.
    switch (values.Choice) {
    case CSetupWizardValues::InDocuments:
    case CSetupWizardValues::InProgramFolder:
        // The target's folder is created first so that SaveFile has a folder to write into. The
        // file is reopened through the document commands only if the save succeeded and the
        // commands exist.
        QDir().mkpath(QFileInfo(values.Path).absolutePath());
        if (doc.SaveFile(values.Path) && documents)
            documents->OpenFile(values.Path);
        break;
    case CSetupWizardValues::OpenExisting:
        if (documents)
            documents->OpenFile(values.Path);
        // Marked unmodified whether or not the file could be opened, so the replaced new document
        // is not reported as changed.
        doc.SetModified(false);
        break;
    // The don't-save choice leaves the new document, imports included, without a file.
    default:
        break;
    }
}

// Returns false without showing anything when the services have no prompter, because the pages and
// reject need one. The values start from Init with the portable flag and program folder, plus the
// tray state and the browser names found by the import commands.
bool Run(CWindowContext& frame, CDocumentCommands* documents, CImportExportCommands* imports,
         const QString& programFolder, bool portable) {
    const CMainWindowServices& s = frame.Services();
    if (!s.Prompter)
        return false;
    CSetupWizardValues values;
    values.HasTray = frame.Window().TrayShown();
    values.Init(portable, programFolder);
    if (CImportExportCommands* commands = imports)
        values.FoundBrowsers = BrowserStores::BrowserNames(commands->FoundFiles());
    CSetupWizard wizard(values, *s.Prompter, s.Files, frame.Widget());
    if (wizard.exec() != QDialog::Accepted)
        return false;
    Finish(frame, documents, imports, values, programFolder);
    return true;
}

} // namespace SetupWizard
