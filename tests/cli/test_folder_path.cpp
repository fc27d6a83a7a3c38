// The one rule by which the commands read a FOLDERPATH.
#include "cli/FolderPath.h"
#include "store/Folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CFolder* AddFolder(CFolder* parent, const QString& name) {
    auto* folder = new CFolder(name);
    parent->AddFolder(folder);
    return folder;
}

} // namespace

// Names compare without case, and empty segments from doubled or trailing slashes are skipped. "",
// "/" and a leading root name all mean the root. Every further segment must name a direct child,
// so skipping a level ("My Bookmarks/Tech") or starting below the top ("News") yields nullptr.
TEST(FolderPath, WithOrWithoutTheRootsNameCaseIgnored) {
    const auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    CFolder* mine = AddFolder(root.get(), QStringLiteral("My Bookmarks"));
    CFolder* news = AddFolder(mine, QStringLiteral("News"));
    CFolder* tech = AddFolder(news, QStringLiteral("Tech"));
    struct Case {
        const char* path;
        CFolder* folder;
    };
    const Case cases[] = {
        {"", root.get()},
        {"/", root.get()},
        {"Bookmarks", root.get()},
        {"/bookmarks/", root.get()},
        {"My Bookmarks", mine},
        {"Bookmarks/My Bookmarks", mine},
        {"my bookmarks/NEWS/tech", tech},
        {"/Bookmarks//My Bookmarks/News/Tech/", tech},
        {"My Bookmarks/Tech", nullptr},
        {"News", nullptr},
        {"Bookmarks/Bookmarks", nullptr}, // the root's name counts only as the first part
        {"My Bookmarks/Bookmarks", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResolveFolderPath(root.get(), QString::fromUtf8(c.path)), c.folder);
    }
    // A null root resolves to nullptr, even for an empty path.
    EXPECT_EQ(ResolveFolderPath(nullptr, QString()), nullptr);
}

// When the root has a child whose name matches the root's, ignoring case, a leading segment with
// that name picks the child rather than the root. So "Bookmarks/Inner" reaches inner, and "Inner"
// on its own does not resolve.
TEST(FolderPath, ASubfolderNamedLikeTheRootComesFirst) {
    const auto root = std::make_unique<CFolder>(QStringLiteral("Bookmarks"));
    CFolder* same = AddFolder(root.get(), QStringLiteral("bookmarks"));
    CFolder* inner = AddFolder(same, QStringLiteral("Inner"));
    EXPECT_EQ(ResolveFolderPath(root.get(), QStringLiteral("Bookmarks")), same);
    EXPECT_EQ(ResolveFolderPath(root.get(), QStringLiteral("Bookmarks/Inner")), inner);
    EXPECT_EQ(ResolveFolderPath(root.get(), QStringLiteral("Inner")), nullptr);
}
