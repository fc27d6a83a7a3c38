#include "ui/transfer/PaneTransfer.h"

#include "app/UrlListText.h"
#include "common/ObxUri.h"
#include "common/Prompter.h"
#include "store/BookmarkUrls.h"
#include "store/RodoRuveDoc.h"
#include "ui/MainFrame.h"
#include "ui/browsers/AddBookmarkCommands.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/FolderTreeModel.h"
#include "ui/panes/LeftView.h"
#include "ui/panes/RodoRuveView.h"
#include "ui/transfer/MimeTransfer.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>

#include <algorithm>

namespace {
constexpr int kHintFolderChanged = 4;
constexpr int kMessageCouldNotAdd = 139;
} // namespace

CPaneTransfer::CPaneTransfer(CMainFrame& frame) : m_frame(frame) {}

CRodoRuveDoc& CPaneTransfer::Document() const {
    return m_frame.Document();
}

CLeftView& CPaneTransfer::Tree() const {
    return *m_frame.LeftView();
}

CRodoRuveView& CPaneTransfer::List() const {
    return *m_frame.ListView();
}

CBookmarkTransfer CPaneTransfer::Formats() const {
    return CBookmarkTransfer(Document().Tags(), Document().Highlights());
}

void CPaneTransfer::SetClipboard(const CTransferData& data) {
    QApplication::clipboard()->setMimeData(MimeTransfer::ToMime(data));
}

CTransferData CPaneTransfer::Clipboard() {
    return MimeTransfer::FromMime(QApplication::clipboard()->mimeData());
}

void CPaneTransfer::Changed() {
    Document().UpdateAllViews(kHintFolderChanged);
    Document().SetModifiedFlag();
}

// --- the folder tree ---

void CPaneTransfer::CopyFolder(CRodoRuveFolder* folder) {
    if (folder)
        SetClipboard(CBookmarkTransfer::FolderData(*folder));
}

void CPaneTransfer::CutFolder(CRodoRuveFolder* folder) {
    if (!folder || !folder->Parent)
        return;
    CopyFolder(folder);
    folder->Delete(nullptr);
    Document().SetModifiedFlag();
}

bool CPaneTransfer::IsOwnSubtree(const CRodoRuveFolder* dragged, const CRodoRuveFolder* target) {
    return dragged && target && target->IsWithin(dragged);
}

bool CPaneTransfer::PasteIntoFolder(CRodoRuveFolder* target, const CTransferData& data,
                                    int position) {
    if (!target || CBookmarkTransfer::CanPaste(data, target, true) == DropEffect::None)
        return false;
    if (CBookmarkTransfer::FirstKind(data, true) != TransferKind::Folder) {
        const CTransferResult result = Formats().Paste(data, *target, -1);
        if (result.Kind == TransferKind::Text)
            return AddUrlsFromText(result.Text);
        if (result.Added)
            Changed();
        return result.Added;
    }
    std::unique_ptr<CRodoRuveFolder> read =
        CBookmarkTransfer::ReadFolder(data.Get(QString::fromLatin1(TransferFormat::Folder)));
    if (!read)
        return false;
    CRodoRuveFolder* folder = read.release();
    const bool byName = Tree().FolderModel()->AutoSortByName();
    QList<CRodoRuveFolder*> order = target->SubfoldersInDisplayOrder(byName);
    target->AddFolder(folder);
    if (CBookmarkUrls* index = target->UrlIndex())
        index->IndexFolder(folder, true);
    if (byName) {
        order = target->SubfoldersInDisplayOrder(true);
    } else {
        if (position < 0 || position > order.size())
            position = int(order.size());
        order.insert(position, folder);
    }
    // The tree order becomes the custom order.
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i]->CustomPosition = qint32(i);
    Tree().FolderModel()->Reset();
    Tree().SelectFolder(folder);
    Changed();
    return true;
}

// --- the bookmark list ---

QList<CRodoRuveItem*> CPaneTransfer::Selection() const {
    return List().SelectedBookmarks();
}

CTransferData CPaneTransfer::FillDataSource() const {
    return Formats().FillDataSource(Selection());
}

void CPaneTransfer::Copy() {
    const CTransferData data = FillDataSource();
    if (!data.IsEmpty())
        SetClipboard(data);
}

void CPaneTransfer::Cut() {
    if (Selection().isEmpty())
        return;
    Copy();
    DestroySelection();
}

void CPaneTransfer::CopyAsText(int mode) {
    const QList<CRodoRuveItem*> bookmarks = Selection();
    if (!bookmarks.isEmpty())
        SetClipboard(CBookmarkTransfer::TextData(CBookmarkTransfer::CopyAsText(bookmarks, mode)));
}

CTransferResult CPaneTransfer::PasteInto(const CTransferData& data, qsizetype position) {
    CRodoRuveFolder* folder = List().Folder();
    if (!folder || CBookmarkTransfer::CanPaste(data, folder, false) == DropEffect::None)
        return {};
    CTransferResult result = Formats().Paste(data, *folder, position);
    if (result.Kind == TransferKind::Text) {
        AddUrlsFromText(result.Text);
        return result;
    }
    if (result.Added)
        Changed();
    return result;
}

int CPaneTransfer::DestroySelection() {
    return DestroyBookmarks(Selection());
}

int CPaneTransfer::DestroyBookmarks(const QList<CRodoRuveItem*>& bookmarks) {
    CRodoRuveFolder* folder = List().Folder();
    if (!folder || bookmarks.isEmpty())
        return 0;
    qsizetype first = -1;
    int removed = 0;
    for (CRodoRuveItem* bookmark : bookmarks) {
        const qsizetype at = folder->FindBookmark(bookmark);
        if (at < 0)
            continue;
        if (first < 0 || at < first)
            first = at;
        folder->RemoveBookmarks(at, 1, nullptr);
        ++removed;
    }
    if (removed == 0)
        return 0;
    CBookmarkListModel* model = List().ListModel();
    const int rows = model->rowCount();
    if (rows > 0) {
        const QModelIndex index = model->index(std::min<int>(int(first), rows - 1), 0);
        List().selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    }
    Document().SetModifiedFlag();
    return removed;
}

bool CPaneTransfer::AddUrlsFromText(const QString& text) {
    if (CAddBookmarkCommands* add = CAddBookmarkCommands::Of(m_frame))
        return add->AddUrlsFromText(text);
    std::vector<UrlListText::Pair> pairs;
    for (const Obx::Uri& uri : Obx::Uri::FindUris(Obx::String(text), true))
        pairs.push_back({uri.Text().ToQString(), QString()});
    if (pairs.empty()) {
        if (IPrompter* prompter = m_frame.Services().Prompter)
            prompter->Ask(kMessageCouldNotAdd, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    m_frame.AddUrls(pairs);
    return true;
}
