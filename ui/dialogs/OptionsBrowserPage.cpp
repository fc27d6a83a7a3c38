#include "ui/dialogs/OptionsBrowserPage.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/FileChooser.h"
#include "common/StringTable.h"
#include "ui/dialogs/OptionsFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

using namespace OptionsFields;

namespace {
constexpr int kStringBrowserNames = 340;
constexpr int kStringBadPath = 138;
} // namespace

namespace BrowserCatalogue {

bool IsObsolete(int browserId) {
    return browserId == 2 || browserId == 3 || browserId == 5 || browserId == 6;
}

QString DisplayName(int browserId) {
    const QStringList lines = StringTable::Text(kStringBrowserNames).split(u'\n');
    for (std::size_t i = 0; i < std::size(kListOrder); ++i)
        if (kListOrder[i] == browserId)
            return static_cast<qsizetype>(i) < lines.size() ? lines[static_cast<qsizetype>(i)]
                                                            : QString();
    return QString();
}

} // namespace BrowserCatalogue

COptionsBrowserPage::COptionsBrowserPage(const COptionsValues& values,
                                         const COptionsDialogContext& context, QWidget* parent)
    : COptionsPage(parent), m_context(context), m_original(values.BrowserPaths) {
    setObjectName(QStringLiteral("BrowserPage"));

    auto* choice = new QGroupBox(QStringLiteral("Web browser"), this);
    m_picker = new QComboBox(choice);
    m_picker->setObjectName(QStringLiteral("PrefBrowser"));
    m_picker->setMinimumContentsLength(20);
    m_includeObsolete = MakeCheck(QStringLiteral("&Include obsolete browsers"),
                                  QStringLiteral("UseObsoleteBrowsers"), choice);
    m_openNewWnd = MakeCheck(QStringLiteral("&Open bookmarks in a new browser tab"),
                             QStringLiteral("OpenNewWnd"), choice);
    m_addToIE =
        MakeCheck(QStringLiteral("&Add to Internet Explorer's toolbar (requires IE restart)"),
                  QStringLiteral("AddToIE"), choice);
    auto* choiceLayout = new QGridLayout(choice);
    choiceLayout->addWidget(MakeLabel(QStringLiteral("&Preferred web browser:"), m_picker, choice),
                            0, 0);
    choiceLayout->addWidget(m_picker, 0, 1);
    choiceLayout->addWidget(m_includeObsolete, 0, 2);
    choiceLayout->addWidget(m_openNewWnd, 1, 0, 1, 3);
    choiceLayout->addWidget(m_addToIE, 2, 0, 1, 3);
    choiceLayout->setColumnStretch(3, 1);

    auto* locations = new QGroupBox(QStringLiteral("Program locations"), this);
    auto* grid = new QGridLayout(locations);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (int id : BrowserCatalogue::kListOrder) {
        if (id == 0)
            continue; // the desktop's default browser is found, not typed
        const QString name = BrowserCatalogue::DisplayName(id);
        const QString setting = COptionsSheet::LocationName(id);
        Row row;
        row.location = new QLineEdit(locations);
        row.location->setObjectName(setting);
        row.location->setAccessibleName(name + QStringLiteral(" location"));
        row.location->setMinimumWidth(280);
        const auto found = values.BrowserPaths.find(id);
        if (found != values.BrowserPaths.end())
            row.location->setText(found->second);
        row.name = new QLabel(name + QLatin1Char(':'), locations);
        row.name->setBuddy(row.location);
        row.browse =
            MakeButton(QStringLiteral("Browse..."), QStringLiteral("Browse") + setting, locations);
        row.browse->setAccessibleName(QStringLiteral("Browse for ") + name);
        grid->addWidget(row.name, line, 0);
        grid->addWidget(row.location, line, 1);
        grid->addWidget(row.browse, line, 2);
        ++line;
        connect(row.browse, &QPushButton::clicked, this, [this, id] { Browse(id); });
        m_rows[id] = row;
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(choice);
    layout->addWidget(locations);
    layout->addStretch(1);

    m_includeObsolete->setChecked(values.UseObsoleteBrowsers);
    m_openNewWnd->setChecked(values.OpenNewWnd);
    m_addToIE->setChecked(values.AddToIE);
    if (context.portable)
        SetDependent(m_addToIE, false);
    // Room for every location row, so that listing the obsolete browsers squeezes nothing.
    setMinimumHeight(sizeHint().height());
    Refill();
    SelectValue(m_picker, values.PrefBrowser);
    if (m_picker->findData(values.PrefBrowser) < 0)
        SelectValue(m_picker, 0);

    connect(m_includeObsolete, &QCheckBox::toggled, this, [this] { Refill(); });
}

bool COptionsBrowserPage::IsListed(int browserId) const {
    if (!BrowserCatalogue::IsObsolete(browserId) || m_includeObsolete->isChecked())
        return true;
    const auto row = m_rows.find(browserId);
    return row != m_rows.end() && !row->second.location->text().trimmed().isEmpty();
}

std::vector<int> COptionsBrowserPage::ListedIds() const {
    std::vector<int> ids;
    for (int id : BrowserCatalogue::kListOrder)
        if (IsListed(id))
            ids.push_back(id);
    return ids;
}

void COptionsBrowserPage::Refill() {
    const QVariant selected = m_picker->currentData();
    m_picker->clear();
    for (int id : ListedIds())
        m_picker->addItem(BrowserCatalogue::DisplayName(id), id);
    const int index = selected.isValid() ? m_picker->findData(selected) : -1;
    m_picker->setCurrentIndex(index >= 0 ? index : 0);
    for (auto& [id, row] : m_rows) {
        const bool listed = IsListed(id);
        row.name->setVisible(listed);
        row.location->setVisible(listed);
        row.browse->setVisible(listed);
    }
}

void COptionsBrowserPage::Browse(int browserId) {
    QLineEdit* box = m_rows.at(browserId).location;
    const QString title = BrowserCatalogue::DisplayName(browserId);
    const QString filter = QStringLiteral("All Files (*)");
    QString start = box->text();
    if (m_context.resolver)
        start = m_context.resolver->Resolve(start);
    std::optional<QString> chosen;
    if (m_context.fileChooser) {
        chosen = m_context.fileChooser->ChooseOpenFile(title, filter, start);
    } else {
        const QString file = QFileDialog::getOpenFileName(this, title, start, filter);
        if (!file.isEmpty())
            chosen = file;
    }
    if (!chosen)
        return;
    QString location = *chosen;
    if (m_context.resolver)
        location = m_context.resolver->MakeStorable(location, m_context.portable,
                                                    CPortablePathResolver::Kind::File);
    box->setText(location);
}

bool COptionsBrowserPage::Store(COptionsValues& values, IPrompter& prompter) {
    const int preferred = SelectedValue(m_picker);
    const auto row = m_rows.find(preferred);
    if (row != m_rows.end()) {
        // The preferred browser must be a program that exists; the user may keep it anyway.
        const QString location = row->second.location->text().trimmed();
        const QString resolved =
            m_context.resolver ? m_context.resolver->Resolve(location) : location;
        if (location.isEmpty() || !QFileInfo(resolved).isFile()) {
            const PromptAnswer answer =
                prompter.AskText(StringTable::Text(kStringBadPath) + QLatin1Char('\n') + location,
                                 PromptButtons::RetryCancel, PromptIcon::Warning);
            if (answer == PromptAnswer::Retry) {
                FocusBox(row->second.location);
                return false;
            }
        }
    }
    values.PrefBrowser = preferred;
    values.UseObsoleteBrowsers = m_includeObsolete->isChecked();
    values.OpenNewWnd = m_openNewWnd->isChecked();
    values.AddToIE = m_addToIE->isChecked();
    for (const auto& [id, r] : m_rows) {
        const QString text = r.location->text().trimmed();
        if (text.isEmpty() && !m_original.count(id))
            continue; // still absent
        values.BrowserPaths[id] = text;
    }
    return true;
}
