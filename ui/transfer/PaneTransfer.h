#pragma once

#include "exchange/TransferFormats.h"
#include "ui/transfer/CarriedIds.h"

#include <QCoreApplication>
#include <QList>

#include <optional>
#include <vector>

class CAddBookmarkCommands;
class CFolderTree;
class CWindowContext;
class CBookmarkDocument;
class CFolder;
class CBookmark;
class CBookmarkList;

// The clipboard and drag-and-drop operations of the two panes on the main window's document:
// what the commands Cut, Copy, Paste and "Copy as text" and the drops of both panes do.
class CPaneTransfer {
    Q_DECLARE_TR_FUNCTIONS(CPaneTransfer)

public:
    // A pasted or dropped list of URLs (or files) longer than this goes through the chooser
    // (or a question when the window has none) before anything is added.
    static constexpr int kChooseAboveUrls = 200;

    explicit CPaneTransfer(CWindowContext& frame);

    CBookmarkDocument& Document() const;
    CFolderTree& Tree() const;
    CBookmarkList& List() const;
    CBookmarkTransfer Formats() const;

    static void SetClipboard(const CTransferData& data);
    static CTransferData Clipboard();

    // --- the folder tree ---
    // "CRodoRuveFolder" of the folder and its subtree to the clipboard.
    void CopyFolder(CFolder* folder);
    // The same, then the folder is destroyed at once (no Deleted Bookmarks).
    void CutFolder(CFolder* folder);
    // A folder from the data becomes a new subfolder of the target at a place among its
    // subfolders in tree order (-1 last) and is selected; any other data adds bookmarks to the
    // target at its end. Whether something was added.
    bool PasteIntoFolder(CFolder* target, const CTransferData& data, int position);
    // The folder a folder item would be dropped into: ancestors of the dragged folder refuse.
    static bool IsOwnSubtree(const CFolder* dragged, const CFolder* target);

    // --- the bookmark list ---
    QList<CBookmark*> Selection() const;
    // The bookmarks a drag from the list carries while it runs (empty otherwise), so that a
    // drop on the tree can name them.
    const QList<CBookmark*>& DraggedBookmarks() const { return m_dragged; }
    void SetDraggedBookmarks(const QList<CBookmark*>& bookmarks) { m_dragged = bookmarks; }
    CTransferData FillDataSource() const;
    // The data of a folder, with its ids.
    static CTransferData FolderData(const CFolder& folder);
    // A drag begins: what a drop pastes may take the ids once the drag's source removed the
    // originals (ClaimCarriedIds).
    void ForgetCarriedIds() { m_carried.Forget(); }
    bool ClaimCarriedIds();
    void Copy();
    // Copy, then the selected bookmarks are destroyed at once.
    void Cut();
    void CopyAsText(int mode);
    // Reads the data into the shown folder at the position (-1 the end); the first new row is
    // the result's FirstIndex.
    CTransferResult PasteInto(const CTransferData& data, qsizetype position);
    // Removes the selected bookmarks without asking and without target (destroyed); the row at
    // the first removed position (or the last row) is selected then. Returns the number removed.
    int DestroySelection();
    // The same for given bookmarks of the shown folder (those no longer in it are skipped;
    // only their addresses are compared).
    int DestroyBookmarks(const QList<CBookmark*>& bookmarks);

    // A "text/uri-list" (or the dropped files it lists) into the folder: up to kChooseAboveUrls
    // entries are added at its end at once; a longer list is offered in the chooser first and
    // only the chosen ones are added (nothing on Cancel); a list over
    // CBookmarkTransfer::kMaxListedUrls is cut there with a message. None for other data.
    std::optional<CTransferResult> PasteListed(const CTransferData& data, CFolder& target);
    // Text offered for adding: the URLs found in it go to the add-URLs flow of the window;
    // message 139 when there is none.
    bool AddUrlsFromText(const QString& text);
    // The chooser of many listed URLs and the adding of pasted text (none: a plain question, and
    // nothing is added from pasted text).
    void SetAdding(CAddBookmarkCommands* adding) { m_adding = adding; }
    // The document changed in the folder: views are told (hint 4), the document is modified.
    void Changed();

private:
    // The chooser over the listed URLs (or the question); false when nothing is to be added,
    // otherwise urls holds the chosen ones.
    bool ChooseListed(std::vector<CBookmarkTransfer::SListedUrl>& urls);

    CWindowContext& m_window;
    CAddBookmarkCommands* m_adding = nullptr;
    QList<CBookmark*> m_dragged;
    CCarriedIds m_carried;
};
