// The Options dialog: its pages' rules, the checks of typed values, the hotkey controls and
// what OK and Cancel hand back.

#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/StringTable.h"
#include "support/Fakes.h"
#include "ui/dialogs/HotKeyEdit.h"
#include "ui/dialogs/OptionsBrowserPage.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/dialogs/OptionsFields.h"
#include "ui/dialogs/OptionsPages.h"
#include "ui/dialogs/OptionsSubDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace {

constexpr int kEnterIntegerRange = 0xF102;
constexpr int kEnterInteger = 0xF100;
constexpr int kEnterMaxChars = 0xF104;

// Looks up a child by object name and records a missing one as a test failure naming it, yet still
// returns the pointer, so callers get null in that case; the type defaults to QCheckBox for the
// many check-box lookups.
template <class T = QCheckBox> T* Find(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Each test gets its own prompter wired into the context, so the messages any dialog shows are
// recorded in prompter.asked and answered from its script.
class OptionsDialogTest : public testing::Test {
protected:
    OptionsDialogTest() { context.prompter = &prompter; }

    ScriptedPrompter prompter;
    COptionsDialogContext context;
    COptionsValues values;
};

// ---------------------------------------------------------------------------------------------
// Rules between controls

struct RuleCase {
    // Gives both the generated test name, through the instantiation's name lambda, and what
    // PrintTo prints.
    const char* name;
    std::function<void(COptionsValues&)> start; // the values the dialog opens with
    const char* toggled;                        // the check box the user clicks
    const char* dependent;                      // the control that follows it
    bool enabled;                               // the dependent's state afterwards
    std::optional<bool> checked;                // and its check state (check boxes)
};

// Test names and messages show the case's name, not the struct's bytes.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

class OptionsRules : public OptionsDialogTest, public testing::WithParamInterface<RuleCase> {};

// Each case opens the dialog from the case's starting values, clicks the toggled box once and
// checks the dependent; the check state is compared only when the case gives one.
TEST_P(OptionsRules, TheDependentControlFollows) {
    const RuleCase& c = GetParam();
    c.start(values);
    COptionsDialog dialog(values, context);
    QWidget* dependent = dialog.findChild<QWidget*>(QString::fromLatin1(c.dependent));
    ASSERT_NE(dependent, nullptr);
    Find(dialog, c.toggled)->click();
    EXPECT_EQ(dependent->isEnabled(), c.enabled);
    if (c.checked) {
        EXPECT_EQ(qobject_cast<QCheckBox*>(dependent)->isChecked(), *c.checked);
    }
}

// The name generator turns each case's name into the test suffix, so a failure reads as, for
// example, Table/OptionsRules.TheDependentControlFollows/TrayOffClearsHideOnMin.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsRules,
    testing::Values(
        RuleCase{"TrayOffClearsHideOnMin", [](COptionsValues& v) { v.HideOnMin = true; },
                 "TrayIcon", "HideOnMin", false, false},
        RuleCase{"TrayOnEnablesHideOnMin",
                 [](COptionsValues& v) {
                     // HideOnMin starts checked, but with the tray icon off the dialog opens it
                     // cleared, so after the click it is enabled yet still unchecked.
                     v.TrayIcon = false;
                     v.HideOnMin = true;
                 },
                 "TrayIcon", "HideOnMin", true, false},
        RuleCase{"InfoTipOffDisablesItsSeconds", [](COptionsValues&) {}, "InfoTip", "InfoTipDur",
                 false, std::nullopt},
        RuleCase{"InfoTipOnEnablesItsSeconds", [](COptionsValues& v) { v.InfoTip = false; },
                 "InfoTip", "InfoTipDur", true, std::nullopt},
        RuleCase{"OneClickClearsClickRename", [](COptionsValues&) {}, "1Click", "ClkRenameBM",
                 false, false},
        RuleCase{"OneClickOffEnablesClickRename", [](COptionsValues& v) { v.OneClick = true; },
                 "1Click", "ClkRenameBM", true, false}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Every dependent's controller is set so that it disables the dependent: the tray icon is off,
// one-click is on and info tips are off. The stored true values of HideOnMin and ClkRenameBM must
// not show through.
TEST_F(OptionsDialogTest, DependentBoxesOpenClearedAndDisabled) {
    values.TrayIcon = false;
    values.HideOnMin = true;
    values.OneClick = true;
    values.ClkRenameBM = true;
    values.InfoTip = false;
    COptionsDialog dialog(values, context);
    for (const char* name : {"HideOnMin", "ClkRenameBM"}) {
        EXPECT_FALSE(Find(dialog, name)->isEnabled()) << name;
        EXPECT_FALSE(Find(dialog, name)->isChecked()) << name;
    }
    EXPECT_FALSE(Find<QLineEdit>(dialog, "InfoTipDur")->isEnabled());
}

// In portable mode the first three startup boxes are forced off even when stored on. The other
// startup options stay usable, and ExitOnIdle still comes back true after OK.
TEST_F(OptionsDialogTest, PortableModeClearsAndDisablesTheFirstThreeStartupBoxes) {
    context.portable = true;
    values.StartWithWindows = values.StartWithBrowser = values.ExitWithBrowser = true;
    values.ExitOnIdle = true;
    COptionsDialog dialog(values, context);
    for (const char* name : {"StartWithWindows", "StartWithBrowser", "ExitWithBrowser"}) {
        EXPECT_FALSE(Find(dialog, name)->isEnabled()) << name;
        EXPECT_FALSE(Find(dialog, name)->isChecked()) << name;
    }
    for (const char* name : {"ExitOnIdle", "Splash", "StartMin", "ReselectFolder", "TrayBalloon"})
        EXPECT_TRUE(Find(dialog, name)->isEnabled()) << name;

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Values().StartWithWindows);
    EXPECT_FALSE(dialog.Values().StartWithBrowser);
    EXPECT_FALSE(dialog.Values().ExitWithBrowser);
    EXPECT_TRUE(dialog.Values().ExitOnIdle);
}

// The zoom list holds 9 choices from 100% to 300%, and index 2 is 150%, so they step by 25. A
// stored 130 is off the grid and selects the nearest choice, 125, while 275 matches exactly.
// FindBarAutoFind 2 shows the "Find next bookmark" text.
TEST_F(OptionsDialogTest, ChoicesComeFromTheNumberedTextsWithTheirValues) {
    values.BookmarkPaneZoom = 130; // off the grid: the nearest choice
    values.FolderPaneZoom = 275;
    values.FindBarAutoFind = 2;
    COptionsDialog dialog(values, context);
    auto* zoom = Find<QComboBox>(dialog, "BookmarkPaneZoom");
    ASSERT_EQ(zoom->count(), 9);
    EXPECT_EQ(zoom->itemText(0), QStringLiteral("100%"));
    EXPECT_EQ(zoom->itemData(8).toInt(), 300);
    EXPECT_EQ(zoom->currentData().toInt(), 125);
    EXPECT_EQ(Find<QComboBox>(dialog, "FolderPaneZoom")->currentText(), QStringLiteral("275%"));
    auto* autoFind = Find<QComboBox>(dialog, "FindBarAutoFind");
    ASSERT_EQ(autoFind->count(), 3);
    EXPECT_EQ(autoFind->itemText(1), QStringLiteral("Find all bookmarks (recommended)"));
    EXPECT_EQ(autoFind->currentText(), QStringLiteral("Find next bookmark"));

    // The backup sub-dialog builds its compression list the same way: 4 texts, each with its own
    // value. The value at index 2 is 5, not 2, and the untouched values select the choice whose
    // value is 1.
    COptionsBackupDialog backup(values, context);
    auto* compression = Find<QComboBox>(backup, "CompressLvl");
    ASSERT_EQ(compression->count(), 4);
    EXPECT_EQ(compression->itemText(3), QStringLiteral("High (slow) compression"));
    EXPECT_EQ(compression->itemData(2).toInt(), 5);
    EXPECT_EQ(compression->currentData().toInt(), 1);
}

// With StartPage set to the hotkey page, the dialog opens on that tab. Tab texts are compared
// after turning "&&" back into "&", since a literal ampersand in a tab title is written doubled.
TEST_F(OptionsDialogTest, PagesInOrderOpeningOnTheStartPage) {
    values.StartPage = COptionsDialog::HotkeyPage;
    COptionsDialog dialog(values, context);
    QTabWidget* tabs = dialog.Tabs();
    ASSERT_EQ(tabs->count(), 6);
    const char* const titles[] = {"General", "Bookmark & folder", "Browser", "Search", "Hotkey",
                                  "Startup"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")),
                  QString::fromLatin1(titles[i]));
    EXPECT_EQ(tabs->currentIndex(), COptionsDialog::HotkeyPage);
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel

TEST_F(OptionsDialogTest, OkHandsBackTheChangedValuesWithTheRulesApplied) {
    values.TrayIcon = true;
    values.HideOnMin = true;
    bool secondRun = true;
    // The zero-delay timer queues this work on the event loop, so it runs while Run below waits on
    // the dialog and Current() already points at it.
    QTimer::singleShot(0, [&] {
        COptionsDialog* dialog = COptionsDialog::Current();
        ASSERT_NE(dialog, nullptr);
        // A second Options command only brings the open dialog forward.
        COptionsValues other;
        // Run is called again while the first dialog is still open, and its false result is
        // checked after the outer Run returns.
        secondRun = COptionsDialog::Run(nullptr, other, context);
        Find(*dialog, "TrayIcon")->click();
        Find(*dialog, "GridLines")->click();
        Find<QLineEdit>(*dialog, "InfoTipDur")->setText(QStringLiteral("25"));
        Find<QLineEdit>(*dialog, "PwdClipboardClearSecs")->setText(QStringLiteral("45"));
        // Index 2 on the 25-step grid from 100 gives the 150 checked below.
        Find<QComboBox>(*dialog, "FolderPaneZoom")->setCurrentIndex(2);
        Find<QLineEdit>(*dialog, "InfoBarTxt")->setText(QStringLiteral("%1 - %2"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(COptionsDialog::Run(nullptr, values, context));
    EXPECT_FALSE(secondRun);
    EXPECT_EQ(COptionsDialog::Current(), nullptr);
    // Turning the tray icon off also clears HideOnMin through the rule, so OK hands back both as
    // false even though HideOnMin started true.
    EXPECT_FALSE(values.TrayIcon);
    EXPECT_FALSE(values.HideOnMin);
    EXPECT_TRUE(values.GridLines);
    EXPECT_EQ(values.InfoTipDur, 25);
    EXPECT_EQ(values.PwdClipboardClearSecs, 45);
    EXPECT_EQ(values.FolderPaneZoom, 150);
    EXPECT_EQ(values.InfoBarTxt, QStringLiteral("%1 - %2"));
    // Every typed value is within its range (25 seconds lies in 1 to 1000), so OK closes the
    // dialog without any message.
    EXPECT_TRUE(prompter.asked.empty());
}

// Cancel leaves the caller's values exactly as they were, despite two boxes having been clicked
// before it.
TEST_F(OptionsDialogTest, CancelHandsBackNothing) {
    const COptionsValues before = values;
    QTimer::singleShot(0, [&] {
        COptionsDialog* dialog = COptionsDialog::Current();
        ASSERT_NE(dialog, nullptr);
        Find(*dialog, "TrayIcon")->click();
        Find(*dialog, "GridLines")->click();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(COptionsDialog::Run(nullptr, values, context));
    EXPECT_EQ(values.TrayIcon, before.TrayIcon);
    EXPECT_EQ(values.HideOnMin, before.HideOnMin);
    EXPECT_EQ(values.GridLines, before.GridLines);
}

// With one-click on, the click-rename box is cleared and disabled, so accepting hands back false
// even though true was stored.
TEST_F(OptionsDialogTest, ClickRenameIsOffAfterOkWithOneClickWhateverWasStored) {
    values.OneClick = true;
    values.ClkRenameBM = true;
    COptionsDialog dialog(values, context);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Values().ClkRenameBM);
}

// ---------------------------------------------------------------------------------------------
// Refused values

TEST_F(OptionsDialogTest, AnInfoTipTimeOutOfRangeIsRefusedAndTheDialogStaysOpen) {
    struct Case {
        const char* text;
        int message;
    };
    // 0 and 1001 fall just outside the 1 to 1000 range and get the range message. An empty box is
    // not an integer at all and gets the plain integer message.
    for (const Case& c : {Case{"0", kEnterIntegerRange}, Case{"1001", kEnterIntegerRange},
                          Case{"", kEnterInteger}}) {
        prompter.asked.clear();
        prompter.Then(PromptAnswer::Ok);
        // The dialog opens on the startup page so the check below can see it switch away to the
        // page holding the bad box.
        values.StartPage = COptionsDialog::StartupPage;
        COptionsDialog dialog(values, context);
        dialog.show();
        auto* box = Find<QLineEdit>(dialog, "InfoTipDur");
        box->setText(QString::fromLatin1(c.text));
        // accept runs the checks. The one scripted Ok answers the message, and the dialog stays
        // shown and not accepted.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << c.text;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.text;
        ASSERT_EQ(prompter.asked.size(), 1u) << c.text;
        EXPECT_EQ(prompter.asked[0].messageId, c.message);
        if (c.message == kEnterIntegerRange) {
            EXPECT_EQ(prompter.asked[0].text,
                      QStringLiteral("Please enter an integer between 1 and 1000."));
        }
        // After a refusal the dialog switches to the bookmark page, which holds the info-tip box,
        // and puts the focus in that box so the user can correct it.
        EXPECT_EQ(dialog.Tabs()->currentIndex(), COptionsDialog::BookmarkPage);
        EXPECT_EQ(dialog.focusWidget(), box);
    }
}

struct SubDialogRange {
    const char* box;
    const char* text;
    int min;
    int max;
};

TEST_F(OptionsDialogTest, SubDialogsRefuseValuesOutOfRange) {
    // Each case breaks one bound: auto-save minutes below 1 or above 1000, and the number of
    // backups below 1 when its limit is 9.
    const SubDialogRange backupCases[] = {
        {"AutoSaveMins", "0", 1, 1000},
        {"AutoSaveMins", "1001", 1, 1000},
        {"MaxBackups", "0", 1, 9},
    };
    for (const SubDialogRange& c : backupCases) {
        prompter.asked.clear();
        prompter.Then(PromptAnswer::Ok);
        COptionsValues copy = values;
        COptionsBackupDialog dialog(copy, context);
        dialog.show();
        Find<QLineEdit>(dialog, c.box)->setText(QString::fromLatin1(c.text));
        // SaveOnExit is clicked before OK so that the check below can show a refused OK takes over
        // none of the sub-dialog's values.
        Find<QCheckBox>(dialog, "SaveOnExit")->click();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << c.box << c.text;
        ASSERT_EQ(prompter.asked.size(), 1u);
        // The expected text is built from the same numbered range message with the case's bounds,
        // so it follows the string table rather than a copied sentence.
        EXPECT_EQ(prompter.asked[0].text,
                  StringTable::Format(kEnterIntegerRange,
                                      {QString::number(c.min), QString::number(c.max)}));
        EXPECT_EQ(copy.SaveOnExit, values.SaveOnExit) << "nothing taken over";
    }

    prompter.asked.clear();
    prompter.Then(PromptAnswer::Ok);
    COptionsValues copy = values;
    COptionsConfirmDialog confirm(copy, context);
    confirm.show();
    // The big-open count in the confirmation sub-dialog is limited to 1 to 100, so 101 is refused
    // with that range in the message.
    Find<QLineEdit>(confirm, "AskBigOpenVal")->setText(QStringLiteral("101"));
    confirm.accept();
    EXPECT_TRUE(confirm.isVisible());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Please enter an integer between 1 and 100."));
}

TEST_F(OptionsDialogTest, ConfirmationsTakeTheirValuesOnOkOnly) {
    COptionsValues copy = values;
    {
        COptionsConfirmDialog dialog(copy, context);
        Find(dialog, "AskDelBM")->click();
        Find<QLineEdit>(dialog, "AskBigOpenVal")->setText(QStringLiteral("12"));
        // Rejecting discards both edits, so copy keeps AskDelBM true and AskBigOpenVal 6, the
        // values the default COptionsValues gives.
        dialog.reject();
    }
    EXPECT_TRUE(copy.AskDelBM);
    EXPECT_EQ(copy.AskBigOpenVal, 6);

    COptionsConfirmDialog dialog(copy, context);
    auto* bigOpen = Find(dialog, "AskBigOpen");
    auto* bigOpenValue = Find<QLineEdit>(dialog, "AskBigOpenVal");
    EXPECT_TRUE(bigOpenValue->isEnabled());
    // Unchecking AskBigOpen disables its count box and checking it again enables the box, so the
    // typed 12 is taken over on OK.
    bigOpen->click();
    EXPECT_FALSE(bigOpenValue->isEnabled());
    bigOpen->click();
    Find(dialog, "AskDelBM")->click();
    bigOpenValue->setText(QStringLiteral("12"));
    dialog.accept();
    EXPECT_FALSE(copy.AskDelBM);
    EXPECT_EQ(copy.AskBigOpenVal, 12);
}

TEST_F(OptionsDialogTest, ABackupFolderThatDoesNotExistIsRefusedWithAWarning) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nowhere"));
    COptionsValues copy = values;
    COptionsBackupDialog dialog(copy, context);
    dialog.show();
    auto* folder = Find<QLineEdit>(dialog, "BackupStaticPath");
    // The folder box and its Browse button are usable only once the to-folder backup method is
    // chosen.
    EXPECT_FALSE(folder->isEnabled());
    Find<QRadioButton>(dialog, "BackupToFolder")->click();
    EXPECT_TRUE(folder->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(dialog, "BrowseBackupFolder")->isEnabled());
    folder->setText(missing);
    prompter.Then(PromptAnswer::Ok);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompter.asked.size(), 1u);
    // The warning is string 138 followed by a newline and the missing path. Since the folder is
    // refused, BackupToMethod stays 0 rather than becoming the folder method.
    EXPECT_EQ(prompter.asked[0].text, StringTable::Text(138) + QLatin1Char('\n') + missing);
    EXPECT_EQ(prompter.asked[0].icon, PromptIcon::Warning);
    EXPECT_EQ(copy.BackupToMethod, 0);
}

TEST_F(OptionsDialogTest, AnExistingBackupFolderIsStoredRelativeInPortableMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Backups")));
    // The resolver is rooted at the temporary directory, so in portable mode a folder inside it is
    // stored relative to that root as "./Backups".
    CPortablePathResolver resolver(dir.path());
    context.resolver = &resolver;
    context.portable = true;
    COptionsValues copy = values;
    COptionsBackupDialog dialog(copy, context);
    Find<QRadioButton>(dialog, "BackupToFolder")->click();
    Find<QLineEdit>(dialog, "BackupStaticPath")->setText(dir.filePath(QStringLiteral("Backups")));
    Find<QLineEdit>(dialog, "MaxBackups")->setText(QStringLiteral("5"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(copy.BackupToMethod, 1);
    EXPECT_EQ(copy.BackupStaticPath, QStringLiteral("./Backups"));
    EXPECT_EQ(copy.MaxBackups, 5);
}

// The chooser stub returns a 40-point Serif font whatever it is given, standing in for the font
// dialog.
TEST_F(OptionsDialogTest, PageSetupRefusesALongTemplateAndKeepsTheFontWithinItsSizes) {
    context.chooseFont = [](const QFont&, QWidget*) {
        return std::optional<QFont>(QFont(QStringLiteral("Serif"), 40));
    };
    COptionsValues copy = values;
    COptionsPageSetupDialog dialog(copy, context);
    dialog.show();
    auto* text = Find<QPlainTextEdit>(dialog, "PrnTemplate");
    EXPECT_EQ(text->toPlainText(), QStringLiteral("%1\n%2\n\n"));
    // 1025 characters is one over what the template may hold, so OK is refused with the
    // maximum-characters message.
    text->setPlainText(QString(1025, u'x'));
    prompter.Then(PromptAnswer::Ok);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].messageId, kEnterMaxChars);

    // Line breaks count as the two characters they are stored as.
    text->setPlainText(QString(1020, u'x') + QStringLiteral("\n\n"));
    Find<QLineEdit>(dialog, "PrnMarginL")->setText(QStringLiteral("0.75"));
    Find<QPushButton>(dialog, "ChooseFont")->click();
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(copy.PrnTemplate, QString(1020, u'x') + QStringLiteral("\r\n\r\n"));
    EXPECT_DOUBLE_EQ(copy.PrnMarginL, 0.75);
    // The chosen 40 points is brought down to 24, the size stored after the font is kept within
    // its allowed sizes.
    EXPECT_EQ(copy.PrnFontSize, 24);
    EXPECT_EQ(copy.PrnFontName, QFont(QStringLiteral("Serif")).family());
}

TEST_F(OptionsDialogTest, ClearAllSearchHistoryCallsTheGivenFunctionOnce) {
    int cleared = 0;
    context.clearSearchHistory = [&] { ++cleared; };
    COptionsDialog dialog(values, context);
    auto* button = Find<QPushButton>(dialog, "ClearSearchHistory");
    ASSERT_TRUE(button->isEnabled());
    // The button is clicked twice but the function runs only once.
    button->click();
    button->click();
    EXPECT_EQ(cleared, 1);

    // A context with no clearSearchHistory function leaves the button disabled, as there is
    // nothing for it to call.
    COptionsDialogContext without;
    without.prompter = &prompter;
    COptionsDialog other(values, without);
    EXPECT_FALSE(Find<QPushButton>(other, "ClearSearchHistory")->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Hotkeys

struct HotkeyCase {
    int id;
    bool refusesAlt;
};

void PrintTo(const HotkeyCase& c, std::ostream* out) {
    *out << "hot key " << c.id << (c.refusesAlt ? ", Alt refused" : ", Alt allowed");
}

class HotkeyControls : public OptionsDialogTest, public testing::WithParamInterface<HotkeyCase> {};

// Control ids 3, 4 and 5 reject any combination with Alt, so the value stays as before. The other
// ids take Ctrl+Alt+K and Alt+F9, where 0x78 is the key code the test gives for F9.
TEST_P(HotkeyControls, AltIsRefusedOnlyForTheLogOnKeys) {
    const HotkeyCase c = GetParam();
    COptionsDialog dialog(values, context);
    CHotKeyEdit* edit = dialog.Hotkeys()->Control(c.id);
    ASSERT_NE(edit, nullptr);
    const int before = edit->Value();

    QTest::keyClick(edit, Qt::Key_K, Qt::AltModifier | Qt::ControlModifier);
    const int ctrlAltK = Hotkey::Make(Hotkey::ModAlt | Hotkey::ModControl, 'K');
    EXPECT_EQ(edit->Value(), c.refusesAlt ? before : ctrlAltK);
    QTest::keyClick(edit, Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(edit->Value(), c.refusesAlt ? before : Hotkey::Make(Hotkey::ModAlt, 0x78));

    // Without Alt every control takes the key.
    QTest::keyClick(edit, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    // 0x74 is the key code this test uses for F5; with Ctrl and Shift it must both set the value
    // and show as "Ctrl + Shift + F5".
    const int ctrlShiftF5 = Hotkey::Make(Hotkey::ModControl | Hotkey::ModShift, 0x74);
    EXPECT_EQ(edit->Value(), ctrlShiftF5);
    EXPECT_EQ(edit->text(), QStringLiteral("Ctrl + Shift + F5"));
}

INSTANTIATE_TEST_SUITE_P(Ids, HotkeyControls,
                         testing::Values(HotkeyCase{1, false}, HotkeyCase{2, false},
                                         HotkeyCase{3, true}, HotkeyCase{4, true},
                                         HotkeyCase{5, true}, HotkeyCase{6, false}),
                         [](const testing::TestParamInfo<HotkeyCase>& info) {
                             return "Id" + std::to_string(info.param.id);
                         });

// The defaults show Ctrl+Shift+F1 on control 3 and nothing on control 1. The expected numbers
// follow the key table below: modifier bits sit above the key code, so Ctrl+B gives 0x20042 (0x2
// for Ctrl, 0x42 for 'B'), Shift+Insert gives 0x4002D, and Backspace clears control 5 to 0.
TEST_F(OptionsDialogTest, HotkeysShowTheStoredValuesAndHandBackTheTypedOnes) {
    COptionsDialog dialog(values, context);
    EXPECT_EQ(dialog.Hotkeys()->Control(3)->text(), QStringLiteral("Ctrl + Shift + F1"));
    EXPECT_EQ(dialog.Hotkeys()->Control(1)->text(), QStringLiteral("None"));

    QTest::keyClick(dialog.Hotkeys()->Control(2), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(dialog.Hotkeys()->Control(6), Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(dialog.Hotkeys()->Control(5), Qt::Key_Backspace);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().HKMainWnd, 0x20042);
    EXPECT_EQ(dialog.Values().HKAddBookmarkClipboard, 0x4002D);
    EXPECT_EQ(dialog.Values().HKCustom, 0);
    EXPECT_EQ(dialog.Values().HKUser, 0x60070);
}

// The Hotkey page says how the hot keys reach the program and shows, for each action, the exact
// command a desktop shortcut runs.
TEST_F(OptionsDialogTest, HotkeyPageShowsTheWayInUseAndTheCommandOfEachAction) {
    // Both texts come from the context and are shown as given; the program path contains a space,
    // so each command quotes it in single quotes.
    context.hotKeyWay = QStringLiteral("the test's way");
    context.programPath = QStringLiteral("/opt/Tessel apps/tesselbox");
    COptionsDialog dialog(values, context);
    auto* way = dialog.Hotkeys()->findChild<QLabel*>(QStringLiteral("HotkeyWayInUse"));
    ASSERT_NE(way, nullptr);
    EXPECT_EQ(way->text(), QStringLiteral("In use: the test's way."));
    // Without a typing way the line is left out; with one it is said.
    EXPECT_EQ(dialog.Hotkeys()->findChild<QLabel*>(QStringLiteral("KeyTypingWay")), nullptr);
    context.keyTypingWay = QStringLiteral("the desktop's RemoteDesktop portal");
    COptionsDialog withTyping(values, context);
    auto* typing = withTyping.Hotkeys()->findChild<QLabel*>(QStringLiteral("KeyTypingWay"));
    ASSERT_NE(typing, nullptr);
    EXPECT_EQ(typing->text(), QStringLiteral("User names and passwords are typed through the "
                                             "desktop's RemoteDesktop portal."));
    const struct {
        const char* name;
        const char* command;
    } rows[] = {
        {"add-from-browser", "'/opt/Tessel apps/tesselbox' /hotkey add-from-browser"},
        {"add-from-clipboard", "'/opt/Tessel apps/tesselbox' /hotkey add-from-clipboard"},
        {"show-hide", "'/opt/Tessel apps/tesselbox' /hotkey show-hide"},
        {"type-user-name", "'/opt/Tessel apps/tesselbox' /hotkey type-user-name"},
        {"type-password", "'/opt/Tessel apps/tesselbox' /hotkey type-password"},
        {"type-custom-text", "'/opt/Tessel apps/tesselbox' /hotkey type-custom-text"},
    };
    // One read-only line per action holds the full command a desktop shortcut would run. Each line
    // needs an accessible name, since no visible label is tied to it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* command = dialog.Hotkeys()->findChild<QLineEdit*>(QStringLiteral("HotkeyCommand_") +
                                                                QLatin1String(row.name));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->text(), QLatin1String(row.command));
        EXPECT_TRUE(command->isReadOnly());
        EXPECT_FALSE(command->accessibleName().isEmpty());
    }
}

// A modifier pressed alone and a key the table does not know, here Ä, leave the value untouched.
// Shift with '!' is stored as the key under it, '1'.
TEST(HotKeyEdit, ModifierKeysAloneAndUnknownKeysChangeNothing) {
    CHotKeyEdit edit;
    edit.SetValue(0x60070);
    QTest::keyClick(&edit, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Adiaeresis, Qt::ControlModifier);
    EXPECT_EQ(edit.Value(), 0x60070);
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl + Shift + F1"));
    // Shift with a symbol key: the key under the symbol.
    QTest::keyClick(&edit, Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(edit.Value(), Hotkey::Make(Hotkey::ModShift | Hotkey::ModControl, '1'));
    // A hand-edited Win modifier is shown.
    EXPECT_EQ(CHotKeyEdit::DisplayText(Hotkey::Make(Hotkey::ModWin | Hotkey::ModAlt, 'Q')),
              QStringLiteral("Win + Alt + Q"));
}

TEST(HotKeyEdit, TypedKeysTakeTheValueAndNameOfTheHotKeyTable) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Two cases use 0: Caps Lock and Ä are not hot keys, so the starting Ctrl+Shift+F1 value
        // and text stay.
        int value; // 0: the key is no hot key and the value stays
        const char* text;
    };
    const Case cases[] = {
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, 0x20065, "Ctrl + Num 5"},
        {Qt::Key_Home, Qt::ControlModifier | Qt::KeypadModifier, 0x20024, "Ctrl + Home"},
        {Qt::Key_PageUp, Qt::ShiftModifier, 0x40021, "Shift + Page Up"},
        {Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, 0x600BF, "Ctrl + Shift + /"},
        {Qt::Key_Less, Qt::ControlModifier, 0x200E2, "Ctrl + <"},
        {Qt::Key_VolumeMute, Qt::NoModifier, 0xAD, "Volume Mute"},
        {Qt::Key_Launch1, Qt::ControlModifier, 0x200B7, "Ctrl + Start Application 2"},
        {Qt::Key_CapsLock, Qt::ControlModifier, 0, "Ctrl + Shift + F1"},
        {Qt::Key_Adiaeresis, Qt::ControlModifier, 0, "Ctrl + Shift + F1"},
    };
    // A fresh edit per case starts from Ctrl+Shift+F1. Keypad keys map by their meaning, so
    // Ctrl+Num 5 differs from Ctrl+5 while keypad Home shows as plain "Ctrl + Home".
    for (const Case& c : cases) {
        CHotKeyEdit edit;
        edit.SetValue(0x60070);
        QTest::keyClick(&edit, c.key, c.modifiers);
        EXPECT_EQ(edit.Value(), c.value == 0 ? 0x60070 : c.value) << c.text;
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text));
    }
}

TEST(HotKeyEdit, ShowsHeldModifiersAndHandEditedUnknownKeysByCode) {
    CHotKeyEdit edit;
    // The events as X delivers them, with the modifiers held before the key (QKeyEvent turns them
    // into those after it; QTest would add presses and releases of the modifiers).
    auto send = [&edit](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(type, key, modifiers);
        QApplication::sendEvent(&edit, &event);
    };
    // Pressing Shift while Ctrl is held shows both modifiers with no key yet. Each release drops
    // that modifier from the text, and with none left the edit shows "None".
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl + Shift + "));
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl + "));
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("None"));
    // A value whose key this desktop does not know keeps showing that a hot key is set.
    edit.SetValue(Hotkey::Make(Hotkey::ModControl, 0xFF));
    // A key code the desktop has no name for is shown in hex after the modifiers, so the set hot
    // key stays visible.
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl + 0xFF"));
}

TEST_F(OptionsDialogTest, EveryControlHasAnAccessibleName) {
    COptionsDialog dialog(values, context);
    COptionsConfirmDialog confirm(values, context);
    COptionsBackupDialog backup(values, context);
    COptionsPageSetupDialog pageSetup(values, context);
    int checked = 0;
    // The main dialog and all three sub-dialogs are checked. Only named buttons, line edits, combo
    // boxes and text edits count as controls here.
    for (QWidget* top : std::initializer_list<QWidget*>{&dialog, &confirm, &backup, &pageSetup}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w);
            // The combo boxes' own line edits and the tab bar's scroll buttons are Qt's.
            if (!control || w->objectName().isEmpty())
                continue;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            ++checked;
        }
    }
    // The lower bound makes sure the loop actually found the dialogs' controls and did not pass by
    // checking almost nothing.
    EXPECT_GT(checked, 60);
}

