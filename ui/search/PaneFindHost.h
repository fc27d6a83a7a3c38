#pragma once

#include "search/BookmarkFinder.h"

#include <QPointer>

class CFolderTree;
class COptionsValues;
class CBookmarkDocument;
class CBookmarkList;

// The finder's view of the main window: the document's top-level folders, the folder tree's
// selection and order, the bookmark list's selection and sort, and showing what was found in
// the two panes. Either pane may be missing.
class CPaneFindHost : public CFindHost {
public:
    CPaneFindHost(CBookmarkDocument& doc, CFolderTree* tree, CBookmarkList* list,
                  const COptionsValues* options);

    // Takes the document's top-level folders as they are now, the prompter and FindBarAutoFind.
    void Prepare(IPrompter* prompter, int autoFind);

    CFolder* SelectedFolder() const override;
    bool FoldersByName() const override;
    qsizetype SelectedBookmark() const override;
    int ListSortColumn() const override;
    bool ListSortAscending() const override;
    void ShowSearchResults(bool focusList) override;
    void SearchResultsChanged() override;
    void ShowBookmark(CFolder* folder, qsizetype index, bool focusList) override;

private:
    CBookmarkDocument& m_doc;
    QPointer<CFolderTree> m_tree;
    QPointer<CBookmarkList> m_list;
    const COptionsValues* m_options;
};
