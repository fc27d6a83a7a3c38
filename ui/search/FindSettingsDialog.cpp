/*
 * Builds and runs the Find Settings dialog over a CBookmarkFinder it holds by reference. Build
 * creates the controls once from the field and range tables, and Show loads a finder's criteria
 * into them. The constructor runs both, and Reset reruns Show on a defaulted copy. Edited reads
 * the controls back into a copy of the finder and RangesValid checks that copy; Validate writes it
 * into the held finder only when the check passes. Browse runs the folder picker and keeps its
 * result in m_folder until OK.
 */
#include "ui/search/FindSettingsDialog.h"

#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/Folder.h"
#include "ui/search/FolderPickerDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Id of the warning the prompter shows when a range has its upper limit below its lower one.
constexpr int kInvalidRange = 344;
// String-table id of the mode names. Split on newlines they fill each mode combo, so an entry's
// index is the FindRangeMode value that Show and Edited convert to and from.
constexpr int kRangeModes = 345;
// Upper limits of the Visits and Rating spin boxes, which both start at 0.
constexpr int kMaxVisits = 9999999;
constexpr int kMaxRating = 10;
// Longest find text the line edit accepts; longer typed or pasted text is cut off.
constexpr int kMaxTextLength = 200;

// One check box: the FindFlag bit it sets, its label with mnemonic, its object name, and whether
// it goes in the folder group rather than the bookmark group.
struct FieldRow {
    quint32 bit;
    const char* label;
    const char* name;
    bool ofFolder;
};

// The check boxes in the order the dialog shows them.
constexpr FieldRow kFieldRows[] = {
    {FindFlag::FindInName, "&Name", "fieldName", false},
    {FindFlag::FindInUrl, "&URL", "fieldUrl", false},
    {FindFlag::FindInComment, "&Comment", "fieldComment", false},
    {FindFlag::FindInTags, "Ta&gs", "fieldTags", false},
    {FindFlag::FindInNotes, "No&tes", "fieldNotes", false},
    {FindFlag::FindInKeyword, "&Keyword", "fieldKeyword", false},
    {FindFlag::FindInDescription, "Descripti&on", "fieldDescription", false},
    {FindFlag::FindInFolderName, "Nam&e", "fieldFolderName", true},
    {FindFlag::FindInFolderPath, "&Path", "fieldFolderPath", true},
    {FindFlag::FindInFolderComment, "Co&mment", "fieldFolderComment", true},
};

// One limit row: onBit selects the range, dates picks date edits over spin boxes, and maximum
// bounds the spin boxes (0 and unused for the date rows).
struct RangeRow {
    quint32 onBit;
    const char* label;
    const char* name;
    bool dates;
    int maximum;
};

// Table order is the grid row order in Build.
constexpr RangeRow kRangeRows[] = {
    {FindFlag::FindRating, "&Rating:", "rating", false, kMaxRating},
    {FindFlag::FindVisits, "&Visits:", "visits", false, kMaxVisits},
    {FindFlag::FindAdded, "Date a&dded:", "added", true, 0},
    {FindFlag::FindVisited, "&Last visit:", "visited", true, 0},
};

// Every field bit. Edited clears these before adding back the checked boxes' bits, so an unticked
// box removes its bit from the criteria.
constexpr quint32 kFieldBits = FindFlag::FindInName | FindFlag::FindInUrl |
                               FindFlag::FindInComment | FindFlag::FindInFolderName |
                               FindFlag::FindInFolderPath | FindFlag::FindInFolderComment |
                               FindFlag::FindInTags | FindFlag::FindInNotes |
                               FindFlag::FindInKeyword | FindFlag::FindInDescription;

// Turns a table's name into a QString for object names.
QString Text(const char* text) {
    return QString::fromUtf8(text);
}

QDateEdit* MakeDateEdit(QWidget* parent, const QString& name, const QString& accessible) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessible);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Lets the edit accept dates back to 1 January of year 100 instead of the control's default
    // earliest date.
    edit->setMinimumDate(QDate(100, 1, 1));
    return edit;
}

// The date of an edit with the time of day it came with.
COleDateTime DateOf(const QDateEdit* edit, const QTime& time) {
    // An invalid time is taken as midnight, so a range with no stored time starts at 00:00. A
    // stored 14:30 keeps 14:30 on the newly picked date.
    return COleDateTime::FromQDateTime(
        QDateTime(edit->date(), time.isValid() ? time : QTime(0, 0)));
}

} // namespace

