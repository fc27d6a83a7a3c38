// The statistics window and the splash window.
#include "security/Blowfish.h"
#include "security/FieldCodec.h"
#include "store/BookmarkDocument.h"
#include "ui/dialogs/SplashDialog.h"
#include "ui/dialogs/StatisticsDialog.h"
#include "ui/seams/SignInControl.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>
#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

namespace {

using Line = CStatisticsDialog::Line;

// Saves a picture of the window when TESSEL_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget& window, const char* name) {
    // An unset or empty variable saves nothing, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

// Stands in for the sign-in control: it counts calls, remembers the parent, and fires changed on
// every state change so the dialog can refresh.
class FakeSignIn : public ISignInControl {
public:
    // A key is given only while signed in; otherwise the dialog gets nullptr.
    const CBlowfish* SignedInKey() const override { return signedIn ? &key : nullptr; }
    bool HasMasterPassword() const override { return hasMaster; }
    bool SignIn(QWidget* parent) override {
        ++signInCalls;
        signInParent = parent;
        signedIn = acceptsSignIn;
        hasMaster = hasMaster || acceptsSignIn; // signing in first sets one
        // changed fires even when the sign-in is refused, so the dialog re-reads its state either
        // way.
        changed();
        return signedIn;
    }
    void SignOut() override {
        signedIn = false;
        changed();
    }
    // The dialog subscribes here; the returned connection lets it disconnect.
    boost::signals2::connection WatchState(std::function<void()> notify) override {
        return changed.connect(std::move(notify));
    }
    boost::signals2::signal<void()> changed;

    // The same key encodes the fixture's passwords and is the one handed out when signed in.
    CBlowfish key{QStringLiteral("master words")};
    bool signedIn = false;
    bool hasMaster = true;
    // Set to false to act as a user who cancels the sign-in.
    bool acceptsSignIn = true;
    int signInCalls = 0;
    QWidget* signInParent = nullptr;
};

// Adds a bookmark whose name is its address and records it in the document's URL index, which the
// duplicates test later edits to change the figures.
CBookmark* Add(CBookmarkDocument& doc, CFolder* folder, const QString& url) {
    auto* b = new CBookmark(url, url);
    folder->AddBookmark(b);
    doc.Urls().IndexBookmark(b);
    return b;
}

// Five folders (the root counts); five bookmarks, one of them deleted, on three URLs; one user
// name; a master-key password and a level-0 password.
class StatisticsTest : public ::testing::Test {
protected:
    // Folders: root, mine, a, b inside a, and c make 5. Bookmarks: three of a.example, one each of
    // b and c, make 5 on 3 URLs, with 2 duplicates (a.example's extra copies).
    StatisticsTest() {
        doc.NewFile();
        CFolder* mine = doc.FirstRoot()->Folders.first();
        auto* a = new CFolder(QStringLiteral("a"));
        mine->AddFolder(a);
        a->AddFolder(new CFolder(QStringLiteral("b")));
        doc.FirstRoot()->AddFolder(new CFolder(QStringLiteral("c")));
        CBookmark* first = Add(doc, mine, QStringLiteral("http://a.example/"));
        first->UserName = QStringLiteral("ann");
        first->Security = 1;
        // The user name and the password at level 1 on the first bookmark, plus the level-0
        // password below, give 1 user name and 2 passwords once signed in.
        EncodeField(QStringLiteral("pw"), 1, &control.key, first->PasswordData);
        Add(doc, a, QStringLiteral("http://a.example/"));
        CBookmark* zero = Add(doc, mine, QStringLiteral("http://b.example/"));
        zero->Security = 0;
        EncodeField(QStringLiteral("zero"), 0, &control.key, zero->PasswordData);
        Add(doc, &doc.Trash(), QStringLiteral("http://c.example/"));
        Add(doc, &doc.Trash(), QStringLiteral("http://a.example/"));
    }

