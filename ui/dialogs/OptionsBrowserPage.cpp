/*
 * Runs the Browser page of Options over a private map of browser locations taken from the values.
 * The picker lists the browsers and reads their locations from that map through LocationOf. The
 * tree mirrors the picker's list with one row per id. Activating a row edits that id's location
 * through the test editor or the Browser Profile dialog and writes the result into both the map
 * and the row. The system default's location is detected, never edited, and is left out again by
 * Store, which checks the preferred browser's location before writing the choices and the
 * non-empty locations into the values.
 */
#include "ui/dialogs/OptionsBrowserPage.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "ui/base/EnterActivatesRow.h"
#include "ui/browsers/BrowserPicker.h"
#include "ui/browsers/BrowserProfileDialog.h"
#include "ui/dialogs/OptionsContext.h"
#include "ui/dialogs/OptionsFields.h"
#include "ui/seams/QtPrompter.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace OptionsFields;

namespace {
// String table ids for the bad-path warning, the note that the default browser cannot be edited,
// and the list's column headings joined by newlines.
constexpr int kStringBadPath = 138;
constexpr int kStringDefaultNotEditable = 148;
constexpr int kStringListColumns = 215;
} // namespace

COptionsBrowserPage::COptionsBrowserPage(const COptionsValues& values,
                                         const COptionsDialogContext& context, QWidget* parent)
    : COptionsPage(parent), m_context(context), m_locations(values.BrowserPaths) {
    setObjectName(QStringLiteral("BrowserPage"));
    // Any stored entry for the system default is dropped: its location is only the one detected
    // below, and stays absent when there is no browser environment or nothing is found.
    m_locations.erase(BrowserCatalogue::kSystemDefault);
    if (context.browserEnvironment) {
        const auto found =
            BrowserCatalogue::FindDefaultBrowser(values.BrowserPaths, *context.browserEnvironment);
        if (found)
            m_locations[BrowserCatalogue::kSystemDefault] = found->Location;
    }

    auto* choice = new QGroupBox(QStringLiteral("Web browser"), this);
    m_picker = new CBrowserPicker(choice);
    m_picker->setObjectName(QStringLiteral("PrefBrowser"));
    // The picker reads locations through the page, so later edits to m_locations show without
    // copying them into the picker.
    m_picker->SetLocationSource([this](int id) { return LocationOf(id); });
    m_includeObsolete = MakeCheck(QStringLiteral("&Include obsolete browsers"),
                                  QStringLiteral("UseObsoleteBrowsers"), choice);
    m_openNewWnd = MakeCheck(QStringLiteral("&Open bookmarks in a new browser tab"),
                             QStringLiteral("OpenNewWnd"), choice);
    auto* choiceLayout = new QGridLayout(choice);
    choiceLayout->addWidget(MakeLabel(QStringLiteral("&Preferred web browser:"), m_picker, choice),
                            0, 0);
    choiceLayout->addWidget(m_picker, 0, 1);
    choiceLayout->addWidget(m_includeObsolete, 0, 2);
    choiceLayout->addWidget(m_openNewWnd, 1, 0, 1, 3);
    choiceLayout->setColumnStretch(3, 1);
    // Internet Explorer's toolbar does not exist here: its setting is kept but not offered.

    auto* locations = new QGroupBox(QStringLiteral("Program locations"), this);
    m_list = new QTreeWidget(locations);
    m_list->setObjectName(QStringLiteral("BrowserLocations"));
    m_list->setAccessibleName(QStringLiteral("Program locations"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels(StringTable::Text(kStringListColumns).split(u'\n'));
    m_list->setMinimumSize(420, 200);
    auto* listLayout = new QVBoxLayout(locations);
    listLayout->addWidget(m_list);
    // The browser id stored in column 0's UserRole by RefillList picks what to edit.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (item)
            ActivateRow(item->data(0, Qt::UserRole).toInt());
    });
    KeepEnterInList(m_list);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(choice);
    layout->addWidget(locations, 1);

    m_includeObsolete->setChecked(values.UseObsoleteBrowsers);
    m_openNewWnd->setChecked(values.OpenNewWnd);
    // The picker is filled before selecting; a preferred id it does not list leaves the selection
    // negative, and the system default is chosen instead.
    m_picker->SetIncludeObsolete(values.UseObsoleteBrowsers);
    m_picker->Refill();
    m_picker->SelectId(values.PrefBrowser);
    if (m_picker->SelectedId() < 0)
        m_picker->SelectId(BrowserCatalogue::kSystemDefault);
    RefillList();

    // Showing or hiding obsolete browsers refills both lists, and falls back to the system default
    // when the selected browser is no longer listed.
    connect(m_includeObsolete, &QCheckBox::toggled, this, [this](bool on) {
        m_picker->SetIncludeObsolete(on);
        m_picker->Refill();
        if (m_picker->SelectedId() < 0)
            m_picker->SelectId(BrowserCatalogue::kSystemDefault);
        RefillList();
    });
}

