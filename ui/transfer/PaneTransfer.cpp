/*
 * Carries out the clipboard and drag-and-drop transfers of one window's folder tree and bookmark
 * list, reaching the document, the tree and the list through the window context on each call.
 * Outgoing data is built from CBookmarkTransfer's formats plus a carried-ids entry and goes to the
 * Qt clipboard through MimeTransfer. A paste reads the data back into a folder and records what
 * appeared as one edit that is already applied. It then passes the new items to m_carried and
 * calls Changed so views refresh. URL and file lists take a path that may ask the user first, and
 * text goes to the adding commands set by SetAdding.
 */
#include "ui/transfer/PaneTransfer.h"

#include "app/UrlListText.h"
#include "browsers/GrabURLs.h"
#include "common/ObxUri.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "store/BookmarkDocument.h"
#include "store/BookmarkUrls.h"
#include "store/EditCommands.h"
#include "ui/WindowContext.h"
#include "ui/browsers/AddBookmarkCommands.h"
#include "ui/panes/BookmarkList.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTree.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/transfer/MimeTransfer.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {
// Update hint that Changed passes to the document's ContentsChanged.
constexpr int kHintFolderChanged = 4;
// Message number handed to the prompter's Ask when text cannot be added because no adding commands
// are set.
constexpr int kMessageCouldNotAdd = 139;
} // namespace

CPaneTransfer::CPaneTransfer(CWindowContext& frame) : m_window(frame) {}

CBookmarkDocument& CPaneTransfer::Document() const {
    return m_window.Document();
}

CFolderTree& CPaneTransfer::Tree() const {
    return *m_window.FolderTree();
}

CBookmarkList& CPaneTransfer::List() const {
    return *m_window.ListView();
}

// A new transfer helper is built on each call, over the document's current tags and highlights.
CBookmarkTransfer CPaneTransfer::Formats() const {
    return CBookmarkTransfer(Document().Tags(), Document().Highlights());
}

// ToMime allocates the QMimeData, and setMimeData hands it to the clipboard, which takes ownership
// of it.
void CPaneTransfer::SetClipboard(const CTransferData& data) {
    QApplication::clipboard()->setMimeData(MimeTransfer::ToMime(data));
}

CTransferData CPaneTransfer::Clipboard() {
    return MimeTransfer::FromMime(QApplication::clipboard()->mimeData());
}

void CPaneTransfer::Changed() {
    // The edits themselves went into the document's history, which marks it modified.
    Document().ContentsChanged(kHintFolderChanged);
}

namespace {

// The bookmarks a paste put into the folder: those that were not there before, in list order.
QList<CBookmark*> NewIn(const CFolder& folder, const QSet<CBookmark*>& before) {
    // Pointers are compared against the snapshot taken before the paste, so a bookmark already in
    // the folder never counts wherever it moved; e.g. before {A,B}, after [A,X,B,Y] gives [X,Y].
    QList<CBookmark*> added;
    for (CBookmark* b : folder.Bookmarks)
        if (!before.contains(b))
            added.append(b);
    return added;
}

// Snapshot of the folder's bookmark pointers, taken before a paste for NewIn.
QSet<CBookmark*> Present(const CFolder& folder) {
    return QSet<CBookmark*>(folder.Bookmarks.begin(), folder.Bookmarks.end());
}

} // namespace

// --- the folder tree ---

CTransferData CPaneTransfer::FolderData(const CFolder& folder) {
    // The carried-ids entry goes in under its own format beside the folder formats, so a paste can
    // pass those ids on to the new copy.
    CTransferData data = CBookmarkTransfer::FolderData(folder);
    data.Set(QString::fromLatin1(CarriedIds::Format), CarriedIds::Of(folder));
    return data;
}

bool CPaneTransfer::ClaimCarriedIds() {
    // Lets the pending carried ids be taken by what a later drop pastes; the result is m_carried's
    // answer.
    return m_carried.Claim(Document());
}