    // Signed out, the log-on lines are hidden, the password figure is empty, the note and Sign in
    // show, and Sign out is hidden.
    static void ExpectSignedOut(const CStatisticsDialog& dlg) {
        EXPECT_FALSE(dlg.IsLineShown(Line::WithUserNames));
        EXPECT_FALSE(dlg.IsLineShown(Line::WithPasswords));
        EXPECT_TRUE(dlg.FigureText(Line::WithPasswords).isEmpty());
        EXPECT_FALSE(dlg.SignInNote()->isHidden());
        EXPECT_FALSE(dlg.SignInButton()->isHidden());
        EXPECT_TRUE(dlg.SignOutButton()->isHidden());
    }

    CBookmarkDocument doc;
    FakeSignIn control;
};

TEST_F(StatisticsTest, SignedOutShowsTheFourFiguresAndTheNote) {
    // The empty third argument gives no duplicates callback, which leaves the Duplicates button
    // disabled.
    CStatisticsDialog dlg(doc, &control, {});
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Statistics"));
    const std::pair<Line, const char*> shown[] = {{Line::Folders, "5"},
                                                  {Line::Bookmarks, "5"},
                                                  {Line::DistinctUrls, "3"},
                                                  {Line::Duplicates, "2"}};
    for (const auto& [line, figure] : shown) {
        SCOPED_TRACE(CStatisticsDialog::LabelText(line).toStdString());
        EXPECT_TRUE(dlg.IsLineShown(line));
        EXPECT_EQ(dlg.FigureText(line), QString::fromLatin1(figure));
    }
    ExpectSignedOut(dlg);
    EXPECT_EQ(dlg.SignInNote()->text(), QStringLiteral("Sign in to view this information"));
    EXPECT_EQ(dlg.SignInButton()->text(), QStringLiteral("&Sign in..."));
    EXPECT_TRUE(dlg.SignInButton()->isEnabled());
    EXPECT_FALSE(dlg.DuplicatesButton()->isEnabled());
    Screenshot(dlg, "statistics-signed-out.png");
}

TEST_F(StatisticsTest, SigningInShowsTheLogOnLinesAndSigningOutHidesThem) {
    CStatisticsDialog dlg(doc, &control, {});
    dlg.show();
    // The click calls SignIn with the dialog as parent; the fake's changed signal is what makes
    // the lines appear.
    QTest::mouseClick(dlg.SignInButton(), Qt::LeftButton);
    EXPECT_EQ(control.signInCalls, 1);
    EXPECT_EQ(control.signInParent, &dlg);
    EXPECT_TRUE(dlg.IsLineShown(Line::WithUserNames));
    EXPECT_TRUE(dlg.IsLineShown(Line::WithPasswords));
    EXPECT_EQ(dlg.FigureText(Line::WithUserNames), QStringLiteral("1"));
    EXPECT_EQ(dlg.FigureText(Line::WithPasswords), QStringLiteral("2"));
    EXPECT_TRUE(dlg.SignInNote()->isHidden());
    EXPECT_TRUE(dlg.SignInButton()->isHidden());
    EXPECT_FALSE(dlg.SignOutButton()->isHidden());
    EXPECT_EQ(dlg.SignOutButton()->text(), QStringLiteral("&Sign out"));
    Screenshot(dlg, "statistics-signed-in.png");

    QTest::mouseClick(dlg.SignOutButton(), Qt::LeftButton);
    EXPECT_FALSE(control.signedIn);
    ExpectSignedOut(dlg);

    // A sign-in the user cancels leaves the window signed out.
    control.acceptsSignIn = false;
    // SignIn is still called but returns false, so nothing changes on screen.
    QTest::mouseClick(dlg.SignInButton(), Qt::LeftButton);
    EXPECT_EQ(control.signInCalls, 2);
    ExpectSignedOut(dlg);
}

TEST_F(StatisticsTest, WithoutAMasterPasswordTheNoteSaysSoAndOffersToSetOne) {
    // With no master password, the note and the button offer to set one instead.
    control.hasMaster = false;
    CStatisticsDialog dlg(doc, &control, {});
    dlg.show();
    ExpectSignedOut(dlg);
    EXPECT_EQ(dlg.SignInNote()->text(),
              QStringLiteral("No master password is set. Set one to protect stored passwords and "
                             "to view this information."));
    EXPECT_EQ(dlg.SignInButton()->text(), QStringLiteral("&Set master password..."));
    Screenshot(dlg, "statistics-no-master-password.png");
    // Setting one signs in: the lines show; signed out again, the ordinary note is back.
    QTest::mouseClick(dlg.SignInButton(), Qt::LeftButton);
    EXPECT_EQ(control.signInCalls, 1);
    EXPECT_TRUE(dlg.IsLineShown(Line::WithPasswords));
    QTest::mouseClick(dlg.SignOutButton(), Qt::LeftButton);
    ExpectSignedOut(dlg);
    EXPECT_EQ(dlg.SignInNote()->text(), QStringLiteral("Sign in to view this information"));
    EXPECT_EQ(dlg.SignInButton()->text(), QStringLiteral("&Sign in..."));
}

TEST_F(StatisticsTest, AlreadySignedInOpensWithTheLogOnLines) {
    // Signed in before construction, the dialog shows the lines without any click or show().
    control.signedIn = true;
    CStatisticsDialog dlg(doc, &control, {});
    EXPECT_TRUE(dlg.IsLineShown(Line::WithPasswords));
    EXPECT_EQ(dlg.FigureText(Line::WithUserNames), QStringLiteral("1"));
}

TEST_F(StatisticsTest, WithoutSignInControlTheButtonIsDisabled) {
    // With a null control, the window stays signed out and the button cannot be used.
    CStatisticsDialog dlg(doc, nullptr, {});
    ExpectSignedOut(dlg);
    EXPECT_FALSE(dlg.SignInButton()->isEnabled());
}

TEST_F(StatisticsTest, DuplicatesRunsTheCallbackAndRefreshes) {
    QWidget* parentSeen = nullptr;
    // The callback gets the dialog as parent and unindexes the deleted a.example copy; after it
    // returns, the dialog shows 4 bookmarks and 1 duplicate.
    CStatisticsDialog dlg(doc, &control, [&](QWidget* parent) {
        parentSeen = parent;
        // The duplicate check removed the deleted copy of a.example.
        CBookmark* copy = doc.Trash().Bookmarks.last();
        doc.Urls().UnindexBookmark(copy);
    });
    dlg.show();
    ASSERT_TRUE(dlg.DuplicatesButton()->isEnabled());
    EXPECT_EQ(dlg.DuplicatesButton()->text(), QStringLiteral("&Duplicates"));
    QTest::mouseClick(dlg.DuplicatesButton(), Qt::LeftButton);
    EXPECT_EQ(parentSeen, &dlg);
    EXPECT_EQ(dlg.FigureText(Line::Bookmarks), QStringLiteral("4"));
    EXPECT_EQ(dlg.FigureText(Line::Duplicates), QStringLiteral("1"));
}

TEST_F(StatisticsTest, FiguresUseTheDigitGroupingOfTheLocale) {
    CFolder* mine = doc.FirstRoot()->Folders.first();
    // Adds 1230 bookmarks to the fixture's 5, giving 1235, which the locale's grouping turns into
    // 1,235 or 1.235.
    for (int i = 0; i < 1230; ++i)
        Add(doc, mine, QStringLiteral("http://many.example/%1").arg(i));
    // The default locale is global, so it is saved here and restored after the loop.
    const QLocale before;
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,235"},
        {QLocale(QLocale::German, QLocale::Germany), "1.235"},
    };
    for (const auto& [locale, figure] : cases) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        CStatisticsDialog dlg(doc, &control, {});
        EXPECT_EQ(dlg.FigureText(Line::Bookmarks), QString::fromLatin1(figure));
        // A small figure such as 5 has no separator in either locale.
        EXPECT_EQ(dlg.FigureText(Line::Folders), QStringLiteral("5"));
    }
    QLocale::setDefault(before);
}

