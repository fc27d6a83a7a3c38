// Printing: the bookmarks of each print range, and the printed list itself, written to a PDF
// file through the print command and read back with pdftotext.

#include "WindowFixture.h"
#include "siteicons/SiteIconCache.h"
#include "store/Bookmark.h"
#include "store/Folder.h"
#include "ui/dialogs/OptionsSubDialogs.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/SiteIcons.h"
#include "ui/print/BookmarkPrinter.h"
#include "ui/print/PrintCommands.h"
#include "ui/print/PrintDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Printing : ::testing::Test {
    void SetUp() override {
        f.Make();
        commands = f.frame->Features().Print;
        ASSERT_NE(commands, nullptr);
        mine = f.doc->FirstRoot()->Folders.first();
        sub = new CFolder(QStringLiteral("Sub"));
        mine->AddFolder(sub);
    }

    CBookmark* Add(CFolder* folder, const QString& name) {
        auto* b = new CBookmark(
            QStringLiteral("https://example.com/%1").arg(name.toLower().replace(' ', '-')), name);
        folder->AddBookmark(b);
        return b;
    }

    // Prints through the command with the range to a PDF file; the file's text, or nothing
    // when pdftotext is missing.
    std::optional<QString> PrintToText(int range) {
        // The hook runs when the command opens its print dialog: it picks the range and the PDF
        // path and accepts, so no user is needed. Every failure returns an empty string, not an
        // empty optional, so callers check both that text is present and that it is not empty.
        const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
        commands->SetDialogHook([&](CPrintDialog& dlg) {
            dlg.SetRange(range);
            dlg.ChoosePdfFile(pdf);
            dlg.accept();
        });
        // A false result from the command means no PDF was written, so pdftotext is not run.
        if (!commands->PrintCommand())
            return QString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        // With "-" as output name pdftotext writes the text to standard output; a run over 60
        // seconds or a nonzero exit is treated as no text.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static bool HavePdfToText() {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    }

    WindowFixture f;
    CPrintCommands* commands = nullptr;
    CFolder* mine = nullptr;
    CFolder* sub = nullptr;
};

