/*
 * Adapts the document and its two panes to the finder's CFindHost interface. The panes are held
 * through QPointer, so a destroyed pane reads as absent and each method falls back or does
 * nothing. The inherited Root, Trash, Results, Prompter and AutoFind fields are set by Prepare.
 * The constructor runs Prepare once with no prompter; it must be run again before use whenever
 * these fields may have changed.
 */
#include "ui/search/PaneFindHost.h"

#include "app/OptionsSheet.h"
#include "store/BookmarkDocument.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/FolderTree.h"

CPaneFindHost::CPaneFindHost(CBookmarkDocument& doc, CFolderTree* tree, CBookmarkList* list,
                             const COptionsValues* options)
    : m_doc(doc), m_tree(tree), m_list(list), m_options(options) {
    Prepare(nullptr, 0);
}

void CPaneFindHost::Prepare(IPrompter* prompter, int autoFind) {
    Root = m_doc.FirstRoot();
    Trash = &m_doc.Trash();
    Results = &m_doc.SearchResults();
    Prompter = prompter;
    AutoFind = autoFind;
}

CFolder* CPaneFindHost::SelectedFolder() const {
    if (m_tree)
        return m_tree->SelectedFolder();
    // Without a tree, the folder the list shows counts as the selected one.
    return m_list ? m_list->Folder() : nullptr;
}

bool CPaneFindHost::FoldersByName() const {
    return m_options && m_options->FolderAutoSortByName;
}

qsizetype CPaneFindHost::SelectedBookmark() const {
    if (!m_list)
        return -1;
    const CFolder* shown = m_list->Folder();
    // The index only means something for the selected folder, so a list showing another folder
    // gives -1.
    if (!shown || shown != SelectedFolder())
        return -1;
    const CBookmark* first = m_list->FirstSelectedBookmark();
    return first ? shown->Bookmarks.indexOf(first) : -1;
}

int CPaneFindHost::ListSortColumn() const {
    const CFolder* shown = m_list ? m_list->Folder() : nullptr;
    return shown ? shown->SortColumn : -1;
}

bool CPaneFindHost::ListSortAscending() const {
    const CFolder* shown = m_list ? m_list->Folder() : nullptr;
    return shown ? shown->SortAscending : true;
}

void CPaneFindHost::ShowSearchResults(bool focusList) {
    CFolder* results = &m_doc.SearchResults();
    // Recorded before the tree is touched, since selecting the results folder in the tree may
    // itself switch the list to it.
    const bool shownBefore = m_list && m_list->Folder() == results;
    if (m_tree)
        m_tree->SelectFolder(results);
    if (!m_list)
        return;
    // Shown again when it was shown (the list takes the new results), and when the tree did
    // not just show it by its selection.
    if (shownBefore || m_list->Folder() != results)
        m_list->ShowFolder(results);
    if (focusList)
        m_list->setFocus(Qt::OtherFocusReason);
}

void CPaneFindHost::SearchResultsChanged() {
    // Refreshed only when the list currently shows the results folder; otherwise the new results
    // wait until they are shown.
    if (m_list && m_list->Folder() == &m_doc.SearchResults())
        m_list->ShowFolder(&m_doc.SearchResults());
}

void CPaneFindHost::ShowBookmark(CFolder* folder, qsizetype index, bool focusList) {
    if (m_tree)
        m_tree->SelectFolder(folder);
    if (!m_list)
        return;
    // QList::value gives nullptr for an index outside the list.
    const CBookmark* bookmark = folder->Bookmarks.value(index);
    if (m_list->Folder() != folder || !m_list->SelectBookmark(bookmark)) {
        // Not shown yet, or shown before the bookmark came.
        m_list->ShowFolder(folder);
        m_list->SelectBookmark(bookmark);
    }
    if (focusList)
        m_list->setFocus(Qt::OtherFocusReason);
}
