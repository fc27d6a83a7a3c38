/*
 * Lets the user pair a document folder with a browser folder and pick the first sync direction.
 * m_choice holds the state: profiles, the browser tree, the chosen folder, the mode and the
 * preview. Widget signals update it, ReadProfile and ReadPreview fetch from the syncer
 * asynchronously, and Show redraws the folder list, the preview text and OK from it. A generation
 * counter drops replies to requests that a later request has replaced.
 */
#include "ui/browsersync/SyncPairDialog.h"

#include "store/Folder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace BrowserSync;

CSyncPairDialog::CSyncPairDialog(CBrowserSyncer& syncer, CFolder& folder, QWidget* parent)
    : QDialog(parent), m_syncer(syncer),
      m_choice(syncer.Profiles(), folder.Uid, folder.Path(QStringLiteral("/"), false)) {
    setWindowTitle(QStringLiteral("Sync with Browser"));
    setObjectName(QStringLiteral("SyncWithBrowser"));

    auto* intro = new QLabel(
        QStringLiteral(
            "Keep \u201C%1\u201D and a folder of a browser's bookmarks the same, both ways.")
            .arg(folder.Name),
        this);
    intro->setWordWrap(true);

    m_profiles = new QComboBox(this);
    m_profiles->setAccessibleName(QStringLiteral("Browser profile"));
    m_profiles->addItems(m_choice.ProfileNames());
    m_folders = new QComboBox(this);
    m_folders->setAccessibleName(QStringLiteral("Browser folder"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Browser:"), m_profiles);
    form->addRow(QStringLiteral("&Folder:"), m_folders);

    m_modes = new QButtonGroup(this);
    const struct {
        FirstSync mode;
        const char* text;
    } modes[] = {
        {FirstSync::MergeBoth, "&Merge both"},
        {FirstSync::BrowserToTessel, "Browser &to Tessel"},
        {FirstSync::TesselToBrowser, "Tessel to bro&wser"},
    };
    auto* modeBox = new QVBoxLayout;
    for (const auto& m : modes) {
        auto* button = new QRadioButton(QString::fromLatin1(m.text), this);
        button->setAccessibleName(QString::fromLatin1(m.text).remove(u'&'));
        // Each radio button's id is its FirstSync value, so idClicked can cast it back.
        m_modes->addButton(button, int(m.mode));
        modeBox->addWidget(button);
    }
    // Merge both is preselected.
    m_modes->button(int(FirstSync::MergeBoth))->setChecked(true);
    form->addRow(QStringLiteral("First sync:"), modeBox);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("syncPreview"));
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_preview->setWordWrap(true);
    m_preview->setMinimumHeight(60);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Start Sync"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_buttons);

    // A new profile means a new tree, so the profile is read again.
    connect(m_profiles, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_choice.SetProfile(index);
        ReadProfile();
    });
    connect(m_folders, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Show sets the current index itself with signals blocked; this check also skips
        // reselecting the same folder.
        if (index == m_choice.Folder())
            return;
        m_choice.SetFolder(index);
        ReadPreview();
    });
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) {
        m_choice.SetMode(FirstSync(id));
        ReadPreview();
    });
    ReadProfile();
    // The width is 460 and the height comes from the layout's size hint.
    resize(460, sizeHint().height());
}

void CSyncPairDialog::ReadProfile() {
    // Bumping the generation invalidates any reply still pending. For example, picking profile A
    // then B gives generations 1 and 2, and A's late reply, tagged 1, is dropped.
    const int generation = ++m_generation;
    // Show runs before the read so the dialog reflects the choice as it stands while waiting.
    Show();
    // A negative profile index, as when there are no profiles, reads nothing.
    if (m_choice.Profile() < 0)
        return;
    QPointer<CSyncPairDialog> self(this);
    // The reply goes to SetTree even when it is null. The QPointer catches a dialog closed before
    // the reply arrives.
    m_syncer.ReadBrowserFolder(m_choice.Profiles()[m_choice.Profile()].Profile, QString(),
                               [self, generation](const CBrowserMirror* tree) {
                                   if (!self || generation != self->m_generation)
                                       return;
                                   self->m_choice.SetTree(tree);
                                   self->ReadPreview();
                               });
}

void CSyncPairDialog::ReadPreview() {
    const int generation = ++m_generation;
    // The old preview is cleared first, so Show reports reading until the new one arrives.
    m_choice.ClearPreview();
    Show();
    // Nothing is read until the choice can start, and OK stays disabled.
    if (!m_choice.CanStart())
        return;
    const SPair pair = m_choice.Pair();
    QPointer<CSyncPairDialog> self(this);
    m_syncer.ReadBrowserFolder(pair.Profile, pair.BrowserFolder,
                               [self, generation, pair](const CBrowserMirror* folder) {
                                   // A null folder, one that could not be read, is also ignored,
                                   // which leaves the reading message shown.
                                   if (!self || generation != self->m_generation || !folder)
                                       return;
                                   // The preview uses the pair captured at request time. It
                                   // matches the current choice, because the generation has not
                                   // changed since.
                                   self->m_choice.SetPreview(self->m_syncer.Preview(pair, *folder));
                                   self->Show();
                               });
}

void CSyncPairDialog::Show() {
    // Signals are blocked so that clearing and refilling the list does not fire
    // currentIndexChanged back into SetFolder.
    const QSignalBlocker block(m_folders);
    m_folders->clear();
    for (const CSyncPairChoice::SFolder& f : m_choice.Folders())
        m_folders->addItem(f.Path);
    m_folders->setCurrentIndex(m_choice.Folder());
    // The messages go from least to most complete: no profiles, tree not yet read, preview not yet
    // computed, then the preview lines joined one per line.
    if (m_choice.Profiles().empty())
        m_preview->setText(QStringLiteral(
            "No browser is connected. Start a browser with the Tessel add-on, then try again."));
    else if (m_choice.Folders().empty())
        m_preview->setText(QStringLiteral("Reading the browser's bookmarks..."));
    else if (m_choice.PreviewLines().isEmpty())
        m_preview->setText(QStringLiteral("Reading the browser folder..."));
    else
        m_preview->setText(m_choice.PreviewLines().join(u'\n'));
    // OK, labelled Start Sync, follows CanStart.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_choice.CanStart());
}