// Each line expected appears in the text, in this order.
::testing::AssertionResult LinesInOrder(const QString& text, const QStringList& expected) {
    // Lines are compared trimmed, so surrounding spaces do not matter. Trace: expected {"A","B"}
    // in "x\nA\ny\nB" stops at index 1 for A, steps to 2, then stops at 3 for B. Because the index
    // moves past each match, a line expected twice must occur twice, and a line found only before
    // the previous match fails.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int at = 0;
    for (const QString& want : expected) {
        while (at < lines.size() && lines[at].trimmed() != want)
            ++at;
        // Running off the end means the line is absent or occurs only before an earlier match; the
        // whole text goes into the failure message.
        if (at == lines.size())
            return ::testing::AssertionFailure()
                   << "missing or out of order: " << want.toStdString() << "\n--- text:\n"
                   << text.toStdString();
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// One row of the range table: a PrintRange value and the bookmark names in the order
// BookmarksToPrint must return them.
struct RangeCase {
    int range;
    QStringList names;
};

TEST_F(Printing, EachRangeTakesItsBookmarksInTreeOrder) {
    Add(f.doc->FirstRoot(), QStringLiteral("Top"));
    Add(mine, QStringLiteral("Mine 1"));
    Add(mine, QStringLiteral("Mine 2"));
    Add(sub, QStringLiteral("Sub 1"));
    // Moved into the document's trash: only the All range, which walks the whole document, still
    // returns it, after Sub 1.
    CBookmark* trashed = Add(mine, QStringLiteral("Trashed"));
    mine->RemoveBookmarks(mine->FindBookmark(trashed), 1, &f.doc->Trash());
    const RangeCase cases[] = {
        {PrintRange::All,
         {QStringLiteral("Top"), QStringLiteral("Mine 1"), QStringLiteral("Mine 2"),
          QStringLiteral("Sub 1"), QStringLiteral("Trashed")}},
        {PrintRange::FolderOnly, {QStringLiteral("Mine 1"), QStringLiteral("Mine 2")}},
        {PrintRange::FolderAndSubfolders,
         {QStringLiteral("Mine 1"), QStringLiteral("Mine 2"), QStringLiteral("Sub 1")}},
    };
    // mine is passed as the current folder: FolderOnly leaves out Sub 1 and the top-level
    // bookmark, FolderAndSubfolders adds Sub 1 after mine's own bookmarks.
    for (const RangeCase& c : cases) {
        QStringList names;
        for (const CBookmark* b : BookmarksToPrint(*f.doc, mine, c.range, true))
            names << b->Name;
        EXPECT_EQ(names, c.names) << "range " << c.range;
    }
}

TEST_F(Printing, DefaultTemplateIsNameUrlAndAnEmptyLine) {
    CBookmark* b = Add(mine, QStringLiteral("Name"));
    EXPECT_EQ(PrintText(*b, CPrintSetup().Template),
              QStringLiteral("Name\nhttps://example.com/name\n"));
}

TEST_F(Printing, PdfHoldsEveryBookmarksLineInOrderOverSeveralPages) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    f.options->PrnTemplate = QStringLiteral("%1 | %2\r\n");
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        CBookmark* b = Add(mine, QStringLiteral("Bookmark %1").arg(i, 2, 10, QLatin1Char('0')));
        expected << b->Name + QStringLiteral(" | ") + b->Url();
    }
    for (int i = 0; i < 60; ++i) {
        CBookmark* b = Add(sub, QStringLiteral("Nested %1").arg(i, 2, 10, QLatin1Char('0')));
        expected << b->Name + QStringLiteral(" | ") + b->Url();
    }
    // The folder selected in the tree is the one the print range starts from.
    ASSERT_TRUE(f.frame->FolderTree()->SelectFolder(mine));
    const std::optional<QString> text = PrintToText(PrintRange::FolderAndSubfolders);
    ASSERT_TRUE(text && !text->isEmpty());
    EXPECT_TRUE(LinesInOrder(*text, expected));
    // 120 lines of 10-point text do not fit on one page.
    EXPECT_GE(text->count(QLatin1Char('\f')), 2);
    // Accepting the dialog also stores its range in the options.
    EXPECT_EQ(f.options->PrnRange, PrintRange::FolderAndSubfolders);
}

TEST_F(Printing, DefaultTemplateKeepsEachBookmarkOnOnePage) {
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    f.options->PrnMarginT = 1.0;
    f.options->PrnMarginB = 1.5;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        CBookmark* b = Add(mine, QStringLiteral("Entry %1").arg(i, 2, 10, QLatin1Char('0')));
        // expected alternates name and URL, so each even index is a name and the next entry is
        // that bookmark's URL.
        expected << b->Name << b->Url();
    }
    // In the subfolder, so FolderOnly must leave it out.
    Add(sub, QStringLiteral("Not in range"));
    ASSERT_TRUE(f.frame->FolderTree()->SelectFolder(mine));
    const std::optional<QString> text = PrintToText(PrintRange::FolderOnly);
    ASSERT_TRUE(text && !text->isEmpty());
    EXPECT_TRUE(LinesInOrder(*text, expected));
    EXPECT_FALSE(text->contains(QStringLiteral("Not in range")));
    // A bookmark's name and URL are never split by a page break.
    const QStringList pages = text->split(QLatin1Char('\f'));
    EXPECT_GE(pages.size(), 2);
    // For every page and bookmark, the name line and its URL are either both on the page or both
    // absent; a page break between them makes the two differ. The name is matched with its newline
    // so it counts only as a line that ends there.
    for (const QString& page : pages)
        for (int i = 0; i < expected.size(); i += 2)
            EXPECT_EQ(page.contains(expected[i] + QLatin1Char('\n')),
                      page.contains(expected[i + 1]))
                << expected[i].toStdString();
}

