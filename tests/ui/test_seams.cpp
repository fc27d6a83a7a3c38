// The Qt forms of the core's seams: message boxes, file dialogs and the pass phrase dialog.
#include "common/StringTable.h"
#include "ui/seams/PasswordDialog.h"
#include "ui/seams/QtFileChooser.h"
#include "ui/seams/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Buttons = QMessageBox::StandardButtons;

// Saves a picture of the window when TESSEL_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget& window, const char* name) {
    const QString folder = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Answers the next modal box from inside its own event loop; gives up (closing it with Escape's
// button) if no box appears, so that a fault can never hang the test program.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
    // The timer has no parent and deletes itself with deleteLater once it has answered or given
    // up. It must outlive this call, because the caller enters the modal loop only after
    // AnswerNextModal returns.
    auto* poll = new QTimer;
    // The count sits behind a shared_ptr because the lambda is not mutable, so it cannot change a
    // plain captured int. Every tick still sees and bumps the same counter.
    auto tries = std::make_shared<int>(0);
    // At one tick per 10 ms, the 500-try limit lets roughly five seconds pass before the poll
    // stops looking for a box.
    QObject::connect(poll, &QTimer::timeout, [poll, tries, answer] {
        // activeModalWidget is null until the box's own exec loop has shown it. The timer fires
        // inside that nested loop, so the box is found there.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The poll stops before the answer runs, so one call answers at most one modal, even
            // if the answer opens another.
            poll->stop();
            poll->deleteLater();
            // The QPointer turns null if the answer destroys the box, so the visibility check
            // below never touches a deleted widget.
            const QPointer<QWidget> guard(modal);
            // An answer that hits a failing ASSERT_ macro returns early from its lambda. That is
            // the half-way case handled just below.
            answer(modal);
            // An answer that failed half way must not leave the box waiting for a user.
            if (guard && guard->isVisible()) {
                // Dialogs, message boxes included, leave their exec loop through reject. Any other
                // modal window is simply closed.
                if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                    dialog->reject();
                else
                    guard->close();
            }
        } else if (++*tries > 500) {
            // No modal came within the limit, so the timer stops and frees itself instead of
            // polling for the rest of the run.
            poll->stop();
            poll->deleteLater();
        }
    });
    // Starting the timer before the caller blocks means its first timeout is delivered from within
    // the modal's event loop.
    poll->start(10);
}

// Each row pairs a string table id and its inserts with a prompt kind, and gives the text,
// buttons, icon, default and escape button the built box must have.
struct BoxCase {
    int id;
    QStringList inserts;
    PromptButtons buttons;
    PromptIcon icon;
    QString text;
    Buttons shown;
    QMessageBox::Icon boxIcon;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
};