void CPaneTransfer::CopyFolder(CFolder* folder) {
    if (folder)
        SetClipboard(FolderData(*folder));
}

void CPaneTransfer::CutFolder(CFolder* folder) {
    // A folder without a parent cannot be cut. The copy comes first so the clipboard holds the
    // folder before a move with a null destination takes it out of the tree in one history edit.
    if (!folder || !folder->Parent)
        return;
    CopyFolder(folder);
    Document().Execute(CPlaceFoldersCommand::Move(QStringLiteral("Cut folder %1").arg(folder->Name),
                                                  folder, nullptr));
}

bool CPaneTransfer::IsOwnSubtree(const CFolder* dragged, const CFolder* target) {
    // A null on either side gives false; otherwise the answer is whether target IsWithin dragged.
    return dragged && target && target->IsWithin(dragged);
}

bool CPaneTransfer::PasteIntoFolder(CFolder* target, const CTransferData& data, int position) {
    // Nothing is read when the data cannot be pasted into this folder.
    if (!target || CBookmarkTransfer::CanPaste(data, target, true) == DropEffect::None)
        return false;
    // Only data whose first kind is a folder becomes a subfolder; any other data takes the
    // bookmark path and is appended at the end (-1) of the target.
    if (CBookmarkTransfer::FirstKind(data, true) != TransferKind::Folder) {
        const QSet<CBookmark*> before = Present(*target);
        const std::optional<CTransferResult> listed = PasteListed(data, *target);
        const CTransferResult result = listed ? *listed : Formats().Paste(data, *target, -1);
        // Text is not read into the folder; its URLs go through the adding commands, whose answer
        // is returned.
        if (result.Kind == TransferKind::Text)
            return AddUrlsFromText(result.Text);
        if (result.Added) {
            const QList<CBookmark*> added = NewIn(*target, before);
            // The bookmarks are already in the folder, so the edit is kept as applied rather than
            // executed again.
            Document().KeepApplied(CPlaceBookmarksCommand::Added(
                EditNames::MoveTo(int(added.size()), target->Name), added));
            m_carried.Pasted(Document(), data.Get(QString::fromLatin1(CarriedIds::Format)), added);
            Changed();
        }
        return result.Added;
    }
    std::unique_ptr<CFolder> read =
        CBookmarkTransfer::ReadFolder(data.Get(QString::fromLatin1(TransferFormat::Folder)));
    // Unreadable folder data adds nothing.
    if (!read)
        return false;
    // The unique_ptr lets go of the folder here, and AddFolder then attaches it to target.
    CFolder* folder = read.release();
    const bool byName = Tree().FolderModel()->AutoSortByName();
    // Read before AddFolder, so in manual order the list does not yet hold the new folder and the
    // folder can be inserted at the requested place.
    QList<CFolder*> order = target->SubfoldersInDisplayOrder(byName);
    target->AddFolder(folder);
    // When the target belongs to a URL index, the bookmarks of the new subtree are indexed as
    // well.
    if (CBookmarkUrls* index = target->UrlIndex())
        index->IndexFolder(folder, true);
    // When sorted by name, the new folder's place follows from its name, so the order is read
    // again. Otherwise position is clamped: for order [A,B,C], 1 gives [A,new,B,C], and -1 or 7
    // gives [A,B,C,new].
    if (byName) {
        order = target->SubfoldersInDisplayOrder(true);
    } else {
        if (position < 0 || position > order.size())
            position = int(order.size());
        order.insert(position, folder);
    }
    // One edit of the history: the folder, and the tree order made the custom order. Undo
    // takes back both.
    const QString name = QStringLiteral("Paste folder %1").arg(folder->Name);
    auto edit = std::make_unique<CMacroCommand>(name);
    edit->AddApplied(CPlaceFoldersCommand::Added(name, folder), Document());
    auto numbering = std::make_unique<CEditFoldersCommand>(name);
    // Every subfolder gets its index in the final order as CustomPosition, e.g. 0 to 3 for four
    // folders. The numbering edit joins the macro only when it reports changes.
    for (qsizetype i = 0; i < order.size(); ++i) {
        CFolderFields fields = CFolderFields::Of(*order[i]);
        fields.CustomPosition = qint32(i);
        numbering->Record(order[i], fields);
    }
    if (numbering->Changes())
        edit->AddApplied(std::move(numbering), Document());
    Document().KeepApplied(std::move(edit));
    // After the edit is kept, the carried ids from the data go to the new folder.
    m_carried.Pasted(Document(), data.Get(QString::fromLatin1(CarriedIds::Format)), folder);
    // The tree model is reset so the new subtree shows before it is selected.
    Tree().FolderModel()->Reset();
    Tree().SelectFolder(folder);
    Changed();
    return true;
}