TEST_F(Printing, CancelKeepsTheStoredRange) {
    f.options->PrnRange = PrintRange::All;
    // The dialog must open showing the stored All; the change to FolderOnly is then discarded by
    // reject.
    commands->SetDialogHook([](CPrintDialog& dlg) {
        EXPECT_EQ(dlg.Range(), PrintRange::All);
        dlg.SetRange(PrintRange::FolderOnly);
        dlg.reject();
    });
    EXPECT_FALSE(commands->PrintCommand());
    EXPECT_EQ(f.options->PrnRange, PrintRange::All);
}

// Runs act on the first modal dialog of type T that opens (the command's modal loop runs
// meanwhile).
template <class T> void WhenModalOpens(std::function<void(T&)> act) {
    // Polls every 10 ms because the command blocks in its own modal loop, inside which the timer
    // still fires; so this must be called before the blocking call. The timer stops and is
    // scheduled for deletion before act runs, so a loop started by act cannot fire it again. Until
    // a matching dialog opens it keeps polling.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dialog);
        }
    });
    timer->start();
}

TEST_F(Printing, PreviewShowsThePagesOfTheRange) {
    for (int i = 0; i < 70; ++i)
        Add(mine, QStringLiteral("Entry %1").arg(i));
    ASSERT_TRUE(f.frame->FolderTree()->SelectFolder(mine));
    int pages = 0;
    WhenModalOpens<QPrintPreviewDialog>([&](QPrintPreviewDialog& preview) {
        if (auto* widget = preview.findChild<QPrintPreviewWidget*>()) {
            // updatePreview lays the pages out before pageCount is read. If no preview widget is
            // found, pages stays 0 and the check below fails; reject closes the preview so Preview
            // returns.
            widget->updatePreview();
            pages = widget->pageCount();
        }
        preview.reject();
    });
    commands->Preview(PrintRange::FolderOnly, f.frame.get());
    // 70 bookmarks of three 10-point lines need more than one page.
    EXPECT_GE(pages, 2);
}

// Labels with a mnemonic ("&File:") that name no control show the "&" as text.
QStringList MnemonicsWithoutBuddy(const QWidget& window) {
    QStringList bad;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        QString text = label->text();
        // "&&" is an escaped literal ampersand, so it is removed first: "Save && Quit" has no
        // mnemonic, while "&File:" has one and needs a buddy.
        text.replace(QStringLiteral("&&"), QString());
        if (text.contains(u'&') && !label->buddy())
            bad << label->text();
    }
    return bad;
}

TEST_F(Printing, EveryMnemonicOfThePrintDialogsNamesItsControl) {
    CPrintDialog print(0, &f.files);
    print.show();
    EXPECT_EQ(MnemonicsWithoutBuddy(print), QStringList());
    // The PDF file box is found by object name; one label reading "&File:" must have it as buddy.
    auto* file = print.findChild<QLineEdit*>(QStringLiteral("pdfFile"));
    ASSERT_NE(file, nullptr);
    bool named = false;
    for (const QLabel* label : print.findChildren<QLabel*>())
        named |= label->text() == QStringLiteral("&File:") && label->buddy() == file;
    EXPECT_TRUE(named);
    // A picture of the dialog is saved only when the variable is set; the test result does not
    // depend on it.
    if (const QString folder = qEnvironmentVariable("TESSEL_SCREENSHOT_DIR"); !folder.isEmpty())
        print.grab().save(QDir(folder).filePath(QStringLiteral("print-dialog.png")));
    // The page-setup dialog works on a copy of the options, so this check stores nothing.
    COptionsValues values = *f.options;
    COptionsDialogContext context;
    context.prompter = &f.prompter;
    COptionsPageSetupDialog setup(values, context);
    EXPECT_EQ(MnemonicsWithoutBuddy(setup), QStringList());
}