TEST(QtPrompter, BoxesShowTheNumberedTextWithItsButtonsAndIcon) {
    // The path holds markup and an ampersand, so the plain-text check can show they reach the box
    // unchanged.
    const QString path = QStringLiteral("/home/ann/<b>My</b> & bookmarks.tsb");
    // The rows fix the rules. The first button is the default (Ok, Yes, Retry). The escape button
    // is Cancel when present, otherwise No, otherwise Ok. PromptIcon::None gives NoIcon.
    const BoxCase cases[] = {
        {138,
         {},
         PromptButtons::Ok,
         PromptIcon::Error,
         QStringLiteral("The path you have specified is invalid or does not exist."),
         QMessageBox::Ok,
         QMessageBox::Critical,
         QMessageBox::Ok,
         QMessageBox::Ok},
        {181,
         {path},
         PromptButtons::YesNoCancel,
         PromptIcon::Question,
         QStringLiteral("Backup and update the bookmark file?\n\nBookmark file location:\n") +
             path +
             QStringLiteral("\n\nClick Yes to backup and update the bookmark file (recommended.)"
                            "\nClick No to update the bookmark file without a backup.\nClick "
                            "Cancel to neither update or open the bookmark file."),
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Question,
         QMessageBox::Yes,
         QMessageBox::Cancel},
        {261,
         {path},
         PromptButtons::YesNo,
         PromptIcon::Question,
         path + QStringLiteral("\n\nThis file has been modified.\nDo you want to reload it?"),
         QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Question,
         QMessageBox::Yes,
         QMessageBox::No},
        {322,
         {QStringLiteral("12")},
         PromptButtons::OkCancel,
         PromptIcon::Warning,
         QStringLiteral("Apply changes to 12 bookmarks?\n\nMake sure you have reviewed the "
                        "changes."),
         QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Warning,
         QMessageBox::Ok,
         QMessageBox::Cancel},
        {327,
         {},
         PromptButtons::Ok,
         PromptIcon::Information,
         QStringLiteral("Checking for updates.\nConnecting, please wait..."),
         QMessageBox::Ok,
         QMessageBox::Information,
         QMessageBox::Ok,
         QMessageBox::Ok},
        {350,
         {},
         PromptButtons::RetryCancel,
         PromptIcon::None,
         QStringLiteral("Backup failed."),
         QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::NoIcon,
         QMessageBox::Retry,
         QMessageBox::Cancel},
    };
    // main is never shown; it only serves as the parent the box must report.
    QWidget main;
    for (const BoxCase& c : cases) {
        // The trace names the string id, so a failing expectation points at its row.
        SCOPED_TRACE(c.id);
        // BuildBox only builds the box without running it, so every property can be read with no
        // event loop.
        auto box =
            CQtPrompter::BuildBox(StringTable::Format(c.id, c.inserts), c.buttons, c.icon, &main);
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // The title is the same for every icon and button set.
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tessel"));
        EXPECT_EQ(box->standardButtons(), c.shown);
        EXPECT_EQ(box->icon(), c.boxIcon);
        EXPECT_EQ(box->parentWidget(), &main);
        // ASSERT stops this test at once if there is no default button, rather than mapping a null
        // button below.
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
        ASSERT_NE(box->escapeButton(), nullptr);
        EXPECT_EQ(box->standardButton(box->escapeButton()), c.escapeButton);
    }
}

// A box closed without a click reports NoButton. The rows map that to the escape answer: Ok for
// Ok, No for YesNo, and Cancel wherever Cancel exists.
TEST(QtPrompter, ClickedButtonsMapToAnswers) {
    struct Case {
        PromptButtons buttons;
        QMessageBox::StandardButton clicked;
        PromptAnswer answer;
    };
    const Case cases[] = {
        {PromptButtons::Ok, QMessageBox::Ok, PromptAnswer::Ok},
        {PromptButtons::Ok, QMessageBox::NoButton, PromptAnswer::Ok},
        {PromptButtons::OkCancel, QMessageBox::Ok, PromptAnswer::Ok},
        {PromptButtons::OkCancel, QMessageBox::Cancel, PromptAnswer::Cancel},
        {PromptButtons::OkCancel, QMessageBox::NoButton, PromptAnswer::Cancel},
        {PromptButtons::YesNo, QMessageBox::Yes, PromptAnswer::Yes},
        {PromptButtons::YesNo, QMessageBox::No, PromptAnswer::No},
        {PromptButtons::YesNo, QMessageBox::NoButton, PromptAnswer::No},
        {PromptButtons::YesNoCancel, QMessageBox::Yes, PromptAnswer::Yes},
        {PromptButtons::YesNoCancel, QMessageBox::No, PromptAnswer::No},
        {PromptButtons::YesNoCancel, QMessageBox::Cancel, PromptAnswer::Cancel},
        {PromptButtons::YesNoCancel, QMessageBox::NoButton, PromptAnswer::Cancel},
        {PromptButtons::RetryCancel, QMessageBox::Retry, PromptAnswer::Retry},
        {PromptButtons::RetryCancel, QMessageBox::Cancel, PromptAnswer::Cancel},
        // A button the box does not have counts as its escape button.
        {PromptButtons::YesNo, QMessageBox::Ok, PromptAnswer::No},
    };
    for (const Case& c : cases) {
        // Both enum values are folded into one number, so a failing row can be told apart in the
        // output.
        SCOPED_TRACE(static_cast<int>(c.buttons) * 1000 + static_cast<int>(c.clicked));
        EXPECT_EQ(CQtPrompter::AnswerFor(c.clicked, c.buttons), c.answer);
    }
}