// --- the bookmark list ---

QList<CBookmark*> CPaneTransfer::Selection() const {
    return List().SelectedBookmarks();
}

CTransferData CPaneTransfer::FillDataSource() const {
    // Carried ids are added only when the formats produced something, so an empty selection leaves
    // the data empty.
    const QList<CBookmark*> selection = Selection();
    CTransferData data = Formats().FillDataSource(selection);
    if (!data.IsEmpty())
        data.Set(QString::fromLatin1(CarriedIds::Format), CarriedIds::Of(selection));
    return data;
}

void CPaneTransfer::Copy() {
    const CTransferData data = FillDataSource();
    // Empty data leaves the clipboard as it was.
    if (!data.IsEmpty())
        SetClipboard(data);
}

void CPaneTransfer::Cut() {
    // Without a selection nothing is copied or destroyed; otherwise the clipboard is filled before
    // the bookmarks go.
    if (Selection().isEmpty())
        return;
    Copy();
    DestroySelection();
}

void CPaneTransfer::CopyAsText(int mode) {
    const QList<CBookmark*> bookmarks = Selection();
    // The text for the chosen mode is wrapped as transfer data for the clipboard.
    if (!bookmarks.isEmpty())
        SetClipboard(CBookmarkTransfer::TextData(CBookmarkTransfer::CopyAsText(bookmarks, mode)));
}

CTransferResult CPaneTransfer::PasteInto(const CTransferData& data, qsizetype position) {
    CFolder* folder = List().Folder();
    // When no folder is shown, or the folder cannot take the data, a default result comes back.
    if (!folder || CBookmarkTransfer::CanPaste(data, folder, false) == DropEffect::None)
        return {};
    const QSet<CBookmark*> before = Present(*folder);
    std::optional<CTransferResult> listed = PasteListed(data, *folder);
    // A URL or file list goes through PasteListed; other data goes to the formats at the given
    // position.
    CTransferResult result = listed ? *listed : Formats().Paste(data, *folder, position);
    // For text the result comes back with Kind Text; whether the adding commands added anything is
    // not part of it.
    if (result.Kind == TransferKind::Text) {
        AddUrlsFromText(result.Text);
        return result;
    }
    if (result.Added) {
        const QList<CBookmark*> added = NewIn(*folder, before);
        // As in PasteIntoFolder, only the bookmarks new to the folder enter the history edit,
        // which is kept as already applied.
        Document().KeepApplied(
            CPlaceBookmarksCommand::Added(EditNames::Paste(int(added.size())), added));
        m_carried.Pasted(Document(), data.Get(QString::fromLatin1(CarriedIds::Format)), added);
        Changed();
    }
    return result;
}

int CPaneTransfer::DestroySelection() {
    return DestroyBookmarks(Selection());
}