TEST_F(Printing, PageSetupStoresTheSettings) {
    // Set up before the command because PageSetupCommand blocks until the dialog closes.
    WhenModalOpens<COptionsPageSetupDialog>([](COptionsPageSetupDialog& dlg) {
        dlg.findChild<QLineEdit*>(QStringLiteral("PrnMarginL"))->setText(QStringLiteral("1.25"));
        dlg.accept();
    });
    ASSERT_TRUE(commands->PageSetupCommand());
    EXPECT_DOUBLE_EQ(f.options->PrnMarginL, 1.25);
    // Reloading from the store shows the accepted value was written out, not only kept in memory.
    COptionsSheet reread(*f.store, false);
    reread.Load();
    EXPECT_DOUBLE_EQ(reread.PrnMarginL, 1.25);

    // Rejecting makes the command return false and keeps the earlier 1.25.
    WhenModalOpens<COptionsPageSetupDialog>([](COptionsPageSetupDialog& dlg) {
        dlg.findChild<QLineEdit*>(QStringLiteral("PrnMarginL"))->setText(QStringLiteral("2"));
        dlg.reject();
    });
    EXPECT_FALSE(commands->PageSetupCommand());
    EXPECT_DOUBLE_EQ(f.options->PrnMarginL, 1.25);
}

// With the window's site icons, each bookmark's icon is printed beside its text from the 32 pixel
// image: the page with an icon has it, the other the globe; the text is all there.
TEST_F(Printing, EachBookmarkIsPrintedWithItsSiteIcon) {
    if (!HavePdfToText() || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "pdftotext or pdfimages (poppler-utils) is not installed";
    auto cache = std::make_shared<CSiteIconCache>();
    ASSERT_TRUE(cache->Open(f.dir.filePath(QStringLiteral("icons.sqlite"))));
    // Makes a square of the given side filled with one colour and returns it as PNG bytes, so the
    // icon can be recognised by colour among the extracted images.
    const auto png = [](int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(QColor(200, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return bytes;
    };
    CBookmark* red = Add(mine, QStringLiteral("Red"));
    // Another host: no icon of its own nor its host's.
    auto* plain = new CBookmark(QStringLiteral("https://plain.example/"), QStringLiteral("Plain"));
    mine->AddBookmark(plain);
    // Both a 16 and a 32 pixel image are stored; only 32 by 32 extracts are counted below, so
    // finding the red one shows the 32 pixel image was printed.
    ASSERT_TRUE(cache->Put(red->Url(), {png(16), png(32)}, ESiteIconSource::Web));
    CSiteIcons icons(cache);
    const QString pdf = f.dir.filePath(QStringLiteral("icons.pdf"));
    {
        // The printer lives in its own scope so it is destroyed before the tools read the PDF.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        CPrintSetup setup;
        setup.Template = QStringLiteral("%1 | %2\r\n");
        ASSERT_TRUE(
            PrintBookmarkList(printer, {red, plain}, setup, QStringLiteral("icons"), &icons));
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    EXPECT_TRUE(LinesInOrder(
        QString::fromUtf8(text.readAllStandardOutput()),
        {QStringLiteral("Red | ") + red->Url(), QStringLiteral("Plain | ") + plain->Url()}));
    const QString images = f.dir.filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    QProcess extract;
    // pdfimages writes each image as a PNG named from the prefix, such as images/img-000.png,
    // which the name filter below matches.
    extract.start(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, images + "/img"});
    ASSERT_TRUE(extract.waitForFinished(60000));
    int redIcons = 0;
    int others = 0;
    for (const QString& name : QDir(images).entryList({QStringLiteral("img-*.png")})) {
        const QImage image(QDir(images).filePath(name));
        // Images of other sizes are ignored.
        if (image.size() != QSize(32, 32))
            continue;
        // The centre pixel identifies the icon: red 200 and green 0, as the png helper fills it.
        if (image.pixelColor(16, 16).red() == 200 && image.pixelColor(16, 16).green() == 0)
            ++redIcons;
        else
            ++others;
    }
    // Exactly one red icon, Red's; Plain has none of its own, so it gets another picture.
    EXPECT_EQ(redIcons, 1);
    EXPECT_GE(others, 1); // the globe
}

} // namespace
