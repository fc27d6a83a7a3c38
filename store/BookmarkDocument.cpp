/*
 * Implements the bookmark document. It holds the tree of root folders plus the Deleted Bookmarks
 * and search-results folders, and one URL index shared by all of them. Reading goes through
 * OpenFile, ReadArchive and then AfterRead, which adopts the reader's objects and rebuilds the
 * index. Writing goes through WriteArchive and then either WriteFile or the split PrepareAutoSave,
 * WritePending and FinishAutoSave; each path records the version lineage and keeps a merge base. A
 * file-system watcher and modification stamps detect outside changes, which are merged three-way
 * with kept bases where possible and otherwise offered for reload or overwrite. Edits pass through
 * an undo stack and, when a journal folder is configured, an edit journal that is replayed or
 * merged when the file is next opened.
 */
#include "store/BookmarkDocument.h"

#include "common/FolderSync.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "backup/BackupFiles.h"
#include "common/FileChooser.h"
#include "common/FileFilters.h"
#include "common/PasswordProvider.h"
#include "common/Prompter.h"
#include "common/RegularFile.h"
#include "common/StringTable.h"
#include "security/Blowfish.h"
#include "security/FieldCodec.h"
#include "store/BookmarkFileLock.h"
#include "store/ItemIds.h"
#include "store/KdfTuning.h"
#include "store/ModelArchive.h"
#include "store/archive/BookmarkFile.h"
#include "store/journal/EditJournal.h"
#include "store/journal/JournalRecord.h"
#include "store/merge/MergeBases.h"
#include "store/merge/SyncedFile.h"
#include "store/merge/VersionLineage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

constexpr int kSearchResultsName = 159;
constexpr int kDeletedBookmarksName = 160;
constexpr int kNewerVersionText = 182;
constexpr int kRootName = 134;
constexpr int kMyBookmarksName = 135;
constexpr int kBackupSuffix = 339;
constexpr int kMailSubject = 256;
constexpr int kMailFileBody = 257;
constexpr int kMailPageBody = 259;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the model

CBookmarkDocument::CBookmarkDocument(CDocumentServices services)
    : m_services(services), m_results(StringTable::Text(kSearchResultsName)),
      m_trash(StringTable::Text(kDeletedBookmarksName)) {
    // The two special folders share the document's URL index, so bookmarks moved into Deleted
    // Bookmarks or shown as results remain indexed. MakeJournal runs last because it reads
    // m_services.JournalFolder.
    m_results.Capabilities = FolderCaps::SearchResults;
    m_trash.Capabilities = FolderCaps::Trash;
    m_trash.SetUrlIndex(&m_urls);
    m_results.SetUrlIndex(&m_urls);
    MakeJournal();
}

void CBookmarkDocument::SetServices(const CDocumentServices& services) {
    // MakeJournal keeps the existing journal when the folder is unchanged and drops it when the
    // new services name no folder.
    m_services = services;
    MakeJournal();
}

CBookmarkDocument::~CBookmarkDocument() {
    // Teardown order matters. Watcher signals are cut before anything is freed. The preselection
    // connection is dropped before the roots are deleted, so OnPreselectedDestroyed does not run
    // during teardown. Results are cleared before the roots go, roots are deleted last-first, and
    // the trash and index are emptied at the end.
    VersionLineage::Forget(*this);
    if (m_watcher)
        QObject::disconnect(m_watcher.get(), nullptr, nullptr, nullptr);
    m_watcher.reset();
    m_preselectedConnection.disconnect();
    m_results.ClearResults();
    m_current = nullptr;
    m_preselected = nullptr;
    for (qsizetype i = m_roots.size() - 1; i >= 0; --i)
        delete m_roots[i];
    m_roots.clear();
    m_trash.RemoveContents(nullptr);
    m_urls.RemoveAll();
}

void CBookmarkDocument::AddRoot(CFolder* folder) {
    // A null folder is ignored. The folder becomes top-level (Parent cleared) and is bound to this
    // document's URL index. The document owns it from then on and deletes it in the destructor,
    // Clear and DeleteRoots.
    if (!folder)
        return;
    folder->Parent = nullptr;
    folder->SetUrlIndex(&m_urls);
    m_roots.append(folder);
}

void CBookmarkDocument::DeleteRoots() {
    // Current and preselected folders are reset first so that no pointer into a deleted folder
    // survives. Unlike Clear, this does not touch the trash, history, tags or searches.
    SetCurrentFolder(nullptr);
    SetPreselectedFolder(nullptr);
    m_results.ClearResults();
    for (qsizetype i = m_roots.size() - 1; i >= 0; --i)
        delete m_roots[i];
    m_roots.clear();
}

void CBookmarkDocument::SetCurrentFolder(CFolder* folder) {
    // The search-results folder is never made current; the request is dropped without
    // CurrentFolderChanged. A null folder is allowed and is announced.
    if (folder == &m_results)
        return;
    m_current = folder;
    CurrentFolderChanged(folder);
}

void CBookmarkDocument::SetPreselectedFolder(CFolder* folder) {
    // The earlier connection is cut first, so only the folder preselected now can clear the
    // preselection when it is destroyed.
    m_preselectedConnection.disconnect();
    m_preselected = folder;
    if (folder)
        m_preselectedConnection = folder->FolderDestroyed.connect(
            [this](CFolder* destroyed, CEventArgs&) { OnPreselectedDestroyed(destroyed); });
}

void CBookmarkDocument::OnPreselectedDestroyed(CFolder* folder) {
    // A signal from a folder that is no longer preselected is ignored.
    if (folder != m_preselected)
        return;
    m_preselectedConnection.disconnect();
    m_preselected = nullptr;
    // During a stepped edit (undo, redo, Execute), the destroyed notice may come from a folder
    // that is only being moved. The handle is kept so that ReturnPreselected can restore the
    // preselection if the folder is still live afterwards. Saved searches scoped to the folder are
    // removed in either case.
    if (m_stepping)
        m_leftPreselected = CFolderHandle(folder);
    m_searches.RemoveSearchesScopedTo(folder);
}

void CBookmarkDocument::SetPathName(const QString& path) {
    // The path is made absolute. In portable mode the title adds the relative form in brackets,
    // e.g. "/m/u/b.tsb [b.tsb]". HoldPathOpen follows so that the held file always matches m_path.
    m_path = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_title = m_path;
    if (!m_path.isEmpty() && m_services.PortablePaths && m_services.Options &&
        m_services.Options->IsPortable()) {
        const QString relative =
            m_services.PortablePaths->MakeRelative(m_path, CPortablePathResolver::Kind::File);
        if (!relative.isEmpty())
            m_title = QStringLiteral("%1 [%2]").arg(m_path, relative);
    }
    HoldPathOpen();
}

void CBookmarkDocument::HoldPathOpen() {
    // With locking off, or with no path, any lock still held is released.
    if (!m_services.LockFiles || m_path.isEmpty()) {
        m_openLock.reset();
        return;
    }
    // Holding the same path again is a no-op, so repeated SetPathName calls do not churn the lock.
    if (m_openLock && m_openLock->BookmarkFile() == m_path)
        return;
    // The new file is held before the old one is let go.
    auto lock = std::make_unique<CBookmarkFileLock>(m_path);
    lock->HoldOpen(); // without a usable runtime folder the file is simply not held
    m_openLock = std::move(lock);
}

QString CBookmarkDocument::DisplayName() const {
    // Falls back from the path to the title and then to the string-table untitled name.
    if (!m_path.isEmpty())
        return m_path;
    if (!m_title.isEmpty())
        return m_title;
    return StringTable::Text(StringTable::Untitled);
}

QString CBookmarkDocument::SaveFailure(const QString& path, const QString& reason) {
    // Gives "Cannot save P: reason." and adds the final period only when the reason lacks one.
    // Reason "disk full" gives "Cannot save /a.tsb: disk full."; an empty reason gives "Cannot
    // save /a.tsb.".
    QString text = QStringLiteral("Cannot save %1").arg(path);
    if (!reason.isEmpty()) {
        text += QStringLiteral(": ") + reason;
        if (!reason.endsWith(u'.'))
            text += u'.';
    } else {
        text += u'.';
    }
    return text;
}

void CBookmarkDocument::Report(const QString& text) const {
    // Without a prompter the message is dropped; the callers that set m_lastError still keep it
    // there.
    if (m_services.Prompter)
        m_services.Prompter->AskText(text, PromptButtons::Ok, PromptIcon::Error);
}

int CBookmarkDocument::CompressLevel() const {
    // Without options, the default of a fresh COptionsValues is used.
    return m_services.Options ? m_services.Options->CompressLvl : COptionsValues().CompressLvl;
}

CBackupSettings CBookmarkDocument::BackupSettings() const {
    // Without options, all fields keep their CBackupSettings defaults.
    CBackupSettings s;
    if (m_services.Options) {
        s.maxBackups = m_services.Options->MaxBackups;
        s.backupToMethod = m_services.Options->BackupToMethod;
        s.backupStaticPath = m_services.Options->BackupStaticPath;
    }
    return s;
}

void CBookmarkDocument::ForEachBookmark(const std::function<void(CBookmark&)>& f,
                                        bool firstRootOnly) const {
    // Depth first: a folder's bookmarks are visited before its subfolders, and roots are taken in
    // order. The callback must not add or remove items in the folders being walked, since the
    // range loops run over the live lists.
    std::function<void(const CFolder&)> walk = [&](const CFolder& folder) {
        for (CBookmark* b : folder.Bookmarks)
            f(*b);
        for (const CFolder* sub : folder.Folders)
            walk(*sub);
    };
    if (firstRootOnly) {
        if (FirstRoot())
            walk(*FirstRoot());
    } else {
        for (const CFolder* root : m_roots)
            walk(*root);
    }
    // The trash is always walked last, even with firstRootOnly and even when there is no root.
    walk(m_trash);
}

// ---------------------------------------------------------------------------------------------
// The archive

