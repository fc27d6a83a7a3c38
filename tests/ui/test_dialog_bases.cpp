// The dialog bases: modeless dialogs that delete themselves, the minimum size of resizable
// dialogs and the rectangle that persisted dialogs keep in the settings.

#include "app/IniSettingsStore.h"
#include "ui/base/Dialog.h"
#include "ui/base/EnterActivatesRow.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts its own destruction in an outside integer, so a test can see when an object handed to a
// dialog is destroyed.
struct DeleteFlag {
    explicit DeleteFlag(int& count) : deleted(&count) {}
    ~DeleteFlag() { ++*deleted; }
    int* deleted;
};

// A dialog whose OK check answers as told.
class CheckedDialog : public CDialog {
public:
    explicit CheckedDialog(bool valid) : CDialog(100), m_valid(valid) {}
    int validations = 0;

protected:
    // Called on accept and not on reject, as the counts in the tests below show; returning false
    // refuses the OK.
    bool Validate() override {
        ++validations;
        return m_valid;
    }

private:
    bool m_valid;
};

// Runs the pending deleteLater requests; until then a dialog that asked to be deleted still exists
// and its QPointer is not yet null.
void DeletePosted() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Enter on a list in a dialog activates its current row and goes no further: the dialog's
// default button is not pressed. Without a current row, Enter presses it as usual.
TEST(KeepEnterInList, EnterActivatesTheRowWithoutPressingTheDefaultButton) {
    QDialog dialog;
    auto* list = new QListWidget(&dialog);
    list->addItems({QStringLiteral("one"), QStringLiteral("two")});
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // With this, Enter on a list that has a current row activates that row and does not press the
    // dialog's default button.
    KeepEnterInList(list);
    QStringList activated;
    QObject::connect(list, &QListWidget::itemActivated,
                     [&](QListWidgetItem* item) { activated << item->text(); });
    dialog.show();
    list->setFocus();

    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    // The keypad Enter is checked on its own because it arrives with the keypad modifier.
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(activated, QStringList({"two", "two"}));
    EXPECT_TRUE(dialog.isVisible());
    // Still the result a new QDialog starts with, because Enter never reached the OK button.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // With no current row, Enter goes on to the default button and accepts the dialog.
    list->setCurrentIndex(QModelIndex());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(activated.size(), 2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(Dialog, ModelessAutoDeleteClearsTheOwnersReferenceAndDeletesWhatItOwns) {
    int deleted = 0;
    CheckedDialog* slot = new CheckedDialog(true);
    QPointer<CheckedDialog> watch = slot;
    slot->Own(std::make_unique<DeleteFlag>(deleted));
    slot->Own(std::make_unique<DeleteFlag>(deleted));
    slot->SetModeless(true);
    slot->SetAutoDelete(true);
    // The dialog is given the variable that holds it; the test then expects that variable to be
    // null once the dialog has closed.
    slot->SetOwnerReference(slot);

    // A modeless dialog returns at once with 0 instead of running a modal loop.
    EXPECT_EQ(slot->Open(), 0); // no modal loop
    ASSERT_TRUE(watch->isVisible());
    watch->accept();

    EXPECT_EQ(slot, nullptr);
    // Owned objects are already destroyed when accept returns, before the widget's deferred delete
    // runs.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(watch->validations, 1);
    DeletePosted();
    EXPECT_TRUE(watch.isNull());
}

TEST(Dialog, ClosingWithCancelAlsoDeletesAnAutoDeleteDialog) {
    CheckedDialog* slot = new CheckedDialog(true);
    QPointer<CheckedDialog> watch = slot;
    slot->SetModeless(true);
    slot->SetAutoDelete(true);
    slot->SetOwnerReference(slot);
    slot->Open();
    watch->reject();
    EXPECT_EQ(slot, nullptr);
    // Cancel closes the dialog without asking Validate.
    EXPECT_EQ(watch->validations, 0);
    DeletePosted();
    EXPECT_TRUE(watch.isNull());
}

TEST(Dialog, ARefusedOkKeepsTheModelessDialogOpenAndItsOwnerReference) {
    CheckedDialog* slot = new CheckedDialog(false);
    // The guard owns the dialog because a refused OK neither deletes it nor clears the owner's
    // reference.
    std::unique_ptr<CheckedDialog> guard(slot);
    slot->SetModeless(true);
    slot->SetAutoDelete(true);
    slot->SetOwnerReference(slot);
    slot->Open();
    slot->accept();
    EXPECT_TRUE(guard->isVisible());
    EXPECT_EQ(slot, guard.get());
    EXPECT_EQ(guard->validations, 1);
    guard->SetAutoDelete(false); // the guard deletes it
}

// Without auto-delete, closing frees nothing: the owned flag is destroyed only with the dialog, so
// the count goes from 0 to 1 only at reset.
TEST(Dialog, WithoutAutoDeleteTheDialogOutlivesItsWindow) {
    int deleted = 0;
    auto dialog = std::make_unique<CheckedDialog>(true);
    CheckedDialog* slot = dialog.get();
    dialog->Own(std::make_unique<DeleteFlag>(deleted));
    dialog->SetModeless(true);
    dialog->SetOwnerReference(slot);
    dialog->Open();
    dialog->accept();
    DeletePosted();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(slot, dialog.get());
    EXPECT_EQ(deleted, 0);
    dialog.reset();
    EXPECT_EQ(deleted, 1);
}

// A persisted dialog with stretching contents, 300 x 200 when created.
class PersistedDialog : public CPersistDialog {
public:
    // The tests read and write this dialog's rectangle under the Settings section with the key
    // QzPersistDlg171.
    PersistedDialog(ISettingsStore* store, QWidget* parent = nullptr)
        : CPersistDialog(171, QStringLiteral("Settings"), store, parent) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Bookmarks:"), this));
        // The stretch factor 1 gives all extra height to the text editor.
        layout->addWidget(new QPlainTextEdit(this), 1);
        // This size at creation becomes the dialog's minimum unless the dialog sets a minimum of
        // its own.
        resize(300, 200);
    }
};

class PersistDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<CIniSettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
    }
    // The available area across all screens, which is the area a restored rectangle is kept
    // inside.
    QRect Desktop() const { return QGuiApplication::primaryScreen()->availableVirtualGeometry(); }
    void Save(const QString& text) {
        // The stored text is left, top, right and bottom, where right and bottom are x plus width
        // and y plus height, so 40 30 640 530 restores a size of 600 by 500.
        store->WriteText(QStringLiteral("Settings"), QStringLiteral("QzPersistDlg171"), text);
    }
    QString Saved() const {
        return store->GetText(QStringLiteral("Settings"), QStringLiteral("QzPersistDlg171"));
    }

    QTemporaryDir dir;
    std::unique_ptr<CIniSettingsStore> store;
};

