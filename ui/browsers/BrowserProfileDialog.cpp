/*
 * Edits one browser's program location in a modal dialog built on CDialog. The constructor lays
 * out a read-only name, an editable location and a Browse button. Browse fills the location from a
 * file chooser, and Validate checks the typed location and keeps it in m_result, which Location()
 * returns. Each service comes from SContext and may be absent: with no resolver, paths are used as
 * typed; with no prompter, a CQtPrompter over the dialog warns; with no file chooser, QFileDialog
 * opens. EditInDialog wraps the whole exchange for one catalogue browser.
 */
#include "ui/browsers/BrowserProfileDialog.h"

#include "app/PortablePathResolver.h"
#include "browsers/BrowserCatalogue.h"
#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/StringTable.h"
#include "ui/seams/QtPrompter.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDialogId = 302;
constexpr int kStringBadPath = 138;
// Programs here carry no file name extension: every file may be one.
} // namespace

CBrowserProfileDialog::CBrowserProfileDialog(const QString& name, const QString& location,
                                             SContext context, QWidget* parent)
    : CDialog(kDialogId, parent), m_context(context) {
    setWindowTitle(QStringLiteral("Browser Profile"));
    setObjectName(QStringLiteral("BrowserProfileDlg"));
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(QStringLiteral("Name"));
    m_name->setReadOnly(true);
    m_location = new QLineEdit(location, this);
    m_location->setObjectName(QStringLiteral("Location"));
    m_location->setMinimumWidth(320);
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_browse->setObjectName(QStringLiteral("Browse"));
    m_browse->setAccessibleName(QStringLiteral("Browse for the browser program"));

    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setBuddy(m_name);
    form->addRow(nameLabel, m_name);
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(m_location, 1);
    locationRow->addWidget(m_browse);
    auto* locationLabel = new QLabel(QStringLiteral("B&rowser location:"), this);
    locationLabel->setBuddy(m_location);
    form->addRow(locationLabel, locationRow);
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_location->setAccessibleName(QStringLiteral("Browser location"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBrowserProfileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBrowserProfileDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &CBrowserProfileDialog::Browse);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The name is only shown: the dialog opens in the location, its text ready to be replaced.
    m_name->setFocusPolicy(Qt::NoFocus);
    m_location->setFocus(Qt::OtherFocusReason);
    m_location->selectAll();
}

void CBrowserProfileDialog::Browse() {
    const QString title = QStringLiteral("Browser location");
    const QString filter = FileFilters::Filter(FileFilters::Id::AllFiles);
    // The start folder is the resolved form of the current text, so a relative portable path still
    // opens the chooser where the file is.
    QString start = m_location->text().trimmed();
    if (m_context.resolver)
        start = m_context.resolver->Resolve(start);
    // Both choosers end in the same optional: QFileDialog gives an empty string on cancel, and
    // that counts as nothing chosen.
    std::optional<QString> chosen;
    if (m_context.fileChooser) {
        chosen = m_context.fileChooser->ChooseOpenFile(title, filter, start);
    } else {
        const QString file = QFileDialog::getOpenFileName(this, title, start, filter);
        if (!file.isEmpty())
            chosen = file;
    }
    // Cancel leaves the location box untouched.
    if (!chosen)
        return;
    QString location = *chosen;
    // In portable mode the choice is stored relative where the resolver can make it so. An empty
    // answer from MakeRelative means it cannot, and the absolute path is kept.
    if (m_context.portable && m_context.resolver) {
        const QString relative =
            m_context.resolver->MakeRelative(location, CPortablePathResolver::Kind::File);
        if (!relative.isEmpty())
            location = relative;
    }
    m_location->setText(location);
}

bool CBrowserProfileDialog::Validate() {
    // The text is first turned into the form it will be stored in, so the check below and m_result
    // see the same value.
    QString location = m_location->text().trimmed();
    if (m_context.portable && m_context.resolver)
        location =
            m_context.resolver->MakeStorable(location, true, CPortablePathResolver::Kind::File);
    // An empty location skips the file check and is accepted as empty.
    if (!location.isEmpty()) {
        const QString resolved =
            m_context.resolver ? m_context.resolver->Resolve(location) : location;
        if (!QFileInfo(resolved).isFile()) {
            // The fallback prompter is built on every failing check but is used only when the
            // context has none.
            CQtPrompter fallback(this);
            IPrompter& prompter = m_context.prompter ? *m_context.prompter : fallback;
            prompter.Ask(kStringBadPath, {}, PromptButtons::Ok, PromptIcon::Warning);
            // Focus and selection return to the box so the user can correct the path, and
            // returning false refuses OK.
            m_location->setFocus();
            m_location->selectAll();
            return false;
        }
    }
    // The box is rewritten with the stored form, so an accepted portable path shows as relative.
    m_location->setText(location);
    m_result = location;
    return true;
}

// The name shown is the catalogue's display name for browserId. The returned location is the one
// Validate kept, not the raw box text.
std::optional<QString> BrowserProfile::EditInDialog(int browserId, const QString& location,
                                                    const CBrowserProfileDialog::SContext& context,
                                                    QWidget* parent) {
    CBrowserProfileDialog dialog(BrowserCatalogue::DisplayName(browserId), location, context,
                                 parent);
    if (dialog.Open() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Location();
}