namespace {

void CollectFolders(CFolder* folder, QSet<const CFolder*>& out) {
    // Collects the folder and every folder below it.
    out.insert(folder);
    for (CFolder* sub : folder->Folders)
        CollectFolders(sub, out);
}

// The writing lock of a save, waited for while another program writes the file. A lock that
// cannot be had for another reason (no usable runtime folder) does not stop the save.
bool TakeWritingLock(CBookmarkFileLock& lock, QString& error) {
    // Only Busy stops the save, and the error then names the file with native separators.
    if (lock.LockWriting() != CBookmarkFileLock::Status::Busy)
        return true;
    error = QStringLiteral("%1 is being written by another program; try again.")
                .arg(QDir::toNativeSeparators(lock.BookmarkFile()));
    return false;
}

} // namespace

QByteArray CBookmarkDocument::WriteArchive() const {
    // References to folders are written only when the folder is part of the document.
    QSet<const CFolder*> tree;
    for (CFolder* root : m_roots)
        CollectFolders(root, tree);
    CollectFolders(const_cast<CTrashFolder*>(&m_trash), tree);
    auto inTree = [&](CFolder* f) { return f && tree.contains(f) ? f : nullptr; };

    ModelArchive::CDocumentRecord d;
    d.CurrentFolder = inTree(m_current);
    d.ContentVersion = ContentVersion;
    d.ResultsSort = Records::EncodeResultsSort(m_results.SortColumn, m_results.SortAscending);
    // Reserved[0] carries the items' Uids and Reserved[1] the version lineage. AfterRead decodes
    // the same two slots, so a change to their layout must be made on both sides.
    d.Reserved[0] = ItemIds::Encode(ItemIds::Collect(m_roots, m_trash));
    d.Reserved[1] = VersionLineage::Encode(VersionLineage::LineageOf(*this));
    d.Roots = m_roots;
    d.Preselected = inTree(m_preselected);
    for (int i = 0; i < m_highlights.Count(); ++i)
        d.Highlights.append(m_highlights.At(i));
    // The master-password digest is written as it stands, whether or not the document is
    // protected.
    d.MasterPassword.Digest = m_digest.Words;
    d.Deleted.Fields = ModelArchive::ToFields(m_trash);
    d.Deleted.Bookmarks = m_trash.Bookmarks;
    d.Deleted.Folders = m_trash.Folders;
    for (CTagItem* tag : m_tags.Tags())
        d.Tags.append(tag);
    // The saved searches in id order, so that the same document always gives the same bytes.
    QList<CSavedSearchItem*> searches = m_searches.SavedSearches();
    std::sort(searches.begin(), searches.end(),
              [](const CSavedSearchItem* a, const CSavedSearchItem* b) { return a->Id < b->Id; });
    // A search limited to a folder that is gone is written without folder.
    std::vector<std::pair<CSavedSearchItem*, CFolder*>> dropped;
    // Scopes are cleared on the live saved searches only for the write and restored afterwards, on
    // success and on exception alike, so WriteArchive leaves the document as it found it.
    for (CSavedSearchItem* s : searches) {
        if (s->Finder.Folder && !tree.contains(s->Finder.Folder)) {
            dropped.emplace_back(s, s->Finder.Folder);
            s->Finder.Folder = nullptr;
        }
    }
    d.SavedSearches = searches;
    CArchiveWriter ar(ModelArchive::Registry());
    try {
        Records::WriteDocument(ar, d);
    } catch (...) {
        for (auto& [s, f] : dropped)
            s->Finder.Folder = f;
        throw;
    }
    for (auto& [s, f] : dropped)
        s->Finder.Folder = f;
    return ar.TakeData();
}

struct CReadState {
    // Carries the decoded record from ReadDocument to AfterRead.
    ModelArchive::CDocumentRecord Record;
};