int CPaneTransfer::DestroyBookmarks(const QList<CBookmark*>& bookmarks) {
    CFolder* folder = List().Folder();
    if (!folder || bookmarks.isEmpty())
        return 0;
    // One edit of the history: the bookmarks that are still in this folder are destroyed (a
    // pointer kept from before is compared only, never followed).
    qsizetype first = -1;
    QList<CBookmark*> present;
    for (CBookmark* bookmark : bookmarks) {
        // FindBookmark gives -1 for a bookmark no longer in this folder; first ends as the
        // smallest index among those found.
        const qsizetype at = folder->FindBookmark(bookmark);
        if (at < 0)
            continue;
        if (first < 0 || at < first)
            first = at;
        present.append(folder->Bookmarks.at(at));
    }
    const int removed = int(present.size());
    // All bookmarks that were found leave in one history edit, named by their count.
    Document().Execute(CPlaceBookmarksCommand::Move(EditNames::Destroy(removed), present, nullptr));
    if (removed == 0)
        return 0;
    // The row at the first removed index is selected, or the last row if fewer rows remain:
    // removing rows 4 and 5 of six leaves four rows and selects row 3.
    CBookmarkListModel* model = List().ListModel();
    const int rows = model->rowCount();
    if (rows > 0) {
        const QModelIndex index = model->index(std::min<int>(int(first), rows - 1), 0);
        List().selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    }
    return removed;
}

std::optional<CTransferResult> CPaneTransfer::PasteListed(const CTransferData& data,
                                                          CFolder& target) {
    const TransferKind kind = CBookmarkTransfer::FirstKind(data, false);
    if (kind != TransferKind::UriList && kind != TransferKind::Files)
        return std::nullopt;
    // ListedUrls stops at kMaxListedUrls and sets more when the data held further entries.
    bool more = false;
    std::vector<CBookmarkTransfer::SListedUrl> urls =
        CBookmarkTransfer::ListedUrls(data, CBookmarkTransfer::kMaxListedUrls, &more);
    IPrompter* prompter = m_window.Services().Prompter;
    if (more && prompter) {
        // The limit is formatted for the user's locale in the message.
        const QString most = QLocale().toString(CBookmarkTransfer::kMaxListedUrls);
        prompter->AskText(tr("The list holds more than %1 addresses. Only the first %1 are "
                             "offered; add the others in smaller parts.")
                              .arg(most),
                          PromptButtons::Ok, PromptIcon::Information);
    }
    // A list longer than kChooseAboveUrls (200), e.g. 201 entries, must pass ChooseListed first. A
    // refusal returns a result with only Kind set.
    if (urls.size() > std::size_t(kChooseAboveUrls) && !ChooseListed(urls)) {
        CTransferResult nothing;
        nothing.Kind = kind;
        return nothing;
    }
    return CBookmarkTransfer::AddListed(urls, kind, target);
}

bool CPaneTransfer::ChooseListed(std::vector<CBookmarkTransfer::SListedUrl>& urls) {
    // Without adding commands the user is only asked yes or no, and urls stays whole, so Yes adds
    // every listed entry.
    CAddBookmarkCommands* add = m_adding;
    if (!add) {
        IPrompter* prompter = m_window.Services().Prompter;
        return prompter &&
               prompter->AskText(tr("Add %1?").arg(StringTable::Count(
                                     qint64(urls.size()), tr("bookmark"), tr("bookmarks"))),
                                 PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
    }
    // The collection is checked against the document's URLs. After the chooser, urls is replaced
    // by the chosen items, and an empty choice counts as nothing to add.
    CGrabURLs collection(&Document().Urls());
    for (const CBookmarkTransfer::SListedUrl& listed : urls)
        collection.AddMade(listed.Url, listed.Name);
    if (!add->ChooseOwn(collection))
        return false;
    urls.clear();
    for (const CGrabURLs::Item& item : collection.Items())
        if (item.Chosen)
            urls.push_back({item.Url, item.Title});
    return !urls.empty();
}

bool CPaneTransfer::AddUrlsFromText(const QString& text) {
    // With adding commands set, their result is the return value.
    if (CAddBookmarkCommands* add = m_adding)
        return add->AddUrlsFromText(text);
    // Without the adding commands nothing is added.
    if (IPrompter* prompter = m_window.Services().Prompter)
        prompter->Ask(kMessageCouldNotAdd, PromptButtons::Ok, PromptIcon::Warning);
    return false;
}
