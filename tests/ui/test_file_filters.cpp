// Every file filter of the program, as a real file dialog reads it: each one lists the files
// it names and hides the others.

#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "ui/exchange/NetscapeBookmarkFilesDialog.h"
#include "ui/seams/QtFileChooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using FileFilters::Id;

const QStringList kFiles = {
    "bookmarks.html", "page.htm",  "Bookmarks",      "places.sqlite", "hotlist.adr", "export.tpf",
    "tags.txt",       "marks.tsb", "marks.tsb.BAK1", "printed.pdf",   "program",     "notes.md",
};

// The names the dialog lists in its folder under each of its filters, in order.
QList<QSet<QString>> Listed(const QString& filter, const QString& folder) {
    // Builds the same dialog the program's own chooser shows, with this filter and the folder as
    // its start path, so the test checks the filter as a real dialog reads it rather than as a
    // string.
    auto dialog = CQtFileChooser::BuildDialog(CQtFileChooser::Mode::Open, QString(), filter,
                                              folder + QStringLiteral("/"), nullptr);
    // Only the dialog Qt draws itself has a file system model and a list view as child widgets; a
    // native dialog would give findChild nothing to find.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // Without either widget an empty list comes back, so the caller's check on the number of
    // filters fails instead of the loop below dereferencing null.
    if (!model || !view)
        return {};
    QList<QSet<QString>> out;
    // nameFilters holds one entry per filter in the string, so the result has one set per filter,
    // in the order the dialog offers them.
    for (const QString& name : dialog->nameFilters()) {
        dialog->selectNameFilter(name);
        QSet<QString> listed;
        // The model reads the folder on a thread of its own; wait until the list stops growing.
        QElapsedTimer timer;
        timer.start();
        int stable = 0;
        qsizetype last = -1;
        // The loop ends after five seconds, or once the count has stayed the same and non-empty
        // for ten polls of 20 ms in a row. For example, the counts 0, 0, 3, 3, 3, … reach stable
        // 10 only after the eleventh read of 3, because empty reads never count. A folder that is
        // still loading is therefore not taken as finished, and a filter that rightly lists
        // nothing waits the full five seconds.
        while (timer.elapsed() < 5000 && stable < 10) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            listed.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                listed.insert(view->model()->index(row, 0, root).data().toString());
            // The count resets to zero whenever the size changes or the list is empty, so only an
            // unbroken run of equal non-empty reads ends the wait.
            stable = listed.size() == last && !listed.isEmpty() ? stable + 1 : 0;
            last = listed.size();
        }
        out << listed;
    }
    return out;
}

QSet<QString> Set(const QStringList& names) {
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

// Each case pairs the Windows form, "description|patterns" pairs ended by "||", with the Qt form.
// Semicolons between patterns become spaces, "*.*" becomes "*", pairs are joined by ";;", and a
// description without patterns in parentheses gets them appended. For example, "Pages|*.htm;
// *.html||" gives "Pages (*.htm *.html)". An empty text stays empty.
TEST(FileFilters, WindowsFormOfTheNumberedTextsBecomesQtForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"HTML Files (*.htm;*.html)|*.htm;*.html||", "HTML Files (*.htm *.html)"},
        {"Opera bookmarks (*.adr)|*.adr||", "Opera bookmarks (*.adr)"},
        {"Program Files (*.exe)|*.exe|All Files (*.*)|*.*||",
         "Program Files (*.exe);;All Files (*)"},
        {"Pages|*.htm; *.html||", "Pages (*.htm *.html)"},
        {"", ""},
    };
    for (const auto& [windows, qt] : cases) {
        SCOPED_TRACE(windows);
        EXPECT_EQ(FileFilters::FromDialogText(QString::fromUtf8(windows)), QString::fromUtf8(qt));
    }
}

TEST(FileFilters, EveryFilterListsTheFilesItNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : kFiles) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QSet<QString> all = Set(kFiles);
    // Each entry gives, for one filter id, the names each of its filters should list; a filter
    // string with several parts, such as Document, also ends with an all-files part.
    const struct {
        Id id;
        QList<QStringList> listed; // per filter of the chooser, in order
    } cases[] = {
        {Id::Document, {{"marks.tsb"}, kFiles}},
        {Id::DocumentOnly, {{"marks.tsb"}}},
        {Id::Html, {{"bookmarks.html", "page.htm"}}},
        {Id::BrowserFiles,
         {{"bookmarks.html", "page.htm"}, {"Bookmarks", "places.sqlite"}, kFiles}},
        {Id::Opera, {{"hotlist.adr"}}},
        {Id::Tpf, {{"export.tpf"}}},
        {Id::TagList, {{"tags.txt"}}},
        {Id::Backups, {{"marks.tsb.BAK1"}, kFiles}},
        {Id::Pdf, {{"printed.pdf"}}},
        {Id::AllFiles, {kFiles}},
    };
    QSet<Id> covered;
    for (const auto& c : cases) {
        const QString filter = FileFilters::Filter(c.id);
        SCOPED_TRACE(filter.toStdString());
        covered.insert(c.id);
        const QList<QSet<QString>> listed = Listed(filter, dir.path());
        ASSERT_EQ(listed.size(), c.listed.size());
        for (qsizetype i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed[i], Set(c.listed[i]) & all) << "filter " << i;
    }
    // Every id the program has must appear in the table above, so a filter added without a case
    // here makes this fail.
    EXPECT_EQ(covered.size(), FileFilters::All().size());
}

namespace {

// Answers nothing and keeps the filter it was shown.
class FilterRecorder : public IFileChooser {
public:
    // Returning no file acts like a cancelled dialog, so the caller stops after showing its filter
    // once.
    std::optional<QString> ChooseOpenFile(const QString&, const QString& filter,
                                          const QString&) override {
        filters << filter;
        return std::nullopt;
    }
    std::optional<QString> ChooseSaveFile(const QString&, const QString& filter,
                                          const QString&) override {
        filters << filter;
        return std::nullopt;
    }
    std::optional<QString> ChooseFolder(const QString&, const QString&) override {
        return std::nullopt;
    }
    QStringList filters;
};

} // namespace

TEST(FileFilters, TheImportFileChooserListsBookmarksHtml) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : kFiles) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FilterRecorder files;
    CNetscapeBookmarkFilesDialog dialog({}, &files, nullptr, nullptr);
    // Clicking the add button asks the chooser once for a file to open; the filter it passed is
    // then checked in a real dialog, whose first filter must list both HTML files and nothing
    // else.
    dialog.findChild<QPushButton*>(QStringLiteral("addFile"))->click();
    ASSERT_EQ(files.filters.size(), 1);
    const QList<QSet<QString>> listed = Listed(files.filters[0], dir.path());
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed[0], Set({"bookmarks.html", "page.htm"}));
}
