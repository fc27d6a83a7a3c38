#pragma once

#include "store/Folder.h"
#include "store/TextSortRanks.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <boost/signals2/connection.hpp>

// The "Search Results" folder: Bookmarks holds references to bookmarks that stay in their real
// folders. It never changes a bookmark's Parent and never touches the URL index; it follows the
// real folders' events so that it never shows a bookmark that has gone.
class CSearchResultsFolder : public CFolder {
public:
    explicit CSearchResultsFolder(const QString& name = QString());
    // Drops the references; the bookmarks are not destroyed.
    ~CSearchResultsFolder() override;

    // The results folder can be neither emptied as a folder nor deleted: both report failure.
    bool RemoveContents(CFolder* target) override;
    bool Delete(CFolder* target) override;
    // Appends a reference and follows the real folder's BookmarkChanged and BookmarkRemoved
    // (one pair of connections per real folder); -1 for no bookmark.
    qsizetype AddBookmark(CBookmark* bookmark) override;
    // Appends many results with one insertion notice (Find All).
    void AddResults(const QList<CBookmark*>& bookmarks);
    // For each result from first on: raises BookmarkRemoved here, then removes the bookmark
    // from its real folder with the same target; the real folder's event drops the result.
    bool RemoveBookmarks(qsizetype first, qsizetype count, CFolder* target) override;
    virtual void OnSourceBookmarkChanged(CFolder* source, CBookmarkEventArgs& args);
    virtual void OnSourceBookmarkRemoved(CFolder* source, CBookmarkEventArgs& args);

    // Drops every connection and empties Bookmarks.
    void ClearResults();

protected:
    // Keeps the collation places of the bookmarks it held, so that the next results sort fast.
    void SortByText(int column, bool ascending) override;

private:
    void DropResult(qsizetype index);
    // Follows the real folder of a result.
    void Link(CBookmark* bookmark);

    // One pair of connections per real folder that holds results, with the number of results
    // it holds, so that a Find All with many results makes few connections. Each result
    // remembers its real folder, so sorting Bookmarks (the list pane and Find Next do) keeps
    // every result with its folder.
    struct SourceLink {
        boost::signals2::connection changed;
        boost::signals2::connection removed;
        int results = 0;
    };
    void Unlink(CFolder* source);
    QHash<CFolder*, SourceLink> m_sources;
    QMultiHash<const CBookmark*, CFolder*> m_sourceOf;
    CTextSortRanks m_textRanks;
};