void CBookmarkDocument::ReadArchive(const QByteArray& archive) {
    // The document is emptied before reading and again on any failure, so a failed read never
    // leaves a partial model. An empty archive fails as BadFormat.
    Clear();
    if (archive.isEmpty())
        CArchiveReader::Fail(CArchiveException::Cause::BadFormat, "the file holds no bookmarks");
    try {
        CArchiveReader ar(ModelArchive::Registry(), archive);
        try {
            CReadState state;
            Records::ReadDocument(ar, state.Record);
            AfterRead(ar, state);
            // The lineage records exactly these bytes, so writing them back unchanged is seen as
            // the same version.
            VersionLineage::Kept(*this, archive);
        } catch (CArchiveException& e) {
            // An archive exception that has no position gets the reader's current position before
            // it is rethrown.
            if (e.Position() < 0)
                e.SetPosition(ar.Position(), false);
            throw;
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void CBookmarkDocument::AfterRead(CArchiveReader& ar, CReadState& state) {
    ModelArchive::CDocumentRecord& d = state.Record;
    // The archive's content version; ReadFile and Open replace it with the header's value when
    // HeaderVersion is not 0.
    m_loadedContentVersion = d.ContentVersion;
    int column = 0;
    bool ascending = true;
    // A results sort that does not decode leaves the results folder's current sort.
    if (Records::DecodeResultsSort(d.ResultsSort, column, ascending)) {
        m_results.SortColumn = column;
        m_results.SortAscending = ascending;
    }
    // Null roots are skipped. Each root is taken out of the reader's ownership (Adopt) before it
    // is added, and at least one must remain or reading fails as BadFormat.
    for (CFolder* root : d.Roots)
        if (root)
            AddRoot(ar.Adopt(root));
    if (m_roots.isEmpty())
        CArchiveReader::Fail(CArchiveException::Cause::BadFormat, "the file holds no root folder");
    m_roots.first()->Capabilities = FolderCaps::Root;

    // A file whose current folder was Deleted Bookmarks holds that folder at the head as an
    // ordinary folder; the Deleted Bookmarks record refers to its bookmarks and subfolders
    // again. They move into the Deleted Bookmarks folder and the head folder is dropped.
    CFolder* head = d.CurrentFolder;
    bool headIsTrash = false;
    if (d.HasDeleted) {
        ModelArchive::FromFields(d.Deleted.Fields, m_trash);
        // The head folder counts as Deleted Bookmarks only if the reader owns it and it matches
        // the Deleted record exactly: the same bookmark and folder pointers in the same order, and
        // equal fields. Any difference adopts the Deleted lists directly instead.
        if (head && ar.Owns(head) && head->Bookmarks == d.Deleted.Bookmarks &&
            head->Folders == d.Deleted.Folders &&
            ModelArchive::ToFields(*head) == d.Deleted.Fields) {
            headIsTrash = true;
            // The lists are moved out of head, which is never adopted, so head owns nothing when
            // the reader discards it.
            const QList<CBookmark*> bookmarks = std::exchange(head->Bookmarks, {});
            const QList<CFolder*> folders = std::exchange(head->Folders, {});
            m_trash.AdoptBookmarks(bookmarks);
            m_trash.AdoptFolders(folders);
        } else {
            ModelArchive::AdoptInto(ar, m_trash, d.Deleted.Bookmarks, d.Deleted.Folders);
        }
    }
    // Set again after FromFields, whatever the stored fields held.
    m_trash.Capabilities = FolderCaps::Trash;
    // Ids are applied after every item is in place, trash included.
    ItemIds::Apply(m_roots, m_trash, d.Reserved[0]);
    VersionLineage::Set(*this, VersionLineage::Decode(d.Reserved[1]));

    QSet<const CFolder*> tree;
    for (CFolder* root : m_roots)
        CollectFolders(root, tree);
    CollectFolders(&m_trash, tree);
    // A reference to the head folder that stood for Deleted Bookmarks means Deleted Bookmarks;
    // a reference to a folder outside the tree (which goes with the reader) means none.
    auto inTree = [&](CFolder* f) -> CFolder* {
        if (headIsTrash && f == head)
            return &m_trash;
        return f && tree.contains(f) ? f : nullptr;
    };
    // m_results is not in the tree, so a reference to it becomes null. Setting the folder through
    // SetCurrentFolder announces it.
    SetCurrentFolder(inTree(head));
    SetPreselectedFolder(inTree(d.Preselected));

    // Sections absent from the file leave the collections as Clear left them.
    if (d.HasHighlights) {
        std::vector<std::unique_ptr<CHighlightItem>> items;
        for (CHighlightItem* h : d.Highlights)
            if (h)
                items.emplace_back(ar.Adopt(h));
        m_highlights.ReplaceAll(std::move(items));
    }
    if (d.HasMasterPassword)
        m_digest.Words = d.MasterPassword.Digest;
    if (d.HasTags) {
        std::vector<std::unique_ptr<CTagItem>> tags;
        for (CTagItem* t : d.Tags)
            if (t)
                tags.emplace_back(ar.Adopt(t));
        m_tags.ReplaceAll(std::move(tags));
    }
    if (d.HasSavedSearches) {
        m_searches.RemoveAll();
        for (CSavedSearchItem* s : d.SavedSearches) {
            if (!s)
                continue;
            std::unique_ptr<CSavedSearchItem> owned(ar.Adopt(s));
            // A search scope is mapped like the current folder: the head that stood for the trash
            // becomes the trash, and anything outside the tree becomes null.
            owned->Finder.Folder = inTree(owned->Finder.Folder);
            CSavedSearchManager::NoteSavedSearchId(owned->Id);
            m_searches.AddSavedSearch(std::move(owned));
        }
    }

    // Every bookmark enters the URL index and names its tags through this document.
    qsizetype bookmarks = 0;
    // Bookmarks are counted first so the index can reserve once. Both walks include the trash.
    ForEachBookmark([&bookmarks](CBookmark&) { ++bookmarks; }, false);
    m_urls.Reserve(bookmarks);
    ForEachBookmark(
        [this](CBookmark& b) {
            // The tag manager is set on each bookmark before the bookmark enters the index.
            b.Tags.Manager = &m_tags;
            m_urls.IndexBookmark(&b);
        },
        false);
}

bool CBookmarkDocument::ReadFile(const QString& path, IPasswordProvider* passwords,
                                 IPrompter* prompter, QString& error) {
    // Reads into this document without touching the watch, path, journal or merge bases, unlike
    // Open. Returns false with a message, or with an empty message for Cancelled. Without both a
    // password provider and a prompter, the key sources stay empty.
    error.clear();
    Clear();
    BookmarkFile::KeySource keys;
    BookmarkFile::ModernKeySource modernKeys;
    if (passwords && prompter) {
        // The prompts show only the file name, not the full path.
        keys = BookmarkFile::PasswordKeySource(*passwords, *prompter, QFileInfo(path).fileName());
        modernKeys = BookmarkFile::PasswordModernKeySource(*passwords, *prompter,
                                                           QFileInfo(path).fileName());
    }
    BookmarkFile::COpenResult opened;
    try {
        opened = BookmarkFile::OpenFile(path, keys, prompter, modernKeys);
    } catch (const CArchiveException& e) {
        error = BookmarkFile::FailureReason(e, false, {});
        return false;
    } catch (const std::exception& e) {
        error = QStringLiteral("Failed to open document: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    switch (opened.Status) {
    case BookmarkFile::OpenStatus::Ok:
        break;
    case BookmarkFile::OpenStatus::NewerVersion:
        error = StringTable::Text(kNewerVersionText);
        return false;
    case BookmarkFile::OpenStatus::UnsupportedHeader:
        error = QStringLiteral("The file is not a bookmark file of a known version.");
        return false;
    case BookmarkFile::OpenStatus::Cancelled:
        error.clear();
        return false;
    case BookmarkFile::OpenStatus::FileError:
    case BookmarkFile::OpenStatus::Refused:
        error = opened.Error.isEmpty() ? QStringLiteral("Failed to open document.") : opened.Error;
        return false;
    }
    try {
        ReadArchive(opened.Archive);
    } catch (const CArchiveException& e) {
        error = BookmarkFile::FailureReason(e, opened.HeaderVersion == 0, opened.Archive);
        return false;
    } catch (const std::exception& e) {
        error = QStringLiteral("Failed to open document: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    // For HeaderVersion 0 the content version read from the archive in AfterRead stands; otherwise
    // the header's value replaces it.
    m_loadedHeaderVersion = opened.HeaderVersion;
    if (opened.HeaderVersion != 0)
        m_loadedContentVersion = opened.ContentVersion;
    // Protection is taken from the file only after a successful read; a failure leaves the cleared
    // state.
    m_protected = opened.Protected;
    m_modernKey = opened.ModernKey;
    SetModified(false);
    return true;
}

// Why the document cannot be written as a file its reader reads; empty when it can.
static QString TooDeepToWrite(const CBookmarkDocument& doc) {
    // The deepest nesting below any root or the trash. One level past FolderDepth::MaxWritten
    // refuses the write with a message naming both numbers.
    int deepest = FolderDepth::Below(doc.Trash());
    for (const CFolder* root : doc.Roots())
        deepest = std::max(deepest, FolderDepth::Below(*root));
    if (deepest <= FolderDepth::MaxWritten)
        return {};
    return QStringLiteral("folders are nested %1 levels deep; a bookmark file holds at most %2")
        .arg(deepest)
        .arg(FolderDepth::MaxWritten);
}

bool CBookmarkDocument::WriteFile(const QString& path, int compressLevel, QString& error,
                                  QByteArray* written) const {
    // Order of work: depth check, archive, lineage, writing lock, then the file write. Any failure
    // after the lineage is copied restores it.
    error.clear();
    // Never a file that cannot be read again.
    if (const QString tooDeep = TooDeepToWrite(*this); !tooDeep.isEmpty()) {
        error = tooDeep;
        return false;
    }
    // A changed document is written as a new version with its own id (the same bytes again
    // are the same version); a write that fails leaves the lineage as it was.
    const VersionLineage::CLineage lineage = VersionLineage::LineageOf(*this);
    QByteArray archive;
    try {
        // The archive is built once. If the bytes differ from the kept version, a new version is
        // started and the archive is built again, because the lineage is itself inside the
        // archive.
        archive = WriteArchive();
        if (!VersionLineage::Unchanged(*this, archive)) {
            VersionLineage::StartVersion(*this);
            archive = WriteArchive();
        }
    } catch (const std::exception& e) {
        VersionLineage::Set(*this, lineage);
        error = QStringLiteral("Failed to save document: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    CBookmarkFileLock lock(path);
    if (m_services.LockFiles && !TakeWritingLock(lock, error)) {
        VersionLineage::Set(*this, lineage);
        return false;
    }
    // Protection is passed only when the document is protected. A null modern key with a digest
    // means the original protection form.
    const bool ok =
        BookmarkFile::SaveArchive(path, archive, compressLevel, m_protected ? &m_digest : nullptr,
                                  &error, m_protected ? m_modernKey.get() : nullptr);
    // On success, Kept records these bytes, so saving the same document again does not start
    // another version.
    if (!ok)
        VersionLineage::Set(*this, lineage);
    else
        VersionLineage::Kept(*this, archive);
    // The bytes are handed out only on success. SaveFile hashes them for the journal and keeps
    // them as the merge base.
    if (ok && written)
        *written = std::move(archive);
    return ok;
}

void CBookmarkDocument::KeepBase(const QString& path, const QByteArray& archive) const {
    // Stores the saved bytes as the merge base of the path, tagged with the lineage's first id (0
    // when the lineage is empty) and the protection needed to read them back. Nothing is kept
    // without the service or a path.
    if (!m_services.MergeBases || path.isEmpty())
        return;
    CMergeBases::CVersion version;
    version.BookmarkFile = path;
    version.Archive = archive;
    version.Version = VersionLineage::Of(*this).value(0);
    if (m_protected) {
        version.Protection = m_digest;
        version.ModernKey = m_modernKey;
    }
    m_services.MergeBases->Keep(version);
}

// ---------------------------------------------------------------------------------------------
// File commands

void CBookmarkDocument::Clear() {
    // The history refers to this document's bookmarks: it goes first.
    if (m_group)
        m_group = std::make_unique<CMacroCommand>(m_group->Name());
    // ClearHistory keeps the modified flag as it was; Clear itself never resets it.
    ClearHistory();
    m_trashOrigins.clear();
    m_leftPreselected = {};
    // The watch stops here; callers that want it back must call StartWatching again, as
    // MergeVersion and Open do.
    StopWatching();
    m_autoSaveFailure.clear();
    // The empty stamp is what StampOf gives for a missing file, so MergeChangedFileBeforeSave and
    // PrepareAutoSave see no file read until one is opened or saved.
    m_fileStamp = {};
    VersionLineage::Forget(*this);
    m_preselectedConnection.disconnect();
    m_preselected = nullptr;
    m_results.ClearResults();
    m_urls.RemoveAll();
    m_current = nullptr;
    for (qsizetype i = m_roots.size() - 1; i >= 0; --i)
        delete m_roots[i];
    m_roots.clear();
    m_trash.RemoveContents(nullptr);
    m_urls.RemoveAll();
    // The digest returns to its initial value along with the protection flag and key below, so a
    // cleared document carries no master password.
    m_digest = CDigest::Initial();
    m_highlights.Clear();
    // The tags of another file are no names for the bookmarks of the next one.
    m_tags.Clear();
    m_searches.RemoveAll();
    m_protected = false;
    m_modernKey.reset();
    m_loadedContentVersion = 0;
    m_loadedHeaderVersion = 0;
    // Both notifications come last, after every collection has been emptied.
    CurrentFolderChanged(nullptr);
    ContentsChanged(HintEmptied);
}

bool CBookmarkDocument::NewFile() {
    // Creates one root holding one subfolder, which becomes both current and preselected, plus
    // default highlights and tags. The content version is this build's, so a new document is never
    // treated as older.
    Clear();
    auto* root = new CFolder(StringTable::Text(kRootName));
    AddRoot(root);
    auto* mine = new CFolder(StringTable::Text(kMyBookmarksName));
    root->AddFolder(mine);
    SetCurrentFolder(mine);
    SetPreselectedFolder(mine);
    root->Capabilities = FolderCaps::Root;
    m_highlights.Clear();
    m_highlights.LoadDefaults();
    m_tags.Clear();
    m_tags.LoadDefaults();
    m_loadedContentVersion = ContentVersion;
    SetModified(false);
    return true;
}

bool CBookmarkDocument::UpgradeBackup(const QString& path) {
    const QFileInfo info(path);
    // The backup suffix is inserted before the extension: "/d/b.tsb" with suffix S gives
    // "/d/bS.tsb". A dot inside a folder name, as in "/d.x/b", is ignored and S is appended to the
    // end.
    QString proposed = path;
    const qsizetype dot = proposed.lastIndexOf(u'.');
    const qsizetype slash = proposed.lastIndexOf(u'/');
    if (dot > slash)
        proposed.insert(dot, StringTable::Text(kBackupSuffix));
    else
        proposed += StringTable::Text(kBackupSuffix);
    std::optional<QString> target;
    if (m_services.Files)
        target = m_services.Files->ChooseSaveFile(
            QString(), FileFilters::Filter(FileFilters::Id::Document), proposed);
    // Fails with a message when there is no file chooser, the user cancels, or the copy fails.
    if (!target || target->isEmpty() || !BackupFiles::CopyReplacing(path, *target)) {
        if (m_services.Prompter)
            m_services.Prompter->Ask(350, PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    return true;
}

bool CBookmarkDocument::AskUpgrade(const QString& path) {
    // The loop runs until an answer ends it. No opens without a backup. Yes makes the backup and
    // asks again if the copy fails. Cancel, or a missing prompter, refuses.
    for (;;) {
        const PromptAnswer answer =
            m_services.Prompter
                ? m_services.Prompter->Ask(181, {QDir::toNativeSeparators(path)},
                                           PromptButtons::YesNoCancel, PromptIcon::Question)
                : PromptAnswer::Cancel;
        if (answer == PromptAnswer::No)
            return true;
        if (answer != PromptAnswer::Yes)
            return false;
        if (UpgradeBackup(path))
            return true;
    }
}

bool CBookmarkDocument::Open(const QString& pathIn) {
    // Steps: stop watching, read under the lock protocol, try the archive on a throwaway document,
    // ask about upgrading older content, settle the old journal, read for real, set path and
    // stamp, recover the journal, and keep the merge base. Older content is then saved at once in
    // the current form.
    const QString path = QFileInfo(pathIn).absoluteFilePath();
    // A file that cannot be opened leaves the document as it was, watched as before.
    const bool wasWatching = IsWatching();
    StopWatching();
    // An empty reason means the user already knows (cancelled, or told by the reader): m_lastError
    // is cleared and no message is shown. The old watch is restarted in every case.
    const auto keep = [this, wasWatching, &path](const QString& reason) {
        m_lastError =
            reason.isEmpty() ? QString() : QStringLiteral("Cannot open %1: %2.").arg(path, reason);
        if (wasWatching)
            StartWatching();
        if (!m_lastError.isEmpty())
            Report(m_lastError);
        return false;
    };
    BookmarkFile::KeySource keys;
    BookmarkFile::ModernKeySource modernKeys;
    if (m_services.Passwords && m_services.Prompter) {
        keys = BookmarkFile::PasswordKeySource(*m_services.Passwords, *m_services.Prompter,
                                               QFileInfo(path).fileName());
        modernKeys = BookmarkFile::PasswordModernKeySource(
            *m_services.Passwords, *m_services.Prompter, QFileInfo(path).fileName());
    }
    // Held open before it is read, and read once a writer under way has finished: tesselcli
    // tests the hold under its writing lock, so no write slips between the read and the hold.
    // The writing lock is not kept while reading (the password may be asked meanwhile); a
    // forced write then replaces the file in one rename, and the read sees one whole version.
    CBookmarkFileLock reading(path);
    if (m_services.LockFiles) {
        // The hold is taken before the read and is not released here; it lasts as long as the
        // local lock object.
        reading.HoldOpen();
        reading.LockWriting(); // given up after the wait: the file is read as it is
        reading.UnlockWriting();
    }
    // Taken before the read: a file that changes while it is read counts as changed since.
    const CStamp readStamp = StampOf(path);
    BookmarkFile::COpenResult opened;
    try {
        opened = BookmarkFile::OpenFile(path, keys, m_services.Prompter, modernKeys);
    } catch (const CArchiveException& e) {
        return keep(BookmarkFile::FailureReason(e, false, {}));
    } catch (const std::exception&) {
        return keep(QStringLiteral("Failed to open document"));
    }
    switch (opened.Status) {
    case BookmarkFile::OpenStatus::Ok:
        break;
    case BookmarkFile::OpenStatus::FileError:
    case BookmarkFile::OpenStatus::Refused: // a modern file that fails its checks
        return keep(opened.Error.isEmpty() ? QStringLiteral("Failed to open document")
                                           : opened.Error);
    case BookmarkFile::OpenStatus::UnsupportedHeader:
        return keep(QStringLiteral("not a bookmark file of a known version"));
    case BookmarkFile::OpenStatus::NewerVersion: // message 182 has been shown
    case BookmarkFile::OpenStatus::Cancelled:
        return keep(QString());
    }
    // The whole archive is read once aside before anything is asked or replaced: a file that
    // is no bookmark file at all is never taken for an old one (no upgrade question, no
    // backup copy), and a damaged one leaves the open document as it is.
    try {
        // The trial document is destroyed at the end of the try block; only its success or failure
        // is used.
        CBookmarkDocument trial;
        trial.ReadArchive(opened.Archive);
    } catch (const CArchiveException& e) {
        return keep(BookmarkFile::FailureReason(e, opened.HeaderVersion == 0, opened.Archive));
    } catch (const std::exception&) {
        return keep(QStringLiteral("Failed to open document"));
    }
    // The content version is below this build's.
    const bool older = opened.ContentVersion < ContentVersion;
    if (older && !AskUpgrade(path))
        return keep(QString());
    // The journal of the file open until now: nothing to recover once its changes are saved or
    // given up (the window asks first); kept when the document still holds unsaved changes.
    if (m_journal && m_journal->IsAttached()) {
        if (IsModified())
            m_journal->Detach();
        else
            m_journal->Discard();
    }
    m_journalNotice.clear();
    try {
        // A failure here leaves the document emptied by ReadArchive and not watched.
        ReadArchive(opened.Archive);
    } catch (const std::exception&) {
        m_lastError = QStringLiteral("Failed to open document.");
        Report(m_lastError);
        return false;
    }
    m_loadedHeaderVersion = opened.HeaderVersion;
    if (opened.HeaderVersion != 0)
        m_loadedContentVersion = opened.ContentVersion;
    SetModified(false);
    m_protected = opened.Protected;
    m_modernKey = opened.ModernKey;
    SetPathName(path);
    // The stamp taken before reading becomes the baseline against which later outside changes are
    // measured.
    m_fileStamp = readStamp;
    // An upgraded file gets no journal recovery or merge base here. Its immediate save below
    // restarts the journal and keeps the base through SaveFile.
    if (!older) {
        RecoverJournal(m_path, opened.Archive);
        KeepBase(m_path, opened.Archive);
    }
    if (older) {
        // If the upgrade save fails, the document is emptied and left without a path, so the
        // old-form file is never shown as if it were open.
        m_modified = true;
        if (!SaveFile(path)) {
            Clear();
            SetPathName(QString());
            SetModified(false);
            return false;
        }
    }
    if (m_services.Options && m_services.Options->WatchDoc)
        StartWatching();
    return true;
}

bool CBookmarkDocument::SaveFile(const QString& path) {
    // Saving over the document's own file first merges any outside change. A false result with an
    // empty message means the merge already saved; a message means the user refused to overwrite.
    if (QFileInfo(path).absoluteFilePath() == m_path) {
        QString refused;
        if (!MergeChangedFileBeforeSave(refused)) {
            if (refused.isEmpty())
                return true; // merged with the file's changes and saved
            m_lastError = refused;
            Report(m_lastError);
            return false;
        }
    }
    // Set only while watching, so that OnWatchedFileChanged swallows one notice for this write. It
    // is cleared again below in every case.
    m_saving = IsWatching();
    QString error;
    QByteArray written;
    const bool ok = WriteFile(path, CompressLevel(), error, &written);
    if (ok && m_journal) {
        // The file holds every change now. A journal of another path (a file saved under a new
        // name) holds nothing the user will miss.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (m_journal->IsAttached() && m_path != absolute)
            m_journal->Discard();
        // The journal restarts against the hash of the exact bytes written and the lineage's first
        // id. RecoverJournal later compares that hash to tell whether the file is still the one
        // the records apply to.
        m_journal->Restart(absolute, QCryptographicHash::hash(written, QCryptographicHash::Sha256),
                           VersionLineage::Of(*this).value(0));
    }
    if (ok)
        KeepBase(QFileInfo(path).absoluteFilePath(), written);
    if (IsWatching() && QFileInfo(path).absoluteFilePath() == m_path)
        m_watchedStamp = StampOf(m_path); // the document's own write is no outside change
    // The baseline stamp moves only after a successful save to the document's own path.
    if (ok && QFileInfo(path).absoluteFilePath() == m_path)
        m_fileStamp = StampOf(m_path);
    m_saving = false;
    if (!ok) {
        m_lastError = SaveFailure(path, error);
        Report(m_lastError);
        return false;
    }
    SetModified(false);
    m_autoSaveFailure.clear();
    return true;
}

bool CBookmarkDocument::SaveTo(const QString& path, bool takePath) {
    // A copy (takePath false) changes nothing in the document: no merge, journal, base, stamp or
    // modified state.
    if (!takePath) {
        QString error;
        if (!WriteFile(path, CompressLevel(), error)) {
            m_lastError = SaveFailure(path, error);
            Report(m_lastError);
            return false;
        }
        return true;
    }
    if (!SaveFile(path))
        return false;
    // The watch moves to the new path when it was on before or the option asks for it.
    const bool watching = IsWatching() || (m_services.Options && m_services.Options->WatchDoc);
    if (QFileInfo(path).absoluteFilePath() != m_path) {
        StopWatching();
        SetPathName(path);
        m_fileStamp = StampOf(m_path);
        if (watching)
            StartWatching();
    }
    return true;
}

bool CBookmarkDocument::Save() {
    // A document that has never been saved goes through SaveAs.
    if (m_path.isEmpty())
        return SaveAs();
    return SaveFile(m_path);
}

bool CBookmarkDocument::SaveAs() {
    if (!m_services.Files)
        return false;
    // A new document is offered the untitled name plus ".tsb"; an existing one is offered its own
    // path.
    const std::optional<QString> target = m_services.Files->ChooseSaveFile(
        QString(), FileFilters::Filter(FileFilters::Id::Document),
        m_path.isEmpty() ? StringTable::Text(StringTable::Untitled) + QStringLiteral(".tsb")
                         : m_path);
    if (!target || target->isEmpty())
        return false;
    return SaveTo(*target, true);
}

bool CBookmarkDocument::SaveCopyAs() {
    if (!m_services.Files)
        return false;
    const std::optional<QString> target = m_services.Files->ChooseSaveFile(
        QString(), FileFilters::Filter(FileFilters::Id::Document), m_path);
    if (!target || target->isEmpty())
        return false;
    return SaveTo(*target, false);
}

bool CBookmarkDocument::SaveModified() {
    // Returns true when it is fine to go on: nothing unsaved, a successful save, or the answer No.
    // With a path and SaveOnExit on, it saves without asking. Without a prompter it returns false.
    if (!IsModified())
        return true;
    const bool saveOnExit =
        m_services.Options ? m_services.Options->SaveOnExit : COptionsValues().SaveOnExit;
    if (!m_path.isEmpty() && saveOnExit)
        return Save();
    if (!m_services.Prompter)
        return false;
    const PromptAnswer answer = m_services.Prompter->AskText(
        StringTable::FormatText(QStringLiteral("Save changes to %1?"), {DisplayName()}),
        PromptButtons::YesNoCancel, PromptIcon::Warning);
    if (answer == PromptAnswer::Yes)
        return Save();
    // No discards the journal, since the changes are given up.
    if (answer == PromptAnswer::No && m_journal)
        m_journal->Discard(); // given up: nothing to recover
    return answer == PromptAnswer::No;
}

bool CBookmarkDocument::EmptyTrash() {
    // Returns false, recording nothing, when the trash is already empty.
    if (m_trash.Bookmarks.isEmpty() && m_trash.Folders.isEmpty())
        return false;
    // One edit: the bookmarks and folders stay with it until it leaves the history.
    const QString name = QStringLiteral("Empty Deleted Bookmarks");
    auto edit = std::make_unique<CMacroCommand>(name);
    // Moving items to null takes them out of the tree. Folders are taken from the end one at a
    // time because each move shrinks m_trash.Folders.
    edit->AddApplied(CPlaceBookmarksCommand::Move(name, m_trash.Bookmarks, nullptr), *this);
    while (!m_trash.Folders.isEmpty())
        edit->AddApplied(CPlaceFoldersCommand::Move(name, m_trash.Folders.last(), nullptr), *this);
    KeepApplied(std::move(edit));
    ContentsChanged(HintTrashEmptied);
    return true;
}

bool CBookmarkDocument::CanCloseWindow() {
    // Emptying the trash first makes that emptying part of what SaveModified saves or asks about.
    if (m_services.Options && m_services.Options->EmptyTrashOnExit)
        EmptyTrash();
    return SaveModified();
}

void CBookmarkDocument::CloseFile() {
    // The backup is made before the journal is discarded and the lock released.
    const bool backupOnExit =
        m_services.Options ? m_services.Options->BackupOnExit : COptionsValues().BackupOnExit;
    if (backupOnExit && !m_path.isEmpty())
        Backup();
    // Saved or given up before closing (CanCloseWindow): nothing to recover.
    if (m_journal)
        m_journal->Discard();
    StopWatching();
    m_openLock.reset();
}

bool CBookmarkDocument::CloseForExit() {
    // Nothing is closed when the user cancels the save question.
    if (!CanCloseWindow())
        return false;
    CloseFile();
    return true;
}

QString CBookmarkDocument::MergedCopiesFolder() const {
    const CBackupSettings settings = BackupSettings();
    // With backupToMethod 1, CBackupRestore's FixedFolder is used when it resolves to a non-empty
    // path; otherwise a folder under the user's generic data location is used.
    if (settings.backupToMethod == 1) {
        CBackupRestore::PathResolver resolve;
        if (const CPortablePathResolver* r = m_services.PortablePaths)
            resolve = [r](const QString& p) { return r->Resolve(p); };
        // CBackupRestore takes a non-const document; only FixedFolder is asked of it here.
        const QString fixed =
            CBackupRestore(const_cast<CBookmarkDocument&>(*this), settings, resolve).FixedFolder();
        if (!fixed.isEmpty())
            return fixed;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tessel/merged-copies");
}

bool CBookmarkDocument::PutAsideCopy(const QString& copy, QString& movedTo, QString& error) const {
    const QString folder = MergedCopiesFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    const QFileInfo info(copy);
    // Name clashes get a counter: "b.tsb" becomes "b-2.tsb", then "b-3.tsb", until a free name is
    // found.
    QString target = QDir(folder).filePath(info.fileName());
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    if (!QFile::rename(copy, target)) {
        // Another file system: copied, and the original removed only once the copy is whole.
        if (!QFile::copy(copy, target) || QFileInfo(target).size() != info.size()) {
            QFile::remove(target);
            error = QStringLiteral("cannot move %1 to %2").arg(copy, folder);
            return false;
        }
        QFile::remove(copy);
    }
    SyncFolderOf(target);
    movedTo = target;
    return true;
}

bool CBookmarkDocument::Backup() {
    // Relative backup paths are resolved through the portable path resolver when there is one.
    CBackupRestore::PathResolver resolve;
    if (const CPortablePathResolver* r = m_services.PortablePaths)
        resolve = [r](const QString& p) { return r->Resolve(p); };
    CBackupRestore backup(*this, BackupSettings(), resolve);
    return backup.Backup();
}

bool CBookmarkDocument::AutoSave() {
    // Three phases. WritePending works only on the pending copy (path, archive, keys, services)
    // taken in PrepareAutoSave, so the write can run while m_autoSaving keeps other autosaves and
    // watch checks out.
    std::optional<CPendingSave> pending = PrepareAutoSave();
    if (!pending)
        return false;
    QString error;
    const bool written = WritePending(*pending, error);
    return FinishAutoSave(*pending, written, error);
}

std::optional<CBookmarkDocument::CPendingSave> CBookmarkDocument::PrepareAutoSave() {
    // Returns nothing when an autosave is already under way, nothing is modified, there is no
    // path, or the file is missing, not a regular file, or has no write bit set at all.
    if (m_autoSaving)
        return std::nullopt;
    const QFileInfo info(m_path);
    const bool readOnly =
        !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    if (!IsModified() || m_path.isEmpty() || !info.exists() || !info.isFile() || readOnly)
        return std::nullopt;
    // The file changed on disk since it was read: merged and saved here, never overwritten.
    if (m_fileStamp.Modified >= 0 && StampOf(m_path) != m_fileStamp) {
        SaveFile(m_path);
        return std::nullopt;
    }
    if (const QString tooDeep = TooDeepToWrite(*this); !tooDeep.isEmpty()) {
        // The save that follows reports it (once for a run of failures).
        FinishAutoSave({m_path}, false, tooDeep);
        return std::nullopt;
    }
    CPendingSave pending;
    // The journal holds every change up to here; those after it stay in it after the write.
    if (m_journal && m_journal->IsAttached()) {
        FlushJournal();
        // Without an attached journal the count keeps its default, and FinishAutoSave restarts the
        // journal only for a count of 0 or more.
        pending.JournalRecords = m_journal->Records();
    }
    // A version is always started here, unlike WriteFile: an autosave only runs on a modified
    // document.
    const VersionLineage::CLineage lineage = VersionLineage::StartVersion(*this);
    try {
        pending.Archive = WriteArchive();
    } catch (const std::exception&) {
        VersionLineage::Set(*this, lineage);
        return std::nullopt;
    }
    VersionLineage::Kept(*this, pending.Archive);
    // The pending version id is what the merge base and the restarted journal are tagged with.
    pending.Version = VersionLineage::Of(*this).value(0);
    pending.Path = m_path;
    pending.CompressLevel = CompressLevel();
    pending.Lock = m_services.LockFiles;
    pending.Bases = m_services.MergeBases;
    if (m_protected) {
        pending.Protection = m_digest;
        pending.ModernKey = m_modernKey;
    }
    // From here until FinishAutoSave, nested autosaves and CheckWatchedFile are held off.
    m_autoSaving = true;
    // Changes from now on mark the document modified again.
    SetModified(false);
    return pending;
}

bool CBookmarkDocument::WritePending(const CPendingSave& pending, QString& error) {
    // The lock object lives until the function returns, covering the write and the merge base.
    CBookmarkFileLock lock(pending.Path);
    if (pending.Lock && !TakeWritingLock(lock, error))
        return false;
    const bool ok =
        BookmarkFile::SaveArchive(pending.Path, pending.Archive, pending.CompressLevel,
                                  pending.Protection ? &*pending.Protection : nullptr, &error,
                                  pending.Protection ? pending.ModernKey.get() : nullptr);
    // The merge base is kept only after a successful write, with the modern key only when
    // protection is on.
    if (ok && pending.Bases)
        pending.Bases->Keep({pending.Path, pending.Archive, pending.Protection,
                             pending.Protection ? pending.ModernKey : nullptr, pending.Version});
    return ok;
}

bool CBookmarkDocument::FinishAutoSave(const CPendingSave& pending, bool written,
                                       const QString& error) {
    // Must follow every PrepareAutoSave that returned a pending save, because it is what clears
    // m_autoSaving; otherwise autosaves and watch checks stay off.
    m_autoSaving = false;
    if (IsWatching() && QFileInfo(pending.Path).absoluteFilePath() == m_path)
        m_watchedStamp = StampOf(m_path); // the document's own write is no outside change
    if (!written) {
        // The changes are still unsaved. The user is told once; while the failure lasts (a full
        // disk) the next automatic saves retry without another message.
        m_modified = true;
        m_lastError = SaveFailure(pending.Path, error);
        const bool first = m_autoSaveFailure.isEmpty();
        m_autoSaveFailure = m_lastError;
        if (first)
            Report(m_lastError);
        return false;
    }
    m_autoSaveFailure.clear();
    // The baseline stamp and journal move only when the document still has the path it was saved
    // under.
    if (pending.Path == m_path)
        m_fileStamp = StampOf(m_path);
    // Restarting with the record count keeps in the journal the records added while the write ran,
    // since the written file lacks them.
    if (m_journal && pending.JournalRecords >= 0 && pending.Path == m_path)
        m_journal->Restart(m_path,
                           QCryptographicHash::hash(pending.Archive, QCryptographicHash::Sha256),
                           pending.Version, pending.JournalRecords);
    if (m_services.Options && m_services.Options->BackupOnAutoSave && pending.Path == m_path)
        Backup();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Statistics and the master password

CDocumentStatistics CBookmarkDocument::Statistics(const CBlowfish* signedIn) const {
    // Folders is 1 plus the first root's CountFolders, so a document without roots still reports
    // 1. Bookmarks and DistinctUrls come from the whole index, trash included. For example, 5
    // bookmarks over 3 URLs give 2 duplicates.
    CDocumentStatistics s;
    s.Folders = 1 + (FirstRoot() ? FirstRoot()->CountFolders() : 0);
    s.Bookmarks = m_urls.GetBookmarkCount();
    s.DistinctUrls = m_urls.GetCount();
    s.Duplicates = s.Bookmarks - s.DistinctUrls;
    // User names and passwords are counted only with a signed-in context.
    if (!signedIn)
        return s;
    int users = 0;
    int passwords = 0;
    for (const auto& group : m_urls) {
        for (const CBookmark* b : group) {
            if (!b->UserName.isEmpty())
                ++users;
            QString password;
            // A field that fails to decode, or decodes to an empty text, is not counted as a
            // password.
            if (!b->PasswordData.isEmpty() &&
                DecodeField(b->PasswordData, b->Security, signedIn, password) &&
                !password.isEmpty())
                ++passwords;
        }
    }
    s.WithUserNames = users;
    s.WithPasswords = passwords;
    return s;
}

void CBookmarkDocument::SetProtected(bool on) {
    // Turning protection off drops the modern key. Turning it on keeps whatever key there is; with
    // none, the form is Original.
    m_protected = on;
    if (!on)
        m_modernKey.reset();
}

ProtectionForm CBookmarkDocument::Protection() const {
    if (!m_protected)
        return ProtectionForm::None;
    return m_modernKey ? ProtectionForm::Modern : ProtectionForm::Original;
}

void CBookmarkDocument::ProtectOriginal() {
    m_protected = true;
    m_modernKey.reset();
}

bool CBookmarkDocument::ProtectModern(const QString& password) {
    return ProtectModern(password, KdfParams());
}

bool CBookmarkDocument::ProtectModern(const QString& password,
                                      const ModernCipher::CKdfParams& params) {
    // When derivation fails, the protection is left as it was.
    std::shared_ptr<const ModernCipher::CFileKey> key =
        ModernCipher::CFileKey::DeriveNew(password, params);
    if (!key)
        return false;
    SetModernKey(std::move(key));
    return true;
}

void CBookmarkDocument::SetModernKey(std::shared_ptr<const ModernCipher::CFileKey> key) {
    m_protected = true;
    m_modernKey = std::move(key);
}

std::shared_ptr<const ModernCipher::CFileKey>
CBookmarkDocument::DeriveModernKey(const QString& password) const {
    return ModernCipher::CFileKey::DeriveNew(password, KdfParams());
}

ModernCipher::CKdfParams CBookmarkDocument::KdfParams() const {
    // A parameter function in the services wins; otherwise the machine parameters come from the
    // options store, or from null without options.
    if (m_services.KdfParams)
        return m_services.KdfParams();
    return MachineKdfParams(m_services.Options ? &m_services.Options->Store() : nullptr);
}

void CBookmarkDocument::OnPassPhraseChanged(const CBlowfish& oldKey, const CBlowfish& newKey) {
    // A field that cannot be decoded with the old key, or re-encoded with the new one, is left as
    // it was.
    auto reencode = [&](QByteArray& data, int security) {
        QString text;
        QByteArray out;
        if (!data.isEmpty() && DecodeField(data, security, &oldKey, text) &&
            EncodeField(text, security, &newKey, out))
            data = out;
    };
    ForEachBookmark(
        [&](CBookmark& b) {
            if (b.Security == 0)
                return; // level 0 uses the scramble key, not the master password
            reencode(b.PasswordData, b.Security);
            reencode(b.CustomTextData, b.Security);
        },
        false); // every root: a bookmark left with the old key could never be read again
    // Marked modified directly, without SetModified, so neither the undo stack's clean point nor
    // the journal is touched.
    m_modified = true;
}

// ---------------------------------------------------------------------------------------------
// Watching the file

CBookmarkDocument::CStamp CBookmarkDocument::StampOf(const QString& path) {
    // Nanosecond modification time, size and inode: a replace by rename changes the inode even
    // when the time and size match. A failing stat gives the empty stamp.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size),
            quint64(st.st_ino)};
}

bool CBookmarkDocument::MergeChangedFileBeforeSave(QString& error) {
    // The guard makes the SaveFile that MergeVersion runs go straight to writing instead of
    // merging again. No path or no baseline stamp also lets the save go ahead.
    if (m_mergingBeforeSave || m_path.isEmpty() || m_fileStamp.Modified < 0)
        return true;
    const CStamp now = StampOf(m_path);
    if (now.Modified < 0 || now == m_fileStamp)
        return true; // unchanged, or gone (the save puts it back)
    m_mergingBeforeSave = true;
    QString why;
    bool alreadyMerged = false;
    // Merged and saved: false with an empty error tells SaveFile not to write again.
    const bool merged = MergeVersion(m_path, why, &alreadyMerged); // saves the merged document
    m_mergingBeforeSave = false;
    if (merged) {
        error.clear();
        return false; // saved by the merge
    }
    if (alreadyMerged) {
        // The file on disk is a version the document descends from: it holds nothing the
        // document lacks, so the save replaces it.
        m_fileStamp = now;
        return true;
    }
    // Without a prompter the answer is No, so the save is refused rather than overwriting the
    // outside change.
    const PromptAnswer answer =
        m_services.Prompter
            ? m_services.Prompter->AskText(
                  QStringLiteral("%1 changed on disk since Tessel read it, and the changes cannot "
                                 "be merged (%2).\n\nReplace it with the bookmarks shown here? "
                                 "Its changes are then lost; No keeps the file as it is.")
                      .arg(QDir::toNativeSeparators(m_path), why),
                  PromptButtons::YesNo, PromptIcon::Warning)
            : PromptAnswer::No;
    if (answer == PromptAnswer::Yes)
        return true;
    error = QStringLiteral("Cannot save %1: it changed on disk since Tessel read it (%2).")
                .arg(QDir::toNativeSeparators(m_path), why);
    return false;
}

bool CBookmarkDocument::StartWatching() {
    // Only a path that opens as a regular file is watched.
    StopWatching();
    if (m_path.isEmpty())
        return false;
    QFile probe;
    if (!RegularFile::Open(probe, m_path, nullptr, std::numeric_limits<qint64>::max()))
        return false;
    probe.close();
    m_watcher = std::make_unique<QFileSystemWatcher>();
    // The folder too: a save elsewhere replaces the file, which ends a watch on the file alone.
    const bool ok =
        m_watcher->addPath(m_path) | m_watcher->addPath(QFileInfo(m_path).absolutePath());
    if (!ok) {
        m_watcher.reset();
        return false;
    }
    // The baseline stamp is taken after the watch is set up. Notices carrying the same stamp are
    // ignored by CheckWatchedFile.
    m_watchedStamp = StampOf(m_path);
    m_saving = false;
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged,
                     [this](const QString&) { CheckWatchedFile(); });
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged,
                     [this](const QString&) { CheckWatchedFile(); });
    return true;
}

void CBookmarkDocument::StopWatching() {
    if (!m_watcher)
        return;
    // A reload answers a notification of this very watcher: it goes once its signal is over.
    QObject::disconnect(m_watcher.get(), nullptr, nullptr, nullptr);
    // Without an application object there is no event loop to run deleteLater, so the watcher is
    // deleted at once.
    if (QCoreApplication::instance())
        m_watcher.release()->deleteLater();
    else
        m_watcher.reset();
}

void CBookmarkDocument::CheckWatchedFile() {
    // A background automatic save of this file is under way: its own write is no outside
    // change (FinishAutoSave takes the new stamp).
    if (!m_watcher || m_prompting || m_autoSaving)
        return;
    // A folder notice fires for any file in the folder; the stamp comparison filters those out.
    const CStamp now = StampOf(m_path);
    // A file replaced by rename drops out of the watch, so it is added back whenever it exists
    // again.
    if (now.Modified >= 0 && !m_watcher->files().contains(m_path))
        m_watcher->addPath(m_path);
    // A file that has gone is ignored until it comes back.
    if (now == m_watchedStamp || now.Modified < 0)
        return;
    m_watchedStamp = now;
    OnWatchedFileChanged(m_path);
}

void CBookmarkDocument::OnWatchedFileChanged(const QString& path) {
    if (!m_watcher || m_prompting)
        return;
    // The path must match the document's path (compared case-insensitively) for the notice to
    // count.
    if (path.compare(m_path, Qt::CaseInsensitive) != 0)
        return;
    // The first notice after the document's own save is swallowed once.
    if (m_saving) {
        m_saving = false;
        return;
    }
    // Set for the whole handling, so notices raised by the dialog or reload are ignored.
    m_prompting = true;
    const QString file = m_path;
    // Unsaved changes here and a change there: both kept.
    if (IsModified() && m_services.MergeBases && m_services.MergeBases->Has(file)) {
        QString error;
        bool alreadyMerged = false;
        if (MergeVersion(file, error, &alreadyMerged) || alreadyMerged) {
            // Merged, or a version the document already holds: nothing to ask.
            if (alreadyMerged)
                m_fileStamp = StampOf(file);
            m_prompting = false;
            return;
        }
    }
    const PromptAnswer answer =
        m_services.Prompter ? m_services.Prompter->Ask(261, {QDir::toNativeSeparators(file)},
                                                       PromptButtons::YesNo, PromptIcon::Question)
                            : PromptAnswer::No;
    if (answer == PromptAnswer::Yes) {
        if (m_journal)
            m_journal->Discard(); // the changes here are given up for the file's
        // A failed reload leaves the document without a path, so the next Save asks for one.
        if (Open(file)) {
            ContentsChanged(2);
            ContentsChanged(1);
            Reloaded();
        } else
            SetPathName(QString());
    }
    m_prompting = false;
}

bool CBookmarkDocument::MergeVersion(const QString& other, QString& error, bool* alreadyMerged) {
    // Needs a kept base for m_path. The merge runs with this document as ours, the kept base, and
    // the other file.
    if (alreadyMerged)
        *alreadyMerged = false;
    if (!m_services.MergeBases || m_path.isEmpty()) {
        error = QStringLiteral("no kept version of the file to merge from");
        return false;
    }
    const QString basePath = m_services.MergeBases->PathFor(m_path);
    if (!QFileInfo::exists(basePath)) {
        error = QStringLiteral("no kept version of the file to merge from");
        return false;
    }
    // Which side changed last: the other version's save time against the last edit here (or
    // this version's save time); by the file's time only when the other has no save time.
    const bool modified = IsModified();
    const qint64 savedHere = VersionLineage::SavedAt(*this);
    // The last edit counts when the document is modified or has never been saved; otherwise the
    // lineage's save time counts.
    const qint64 editedHere = modified || savedHere == 0 ? m_lastEdit : savedHere;
    // Theirs is newer when nothing is unsaved here, or when the other file's modification time is
    // later than the last edit. E.g. an edit at 100 ms and a file time of 150 ms give true.
    const bool theirsNewer =
        QFileInfo(other).lastModified().toMSecsSinceEpoch() > m_lastEdit || !modified;
    const CMergeBases* bases = m_services.MergeBases;
    const QString file = m_path;
    const bool ownFile = QFileInfo(other).absoluteFilePath() == m_path;
    // Stamped before the merge, so a change made while merging still counts as a later outside
    // change.
    const CStamp merging = ownFile ? StampOf(m_path) : CStamp{};
    SyncedFile::CFileMerge merge = SyncedFile::MergeFile(
        *this, basePath, other, theirsNewer,
        [bases, file](quint64 v) { return bases->VersionPath(file, v); }, editedHere);
    if (!merge.Ok) {
        error = merge.Error;
        if (alreadyMerged)
            *alreadyMerged = merge.AlreadyMerged;
        return false;
    }
    // The merged document takes this one's place, under the same path and protection.
    const bool watching = IsWatching();
    const bool wasProtected = m_protected;
    const auto modernKey = m_modernKey;
    const CDigest digest = m_digest;
    // ReadArchive resets protection and the digest along with everything else, so the values
    // copied above are put back after it.
    try {
        ReadArchive(merge.Archive);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    VersionLineage::Changed(*this); // the merged version is a new one
    if (ownFile)
        m_fileStamp = merging; // the document holds that version of the file now
    m_protected = wasProtected;
    m_modernKey = modernKey;
    m_digest = digest;
    // Set directly so the save below writes, and so the changes stay unsaved if that save fails.
    m_modified = true;
    m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    if (m_journal)
        m_journal->NoteWhole(); // kept should the save fail
    SaveFile(m_path);
    // The watch has to be restarted because the Clear inside ReadArchive stopped it.
    if (watching)
        StartWatching();
    ContentsChanged(2);
    ContentsChanged(1);
    Reloaded();
    Merged(SyncedFile::Summary(merge.Result, Merge::Side::Theirs),
           SyncedFile::Describe(merge.Result, Merge::Side::Theirs));
    return true;
}

// ---------------------------------------------------------------------------------------------
// E-mailing

bool CBookmarkDocument::EmailBookmarkFile() {
    // Unsaved changes are settled first. Only a document with a path can be sent, since the file
    // itself is attached under its title.
    if (!SaveModified() || m_path.isEmpty() || !m_services.Mail)
        return false;
    IMailSender::CMessage message{StringTable::Text(kMailSubject), StringTable::Text(kMailFileBody),
                                  m_path, m_title};
    QString error;
    if (!m_services.Mail->Send(message, error)) {
        Report(error);
        return false;
    }
    return true;
}

bool CBookmarkDocument::EmailHtml(const std::function<QByteArray(const CFolder&)>& exporter) {
    if (!SaveModified() || !m_services.Mail || !FirstRoot())
        return false;
    // The mail program reads the attachment after xdg-email has returned: the file stays in a
    // private temporary folder until the next message or the end of the document.
    m_mailDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tsbXXXXXX"));
    if (!m_mailDir->isValid())
        return false;
    QString name = m_path.isEmpty() ? StringTable::Text(StringTable::Untitled)
                                    : QFileInfo(m_path).completeBaseName();
    // Keeps the name a single path component inside the temporary folder.
    name.replace(u'/', u'_');
    const QString file = m_mailDir->filePath(name + QStringLiteral(".html"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A minimal HTML wrapper declaring UTF-8. Without an exporter the body is empty.
    out.write("<html>\n<head>\n");
    out.write("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n");
    out.write("</head><body>\n");
    if (exporter)
        out.write(exporter(*FirstRoot()));
    out.write("</body></html>");
    out.close();
    IMailSender::CMessage message{StringTable::Text(kMailSubject), StringTable::Text(kMailPageBody),
                                  file, name + QStringLiteral(".html")};
    QString error;
    if (!m_services.Mail->Send(message, error)) {
        Report(error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// IBackupDocument

bool CBookmarkDocument::SaveToPath() {
    // A document without a path fails instead of asking for one.
    return !m_path.isEmpty() && SaveFile(m_path);
}

void CBookmarkDocument::ResetToEmpty() {
    // NewFile keeps no path, so clearing it here only releases any held lock and resets the title.
    NewFile();
    SetPathName(QString());
}

bool CBookmarkDocument::OpenFile(const QString& path) {
    return Open(path);
}

// ---------------------------------------------------------------------------------------------
// Edits that can be undone

void CBookmarkDocument::SetModified(bool modified) {
    // While an edit of the history runs, the history decides: listeners that mark the document
    // modified on a change notice do not make an undone edit look unsaved.
    if (modified && m_stepping)
        return;
    // Setting true stamps the edit time and records a whole-document change in the journal.
    // Setting false marks the current undo position clean.
    m_modified = modified;
    if (modified)
        m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    if (modified && m_journal) {
        m_journal->NoteWhole();
        m_journal->CountEdit();
    } else
        m_undo.SetClean();
}

void CBookmarkDocument::BeginEdit(const QString& name) {
    // Nested calls only count depth. The outermost call creates the group and gives it its name.
    if (m_groupDepth++ == 0)
        m_group = std::make_unique<CMacroCommand>(name);
}

void CBookmarkDocument::EndEdit() {
    // An unmatched EndEdit is ignored. The group is moved out before KeepApplied, which would
    // otherwise see m_group and add the group to itself.
    if (m_groupDepth == 0 || --m_groupDepth > 0)
        return;
    std::unique_ptr<CMacroCommand> group = std::move(m_group);
    KeepApplied(std::move(group));
}

void CBookmarkDocument::Execute(std::unique_ptr<CEditCommand> command) {
    // A command without changes is dropped and leaves no history entry.
    if (!command || !command->Changes())
        return;
    m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    // Inside a group, the group applies and keeps the command; it is not pushed on the undo stack
    // by itself.
    if (m_group) {
        m_group->AddApplied(std::move(command), *this);
        return;
    }
    {
        // CStepping sets m_stepping for the scope, so SetModified and MarkModifiedOutsideHistory
        // leave the modified state to the history while the command runs.
        const CStepping stepping(m_stepping);
        command->Apply(*this);
    }
    ReturnPreselected(); // a folder moved, not removed, stays preselected
    m_undo.PushApplied(std::move(command));
}

void CBookmarkDocument::ApplyPart(CEditCommand& part) {
    {
        const CStepping stepping(m_stepping);
        part.Apply(*this);
    }
    ReturnPreselected();
}

void CBookmarkDocument::KeepApplied(std::unique_ptr<CEditCommand> command) {
    // A command without changes is dropped, as in Execute.
    if (!command || !command->Changes())
        return;
    if (command->IsApplied())
        NoteEdit(*command); // made by other code: the journal has not seen it
    m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    if (m_group) {
        m_group->AddApplied(std::move(command), *this);
        return;
    }
    // An unapplied command is applied here under stepping before it is pushed.
    if (!command->IsApplied()) {
        const CStepping stepping(m_stepping);
        command->Apply(*this); // a macro marks itself applied without running its parts again
    }
    ReturnPreselected();
    m_undo.PushApplied(std::move(command));
}

void CBookmarkDocument::ReturnPreselected() {
    // Restores a preselection kept by OnPreselectedDestroyed, but only while the handle still
    // names a live folder.
    if (m_leftPreselected.Ptr && CLiveObjects(*this).Has(m_leftPreselected)) {
        SetPreselectedFolder(m_leftPreselected.Ptr);
        m_leftPreselected = {};
    }
}

CUndoStack::Step CBookmarkDocument::Undo() {
    m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    // A refused step restores the modified flag seen before it. Otherwise whatever the step set
    // stands.
    const bool modified = IsModified();
    CUndoStack::Step step = CUndoStack::Step::Nothing;
    {
        const CStepping stepping(m_stepping);
        step = m_undo.Undo(*this);
    }
    if (step == CUndoStack::Step::Refused)
        m_modified = modified;
    ReturnPreselected();
    return step;
}

CUndoStack::Step CBookmarkDocument::Redo() {
    m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    // Same as Undo, in the other direction.
    const bool modified = IsModified();
    CUndoStack::Step step = CUndoStack::Step::Nothing;
    {
        const CStepping stepping(m_stepping);
        step = m_undo.Redo(*this);
    }
    if (step == CUndoStack::Step::Refused)
        m_modified = modified;
    ReturnPreselected();
    return step;
}

void CBookmarkDocument::ClearHistory() {
    // The undo stack's Clear must not change whether the document counts as modified.
    const bool modified = IsModified();
    m_undo.Clear();
    m_modified = modified;
}

void CBookmarkDocument::RememberTrashOrigin(const CBookmark* bookmark, CFolder* folder,
                                            qsizetype index) {
    // Null arguments and moves out of the trash itself are ignored. A later call for the same
    // bookmark replaces the entry.
    if (!bookmark || !folder || folder == &m_trash)
        return;
    // Keyed by pointer and checked by serial, so a new bookmark that reuses the address does not
    // inherit the entry.
    m_trashOrigins.insert(bookmark, {bookmark->Serial(), CFolderHandle(folder), index});
}

CFolder* CBookmarkDocument::TrashOrigin(const CBookmark* bookmark, qsizetype& index) const {
    // Null, with index 0, when there is no entry, the serial differs, the folder is no longer
    // live, or the folder is now inside the trash.
    index = 0;
    const auto it = m_trashOrigins.constFind(bookmark);
    if (it == m_trashOrigins.cend() || it->Serial != bookmark->Serial())
        return nullptr;
    if (!CLiveObjects(*this).Has(it->Folder) || it->Folder.Ptr->IsWithin(&m_trash))
        return nullptr;
    index = it->Index;
    return it->Folder.Ptr;
}

bool CBookmarkDocument::RestoreFromTrash(const QList<CBookmark*>& bookmarks) {
    std::vector<CPlaceBookmarksCommand::CEntry> entries;
    const CLiveObjects live(*this);
    for (CBookmark* b : bookmarks) {
        // Bookmarks not directly in the trash are skipped.
        if (!b || b->Parent != &m_trash)
            continue;
        CPlaceBookmarksCommand::CEntry e;
        e.Bookmark = CBookmarkHandle(b);
        e.From.Folder = CFolderHandle(&m_trash);
        e.From.Index = m_trash.FindBookmark(b);
        qsizetype index = 0;
        CFolder* origin = nullptr;
        const auto it = m_trashOrigins.constFind(b);
        if (it != m_trashOrigins.cend() && it->Serial == b->Serial() && live.Has(it->Folder) &&
            !it->Folder.Ptr->IsWithin(&m_trash)) {
            origin = it->Folder.Ptr;
            index = it->Index;
        }
        // Without a usable origin, the bookmark goes to the end of the first root. With no root at
        // all it is skipped.
        if (!origin) {
            origin = FirstRoot();
            index = origin ? origin->Bookmarks.size() : 0;
        }
        if (!origin)
            continue;
        e.To.Folder = CFolderHandle(origin);
        e.To.Index = index;
        entries.push_back(e);
    }
    if (entries.empty())
        return false;
    // Into each folder from the lowest place up: a place past the end of the folder as it is
    // now becomes its end, in the order the places had.
    std::map<CFolder*, std::vector<CPlaceBookmarksCommand::CEntry*>> byFolder;
    for (auto& e : entries)
        byFolder[e.To.Folder.Ptr].push_back(&e);
    // Example: a folder with 3 bookmarks and entries at 7 and 5. Sorted, they are 5 then 7; 5
    // becomes min(5,3) = 3 and 7 becomes min(7,4) = 4, so they land at the end in their old order.
    for (auto& [folder, list] : byFolder) {
        std::stable_sort(list.begin(), list.end(),
                         [](const auto* a, const auto* b) { return a->To.Index < b->To.Index; });
        qsizetype size = folder->Bookmarks.size();
        for (auto* e : list) {
            e->To.Index = std::min(e->To.Index, size);
            ++size;
        }
    }
    const int count = int(entries.size());
    // All restored bookmarks form one undoable command.
    Execute(
        std::make_unique<CPlaceBookmarksCommand>(EditNames::Restore(count), std::move(entries)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The journal of edits

void CBookmarkDocument::MakeJournal() {
    // No journal folder means no journal. The same folder keeps the existing journal and its
    // state.
    if (m_services.JournalFolder.isEmpty()) {
        m_journal.reset();
        return;
    }
    if (m_journal && m_journal->Folder() == m_services.JournalFolder)
        return;
    m_journal = std::make_unique<CEditJournal>(*this, m_services.JournalFolder);
    // Write failures of the journal are reported through JournalFailed.
    m_journal->SetFailureHandler([this](const QString& error) { JournalFailed(error); });
}

void CBookmarkDocument::NoteEdit(const CEditCommand& command) {
    // Only an attached journal records the items the command touched.
    if (!m_journal || !m_journal->IsAttached())
        return;
    CTouched touched;
    command.AddTouched(touched);
    if (touched.Whole)
        m_journal->NoteWhole();
    for (const CFolder* f : touched.Folders)
        m_journal->NoteFolder(f);
    for (const CFolder* f : touched.Subtrees)
        m_journal->NoteSubtree(f);
    for (const CBookmark* b : touched.Bookmarks)
        m_journal->NoteBookmark(b);
    m_journal->CountEdit();
}

bool CBookmarkDocument::MarkModifiedOutsideHistory() {
    // While an edit of the history runs, the history decides (as in SetModified).
    if (m_stepping)
        return false;
    m_modified = true;
    m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    return true;
}

void CBookmarkDocument::MarkChanged(const CFolder* subtree) {
    if (MarkModifiedOutsideHistory() && m_journal) {
        m_journal->NoteSubtree(subtree);
        m_journal->CountEdit();
    }
}

void CBookmarkDocument::MarkChanged(const CBookmark* bookmark) {
    if (MarkModifiedOutsideHistory() && m_journal) {
        m_journal->NoteBookmark(bookmark);
        m_journal->CountEdit();
    }
}

void CBookmarkDocument::MarkViewChanged() {
    // View-state changes mark the document modified but record nothing in the journal.
    MarkModifiedOutsideHistory();
}

bool CBookmarkDocument::FlushJournal() {
    // Without a journal there is nothing to flush, and the result is true.
    return !m_journal || m_journal->Flush();
}

void CBookmarkDocument::JournalFailed(const QString& error) {
    // Only the first error of a run is reported; repeats just update it. An empty error ends the
    // run, so the next failure is reported again.
    const bool first = m_journalFailure.isEmpty();
    m_journalFailure = error;
    if (error.isEmpty() || !first)
        return;
    const QString text =
        QStringLiteral(
            "Cannot write the journal of unsaved changes (%1): %2. Changes not yet saved "
            "are lost if Tessel ends unexpectedly; save the file to keep them.")
            .arg(m_journal ? m_journal->PathFor(m_path) : QString(), error);
    qWarning("%s", qUtf8Printable(text));
    Report(text);
}

void CBookmarkDocument::KeepJournalAside(const QString& journal, const QString& why) {
    // The journal is renamed with ".kept-" plus the local time as yyyyMMdd-HHmmss. If the rename
    // fails, the notice names the journal at its old path.
    const QString aside = journal + QStringLiteral(".kept-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool moved = QFile::rename(journal, aside);
    m_journalNotice =
        QStringLiteral("The changes made before Tessel ended unexpectedly could not be recovered: "
                       "%1. They are kept in %2.")
            .arg(why, moved ? aside : journal);
    qWarning("%s", qUtf8Printable(m_journalNotice));
}

bool CBookmarkDocument::MergeJournal(const QString& path, const QList<QByteArray>& records,
                                     quint64 baseVersion, qint64 editedAt, QString& why) {
    // Without merge bases there is no earlier version to replay the records on.
    if (!m_services.MergeBases) {
        why = QStringLiteral("the file changed since and no earlier version of it is kept");
        return false;
    }
    // The version the records were written against, as this machine kept it.
    CBookmarkDocument ours;
    QString error;
    bool found = false;
    // Tries the kept copy of the journal's base version first, then the current merge base. A
    // candidate counts only when its lineage starts with that version, or when the version is 0.
    for (const QString& candidate : {m_services.MergeBases->VersionPath(path, baseVersion),
                                     m_services.MergeBases->PathFor(path)}) {
        if (candidate.isEmpty() || !QFileInfo::exists(candidate))
            continue;
        // The candidate is read with this document's keys.
        if (SyncedFile::ReadWithKeysOf(*this, candidate, ours, error) != SyncedFile::ReadStatus::Ok)
            continue;
        if (baseVersion == 0 || VersionLineage::Of(ours).value(0) == baseVersion) {
            found = true;
            break;
        }
    }
    if (!found) {
        why = QStringLiteral(
            "the file changed since and the version the changes were made on is not kept");
        return false;
    }
    const JournalRecord::CReplay replay = JournalRecord::Replay(ours, records);
    // Nothing replayed counts as failure, with the replay's own reason.
    if (replay.Records == 0) {
        why = replay.Error;
        return false;
    }
    const CMergeBases* bases = m_services.MergeBases;
    // The replayed copy is merged three-way with the kept base and the file on disk, with
    // theirsNewer false.
    SyncedFile::CFileMerge merge = SyncedFile::MergeFile(
        ours, bases->PathFor(path), path, false,
        [bases, path](quint64 v) { return bases->VersionPath(path, v); }, editedAt);
    if (!merge.Ok) {
        why = merge.Error;
        return false;
    }
    // ReadArchive resets protection, so the values copied above are restored after it. Nothing is
    // saved here; the caller marks the document modified.
    const bool wasProtected = m_protected;
    const auto modernKey = m_modernKey;
    const CDigest digest = m_digest;
    try {
        ReadArchive(merge.Archive);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        return false;
    }
    VersionLineage::Changed(*this);
    m_protected = wasProtected;
    m_modernKey = modernKey;
    m_digest = digest;
    m_journalNotice = StringTable::FormatText(
        QStringLiteral("Recovered %1 made before Tessel ended unexpectedly, merged with the "
                       "changes the file received since (%2)."),
        {StringTable::Count(replay.Edits, QStringLiteral("change"), QStringLiteral("changes")),
         SyncedFile::Summary(merge.Result, Merge::Side::Theirs)});
    return true;
}

void CBookmarkDocument::RecoverJournal(const QString& path, const QByteArray& archive) {
    // The hash of the bytes read identifies the file. A journal whose BaseDigest matches was
    // written against exactly this file and is replayed in place. Otherwise the file changed since
    // and the records are merged. Every failure sets the journal aside and starts a fresh one.
    if (!m_journal)
        return;
    const QByteArray digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
    const quint64 version = VersionLineage::Of(*this).value(0);
    const QString journal = m_journal->PathFor(path);
    const CJournalFile::CContents contents = CJournalFile::Read(journal);
    // A fresh journal is tied to this file's hash and first lineage id.
    const auto fresh = [&] { m_journal->Restart(path, digest, version); };
    if (!contents.Exists)
        return fresh();
    // An unreadable journal is set aside rather than deleted.
    if (!contents.Readable) {
        KeepJournalAside(journal, QStringLiteral("its journal is damaged"));
        return fresh();
    }
    const CJournalKey key = CEditJournal::KeyOf(*this);
    // A key that does not fit means the records cannot be opened under the current protection.
    if (!key.Fits(contents.Header.KeyForm, contents.Header.KeyCheck)) {
        KeepJournalAside(journal, QStringLiteral("they were written under another master "
                                                 "password or protection"));
        return fresh();
    }
    QList<QByteArray> records;
    for (const QByteArray& frame : contents.Frames) {
        QByteArray plain;
        if (!key.Open(frame, plain))
            break; // the records up to a damaged one
        records.append(plain);
    }
    // A journal with no readable records holds nothing to recover.
    if (records.isEmpty())
        return fresh();
    if (contents.Header.BaseDigest == digest) {
        const JournalRecord::CReplay replay = JournalRecord::Replay(*this, records);
        if (replay.Records == 0) {
            KeepJournalAside(journal, replay.Error);
            return fresh();
        }
        // Recovered changes are unsaved: set directly, without the history, so undo cannot take
        // them back to the file's state.
        m_modified = true;
        m_lastEdit = QDateTime::currentMSecsSinceEpoch();
        // Kept until the file is saved: the records still describe the changes.
        m_journal->Continue(path, digest, version, contents.Frames.mid(0, replay.Records));
        m_journalNotice = StringTable::FormatText(
            QStringLiteral("Recovered %1 made before Tessel ended unexpectedly."),
            {StringTable::Count(replay.Edits, QStringLiteral("change"),
                                QStringLiteral("changes"))});
        // A partial replay is logged but still counts as a recovery.
        if (!replay.Error.isEmpty() || replay.Missing > 0)
            qWarning("The journal %s was read in part: %s (%d entries without fields)",
                     qUtf8Printable(journal), qUtf8Printable(replay.Error), replay.Missing);
        return;
    }
    // The file changed since (another machine, another program): the changes are merged with it
    // three-way, as an outside change is.
    QString why;
    const qint64 editedAt = QFileInfo(journal).lastModified().toMSecsSinceEpoch();
    if (!MergeJournal(path, records, contents.Header.BaseVersion, editedAt, why)) {
        KeepJournalAside(journal, why);
        return fresh();
    }
    // After a merge, the old records are used up. The fresh journal records the whole document and
    // is flushed at once, so the recovered state can itself be recovered.
    m_modified = true;
    m_lastEdit = QDateTime::currentMSecsSinceEpoch();
    fresh();
    m_journal->NoteWhole();
    m_journal->CountEdit();
    FlushJournal();
}
