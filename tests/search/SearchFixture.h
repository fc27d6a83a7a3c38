/*
 * Test helpers for the bookmark search tests: a tag-name source backed by a fixed table, helpers
 * that build folders and bookmarks, and a host that owns a small tree, a trash folder and a
 * results folder. Each test builds a TestHost, fills its root through AddFolder and AddBookmark,
 * and passes the host to a CBookmarkFinder. The host answers the finder's questions about
 * selection, folder order and sort from plain fields. It records every pane request as a string in
 * shown, and ShowBookmark also moves the selection. Names and the PrintTo overloads turn results
 * into readable values in gtest failure messages.
 */
#pragma once

#include "search/BookmarkFinder.h"
#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/SearchResultsFolder.h"
#include "store/Tags.h"
#include "support/Fakes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Tag names from a fixed table.
class TestTagNames : public ITagNames {
public:
    // On a miss, name is left untouched and the call returns false, so an id missing from the
    // table counts as having no name.
    bool FindTagName(int id, QString& name) const override {
        auto it = names.constFind(id);
        if (it == names.cend())
            return false;
        name = it.value();
        return true;
    }
    QHash<int, QString> names;
};

inline CBookmark* AddBookmark(CFolder* folder, const QString& name,
                              const QString& url = QString()) {
    auto* bookmark =
        new CBookmark(url.isEmpty() ? QStringLiteral("http://") + name + "/" : url, name);
    folder->AddBookmark(bookmark);
    return bookmark;
}

inline CFolder* AddFolder(CFolder* parent, const QString& name) {
    auto* folder = new CFolder(name);
    parent->AddFolder(folder);
    return folder;
}

// Keeps the list order, so comparing against a QStringList checks the order of results as well as
// their names.
inline QStringList Names(const QList<CBookmark*>& bookmarks) {
    QStringList names;
    for (const CBookmark* b : bookmarks)
        names << b->Name;
    return names;
}

// A document-like model with the three top-level folders and a host over it that plays the
// panes: it keeps a selection and records what the finder asks the panes to show.
class TestHost : public CFindHost {
public:
    // Root and trash share one url index. The CFindHost fields Root, Trash, Results and Prompter
    // point at members of this object, so the host must outlive every finder call made on it.
    TestHost() {
        root = new CFolder(QStringLiteral("Bookmarks"));
        root->Capabilities = FolderCaps::Root;
        root->SetUrlIndex(&index);
        trash.SetUrlIndex(&index);
        Root = root;
        Trash = &trash;
        Results = &results;
        Prompter = &prompter;
    }
    // The tests expect each result to keep its real folder as Parent, so the results folder only
    // lists bookmarks owned by root and trash. It is emptied before those bookmarks are destroyed.
    ~TestHost() override {
        results.ClearResults();
        root->Delete(nullptr);
        trash.RemoveContents(nullptr);
    }

    CFolder* SelectedFolder() const override { return selectedFolder; }
    bool FoldersByName() const override { return foldersByName; }
    qsizetype SelectedBookmark() const override { return selectedIndex; }
    int ListSortColumn() const override { return sortColumn; }
    bool ListSortAscending() const override { return sortAscending; }
    // Only records the request, as "focus=1" or "focus=0", so tests can check which pane would
    // take the focus.
    void ShowSearchResults(bool focusList) override {
        shown << QStringLiteral("results focus=%1").arg(focusList);
    }
    void SearchResultsChanged() override { shown << QStringLiteral("results changed"); }
    // Moving the selection here, as a pane would, lets repeated FindNext calls continue from the
    // bookmark just shown.
    void ShowBookmark(CFolder* folder, qsizetype index, bool focusList) override {
        shown << QStringLiteral("%1[%2] focus=%3").arg(folder->Name).arg(index).arg(focusList);
        // The panes now show the bookmark selected.
        selectedFolder = folder;
        selectedIndex = index;
    }
    // The name of the bookmark the panes show selected.
    QString SelectedName() const {
        // With no folder selected this falls back to the first top-level folder. An index of -1 or
        // one past the end gives an empty name instead of an out-of-range access.
        CFolder* folder = selectedFolder ? selectedFolder : TopLevelFolders().first();
        if (selectedIndex < 0 || selectedIndex >= folder->Bookmarks.size())
            return QString();
        return folder->Bookmarks.at(selectedIndex)->Name;
    }
    // Message ids of every prompt, in the order they were asked, so a test can compare a whole
    // dialogue sequence at once.
    std::vector<int> AskedIds() const {
        std::vector<int> ids;
        for (const PromptRecord& r : prompter.asked)
            ids.push_back(r.messageId);
        return ids;
    }

    CBookmarkUrls index;
    CFolder* root = nullptr;
    CTrashFolder trash{QStringLiteral("Deleted Bookmarks")};
    CSearchResultsFolder results{QStringLiteral("Search Results")};
    ScriptedPrompter prompter;

    CFolder* selectedFolder = nullptr;
    // -1 means no bookmark is selected; SelectedName treats it that way.
    qsizetype selectedIndex = -1;
    bool foldersByName = false;
    int sortColumn = -1;
    bool sortAscending = true;
    QStringList shown;
};

// Readable QString and QStringList values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Defined inside the Qt namespace so gtest finds these overloads through argument-dependent lookup
// on QString and QStringList.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE
