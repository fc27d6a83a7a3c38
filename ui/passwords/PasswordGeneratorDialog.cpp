/*
 * Edits the password generator's settings and shows passwords made from them. The settings are
 * read from the "PWDGenerator" section and copied into the controls by ToControls. Every control
 * change runs Regenerate, which reads the controls back into m_settings, wipes the previous
 * passwords, has the generator make new ones, and lets ShowPasswords fill the clear and the
 * starred view. m_loading keeps Regenerate idle while ToControls sets the controls; Validate
 * writes the settings back.
 */
#include "ui/passwords/PasswordGeneratorDialog.h"

#include "app/SettingsStore.h"
#include "ui/properties/ItemValues.h"
#include "ui/seams/SecretClipboard.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("PWDGenerator");
} // namespace

CPwdGeneratorSettings LoadPwdGeneratorSettings(const ISettingsStore* store) {
    CPwdGeneratorSettings s;
    // Without a store, the defaults of CPwdGeneratorSettings are returned unchanged.
    if (!store)
        return s;
    s.Attributes = quint32(store->ReadInt(kSection, QStringLiteral("Attributes")).value_or(55));
    // Stored values out of range are clamped: a negative length becomes 0 and one above kMaxLength
    // becomes kMaxLength; kMaxQuantity bounds the quantity the same way.
    s.Length = std::clamp(store->ReadInt(kSection, QStringLiteral("Length")).value_or(14), 0,
                          CPwdGeneratorSettings::kMaxLength);
    s.Exclude = store->ReadText(kSection, QStringLiteral("Exclude")).value_or(QString());
    s.Include = store->ReadText(kSection, QStringLiteral("Include")).value_or(QString());
    s.Quantity = std::clamp(store->ReadInt(kSection, QStringLiteral("Quantity")).value_or(1), 0,
                            CPwdGeneratorSettings::kMaxQuantity);
    return s;
}

void SavePwdGeneratorSettings(ISettingsStore* store, const CPwdGeneratorSettings& s) {
    if (!store)
        return;
    store->WriteInt(kSection, QStringLiteral("Attributes"), int(s.Attributes));
    store->WriteInt(kSection, QStringLiteral("Length"), s.Length);
    store->WriteText(kSection, QStringLiteral("Exclude"), s.Exclude);
    store->WriteText(kSection, QStringLiteral("Include"), s.Include);
    store->WriteInt(kSection, QStringLiteral("Quantity"), s.Quantity);
}

CPasswordGeneratorDialog::CPasswordGeneratorDialog(ISettingsStore* store, QWidget* parent,
                                                   CPasswordGenerator generator)
    : CDialog(kResourceId, parent), m_store(store), m_generator(std::move(generator)),
      m_settings(LoadPwdGeneratorSettings(store)), m_exclude(new QLineEdit(this)),
      m_include(new QLineEdit(this)), m_length(new QSpinBox(this)), m_quantity(new QSpinBox(this)),
      m_list(new QPlainTextEdit(this)), m_masked(new QPlainTextEdit(this)),
      m_show(new QCheckBox(tr("&Show"), this)) {
    setObjectName(QStringLiteral("passwordGenerator"));
    setWindowTitle(tr("Password Generator"));
    using S = CPwdGeneratorSettings;
    // One row per attribute bit, in grid order; the bit also ties each box to
    // m_settings.Attributes in ToControls and FromControls.
    const struct {
        quint32 bit;
        QString text;
    } checks[] = {{S::LowerCase, tr("Include &lower case letters")},
                  {S::UpperCase, tr("Include &upper case letters")},
                  {S::Numbers, tr("Include &numbers")},
                  {S::Punctuation, tr("Include &punctuation:")},
                  {S::ExcludeAmbiguous, tr("Exclude &ambiguous characters:")},
                  {S::ExcludeChars, tr("E&xclude characters:")},
                  {S::IncludeChars, tr("Inclu&de characters:")}};
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& c : checks) {
        auto* box = new QCheckBox(c.text, this);
        m_checks.append({c.bit, box});
        grid->addWidget(box, row, 0);
        QWidget* beside = nullptr;
        // The punctuation and ambiguous rows get a read-only field showing the generator's fixed
        // set, and the exclude and include rows get the editable fields; the other rows have
        // nothing beside them.
        if (c.bit == S::Punctuation || c.bit == S::ExcludeAmbiguous) {
            auto* fixed =
                new QLineEdit(c.bit == S::Punctuation ? CPasswordGenerator::PunctuationSet()
                                                      : CPasswordGenerator::AmbiguousSet(),
                              this);
            fixed->setReadOnly(true);
            fixed->setAccessibleName(c.bit == S::Punctuation ? tr("Punctuation characters")
                                                             : tr("Ambiguous characters"));
            beside = fixed;
        } else if (c.bit == S::ExcludeChars) {
            beside = m_exclude;
        } else if (c.bit == S::IncludeChars) {
            beside = m_include;
        }
        if (beside)
            grid->addWidget(beside, row, 1);
        ++row;
        // clicked, unlike toggled, fires only on user clicks, so setChecked in ToControls does not
        // regenerate.
        connect(box, &QCheckBox::clicked, this, &CPasswordGeneratorDialog::Regenerate);
    }
    m_exclude->setAccessibleName(tr("Excluded characters"));
    m_include->setAccessibleName(tr("Included characters"));
    m_length->setRange(0, S::kMaxLength);
    m_length->setAccessibleName(tr("Password length"));
    m_quantity->setRange(0, S::kMaxQuantity);
    m_quantity->setAccessibleName(tr("Quantity"));
    auto* form = new QFormLayout;
    form->addRow(tr("Password l&ength:"), m_length);
    form->addRow(tr("&Quantity:"), m_quantity);
    m_list->setReadOnly(true);
    m_list->setAccessibleName(tr("Generated passwords"));
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_masked->setReadOnly(true);
    m_masked->setEnabled(false);
    m_masked->setAccessibleName(tr("Generated passwords, hidden"));
    auto* listLabel = new QLabel(tr("Generated pass&words:"), this);
    listLabel->setBuddy(m_list);
    auto* regenerate = new QPushButton(tr("&Regenerate"), this);
    auto* copy = new QPushButton(tr("&Copy"), this);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(regenerate);
    listButtons->addWidget(copy);
    listButtons->addWidget(m_show);
    listButtons->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(form);
    top->addWidget(listLabel);
    top->addWidget(m_list, 1);
    top->addWidget(m_masked, 1);
    top->addLayout(listButtons);
    top->addWidget(buttons);

    connect(m_exclude, &QLineEdit::textChanged, this, &CPasswordGeneratorDialog::Regenerate);
    connect(m_include, &QLineEdit::textChanged, this, &CPasswordGeneratorDialog::Regenerate);
    // setText and setValue emit these signals as well, which is why ToControls sets m_loading.
    connect(m_length, &QSpinBox::valueChanged, this, &CPasswordGeneratorDialog::Regenerate);
    connect(m_quantity, &QSpinBox::valueChanged, this, &CPasswordGeneratorDialog::Regenerate);
    connect(regenerate, &QPushButton::clicked, this, &CPasswordGeneratorDialog::Regenerate);
    connect(copy, &QPushButton::clicked, this, &CPasswordGeneratorDialog::CopyPasswords);
    connect(m_show, &QCheckBox::toggled, this, &CPasswordGeneratorDialog::ShowPasswords);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordGeneratorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordGeneratorDialog::reject);

    // ToControls must run before the first Regenerate, so that FromControls reads the stored
    // settings back rather than the controls' empty defaults.
    ToControls();
    // The box starts unchecked, so this emits toggled and runs ShowPasswords; Regenerate then
    // fills both views.
    m_show->setChecked(true);
    Regenerate();
}