TEST(QtPrompter, AskRunsAModalBoxOverTheMainWindow) {
    QWidget main;
    CQtPrompter prompter(&main);
    QString shownText;
    QWidget* shownParent = nullptr;
    // The lambda runs while Ask is still blocked, so the locals it captures by reference still
    // exist.
    AnswerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownParent = box->parentWidget();
        // Clicking No ends the box's exec loop, and Ask must turn that click into
        // PromptAnswer::No.
        box->button(QMessageBox::No)->click();
    });
    const PromptAnswer answer = prompter.Ask(288, {QStringLiteral("news")},
                                             PromptButtons::YesNoCancel, PromptIcon::Question);
    EXPECT_EQ(answer, PromptAnswer::No);
    // Only the start of string 288 is checked, with its insert placed in the quotes.
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("The tag 'news' doesn't exist.")));
    EXPECT_EQ(shownParent, &main);
}

// Answers each box with a fixed button and keeps what the box showed.
class RecordingPrompter : public CQtPrompter {
public:
    using CQtPrompter::CQtPrompter;
    // reply is handed back in place of showing a box. NoButton stands for a box closed without a
    // click.
    QMessageBox::StandardButton reply = QMessageBox::NoButton;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Buttons buttons;
    QWidget* parent = nullptr;

protected:
    // Overriding Run skips the modal exec. It records the box exactly as it would have been shown
    // and returns the canned reply.
    QMessageBox::StandardButton Run(QMessageBox& box) override {
        text = box.text();
        format = box.textFormat();
        buttons = box.standardButtons();
        parent = box.parentWidget();
        return reply;
    }
};

TEST(QtPrompter, TheSaveQuestionShowsTheNameAsItStands) {
    QWidget main;
    // The parent is given after construction, so SetParent must reach boxes built later.
    RecordingPrompter prompter;
    prompter.SetParent(&main);
    const QString name = QStringLiteral("/tmp/<i>a</i> & b.tsb");
    const struct {
        QMessageBox::StandardButton reply;
        PromptAnswer answer;
    } cases[] = {{QMessageBox::Yes, PromptAnswer::Yes},
                 {QMessageBox::No, PromptAnswer::No},
                 {QMessageBox::Cancel, PromptAnswer::Cancel},
                 {QMessageBox::NoButton, PromptAnswer::Cancel}};
    // Each reply goes through the same mapping as AnswerFor, with NoButton giving Cancel. The
    // recorded fields come from the last call, and every call shows the same text.
    for (const auto& c : cases) {
        prompter.reply = c.reply;
        EXPECT_EQ(
            prompter.AskText(StringTable::FormatText(QStringLiteral("Save changes to %1?"), {name}),
                             PromptButtons::YesNoCancel, PromptIcon::Question),
            c.answer);
    }
    // FormatText puts the name in for %1 as it stands, so the markup and ampersand stay literal.
    EXPECT_EQ(prompter.text, QStringLiteral("Save changes to /tmp/<i>a</i> & b.tsb?"));
    EXPECT_EQ(prompter.format, Qt::PlainText);
    EXPECT_EQ(prompter.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(prompter.parent, &main);
}

// --- file dialogs -------------------------------------------------------------------------------

TEST(QtFileChooser, DefaultSuffixComesFromTheFirstFilter) {
    // Only the first filter counts. A single *.ext pattern yields ext. A bare * or several
    // patterns, as in "*.htm *.html", yield no suffix, and so does an empty filter.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Tessel Files (*.tsb);;All Files (*)"), QStringLiteral("tsb")},
        {QStringLiteral("Opera bookmarks (*.adr)"), QStringLiteral("adr")},
        {QStringLiteral("All Files (*)"), QString()},
        {QStringLiteral("Pages (*.htm *.html)"), QString()},
        {QString(), QString()},
    };
    for (const auto& [filter, suffix] : cases) {
        SCOPED_TRACE(filter.toStdString());
        EXPECT_EQ(CQtFileChooser::DefaultSuffix(filter), suffix);
    }
}