TEST_F(PersistDialogTest, MinimumIsTheSizeAtCreationEvenWhenOpenedLarger) {
    Save(QStringLiteral("40 30 640 530"));
    PersistedDialog dialog(store.get());
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(600, 500));
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 200));
    // Resizing below the minimum is clamped to the creation size.
    dialog.resize(100, 100);
    EXPECT_EQ(dialog.size(), QSize(300, 200));
}

TEST_F(PersistDialogTest, AMinimumTheDialogSetsItselfReplacesTheCreationSize) {
    PersistedDialog dialog(store.get());
    // Set before showing, this replaces the creation size as the minimum, so 300 by 250 holds
    // instead of 300 by 200.
    dialog.SetMinTrackSize(QSize(300, 250));
    dialog.resize(420, 320);
    dialog.show();
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 250));
    dialog.resize(310, 260);
    EXPECT_EQ(dialog.size(), QSize(310, 260));
}

TEST_F(PersistDialogTest, AMaximumLimitsTheSize) {
    PersistedDialog dialog(store.get());
    dialog.SetMaxTrackSize(QSize(500, 400));
    dialog.show();
    // A resize past the maximum is clamped to 500 by 400.
    dialog.resize(900, 900);
    EXPECT_EQ(dialog.size(), QSize(500, 400));
}

TEST_F(PersistDialogTest, TheRectangleIsSavedWhenTheDialogGoesAndRestoredNextTime) {
    {
        PersistedDialog dialog(store.get());
        dialog.show();
        dialog.move(70, 80);
        // The rectangle is written when the dialog is destroyed at the end of this scope: position
        // 70, 80 and size 420 by 330 give 70 80 490 410.
        dialog.resize(420, 330);
    }
    EXPECT_EQ(Saved(), QStringLiteral("70 80 490 410"));

    PersistedDialog again(store.get());
    again.show();
    EXPECT_EQ(again.pos(), QPoint(70, 80));
    EXPECT_EQ(again.size(), QSize(420, 330));
}

TEST_F(PersistDialogTest, NothingIsSavedWithoutTheFlagOrWhenNeverShown) {
    {
        PersistedDialog dialog(store.get());
        dialog.SetSaveOnDestroy(false);
        dialog.show();
    }
    { PersistedDialog neverShown(store.get()); }
    EXPECT_FALSE(store->ReadText(QStringLiteral("Settings"), QStringLiteral("QzPersistDlg171")));
}