QString COptionsBrowserPage::LocationOf(int browserId) const {
    const auto it = m_locations.find(browserId);
    // An id with no location gives an empty string.
    return it == m_locations.end() ? QString() : it->second;
}

std::vector<int> COptionsBrowserPage::ListedIds() const {
    return m_picker->ListedIds();
}

// Rebuilds every row from the picker's current list, keeping each id in column 0's UserRole for
// itemActivated.
void COptionsBrowserPage::RefillList() {
    m_list->clear();
    for (int id : m_picker->ListedIds()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, BrowserCatalogue::DisplayName(id));
        item->setText(1, LocationOf(id));
        item->setData(0, Qt::UserRole, id);
    }
    // The names are short: the name column takes what they need, the locations the rest.
    m_list->resizeColumnToContents(0);
    // Adds two average character widths of padding after the widest name.
    m_list->setColumnWidth(0,
                           m_list->columnWidth(0) + m_list->fontMetrics().averageCharWidth() * 2);
}

void COptionsBrowserPage::ActivateRow(int browserId) {
    if (browserId == BrowserCatalogue::kSystemDefault) {
        CQtPrompter fallback(this);
        // Uses the context's prompter, else a message box parented to the page that lives only for
        // this call.
        IPrompter& prompter = m_context.prompter ? *m_context.prompter : fallback;
        prompter.Ask(kStringDefaultNotEditable, {}, PromptButtons::Ok, PromptIcon::Information);
        return;
    }
    CBrowserProfileDialog::SContext context;
    context.portable = m_context.portable;
    context.resolver = m_context.resolver;
    context.prompter = m_context.prompter;
    context.fileChooser = m_context.fileChooser;
    // m_edit, when set, replaces the dialog; an empty answer means cancelled, and the location
    // stays as it was.
    const std::optional<QString> edited =
        m_edit ? m_edit(browserId, LocationOf(browserId))
               : BrowserProfile::EditInDialog(browserId, LocationOf(browserId), context, this);
    if (!edited)
        return;
    m_locations[browserId] = *edited;
    // Updates every row with this id; Store reads the map, not the rows.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == browserId)
            item->setText(1, *edited);
    }
}

// Puts the location into shown. For the system default the check passes when no environment is
// given or xdg-open is found on its path. Otherwise, as for any browser, the location must be
// non-blank and, once the resolver has turned it into a real path, name an existing file; an empty
// location fails.
bool COptionsBrowserPage::PreferredLocationIsValid(int browserId, QString& shown) const {
    shown = LocationOf(browserId);
    if (browserId == BrowserCatalogue::kSystemDefault) {
        // The default browser is reached through xdg-open; without a way to ask the desktop
        // there is nothing to check.
        if (!m_context.browserEnvironment)
            return true;
        if (!m_context.browserEnvironment->FindOnPath(QStringLiteral("xdg-open")).isEmpty())
            return true;
    }
    const QString resolved = m_context.resolver ? m_context.resolver->Resolve(shown) : shown;
    return !shown.trimmed().isEmpty() && QFileInfo(resolved).isFile();
}

bool COptionsBrowserPage::Store(COptionsValues& values, IPrompter& prompter) {
    const int preferred = m_picker->SelectedId();
    QString shown;
    // A negative id means nothing is selected and skips the check. On a bad location, Retry
    // focuses the list and keeps the dialog open; Cancel goes on and stores the location
    // unchanged.
    if (preferred >= 0 && !PreferredLocationIsValid(preferred, shown)) {
        const PromptAnswer answer =
            prompter.AskText(StringTable::Text(kStringBadPath) + QLatin1Char('\n') + shown,
                             PromptButtons::RetryCancel, PromptIcon::Warning);
        if (answer == PromptAnswer::Retry) {
            FocusBox(m_list);
            return false;
        }
    }
    // With no selection the system default is stored.
    values.PrefBrowser = preferred >= 0 ? preferred : BrowserCatalogue::kSystemDefault;
    values.UseObsoleteBrowsers = m_includeObsolete->isChecked();
    values.OpenNewWnd = m_openNewWnd->isChecked();
    // Only trimmed, non-empty locations of real browsers are written; the detected default never
    // is, so it is detected afresh next time.
    values.BrowserPaths.clear();
    for (const auto& [id, location] : m_locations) {
        const QString text = location.trimmed();
        if (id != BrowserCatalogue::kSystemDefault && !text.isEmpty())
            values.BrowserPaths[id] = text;
    }
    return true;
}