TEST(QtFileChooser, DialogsAreSetUpForTheirMode) {
    // The temporary folder is removed when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("marks.tsb"));
    const QString filter = QStringLiteral("Tessel Files (*.tsb);;All Files (*)");
    using Mode = CQtFileChooser::Mode;

    // An empty title gives "Open", and the starting folder is the one holding the given file.
    auto open = CQtFileChooser::BuildDialog(Mode::Open, QString(), filter, file);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->windowTitle(), QStringLiteral("Open"));
    // The filter string is split on ";;" into one name filter per entry.
    EXPECT_EQ(open->nameFilters(), filter.split(QStringLiteral(";;")));
    // Canonical paths are compared because the temporary path may pass through a symbolic link.
    EXPECT_EQ(QDir(open->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());

    auto save = CQtFileChooser::BuildDialog(Mode::Save, QStringLiteral("Backup"), filter, file);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // Save dialogs keep overwrite confirmation on.
    EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
    // The suffix "tsb" comes from the first filter, as DefaultSuffix gives it.
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("tsb"));
    EXPECT_EQ(save->windowTitle(), QStringLiteral("Backup"));

    // In folder mode the given path is the folder itself, not a file whose parent is taken.
    auto folder = CQtFileChooser::BuildDialog(Mode::Folder, QString(), QString(), dir.path());
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(QDir(folder->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
}

// Accepts each dialog with a name typed into it, or cancels it.
class TypingFileChooser : public CQtFileChooser {
public:
    // An empty optional makes Run cancel the dialog.
    std::optional<QString> typed;
    QFileDialog::AcceptMode lastMode = QFileDialog::AcceptOpen;

protected:
    // Run types the name with selectFile and returns the first selected path. value(0) gives an
    // empty string if nothing is selected.
    std::optional<QString> Run(QFileDialog& dialog) override {
        lastMode = dialog.acceptMode();
        if (!typed)
            return std::nullopt;
        dialog.selectFile(*typed);
        return dialog.selectedFiles().value(0);
    }
};

TEST(QtFileChooser, ChoicesReturnThePathOrNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TypingFileChooser chooser;
    // typed is still empty here, so the open dialog is cancelled and the choice is empty.
    EXPECT_FALSE(chooser.ChooseOpenFile(QString(), QString(), dir.path()).has_value());
    chooser.typed = dir.filePath(QStringLiteral("copy.tsb"));
    const std::optional<QString> saved = chooser.ChooseSaveFile(
        QString(), QStringLiteral("Tessel Files (*.tsb)"), dir.filePath(QStringLiteral("a.tsb")));
    ASSERT_TRUE(saved.has_value());
    // typed is a full path in an existing folder, so it comes back unchanged.
    EXPECT_EQ(*saved, *chooser.typed);
    // The last dialog's mode shows that ChooseSaveFile built a save dialog.
    EXPECT_EQ(chooser.lastMode, QFileDialog::AcceptSave);
}

// --- pass phrase dialog -------------------------------------------------------------------------

TEST(PasswordDialog, NewPasswordNeedsTwoMatchingBoxes) {
    // ok is whether the OK button should be enabled. mismatchShown is whether the "mismatch" label
    // should be visible.
    struct Case {
        const char* password;
        const char* confirm;
        bool ok;
        bool mismatchShown;
    };
    // An empty confirm box disables OK without flagging a mismatch. Two filled boxes that differ,
    // even only in case, show the label. Equal boxes enable OK.
    const Case cases[] = {
        {"", "", false, false},
        {"secret1", "", false, false},
        {"secret1", "secret2", false, true},
        {"Secret1", "secret1", false, true},
        {"secret1", "secret1", true, false},
    };
    CPasswordDialog dialog(IPasswordProvider::Purpose::NewPassword, QStringLiteral("a.tsb"));
    // The dialog must be shown, or isVisible would be false for the label whatever its state.
    dialog.show();
    // A new password gets a confirm box; opening a file gets none, as the next test checks.
    ASSERT_NE(dialog.ConfirmEdit(), nullptr);
    auto* mismatch = dialog.findChild<QLabel*>(QStringLiteral("mismatch"));
    ASSERT_NE(mismatch, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + "/" + c.confirm);
        dialog.PasswordEdit()->setText(QString::fromLatin1(c.password));
        dialog.ConfirmEdit()->setText(QString::fromLatin1(c.confirm));
        EXPECT_EQ(dialog.IsOkEnabled(), c.ok);
        EXPECT_EQ(mismatch->isVisible(), c.mismatchShown);
    }
    // This leaves "secret1" against "secret", so the screenshot captures the mismatch label.
    dialog.ConfirmEdit()->setText(QStringLiteral("secret"));
    Screenshot(dialog, "password-new.png");
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.ConfirmEdit()->echoMode(), QLineEdit::Password);
    // Both boxes cap input at 56 characters.
    EXPECT_EQ(dialog.PasswordEdit()->maxLength(), 56);
    EXPECT_EQ(dialog.ConfirmEdit()->maxLength(), 56);

    // Enter in a box while they differ does not accept.
    dialog.ConfirmEdit()->setText(QStringLiteral("other"));
    // With the boxes differing, accept leaves the dialog open.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    dialog.ConfirmEdit()->setText(QStringLiteral("secret1"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // TakePassword hands the phrase over once; a second call returns an empty string.
    EXPECT_EQ(dialog.TakePassword(), QStringLiteral("secret1"));
    EXPECT_TRUE(dialog.TakePassword().isEmpty());
}