// A single "&" marks a mnemonic and is dropped, "&&" stands for a literal ampersand, and a
// trailing "&" with nothing after it is removed.
TEST(OptionsFields, PlainTextDropsMnemonicMarks) {
    EXPECT_EQ(OptionsFields::PlainText(QStringLiteral("&Browse...")), QStringLiteral("Browse..."));
    EXPECT_EQ(OptionsFields::PlainText(QStringLiteral("Auto-save && &Backup...")),
              QStringLiteral("Auto-save & Backup..."));
    EXPECT_EQ(OptionsFields::PlainText(QStringLiteral("End&")), QStringLiteral("End"));
}

// ---------------------------------------------------------------------------------------------
// The rectangle

TEST_F(OptionsDialogTest, TheDialogKeepsItsRectangleInTheSettings) {
    QTemporaryDir dir;
    CIniSettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
    context.store = &store;
    {
        COptionsDialog dialog(values, context);
        dialog.show();
        dialog.move(20, 30);
    }
    // The rectangle is kept in the Settings section under "QzPersistDlg" followed by the dialog's
    // resource id. It begins with the x and y set by move(20, 30).
    const QString saved =
        store.GetText(QStringLiteral("Settings"),
                      QStringLiteral("QzPersistDlg%1").arg(COptionsDialog::kResourceId));
    EXPECT_TRUE(saved.startsWith(QStringLiteral("20 30 "))) << saved.toStdString();
}

} // namespace
