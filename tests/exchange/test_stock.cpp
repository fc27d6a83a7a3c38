/*
 * Checks how the stock bookmark set is found and imported into an exchange tree. `SourceStockFile`
 * locates the `stock.dat` shipped in the source tree, and each test copies it into a temporary
 * program folder before calling `StockSet::ImportStandardSet`. `StockSet::StockFilePath` maps a
 * program folder to the file to read: either a file beside the program, or `prefix/share/tessel`
 * for a program in `prefix/bin`.
 */
#include "exchange/ImportExportBookmarks.h"
#include "exchange/StockSet.h"
#include "test_netscape_support.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads `TESSEL_SOURCE_DIR` and falls back to the current directory when it is unset, so a run
// outside the build harness only finds the file if started from the source root.
QString SourceStockFile() {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    return QString::fromLocal8Bit(source ? source : ".") + "/exchange/stock.dat";
}

} // namespace

TEST(StockSet, WithoutStockFileNothingHappens) {
    QTemporaryDir programDir;
    ExchangeTree tree;
    CImportExportBookmarks io;
    // With no `stock.dat` the import reports failure and leaves the root as it was: still expanded
    // and without children.
    EXPECT_FALSE(StockSet::ImportStandardSet(io, tree.Root(), programDir.path()));
    EXPECT_TRUE(tree.Root()->Expanded);
    EXPECT_TRUE(tree.Root()->Bookmarks.isEmpty());
    EXPECT_TRUE(tree.Root()->Folders.isEmpty());
    // A folder of that name is no file.
    ASSERT_TRUE(QDir(programDir.path()).mkdir("stock.dat"));
    // A directory where the file should be is also refused, so the check is for a readable file
    // rather than a bare existing path.
    EXPECT_FALSE(StockSet::ImportStandardSet(io, tree.Root(), programDir.path()));
}

TEST(StockSet, ShippedSetImportsIntoTheCollapsedRootWithoutDuplicates) {
    ASSERT_TRUE(QFile::exists(SourceStockFile())) << SourceStockFile().toStdString();
    QTemporaryDir programDir;
    // The copy goes to whatever path `StockFilePath` chooses for this folder, so the test follows
    // that rule rather than fixing the file name itself.
    ASSERT_TRUE(QFile::copy(SourceStockFile(), StockSet::StockFilePath(programDir.path())));

    ExchangeTree tree;
    CImportExportBookmarks io;
    ASSERT_TRUE(StockSet::ImportStandardSet(io, tree.Root(), programDir.path()));
    // Only a successful import collapses the root. The failing case above leaves it expanded.
    EXPECT_FALSE(tree.Root()->Expanded);
    const int bookmarks = tree.Root()->CountBookmarks();
    EXPECT_GE(bookmarks, 150);
    EXPECT_GE(tree.Root()->Folders.size(), 8);
    EXPECT_TRUE(FolderPaths(tree.Root()).contains("Linux and Free Software"));
    for (const CFolder* folder : tree.Root()->Folders) {
        SCOPED_TRACE(folder->Name.toStdString());
        EXPECT_FALSE(folder->Expanded);
        EXPECT_FALSE(folder->Bookmarks.isEmpty());
        QSet<QString> urls;
        for (const CBookmark* b : folder->Bookmarks) {
            EXPECT_TRUE(b->Url().startsWith("https://") || b->Url().startsWith("http://"))
                << b->Url().toStdString();
            EXPECT_FALSE(b->Name.isEmpty());
            // A name holding both `&` and `;` has the shape of an HTML character reference left in
            // the text, so every imported name must have been decoded.
            EXPECT_FALSE(b->Name.contains('&') && b->Name.contains(';')) << b->Name.toStdString();
            EXPECT_FALSE(b->LastVisit.IsSet());
            EXPECT_EQ(b->Visits, 0);
            urls.insert(b->Url());
        }
        // The set size equals the bookmark count only if no URL appears twice within one folder.
        EXPECT_EQ(urls.size(), folder->Bookmarks.size());
    }
    // A second import adds nothing.
    ASSERT_TRUE(StockSet::ImportStandardSet(io, tree.Root(), programDir.path()));
    // Comparing against the count from the first import proves the merge skips URLs that are
    // already present.
    EXPECT_EQ(tree.Root()->CountBookmarks(), bookmarks);
}

TEST(StockSet, InstalledBesideTheProgram) {
    const char* bin = std::getenv("TESSEL_BIN_DIR");
    if (!bin)
        GTEST_SKIP() << "TESSEL_BIN_DIR is set by CTest";
    // Only runs under CTest, which sets `TESSEL_BIN_DIR`. The build must place a byte-for-byte
    // copy of the source file at the path `StockFilePath` gives for that directory.
    EXPECT_EQ(ReadBytes(StockSet::StockFilePath(QString::fromLocal8Bit(bin))),
              ReadBytes(SourceStockFile()));
}

// An installed program (prefix/bin) reads the set from prefix/share/tessel.
TEST(StockSet, InstalledInTheSharedDataFolder) {
    ASSERT_TRUE(QFile::exists(SourceStockFile())) << SourceStockFile().toStdString();
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("share/tessel"));
    const QString bin = prefix.path() + "/bin";
    ASSERT_TRUE(QFile::copy(SourceStockFile(), prefix.path() + "/share/tessel/stock.dat"));
    // `prefix/bin` holds no `stock.dat` here, so the path resolves to the shared data folder
    // beside it.
    EXPECT_EQ(StockSet::StockFilePath(bin), prefix.path() + "/share/tessel/stock.dat");

    ExchangeTree tree;
    CImportExportBookmarks io;
    ASSERT_TRUE(StockSet::ImportStandardSet(io, tree.Root(), bin));
    EXPECT_GE(tree.Root()->CountBookmarks(), 150);
}