// --- splash window ------------------------------------------------------------------------------

void ProcessDeletes() {
    // Objects queued with deleteLater are destroyed only when their DeferredDelete events are
    // delivered; this delivers them now, so a QPointer clears.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Top half red, bottom half blue, so pixels sampled near the top and bottom of the grab show the
// whole picture is drawn the right way up.
QImage TwoBandPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(Qt::red));
    for (int y = size.height() / 2; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    return picture;
}

TEST(SplashDialog, IsSizedToThePictureBesideTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The picture is named tss.dat and saved as BMP in the folder handed to ShowSplash.
    ASSERT_TRUE(TwoBandPicture(QSize(300, 120)).save(dir.filePath("tss.dat"), "BMP"));
    QPointer<CSplashDialog> splash = CSplashDialog::ShowSplash(dir.path());
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->HasPicture());
    EXPECT_EQ(splash->size(), QSize(300, 120));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(splash->isModal());
    // The window is centred on the primary screen.
    EXPECT_EQ(splash->geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    const QImage shot = splash->grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 10), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(150, 110), QColor(0, 0, 255));
    delete splash.data();
}

TEST(SplashDialog, WithoutAPictureIsAWhite400By200Window) {
    QTemporaryDir empty;
    QTemporaryDir cwd;
    ASSERT_TRUE(empty.isValid() && cwd.isValid());
    // A picture in the working directory is not the program's and is never shown.
    ASSERT_TRUE(TwoBandPicture(QSize(50, 50)).save(cwd.filePath("tss.dat"), "BMP"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    // Both an empty folder and an empty path must give the plain white 400 by 200 window.
    for (const QString& folder : {empty.path(), QString()}) {
        SCOPED_TRACE(folder.toStdString());
        QPointer<CSplashDialog> splash = CSplashDialog::ShowSplash(folder);
        EXPECT_FALSE(splash->HasPicture());
        EXPECT_EQ(splash->size(), QSize(400, 200));
        const QImage shot = splash->grab().toImage();
        for (QPoint p : {QPoint(0, 0), QPoint(200, 100), QPoint(399, 199)})
            EXPECT_EQ(shot.pixelColor(p), QColor(Qt::white));
        delete splash.data();
    }
    // Restores the working directory, which is shared across the whole test run.
    QDir::setCurrent(before);
}

TEST(SplashDialog, LeftClickClosesAndTheOwnersPointerClears) {
    QPointer<CSplashDialog> splash = CSplashDialog::ShowSplash(QString());
    // A right click leaves the window open; only a left click closes it, and deletion clears the
    // QPointer.
    QTest::mouseClick(splash, Qt::RightButton);
    ProcessDeletes();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    QTest::mouseClick(splash, Qt::LeftButton);
    ProcessDeletes();
    EXPECT_FALSE(splash);
}

TEST(SplashDialog, TheCloseTimerClosesIt) {
    QPointer<CSplashDialog> splash = CSplashDialog::ShowSplash(QString());
    // A non-zero id means the close timer was started.
    const int id = splash->CloseTimerId();
    ASSERT_NE(id, 0);
    // A timer event with another id is ignored, so the splash survives it.
    QTimerEvent other(id + 1000);
    QCoreApplication::sendEvent(splash, &other);
    ProcessDeletes();
    ASSERT_TRUE(splash);
    QTimerEvent mine(id);
    QCoreApplication::sendEvent(splash, &mine);
    ProcessDeletes();
    EXPECT_FALSE(splash);
}

TEST(SplashDialog, TheBuiltPictureFillsA400By200Window) {
    const QString bin = qEnvironmentVariable("TESSEL_BIN_DIR");
    // The built picture may be absent, so the test skips rather than fails.
    if (!QFile::exists(QDir(bin).filePath("tss.dat")))
        GTEST_SKIP() << "tss.dat is built with tesselbox";
    QPointer<CSplashDialog> splash = CSplashDialog::ShowSplash(bin);
    EXPECT_TRUE(splash->HasPicture());
    // The built picture fills a 400 by 200 window, the same size as the plain window without one.
    EXPECT_EQ(splash->size(), QSize(400, 200));
    Screenshot(*splash, "splash.png");
    delete splash.data();
}

} // namespace
