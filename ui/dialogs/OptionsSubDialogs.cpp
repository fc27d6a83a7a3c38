/*
 * Builds the three sub-dialogs of the options General page: confirmations, automatic saving with
 * backups, and page setup. Each constructor lays out its widgets, fills them from the
 * COptionsValues it holds by reference, and connects the signals that keep dependent fields
 * enabled in step. Validate reads each field through the OptionsFields helpers with a prompter
 * from the context, returns false at the first rejected field, and writes m_values only after
 * every check passes. Path resolving, folder choosing and font choosing come from optional context
 * hooks; without one, the plain path or the standard Qt dialog is used.
 */
#include "ui/dialogs/OptionsSubDialogs.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/FileChooser.h"
#include "common/StringTable.h"
#include "ui/dialogs/OptionsFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace OptionsFields;

namespace {

constexpr int kStringCompression = 354;
constexpr int kStringBadPath = 138;

// Puts OK and Cancel under the dialog's content, wired to the dialog's accept and reject slots.
// The box is parented to the dialog, so Qt deletes it with the dialog; the callers here ignore the
// returned pointer.
QDialogButtonBox* AddOkCancel(QDialog* dialog, QVBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addSpacing(4);
    layout->addWidget(buttons);
    return buttons;
}

// A check box followed on the same line by a number box and a closing text.
QHBoxLayout* CheckWithNumber(QCheckBox* check, QLineEdit* number, const QString& after,
                             const QString& numberName, QWidget* parent) {
    // Used where a check box reads as the start of a sentence that ends after the number, so the
    // number box has no label of its own and gets numberName as its accessible name instead. An
    // empty after adds no text label, and the closing stretch keeps the pieces packed to the left.
    auto* row = new QHBoxLayout;
    row->addWidget(check);
    row->addWidget(number);
    if (!after.isEmpty())
        row->addWidget(new QLabel(after, parent));
    row->addStretch(1);
    number->setAccessibleName(numberName);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Confirmations

COptionsConfirmDialog::COptionsConfirmDialog(COptionsValues& values,
                                             const COptionsDialogContext& context, QWidget* parent)
    : CDialog(0, parent), m_values(values), m_context(context) {
    setWindowTitle(QStringLiteral("Confirmations"));
    setObjectName(QStringLiteral("Confirmations"));

    auto* group = new QGroupBox(QStringLiteral("Ask before"), this);
    m_delFolder =
        MakeCheck(QStringLiteral("Deleting &folders"), QStringLiteral("AskDelFolder"), group);
    m_delBookmark =
        MakeCheck(QStringLiteral("Deleting &bookmarks"), QStringLiteral("AskDelBM"), group);
    m_moveFolder =
        MakeCheck(QStringLiteral("&Moving folders"), QStringLiteral("AskMoveFolder"), group);
    m_moveBookmark =
        MakeCheck(QStringLiteral("Moving boo&kmarks"), QStringLiteral("AskMoveBM"), group);
    m_bigOpen = MakeCheck(QStringLiteral("&Opening at least"), QStringLiteral("AskBigOpen"), group);
    m_bigOpenValue = MakeNumberBox(QStringLiteral("AskBigOpenVal"), 3, group);

    auto* inner = new QVBoxLayout(group);
    inner->addWidget(m_delFolder);
    inner->addWidget(m_delBookmark);
    inner->addWidget(m_moveFolder);
    inner->addWidget(m_moveBookmark);
    inner->addLayout(CheckWithNumber(m_bigOpen, m_bigOpenValue, QStringLiteral("bookmarks at once"),
                                     QStringLiteral("Bookmarks opened at once before asking"),
                                     group));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    AddOkCancel(this, layout);

    m_delFolder->setChecked(values.AskDelFolder);
    m_delBookmark->setChecked(values.AskDelBM);
    m_moveFolder->setChecked(values.AskMoveFolder);
    m_moveBookmark->setChecked(values.AskMoveBM);
    m_bigOpen->setChecked(values.AskBigOpen);
    m_bigOpenValue->setText(QString::number(values.AskBigOpenVal));
    // The check box was set above, before the toggled connection below exists, so the number box's
    // starting enabled state must be copied by hand; from then on the connection keeps it in step.
    m_bigOpenValue->setEnabled(values.AskBigOpen);
    connect(m_bigOpen, &QCheckBox::toggled, m_bigOpenValue, &QWidget::setEnabled);
}

bool COptionsConfirmDialog::Validate() {
    // Starts from the stored count so that, with the check box cleared, the number box is neither
    // read nor checked and the old count is written back unchanged. With it checked, the text must
    // parse within 1 to 100; for example, 0 or 250 makes ReadInt fail and Validate return before
    // any value is written.
    int bigOpenValue = m_values.AskBigOpenVal;
    if (m_bigOpen->isChecked()) {
        CPrompterRef prompter(m_context, this);
        if (!ReadInt(*prompter, m_bigOpenValue, 1, 100, bigOpenValue))
            return false;
    }
    // Reached only after the check above passes, so all six values are written together or none
    // are.
    m_values.AskDelFolder = m_delFolder->isChecked();
    m_values.AskDelBM = m_delBookmark->isChecked();
    m_values.AskMoveFolder = m_moveFolder->isChecked();
    m_values.AskMoveBM = m_moveBookmark->isChecked();
    m_values.AskBigOpen = m_bigOpen->isChecked();
    m_values.AskBigOpenVal = bigOpenValue;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Auto-save & Backup

COptionsBackupDialog::COptionsBackupDialog(COptionsValues& values,
                                           const COptionsDialogContext& context, QWidget* parent)
    : CDialog(0, parent), m_values(values), m_context(context) {
    setWindowTitle(QStringLiteral("Auto-save & Backup"));
    setObjectName(QStringLiteral("AutoSaveBackup"));

    auto* saving = new QGroupBox(QStringLiteral("Saving"), this);
    m_autoSave =
        MakeCheck(QStringLiteral("&Save automatically every"), QStringLiteral("AutoSave"), saving);
    m_autoSaveMins = MakeNumberBox(QStringLiteral("AutoSaveMins"), 4, saving);
    m_saveOnExit = MakeCheck(QStringLiteral("Save changes on &exit without asking"),
                             QStringLiteral("SaveOnExit"), saving);
    // The compression choices carry the levels 0, 1, 5 and 9 as their values; SelectedValue in
    // Validate reads the level back from the selected entry.
    m_compression =
        MakeChoices(QStringLiteral("CompressLvl"), kStringCompression, {0, 1, 5, 9}, saving);
    auto* savingLayout = new QVBoxLayout(saving);
    savingLayout->addLayout(CheckWithNumber(m_autoSave, m_autoSaveMins, QStringLiteral("minutes"),
                                            QStringLiteral("Minutes between automatic saves"),
                                            saving));
    savingLayout->addWidget(m_saveOnExit);
    // Losing work no longer depends on the interval: say what the automatic save is for.
    auto* journalNote = new QLabel(
        QStringLiteral("Every change is kept on disk as you make it and comes back after a crash; "
                       "the automatic save writes the whole bookmark file."),
        saving);
    journalNote->setObjectName(QStringLiteral("JournalNote"));
    journalNote->setWordWrap(true);
    savingLayout->addWidget(journalNote);
    auto* compressionRow = new QHBoxLayout;
    compressionRow->addWidget(MakeLabel(QStringLiteral("&Compression:"), m_compression, saving));
    compressionRow->addWidget(m_compression);
    compressionRow->addStretch(1);
    savingLayout->addLayout(compressionRow);

    auto* backup = new QGroupBox(QStringLiteral("Backup"), this);
    m_backupOnExit = MakeCheck(QStringLiteral("Back up when the file is c&losed"),
                               QStringLiteral("BackupOnExit"), backup);
    m_backupOnAutoSave = MakeCheck(QStringLiteral("Back up at every &automatic save"),
                                   QStringLiteral("BackupOnAutoSave"), backup);
    m_maxBackups = MakeNumberBox(QStringLiteral("MaxBackups"), 1, backup);
    m_besideFile =
        new QRadioButton(QStringLiteral("Keep backups &beside the bookmark file"), backup);
    m_besideFile->setObjectName(QStringLiteral("BackupBesideFile"));
    m_besideFile->setAccessibleName(PlainText(m_besideFile->text()));
    m_toFolder = new QRadioButton(QStringLiteral("Keep backups in this &folder:"), backup);
    m_toFolder->setObjectName(QStringLiteral("BackupToFolder"));
    m_toFolder->setAccessibleName(PlainText(m_toFolder->text()));
    m_folder = new QLineEdit(backup);
    m_folder->setObjectName(QStringLiteral("BackupStaticPath"));
    m_folder->setAccessibleName(QStringLiteral("Backup folder"));
    m_folder->setMinimumWidth(260);
    m_browse =
        MakeButton(QStringLiteral("&Browse..."), QStringLiteral("BrowseBackupFolder"), backup);

    auto* backupLayout = new QVBoxLayout(backup);
    backupLayout->addWidget(m_backupOnExit);
    backupLayout->addWidget(m_backupOnAutoSave);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(
        MakeLabel(QStringLiteral("&Number of backups to keep (1 to 9):"), m_maxBackups, backup));
    countRow->addWidget(m_maxBackups);
    countRow->addStretch(1);
    backupLayout->addLayout(countRow);
    backupLayout->addWidget(m_besideFile);
    backupLayout->addWidget(m_toFolder);
    auto* folderRow = new QHBoxLayout;
    // The 20-pixel left margin indents the folder box and the Browse button under the radio button
    // they belong to.
    folderRow->setContentsMargins(20, 0, 0, 0);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    backupLayout->addLayout(folderRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(saving);
    layout->addWidget(backup);
    AddOkCancel(this, layout);

    m_autoSave->setChecked(values.AutoSave);
    m_autoSaveMins->setText(QString::number(values.AutoSaveMins));
    m_saveOnExit->setChecked(values.SaveOnExit);
    // The stored level goes through COptionsSheet::NearestCompressLevel before it is selected,
    // since the box offers only the four levels listed above.
    SelectValue(m_compression, COptionsSheet::NearestCompressLevel(values.CompressLvl));
    m_backupOnExit->setChecked(values.BackupOnExit);
    m_backupOnAutoSave->setChecked(values.BackupOnAutoSave);
    m_maxBackups->setText(QString::number(values.MaxBackups));
    (values.BackupToMethod == 1 ? m_toFolder : m_besideFile)->setChecked(true);
    m_folder->setText(values.BackupStaticPath);

    // Only the folder button is watched: exclusive radio buttons toggle together, so this one
    // signal covers both choices. The explicit UpdateEnabled call below is needed because the
    // button was checked before this connection was made.
    connect(m_toFolder, &QRadioButton::toggled, this, &COptionsBackupDialog::UpdateEnabled);
    connect(m_browse, &QPushButton::clicked, this, &COptionsBackupDialog::Browse);
    UpdateEnabled();
}

void COptionsBackupDialog::UpdateEnabled() {
    m_folder->setEnabled(m_toFolder->isChecked());
    m_browse->setEnabled(m_toFolder->isChecked());
}

void COptionsBackupDialog::Browse() {
    const QString title = QStringLiteral("Backup Folder");
    // The field may hold the stored form of a path, so it is resolved before being used as the
    // starting folder.
    QString start = m_folder->text();
    if (m_context.resolver)
        start = m_context.resolver->Resolve(start);
    std::optional<QString> chosen;
    if (m_context.fileChooser) {
        chosen = m_context.fileChooser->ChooseFolder(title, start);
    } else {
        // The Qt dialog returns an empty string on cancel. That is mapped to no choice, so
        // cancelling leaves the field as it was.
        const QString folder = QFileDialog::getExistingDirectory(this, title, start);
        if (!folder.isEmpty())
            chosen = folder;
    }
    // The chosen folder goes into the field as returned; Validate later converts it to its stored
    // form.
    if (chosen)
        m_folder->setText(*chosen);
}

bool COptionsBackupDialog::Validate() {
    CPrompterRef prompter(m_context, this);
    int autoSaveMins = 0;
    // Fields are checked in screen order: minutes within 1 to 1000, then the backup count within 1
    // to 9, then the folder. The first failure returns with nothing written.
    if (!ReadInt(*prompter, m_autoSaveMins, 1, 1000, autoSaveMins))
        return false;
    int maxBackups = 0;
    if (!ReadInt(*prompter, m_maxBackups, 1, 9, maxBackups))
        return false;

    const int method = m_toFolder->isChecked() ? 1 : 0;
    // With beside-file chosen, the folder text is not checked and is stored trimmed as typed, so
    // it is still there if the user later switches back to a folder.
    QString folder = m_folder->text().trimmed();
    if (method == 1) {
        const QString resolved = m_context.resolver ? m_context.resolver->Resolve(folder) : folder;
        // The check uses the resolved path, but the message shows the text as typed. An empty
        // field is refused outright rather than resolved, and a path naming a file rather than a
        // folder fails isDir.
        if (folder.isEmpty() || !QFileInfo(resolved).isDir()) {
            prompter->AskText(StringTable::Text(kStringBadPath) + QLatin1Char('\n') + folder,
                              PromptButtons::Ok, PromptIcon::Warning);
            FocusBox(m_folder);
            return false;
        }
        // Only after the folder is known to exist is it converted by MakeStorable, with the
        // context's portable flag, into the form kept in the values.
        if (m_context.resolver)
            folder = m_context.resolver->MakeStorable(folder, m_context.portable,
                                                      CPortablePathResolver::Kind::Folder);
    }

    m_values.AutoSave = m_autoSave->isChecked();
    m_values.AutoSaveMins = autoSaveMins;
    m_values.SaveOnExit = m_saveOnExit->isChecked();
    m_values.CompressLvl = SelectedValue(m_compression);
    m_values.BackupOnExit = m_backupOnExit->isChecked();
    m_values.BackupOnAutoSave = m_backupOnAutoSave->isChecked();
    m_values.MaxBackups = maxBackups;
    m_values.BackupToMethod = method;
    m_values.BackupStaticPath = folder;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Page setup

COptionsPageSetupDialog::COptionsPageSetupDialog(COptionsValues& values,
                                                 const COptionsDialogContext& context,
                                                 QWidget* parent)
    : CDialog(kResourceId, parent), m_values(values), m_context(context) {
    setWindowTitle(QStringLiteral("Page Setup"));
    setObjectName(QStringLiteral("PageSetup"));

    auto* margins = new QGroupBox(QStringLiteral("Page margin (inches)"), this);
    static const char* const kMarginNames[4] = {"PrnMarginL", "PrnMarginT", "PrnMarginR",
                                                "PrnMarginB"};
    static const char* const kMarginLabels[4] = {"&Left:", "&Top:", "&Right:", "&Bottom:"};
    const double marginValues[4] = {values.PrnMarginL, values.PrnMarginT, values.PrnMarginR,
                                    values.PrnMarginB};
    auto* marginLayout = new QGridLayout(margins);
    // Places the four margins two per row: i / 2 gives the row and (i % 2) * 3 the label column,
    // with the box one column to its right. So Left sits at row 0, column 0; Top at row 0, column
    // 3; Right at row 1, column 0; and Bottom at row 1, column 3. Column 2 stays empty as a gap,
    // and column 5 takes the spare width.
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QLineEdit(margins);
        m_margins[i]->setObjectName(QString::fromLatin1(kMarginNames[i]));
        m_margins[i]->setMaxLength(12);
        // Wide enough for a value like 00.0000 plus 16 pixels of frame; the text itself may run to
        // the 12 characters allowed above.
        m_margins[i]->setFixedWidth(
            m_margins[i]->fontMetrics().horizontalAdvance(QStringLiteral("00.0000")) + 16);
        m_margins[i]->setText(QString::number(marginValues[i]));
        // The accessible name is the label text with its colon removed, followed by margin in
        // inches.
        m_margins[i]->setAccessibleName(
            PlainText(QString::fromLatin1(kMarginLabels[i])).remove(QLatin1Char(':')) +
            QStringLiteral(" margin in inches"));
        const int row = i / 2;
        const int column = (i % 2) * 3;
        marginLayout->addWidget(
            MakeLabel(QString::fromLatin1(kMarginLabels[i]), m_margins[i], margins), row, column);
        marginLayout->addWidget(m_margins[i], row, column + 1);
    }
    marginLayout->setColumnMinimumWidth(2, 24);
    marginLayout->setColumnStretch(5, 1);

    auto* templateGroup = new QGroupBox(QStringLiteral("Bookmark text"), this);
    m_template = new QPlainTextEdit(templateGroup);
    m_template->setObjectName(QStringLiteral("PrnTemplate"));
    // Tab moves focus out of the template box instead of typing a tab character.
    m_template->setTabChangesFocus(true);
    m_template->setMinimumSize(340, 90);
    m_template->setToolTip(QStringLiteral(
        "The text printed for each bookmark: %1 name, %2 URL, %3 first comment line, %21 "
        "folder path, %23 tags, %% a percent sign."));
    // The template is stored with CR LF line breaks, but the editor works with bare LF; Validate
    // turns every LF back into CR LF.
    QString shown = values.PrnTemplate;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_template->setPlainText(shown);
    auto* templateLayout = new QVBoxLayout(templateGroup);
    templateLayout->addWidget(MakeLabel(QStringLiteral("T&emplate:"), m_template, templateGroup));
    templateLayout->addWidget(m_template);

    auto* font = new QGroupBox(QStringLiteral("Font"), this);
    m_fontName = new QLineEdit(font);
    m_fontName->setObjectName(QStringLiteral("PrnFontName"));
    // The font boxes are read-only: name and size change only through ChooseFont, which keeps them
    // in m_chosenFontName and m_chosenFontSize.
    m_fontName->setReadOnly(true);
    m_fontSize = new QLineEdit(font);
    m_fontSize->setObjectName(QStringLiteral("PrnFontSize"));
    m_fontSize->setReadOnly(true);
    m_fontSize->setFixedWidth(m_fontSize->fontMetrics().horizontalAdvance(QStringLiteral("000")) +
                              16);
    auto* choose =
        MakeButton(QStringLiteral("Choose &font..."), QStringLiteral("ChooseFont"), font);
    auto* fontLayout = new QHBoxLayout(font);
    m_fontName->setAccessibleName(QStringLiteral("Print font name"));
    m_fontSize->setAccessibleName(QStringLiteral("Print font size"));
    fontLayout->addWidget(MakeLabel(QStringLiteral("Name:"), m_fontName, font));
    fontLayout->addWidget(m_fontName, 1);
    fontLayout->addSpacing(8);
    fontLayout->addWidget(MakeLabel(QStringLiteral("Size:"), m_fontSize, font));
    fontLayout->addWidget(m_fontSize);
    fontLayout->addSpacing(8);
    fontLayout->addWidget(choose);
    connect(choose, &QPushButton::clicked, this, &COptionsPageSetupDialog::ChooseFont);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(margins);
    layout->addWidget(templateGroup, 1);
    layout->addWidget(font);
    AddOkCancel(this, layout);

    // The font is held in these members and copied into m_values only by a successful Validate.
    m_chosenFontName = values.PrnFontName;
    m_chosenFontSize = values.PrnFontSize;
    ShowFont();
}

void COptionsPageSetupDialog::ShowFont() {
    m_fontName->setText(m_chosenFontName);
    m_fontSize->setText(QString::number(m_chosenFontSize));
}

void COptionsPageSetupDialog::ChooseFont() {
    const QFont current(m_chosenFontName, m_chosenFontSize);
    std::optional<QFont> chosen;
    if (m_context.chooseFont) {
        chosen = m_context.chooseFont(current, this);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current, this, QStringLiteral("Font"));
        if (ok)
            chosen = font;
    }
    if (!chosen)
        return;
    m_chosenFontName = chosen->family();
    // Whole points; the print font keeps to 4 to 24 points.
    const double points = chosen->pointSizeF() > 0 ? chosen->pointSizeF() : 10.0;
    // Multiplying by 10, truncating to int and dividing by 10 in integer arithmetic keeps whole
    // points and drops any fraction. For example, 10.5 becomes 105, then 10; 3.5 becomes 3 and is
    // raised to 4; 30 is lowered to 24.
    m_chosenFontSize = std::clamp(static_cast<int>(points * 10) / 10, kMinFontSize, kMaxFontSize);
    ShowFont();
}

bool COptionsPageSetupDialog::Validate() {
    CPrompterRef prompter(m_context, this);
    double margins[4];
    // Every margin must read as a number. ReadReal is given no range, and the first margin that
    // fails stops Validate with nothing written.
    for (int i = 0; i < 4; ++i)
        if (!ReadReal(*prompter, m_margins[i], margins[i]))
            return false;
    QString text = m_template->toPlainText();
    // Converted before the length check, so the limit counts each line break as two characters: a,
    // a line break and b measure four.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!CheckMaxChars(*prompter, m_template, text, COptionsSheet::kPrnTemplateMax))
        return false;

    // The size written is m_chosenFontSize, which is clamped to 4 to 24 only when a font is chosen
    // in this dialog. A stored size that was never changed is written back as it came.
    m_values.PrnMarginL = margins[0];
    m_values.PrnMarginT = margins[1];
    m_values.PrnMarginR = margins[2];
    m_values.PrnMarginB = margins[3];
    m_values.PrnTemplate = text;
    m_values.PrnFontName = m_chosenFontName;
    m_values.PrnFontSize = m_chosenFontSize;
    return true;
}