CFindSettingsDialog::CFindSettingsDialog(CBookmarkFinder& finder,
                                         const CFindSettingsServices& services, QWidget* parent)
    : CDialog(0, parent), m_finder(finder), m_services(services) {
    setObjectName(QStringLiteral("findSettingsDlg"));
    setWindowTitle(tr("Find Settings"));
    // Show fills the controls Build has just created, so Build must come first.
    Build();
    Show(m_finder);
}

void CFindSettingsDialog::Build() {
    auto* layout = new QVBoxLayout(this);

    // The words.
    auto* textRow = new QHBoxLayout;
    auto* textLabel = new QLabel(tr("&Find:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setAccessibleName(tr("Find"));
    m_text->setMaxLength(kMaxTextLength);
    // The buddy lets the label's Alt+F mnemonic focus the text box.
    textLabel->setBuddy(m_text);
    textRow->addWidget(textLabel);
    textRow->addWidget(m_text, 1);
    layout->addLayout(textRow);

    auto* wordsRow = new QHBoxLayout;
    m_anyWord = new QRadioButton(tr("An&y word"), this);
    m_anyWord->setObjectName(QStringLiteral("anyWord"));
    m_allWords = new QRadioButton(tr("All &words"), this);
    m_allWords->setObjectName(QStringLiteral("allWords"));
    // Button groups are exclusive by default, so the two choices switch each other off; Show
    // relies on this and works round it.
    auto* words = new QButtonGroup(this);
    words->addButton(m_anyWord);
    words->addButton(m_allWords);
    wordsRow->addWidget(m_anyWord);
    wordsRow->addWidget(m_allWords);
    wordsRow->addStretch(1);
    layout->addLayout(wordsRow);

    // The scope.
    auto* scope = new QGroupBox(tr("Search in"), this);
    scope->setObjectName(QStringLiteral("scopeGroup"));
    auto* scopeGrid = new QGridLayout(scope);
    m_allFolders = new QRadioButton(tr("&All folders"), scope);
    m_allFolders->setObjectName(QStringLiteral("allFolders"));
    m_thisFolder = new QRadioButton(tr("T&his folder:"), scope);
    m_thisFolder->setObjectName(QStringLiteral("thisFolder"));
    auto* scopeButtons = new QButtonGroup(this);
    scopeButtons->addButton(m_allFolders);
    scopeButtons->addButton(m_thisFolder);
    m_folderText = new QLineEdit(scope);
    m_folderText->setObjectName(QStringLiteral("scopeFolderText"));
    m_folderText->setAccessibleName(tr("Folder to search"));
    // The path cannot be typed; it changes only through Browse or Show.
    m_folderText->setReadOnly(true);
    m_browse = new QPushButton(tr("&Browse..."), scope);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    // Keeps Browse from becoming the default button while it has focus, so Enter still presses OK.
    m_browse->setAutoDefault(false);
    m_subfolders = new QCheckBox(tr("&Include subfolders"), scope);
    m_subfolders->setObjectName(QStringLiteral("includeSubfolders"));
    scopeGrid->addWidget(m_allFolders, 0, 0, 1, 3);
    scopeGrid->addWidget(m_thisFolder, 1, 0);
    scopeGrid->addWidget(m_folderText, 1, 1);
    scopeGrid->addWidget(m_browse, 1, 2);
    scopeGrid->addWidget(m_subfolders, 2, 1, 1, 2);
    scopeGrid->setColumnStretch(1, 1);
    layout->addWidget(scope);
    connect(m_browse, &QPushButton::clicked, this, &CFindSettingsDialog::Browse);
    // Subfolders only apply to a single folder, so ticking the box also selects "This folder".
    // Unticking it changes nothing.
    connect(m_subfolders, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_thisFolder->setChecked(true);
    });

    // The fields.
    auto* fieldsRow = new QHBoxLayout;
    auto* bookmarkFields = new QGroupBox(tr("Search bookmark"), this);
    bookmarkFields->setObjectName(QStringLiteral("bookmarkFieldsGroup"));
    auto* folderFields = new QGroupBox(tr("Search folder"), this);
    folderFields->setObjectName(QStringLiteral("folderFieldsGroup"));
    auto* bookmarkGrid = new QGridLayout(bookmarkFields);
    auto* folderGrid = new QVBoxLayout(folderFields);
    int at = 0;
    for (const FieldRow& row : kFieldRows) {
        // Bookmark boxes fill a two-column grid in table order: at 0 to 6 gives rows 0 to 3, with
        // the seventh box alone in row 3. Folder boxes stack in one column.
        QGroupBox* group = row.ofFolder ? folderFields : bookmarkFields;
        auto* box = new QCheckBox(tr(row.label), group);
        box->setObjectName(Text(row.name));
        if (row.ofFolder) {
            folderGrid->addWidget(box);
        } else {
            bookmarkGrid->addWidget(box, at / 2, at % 2);
            ++at;
        }
        // m_fields keeps each box with its bit in table order; Show and Edited walk this list
        // instead of the table.
        m_fields.append({row.bit, box});
    }
    folderGrid->addStretch(1);
    // Stretch factors give the bookmark group twice the folder group's share of extra width.
    fieldsRow->addWidget(bookmarkFields, 2);
    fieldsRow->addWidget(folderFields, 1);
    layout->addLayout(fieldsRow);

    // The ranges.
    auto* ranges = new QGroupBox(tr("Limit to"), this);
    ranges->setObjectName(QStringLiteral("rangesGroup"));
    auto* rangeGrid = new QGridLayout(ranges);
    // Every mode combo gets the same entries, one per line of the string.
    const QStringList modes = StringTable::Text(kRangeModes).split(u'\n');
    int line = 0;
    for (const RangeRow& row : kRangeRows) {
        CRange range;
        range.onBit = row.onBit;
        auto* label = new QLabel(tr(row.label), ranges);
        range.mode = new QComboBox(ranges);
        range.mode->setObjectName(Text(row.name) + QStringLiteral("Mode"));
        range.mode->addItems(modes);
        // The accessible name is the label without its mnemonic and colon. For example, "&Rating:"
        // becomes "Rating", and its limits read "Rating from" and "Rating to".
        range.mode->setAccessibleName(label->text().remove(u'&').remove(u':'));
        label->setBuddy(range.mode);
        QWidget* low = nullptr;
        QWidget* high = nullptr;
        const QString what = label->text().remove(u'&').remove(u':');
        if (row.dates) {
            range.fromEdit =
                MakeDateEdit(ranges, Text(row.name) + QStringLiteral("From"), what + tr(" from"));
            range.toEdit =
                MakeDateEdit(ranges, Text(row.name) + QStringLiteral("To"), what + tr(" to"));
            low = range.fromEdit;
            high = range.toEdit;
        } else {
            // Both spin boxes run from 0 to the row's maximum, so Rating takes 0 to 10.
            range.minBox = new QSpinBox(ranges);
            range.minBox->setObjectName(Text(row.name) + QStringLiteral("Min"));
            range.minBox->setAccessibleName(what + tr(" from"));
            range.minBox->setRange(0, row.maximum);
            range.maxBox = new QSpinBox(ranges);
            range.maxBox->setObjectName(Text(row.name) + QStringLiteral("Max"));
            range.maxBox->setAccessibleName(what + tr(" to"));
            range.maxBox->setRange(0, row.maximum);
            low = range.minBox;
            high = range.maxBox;
        }
        // Each range takes one grid row: label, mode, lower limit, "and" and upper limit in
        // columns 0 to 4.
        rangeGrid->addWidget(label, line, 0);
        rangeGrid->addWidget(range.mode, line, 1);
        rangeGrid->addWidget(low, line, 2);
        rangeGrid->addWidget(new QLabel(tr("and"), ranges), line, 3);
        rangeGrid->addWidget(high, line, 4);
        ++line;
        // Any mode change re-enables or disables the limits of every range, not just this one.
        connect(range.mode, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &CFindSettingsDialog::UpdateRangeControls);
        m_ranges.append(range);
    }
    rangeGrid->setColumnStretch(2, 1);
    rangeGrid->setColumnStretch(4, 1);
    layout->addWidget(ranges);

    // The buttons.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A reset-role button does not close the dialog; it only reloads the controls with the
    // defaults.
    m_reset = buttons->addButton(tr("Re&set"), QDialogButtonBox::ResetRole);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    connect(m_reset, &QPushButton::clicked, this, &CFindSettingsDialog::ResetToDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_text->setFocus();
}

CFindSettingsDialog::CRange* CFindSettingsDialog::RangeOf(quint32 onBit) {
    for (CRange& range : m_ranges) {
        if (range.onBit == onBit)
            return &range;
    }
    return nullptr;
}

void CFindSettingsDialog::Show(const CBookmarkFinder& finder) {
    // m_folder is replaced here, so Reset also drops a folder chosen with Browse in favour of the
    // defaults' folder.
    m_folder = finder.Folder;
    m_text->setText(finder.Text);
    // Both bits set search as any word; neither leaves both buttons clear.
    m_anyWord->setChecked(finder.Has(FindFlag::MatchAnyWord));
    m_allWords->setChecked(!finder.Has(FindFlag::MatchAnyWord) &&
                           finder.Has(FindFlag::MatchAllWords));
    if (!m_anyWord->isChecked() && !m_allWords->isChecked()) {
        // An exclusive group cannot clear its last button: switch it off for the moment.
        auto* group = m_anyWord->group();
        group->setExclusive(false);
        m_anyWord->setChecked(false);
        m_allWords->setChecked(false);
        group->setExclusive(true);
    }
    const bool all = finder.Has(FindFlag::AllFolders);
    {
        // The blocker keeps the toggled handler from selecting "This folder" while loading; the
        // next two lines set the scope buttons from the finder themselves.
        const QSignalBlocker block(m_subfolders);
        // With all folders the box shows unticked even when IncludeSubfolders is set, since Edited
        // sets that bit for all folders anyway.
        m_subfolders->setChecked(!all && finder.Has(FindFlag::IncludeSubfolders));
    }
    m_allFolders->setChecked(all);
    m_thisFolder->setChecked(!all);
    ShowFolderPath();
    for (const CField& field : m_fields)
        field.box->setChecked(finder.Has(field.bit));

    for (CRange& range : m_ranges) {
        // The combo index is the stored FindRangeMode, which matches the order of the mode names.
        range.mode->setCurrentIndex(int(finder.RangeMode(range.onBit)));
        switch (range.onBit) {
        case FindFlag::FindRating:
            range.minBox->setValue(finder.RatingMin);
            range.maxBox->setValue(finder.RatingMax);
            break;
        case FindFlag::FindVisits:
            range.minBox->setValue(finder.VisitsMin);
            range.maxBox->setValue(finder.VisitsMax);
            break;
        // Only the two date rows reach here, Added and Visited.
        default: {
            const bool added = range.onBit == FindFlag::FindAdded;
            const QDateTime from = (added ? finder.AddedFrom : finder.VisitedFrom).ToQDateTime();
            const QDateTime to = (added ? finder.AddedTo : finder.VisitedTo).ToQDateTime();
            const QDate today = QDate::currentDate();
            // An invalid stored date shows today with a midnight time, so the edit never shows an
            // empty date.
            range.fromEdit->setDate(from.isValid() ? from.date() : today);
            range.toEdit->setDate(to.isValid() ? to.date() : today);
            // The stored time of day is kept aside because the date edits show only dates; Edited
            // puts it back through DateOf.
            range.fromTime = from.isValid() ? from.time() : QTime(0, 0);
            range.toTime = to.isValid() ? to.time() : QTime(0, 0);
            break;
        }
        }
    }
    // Called directly because setting an index that is already current emits no signal, so the
    // limits might not follow the loaded modes.
    UpdateRangeControls();
}

void CFindSettingsDialog::ShowFolderPath() {
    m_folderText->setText(m_folder ? m_folder->Path(QStringLiteral("/"), true) : QString());
}

// Each range has only spin boxes or only date edits, so the null check skips the pair it lacks.
// Limits are enabled for any mode other than Any.
void CFindSettingsDialog::UpdateRangeControls() {
    for (const CRange& range : m_ranges) {
        const bool on = range.mode->currentIndex() != int(FindRangeMode::Any);
        for (QWidget* w :
             {static_cast<QWidget*>(range.minBox), static_cast<QWidget*>(range.maxBox),
              static_cast<QWidget*>(range.fromEdit), static_cast<QWidget*>(range.toEdit)}) {
            if (w)
                w->setEnabled(on);
        }
    }
}

CBookmarkFinder CFindSettingsDialog::Edited() const {
    // Starting from a copy keeps every member the dialog does not show.
    CBookmarkFinder edited = m_finder;
    edited.Text = m_text->text();
    edited.Folder = m_folder;
    // Clears the bits the controls own so unticked choices drop out, leaving every other flag as
    // it was.
    quint32 flags =
        edited.FindFlags & ~(kFieldBits | FindFlag::MatchAnyWord | FindFlag::MatchAllWords |
                             FindFlag::AllFolders | FindFlag::IncludeSubfolders);
    // With neither word button checked, neither match bit is set.
    if (m_anyWord->isChecked())
        flags |= FindFlag::MatchAnyWord;
    else if (m_allWords->isChecked())
        flags |= FindFlag::MatchAllWords;
    // All folders sets IncludeSubfolders as well; This folder sets it only when the box is ticked.
    if (m_allFolders->isChecked())
        flags |= FindFlag::AllFolders | FindFlag::IncludeSubfolders;
    else if (m_subfolders->isChecked())
        flags |= FindFlag::IncludeSubfolders;
    for (const CField& field : m_fields) {
        if (field.box->isChecked())
            flags |= field.bit;
    }
    edited.FindFlags = flags;
    for (const CRange& range : m_ranges) {
        // Each limit is copied even when its mode is Any, so switching a range to Any keeps its
        // values.
        edited.SetRangeMode(range.onBit, FindRangeMode(range.mode->currentIndex()));
        switch (range.onBit) {
        case FindFlag::FindRating:
            edited.RatingMin = range.minBox->value();
            edited.RatingMax = range.maxBox->value();
            break;
        case FindFlag::FindVisits:
            edited.VisitsMin = range.minBox->value();
            edited.VisitsMax = range.maxBox->value();
            break;
        case FindFlag::FindAdded:
            edited.AddedFrom = DateOf(range.fromEdit, range.fromTime);
            edited.AddedTo = DateOf(range.toEdit, range.toTime);
            break;
        case FindFlag::FindVisited:
            edited.VisitedFrom = DateOf(range.fromEdit, range.fromTime);
            edited.VisitedTo = DateOf(range.toEdit, range.toTime);
            break;
        default:
            break;
        }
    }
    return edited;
}

bool CFindSettingsDialog::RangesValid(const CBookmarkFinder& edited) {
    // A range set to Any is never checked. Equal limits always pass; only an upper limit below the
    // lower one fails.
    const auto on = [&edited](quint32 bit) { return edited.RangeMode(bit) != FindRangeMode::Any; };
    // Whole days: the search compares day numbers.
    if (on(FindFlag::FindRating) && edited.RatingMax < edited.RatingMin)
        return false;
    if (on(FindFlag::FindVisits) && edited.VisitsMax < edited.VisitsMin)
        return false;
    // Comparing day numbers lets a From and a To on the same day pass whatever their times, for
    // example 14:00 to 09:00.
    if (on(FindFlag::FindAdded) &&
        FinderDayNumber(edited.AddedTo) < FinderDayNumber(edited.AddedFrom))
        return false;
    if (on(FindFlag::FindVisited) &&
        FinderDayNumber(edited.VisitedTo) < FinderDayNumber(edited.VisitedFrom))
        return false;
    return true;
}

bool CFindSettingsDialog::Validate() {
    const CBookmarkFinder edited = Edited();
    // On failure the prompter, when present, shows the warning and the finder is left untouched.
    if (!RangesValid(edited)) {
        if (m_services.Prompter)
            m_services.Prompter->Ask(kInvalidRange, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    const bool startOver = m_finder.StartOver;
    // Assigns only the CFindCriteria part of the edited copy, so the finder's other state stays.
    // StartOver is saved before and restored after, so this assignment does not change it.
    static_cast<CFindCriteria&>(m_finder) = edited;
    m_finder.StartOver = startOver;
    return true;
}

void CFindSettingsDialog::ResetToDefaults() {
    CBookmarkFinder defaults = m_finder;
    // Resets a copy, so the finder keeps its criteria until OK; Cancel after Reset changes
    // nothing.
    defaults.ResetToDefaults();
    Show(defaults);
}

void CFindSettingsDialog::Browse() {
    // The picker shows the root's subtree and keeps its size in the store; either may be null.
    CFolderPickerDialog picker(m_services.Root, m_services.Store, this);
    // Cancel leaves the scope folder and the buttons as they were.
    if (picker.Open() != QDialog::Accepted)
        return;
    // With nothing selected in the picker this is nullptr, and the path box is left empty.
    m_folder = picker.ChosenFolder();
    ShowFolderPath();
    m_thisFolder->setChecked(true);
}