TEST_F(PersistDialogTest, ARectangleFarOutsideIsBroughtBackWithin100Pixels) {
    const QRect desktop = Desktop();
    // The left and top edges may be at most 100 pixels short of the desktop's right and bottom
    // edges; with a 1920 by 1080 desktop at 0, 0 that is 1820 and 980.
    const int maxLeft = desktop.x() + desktop.width() - 100;
    const int maxTop = desktop.y() + desktop.height() - 100;
    Save(QStringLiteral("%1 %2 %3 %4")
             .arg(maxLeft + 5000)
             .arg(maxTop + 3000)
             .arg(maxLeft + 5400)
             .arg(maxTop + 3300));
    PersistedDialog dialog(store.get());
    dialog.show();
    EXPECT_EQ(dialog.pos(), QPoint(maxLeft, maxTop));
    // Only the position moves; the size saved in the text, 5400 minus 5000 by 3300 minus 3000, is
    // kept.
    EXPECT_EQ(dialog.size(), QSize(400, 300));
}

TEST(PersistDialogRect, EdgesAreCappedAtTheDesktopLess100) {
    const QRect desktop(0, 0, 1920, 1080);
    struct Case {
        QRect saved;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(100, 50, 400, 300), QPoint(100, 50)},      // inside: unchanged
        {QRect(1820, 980, 400, 300), QPoint(1820, 980)},  // exactly at the limits
        {QRect(1821, 500, 400, 300), QPoint(1820, 500)},  // left capped
        {QRect(500, 5000, 400, 300), QPoint(500, 980)},   // top capped
        {QRect(9000, 9000, 400, 300), QPoint(1820, 980)}, // both
        {QRect(-50, -20, 400, 300), QPoint(-50, -20)},    // no lower cap
    };
    for (const Case& c : cases) {
        const QRect capped = CPersistDialog::CapToDesktop(c.saved, desktop);
        EXPECT_EQ(capped.topLeft(), c.expected) << c.saved.x() << "," << c.saved.y();
        EXPECT_EQ(capped.size(), c.saved.size());
    }
    // A desktop that does not begin at 0 (a screen left of the primary one).
    EXPECT_EQ(
        CPersistDialog::CapToDesktop(QRect(5000, 0, 10, 10), QRect(-1280, 0, 3200, 1080)).left(),
        1820);
}

TEST(PersistDialogRect, TextFormAndMalformedTexts) {
    EXPECT_EQ(CPersistDialog::FormatRect(QRect(10, 20, 300, 200)), QStringLiteral("10 20 310 220"));
    EXPECT_EQ(CPersistDialog::ParseRect(QStringLiteral("10 20 310 220")), QRect(10, 20, 300, 200));
    // Negative positions parse as they are: a right edge of 100 from -5 gives a width of 105.
    EXPECT_EQ(CPersistDialog::ParseRect(QStringLiteral("-5 -6 100 100")), QRect(-5, -6, 105, 106));
    // Rejected texts: empty, too few or too many numbers, text that is not a number, a right edge
    // left of the left edge, and a width of zero.
    for (const char* bad : {"", "1 2 3", "1 2 3 4 5", "a b c d", "10 10 5 5", "10 10 10 20"})
        EXPECT_FALSE(CPersistDialog::ParseRect(QString::fromLatin1(bad))) << bad;
}

TEST_F(PersistDialogTest, AMalformedSavedTextLeavesTheDialogAsCreated) {
    // An unparsable text is ignored, so the dialog keeps its creation size.
    Save(QStringLiteral("garbage"));
    PersistedDialog dialog(store.get());
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(300, 200));
}

TEST_F(PersistDialogTest, RestoringOnlyTheSizeCentresTheDialogOverItsOwner) {
    QWidget owner;
    owner.setGeometry(100, 80, 700, 500);
    owner.show();
    Save(QStringLiteral("0 0 360 240"));
    PersistedDialog dialog(store.get(), &owner);
    // Only the size is restored from the saved text; the dialog is placed over its owner instead
    // of at 0, 0.
    dialog.SetRestorePosition(false);
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(360, 240));
    const QPoint centre = dialog.frameGeometry().center();
    const QPoint ownerCentre = owner.frameGeometry().center();
    // Within the width of a window frame, which is not known before the window appears.
    EXPECT_LE(std::abs(centre.x() - ownerCentre.x()), 4);
    EXPECT_LE(std::abs(centre.y() - ownerCentre.y()), 4);
    EXPECT_NE(dialog.pos(), QPoint(0, 0));
}

TEST_F(PersistDialogTest, RestoringOnlyThePositionKeepsTheCreatedSize) {
    Save(QStringLiteral("30 40 730 640"));
    PersistedDialog dialog(store.get());
    // Only the position is restored; the saved 700 by 600 is ignored and the creation size
    // remains.
    dialog.SetRestoreSize(false);
    dialog.show();
    EXPECT_EQ(dialog.pos(), QPoint(30, 40));
    EXPECT_EQ(dialog.size(), QSize(300, 200));
}

} // namespace