CPasswordGeneratorDialog::~CPasswordGeneratorDialog() {
    // The passwords go through WipeText and both views are emptied before the widgets are
    // destroyed.
    for (QString& p : m_passwords)
        WipeText(p);
    m_list->clear();
    m_masked->clear();
}

QCheckBox* CPasswordGeneratorDialog::AttributeCheck(quint32 bit) const {
    for (const auto& [b, box] : m_checks)
        if (b == bit)
            return box;
    return nullptr;
}

QString CPasswordGeneratorDialog::FirstPassword() const {
    // QStringList::value gives an empty string when the list is empty.
    return m_passwords.value(0);
}

void CPasswordGeneratorDialog::ToControls() {
    // While this is set, Regenerate returns at once. setText on the exclude field emits
    // textChanged, and without the guard FromControls would read the length box, still at 0, and
    // the still-empty include field into m_settings before they are loaded, so the stored values
    // would be lost.
    m_loading = true;
    for (const auto& [bit, box] : m_checks)
        box->setChecked(m_settings.Attributes & bit);
    m_exclude->setText(m_settings.Exclude);
    m_include->setText(m_settings.Include);
    m_length->setValue(m_settings.Length);
    m_quantity->setValue(m_settings.Quantity);
    m_loading = false;
}

void CPasswordGeneratorDialog::FromControls() {
    using S = CPwdGeneratorSettings;
    quint32 attributes = m_settings.Attributes & 0x08; // the unused bit is kept as read
    // Starting from the kept bit, each checked box ORs in its own bit; the bits of unchecked boxes
    // are dropped.
    for (const auto& [bit, box] : m_checks)
        if (box->isChecked())
            attributes |= bit;
    m_settings.Attributes = attributes;
    // The texts count only when their box is checked: with ExcludeChars off, an exclude text "abc"
    // is stored and saved as empty.
    m_settings.Exclude = (attributes & S::ExcludeChars) ? m_exclude->text() : QString();
    m_settings.Include = (attributes & S::IncludeChars) ? m_include->text() : QString();
    m_settings.Length = m_length->value();
    m_settings.Quantity = m_quantity->value();
}

void CPasswordGeneratorDialog::Regenerate() {
    if (m_loading)
        return;
    FromControls();
    // The old passwords are wiped before Generate is handed the list to fill.
    for (QString& p : m_passwords)
        WipeText(p);
    m_generator.Generate(m_settings, &m_passwords);
    ShowPasswords();
}

void CPasswordGeneratorDialog::ShowPasswords() {
    // Lines are joined with CRLF. The masked copy keeps the line breaks and stars every other
    // character, so "ab\r\ncd" shows as "**\r\n**" and each line keeps its password's length.
    const QString text = m_passwords.join(QStringLiteral("\r\n"));
    m_list->setPlainText(text);
    QString masked = text;
    for (QChar& c : masked)
        if (c != u'\r' && c != u'\n')
            c = u'*';
    m_masked->setPlainText(masked);
    // The Show box decides which one of the two views is visible.
    const bool show = m_show->isChecked();
    m_list->setVisible(show);
    m_masked->setVisible(!show);
}

void CPasswordGeneratorDialog::CopyPasswords() {
    // Copies the joined list from the clear view, so every password goes to the clipboard whether
    // or not Show is checked.
    CSecretClipboard::Instance().Copy(m_list->toPlainText());
}

bool CPasswordGeneratorDialog::Validate() {
    // Never refuses: the controls are read and the settings saved every time.
    FromControls();
    SavePwdGeneratorSettings(m_store, m_settings);
    return true;
}