TEST(PasswordDialog, ClosingEmptiesTheBoxes) {
    // Both results must empty the box; only acceptance keeps the phrase for TakePassword.
    for (int result : {QDialog::Accepted, QDialog::Rejected}) {
        SCOPED_TRACE(result);
        CPasswordDialog dialog(IPasswordProvider::Purpose::OpenFile,
                               QStringLiteral("<i>x</i>.tsb"));
        EXPECT_EQ(dialog.ConfirmEdit(), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Master Password Required"));
        ASSERT_NE(dialog.FileLabel(), nullptr);
        EXPECT_EQ(dialog.FileLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(dialog.FileLabel()->text().contains(QStringLiteral("<i>x</i>.tsb")));
        EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
        dialog.show();
        dialog.PasswordEdit()->setText(QStringLiteral("pass phrase"));
        EXPECT_TRUE(dialog.IsOkEnabled());
        Screenshot(dialog, "password-open.png");
        // done clears the edit either way; the phrase stays for TakePassword only when accepted.
        dialog.done(result);
        EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
        EXPECT_EQ(dialog.TakePassword(),
                  result == QDialog::Accepted ? QStringLiteral("pass phrase") : QString());
    }
}

// Types into the dialog it is given and closes it, as a user would.
class TypingPasswordProvider : public CQtPasswordProvider {
public:
    QString typed;
    bool accept = true;
    std::optional<Purpose> seenPurpose;

protected:
    // Run stands in for the modal exec. It fills the confirm box only when one exists (new
    // password), sets the result with done, and returns it.
    int Run(CPasswordDialog& dialog) override {
        seenPurpose = dialog.GetPurpose();
        dialog.PasswordEdit()->setText(typed);
        if (dialog.ConfirmEdit())
            dialog.ConfirmEdit()->setText(typed);
        dialog.done(accept ? QDialog::Accepted : QDialog::Rejected);
        return dialog.result();
    }
};

TEST(QtPasswordProvider, ReturnsThePassPhraseOrNothing) {
    using Purpose = IPasswordProvider::Purpose;
    // Each purpose is asked twice on a fresh provider: once accepted, then once rejected.
    for (Purpose purpose : {Purpose::OpenFile, Purpose::SignIn, Purpose::NewPassword}) {
        SCOPED_TRACE(static_cast<int>(purpose));
        TypingPasswordProvider provider;
        provider.typed = QStringLiteral("s3cret pass");
        EXPECT_EQ(provider.AskPassword(purpose, QStringLiteral("a.tsb"), 1),
                  std::optional<QString>(QStringLiteral("s3cret pass")));
        EXPECT_EQ(provider.seenPurpose, purpose);
        provider.accept = false;
        // A rejected dialog must give an empty optional rather than an empty string.
        EXPECT_EQ(provider.AskPassword(purpose, QStringLiteral("a.tsb"), 2), std::nullopt);
    }
}

// The real Run shows the dialog modally over main, so AnswerNextModal types a phrase and accepts
// it from inside that loop.
TEST(QtPasswordProvider, TheRealDialogIsModalAndAnswered) {
    QWidget main;
    CQtPasswordProvider provider(&main);
    AnswerNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<CPasswordDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->PasswordEdit()->setText(QStringLiteral("typed"));
        dialog->accept();
    });
    EXPECT_EQ(
        provider.AskPassword(IPasswordProvider::Purpose::OpenFile, QStringLiteral("b.tsb"), 1),
        std::optional<QString>(QStringLiteral("typed")));
}

} // namespace
