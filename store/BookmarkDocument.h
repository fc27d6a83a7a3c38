#pragma once

#include "backup/BackupRestore.h"
#include "common/MailSender.h"
#include "security/Digest.h"
#include "security/LockedValue.h"
#include "security/ModernCipher.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/HighlightManager.h"
#include "store/ProtectionForm.h"
#include "store/SavedSearch.h"
#include "store/SearchResultsFolder.h"
#include "store/TagManager.h"
#include "store/UndoStack.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>
#include <memory>
#include <optional>

class CBlowfish;
class COptionsSheet;
class CPortablePathResolver;
class IFileChooser;
class IPasswordProvider;
class CBookmarkFileLock;
class CEditJournal;
class CMergeBases;
class IPrompter;
class QFileSystemWatcher;
class QTemporaryDir;

// What the document needs of the program around it. Every member may be left empty: without a
// prompter nothing is asked (questions count as cancelled, messages are dropped), without
// options the defaults of the settings apply.
struct CDocumentServices {
    IPrompter* Prompter = nullptr;
    IPasswordProvider* Passwords = nullptr;
    IFileChooser* Files = nullptr;
    COptionsSheet* Options = nullptr;
    IMailSender* Mail = nullptr;
    // Set in portable mode: the title then also shows the path relative to the program folder.
    const CPortablePathResolver* PortablePaths = nullptr;
    // The cost of new modern keys (Argon2id passes and memory); empty: the machine's tuned cost
    // (MachineKdfParams over the settings store of Options, else measured once per process).
    std::function<ModernCipher::CKdfParams()> KdfParams;
    // tesselbox: the file that is the document is held open (CBookmarkFileLock) so that
    // tesselcli does not write it behind the program's back, and every save and open takes the
    // file's writing lock, waiting for a writer under way.
    bool LockFiles = false;
    // Where the version last read or saved of each file is kept, so that a change of the file
    // made elsewhere (a sync service) is merged three-way into unsaved changes. None: an
    // outside change only asks whether to reload.
    const CMergeBases* MergeBases = nullptr;
    // tesselbox: where the journal of edits of each file is kept (store/journal/EditJournal.h),
    // so that no edit is lost when the program ends without saving. Empty: no journal.
    QString JournalFolder;
};

// The figures of the "Statistics" window.
struct CDocumentStatistics {
    int Folders = 0;
    qsizetype Bookmarks = 0;
    qsizetype DistinctUrls = 0;
    qsizetype Duplicates = 0;
    // Only while signed in.
    std::optional<int> WithUserNames;
    std::optional<int> WithPasswords;
};

// The open bookmark file: the whole bookmark model, the file's path and modified state, and the
// file commands (new, open, save, save as, save a copy, close and exit, automatic save,
// reloading after outside changes, e-mailing, statistics).
class CBookmarkDocument : public IBackupDocument {
public:
    static constexpr qint32 ContentVersion = 17;
    // Hints of ContentsChanged.
    static constexpr int HintEmptied = 3;
    static constexpr int HintTrashEmptied = 5;

    explicit CBookmarkDocument(CDocumentServices services = {});
    ~CBookmarkDocument() override;
    CBookmarkDocument(const CBookmarkDocument&) = delete;
    CBookmarkDocument& operator=(const CBookmarkDocument&) = delete;

    void SetServices(const CDocumentServices& services);
    const CDocumentServices& Services() const { return m_services; }

    // --- the model ---
    const QList<CFolder*>& Roots() const { return m_roots; }
    CFolder* FirstRoot() const { return m_roots.value(0); }
    // Takes ownership of a top folder.
    void AddRoot(CFolder* folder);
    // Destroys every top folder (forgetting the current and preselected folder).
    void DeleteRoots();
    CTrashFolder& Trash() { return m_trash; }
    const CTrashFolder& Trash() const { return m_trash; }
    CSearchResultsFolder& SearchResults() { return m_results; }
    const CSearchResultsFolder& SearchResults() const { return m_results; }
    CBookmarkUrls& Urls() { return m_urls; }
    const CBookmarkUrls& Urls() const { return m_urls; }
    CHighlightManager& Highlights() { return m_highlights; }
    const CHighlightManager& Highlights() const { return m_highlights; }
    CTagManager& Tags() { return m_tags; }
    const CTagManager& Tags() const { return m_tags; }
    CSavedSearchManager& SavedSearches() { return m_searches; }
    const CSavedSearchManager& SavedSearches() const { return m_searches; }

    CFolder* CurrentFolder() const { return m_current; }
    // The search results folder is never the current folder: setting it is ignored.
    void SetCurrentFolder(CFolder* folder);
    CFolder* PreselectedFolder() const { return m_preselected; }
    // The document follows the folder's FolderDestroyed: it then forgets the folder and removes
    // the saved searches limited to it.
    void SetPreselectedFolder(CFolder* folder);

    // The master password digest of the master password record (the initial words: none).
    const CDigest& MasterDigest() const { return m_digest; }
    void SetMasterDigest(const CDigest& digest) { m_digest = digest; }
    bool IsProtected() const { return m_protected; }
    // On: protected in the form the document has (the original one unless it holds a modern
    // key). Off: plain, and the modern key is forgotten.
    void SetProtected(bool on);
    ProtectionForm Protection() const;
    // Protected in the original form; a modern key is forgotten.
    void ProtectOriginal();
    // Protected in the modern form with a key derived from the password: a new salt and the
    // cost of KdfParams (or the one given). False, nothing changed, when the derivation cannot
    // get its memory.
    bool ProtectModern(const QString& password);
    bool ProtectModern(const QString& password, const ModernCipher::CKdfParams& params);
    // Protected in the modern form with this key (nullptr: the original form, as ProtectOriginal).
    void SetModernKey(std::shared_ptr<const ModernCipher::CFileKey> key);
    // The key of the modern form while the document has it (kept in secure memory, wiped when
    // the last holder lets it go: when the document is emptied or leaves the modern form).
    const std::shared_ptr<const ModernCipher::CFileKey>& ModernKey() const { return m_modernKey; }
    // A new modern key of the password with a new salt and the cost of KdfParams; nullptr when
    // the derivation cannot get its memory. The document is not changed.
    std::shared_ptr<const ModernCipher::CFileKey> DeriveModernKey(const QString& password) const;
    // The cost of new modern keys (the services' KdfParams, else the machine's).
    ModernCipher::CKdfParams KdfParams() const;

    // Modified: a change outside the undo history, or the history away from where the file
    // was read or written. False marks the file's state as the clean point of the history.
    bool IsModified() const override { return m_modified || !m_undo.IsClean(); }
    void SetModified(bool modified = true);

    // --- the journal of edits (with JournalFolder) ---
    // An edit of the history was applied or reverted, or kept already applied.
    void NoteEdit(const CEditCommand& command);
    // Changes made outside the history, each marking the document modified, the journal told
    // exactly what changed: the folder with everything in it, or the bookmark's fields.
    // (SetModified(true) tells it the whole document changed.)
    void MarkChanged(const CFolder* subtree);
    void MarkChanged(const CBookmark* bookmark);
    // A change of what only the view keeps in the file (the current folder, a folder opened in
    // the tree): modified, nothing for the journal.
    void MarkViewChanged();
    // Writes and syncs what the journal has not written yet; called before a change is sent to
    // a browser or counted as synced. A failure is reported once while it lasts.
    bool FlushJournal();
    CEditJournal* Journal() const { return m_journal.get(); }
    // What the last open recovered from the journal, or why it could not; empty for nothing.
    const QString& JournalNotice() const { return m_journalNotice; }

    // --- edits that can be undone ---
    // Applies an edit and keeps it in the history (an edit that changes nothing is dropped).
    void Execute(std::unique_ptr<CEditCommand> command);
    // Keeps an edit already applied (a CMacroCommand built part by part).
    void KeepApplied(std::unique_ptr<CEditCommand> command);
    // Several edits as one step of the history (a drag that moves bookmarks, a paste with its
    // new order): Execute and KeepApplied between BeginEdit and EndEdit join one edit of
    // that name. Groups nest; the outermost names the step.
    void BeginEdit(const QString& name);
    void EndEdit();
    // Applies a part of an edit being built (CMacroCommand), the history deciding the
    // modified flag as for Execute.
    void ApplyPart(CEditCommand& part);
    CUndoStack& History() { return m_undo; }
    const CUndoStack& History() const { return m_undo; }
    // Undo and Redo of the history; Refused when the edit would touch what the document no
    // longer holds (the history is then dropped and the document stays as it is).
    CUndoStack::Step Undo();
    CUndoStack::Step Redo();
    // Empties the history; the modified flag stays as it is.
    void ClearHistory();
    // Where a bookmark was before it went to Deleted Bookmarks (kept while the program runs):
    // its folder, if that is still in the document, and its position there; else null.
    void RememberTrashOrigin(const CBookmark* bookmark, CFolder* folder, qsizetype index);
    CFolder* TrashOrigin(const CBookmark* bookmark, qsizetype& index) const;
    // "Restore": the bookmarks of Deleted Bookmarks back to the folders they came from (the
    // first root when that folder is gone), each at its place where it can; one edit.
    bool RestoreFromTrash(const QList<CBookmark*>& bookmarks);
    QString PathName() const override { return m_path; }
    // Stores the path (empty for none) and sets the title: the full path, in portable mode
    // "%s [%s]" with the path relative to the program folder when there is one.
    void SetPathName(const QString& path);
    QString Title() const { return m_title; }
    // The name the save question shows: the path, else the title, else "Untitled".
    QString DisplayName() const;

    // What the last read found.
    qint32 LoadedContentVersion() const { return m_loadedContentVersion; }
    int LoadedHeaderVersion() const { return m_loadedHeaderVersion; }
    // Why the last read or write failed.
    QString LastError() const { return m_lastError; }
    // Why the automatic saves are failing ("Cannot save PATH: No space left on device."), empty
    // while they succeed. Only the first failure of a run is reported; the next automatic saves
    // retry quietly, and any successful save (or another document) ends the run.
    const QString& AutoSaveFailure() const { return m_autoSaveFailure; }

    // Views are told of changes with a hint (3 emptied, 5 Deleted Bookmarks emptied).
    boost::signals2::signal<void(int hint)> ContentsChanged;
    // The file was reloaded after an outside change.
    boost::signals2::signal<void()> Reloaded;
    // The current folder changed (the find bar follows it).
    boost::signals2::signal<void(CFolder*)> CurrentFolderChanged;

    // --- the archive ---
    // The document record of content version 17.
    QByteArray WriteArchive() const;
    // Empties the document and reads a document record; throws CArchiveException for a
    // damaged archive, after emptying the document again. An archive without root folder
    // fails too. The first root gets capabilities 0x7D; the URL index holds every bookmark.
    void ReadArchive(const QByteArray& archive);

    // Reads a bookmark file into the document (header, password, body, record). The document is
    // empty when it fails; error tells why (empty after a cancelled password prompt or an
    // unsupported header). The file is never written.
    bool ReadFile(const QString& path, IPasswordProvider* passwords, IPrompter* prompter,
                  QString& error);
    // Writes the document to a file through the safe save at the compression level, protected
    // when the document is.
    bool WriteFile(const QString& path, int compressLevel, QString& error,
                   QByteArray* written = nullptr) const;

    // --- the file commands ---
    void Clear();
    bool NewFile();
    // Reads the file (asking to upgrade and back up a file of an older version, which is then
    // rewritten at once), then watches it when WatchDoc is on. The path becomes the document's.
    bool Open(const QString& path);
    // Writes the file; the document's own write is not taken for an outside change.
    bool SaveFile(const QString& path);
    // "Save": asks for a name when the document has none.
    bool Save();
    // "Save as": asks for a name, writes, takes the new path.
    bool SaveAs();
    // "Save a copy as": writes under a chosen name; path, title and modified flag stay.
    bool SaveCopyAs();
    bool SaveModified() override;
    // Exit, in order: CanCloseWindow (empties Deleted Bookmarks with EmptyTrashOnExit, then the
    // save question), then CloseFile (backup with BackupOnExit). False when cancelled.
    bool CanCloseWindow();
    void CloseFile();
    bool CloseForExit();
    // The automatic save: only a modified document with a path whose file exists and is
    // writable; a backup follows with BackupOnAutoSave. Whether a save was made.
    bool AutoSave();
    // The automatic save in two halves, so that the window stays responsive while a large
    // file is written: PrepareAutoSave reads the model into the archive bytes (on the model's
    // thread) and returns nothing when there is nothing to save (as AutoSave decides);
    // WritePending compresses, encrypts and writes them and may run on another thread;
    // FinishAutoSave takes the result back on the model's thread. A change made meanwhile keeps
    // the document modified; a failed write marks it modified again and is reported once (see
    // AutoSaveFailure). Until FinishAutoSave, outside-change notices are ignored and no other
    // automatic save starts. AutoSave runs the three in turn.
    struct CPendingSave {
        QString Path;
        QByteArray Archive;
        int CompressLevel = 1;
        std::optional<CDigest> Protection;
        // The modern form: written with this key (Protection is then ignored).
        std::shared_ptr<const ModernCipher::CFileKey> ModernKey;
        quint64 Version = 0;                // the written version's id
        int JournalRecords = -1;            // the journal's records the written file holds
        bool Lock = false;                  // take the file's writing lock (LockFiles)
        const CMergeBases* Bases = nullptr; // where the written version is kept as the base
    };
    std::optional<CPendingSave> PrepareAutoSave();
    static bool WritePending(const CPendingSave& pending, QString& error);
    bool FinishAutoSave(const CPendingSave& pending, bool written, const QString& error = {});
    bool IsAutoSaving() const { return m_autoSaving; }
    // "Empty Deleted Bookmarks".
    bool EmptyTrash();
    // The backup of the file with the backup settings (saving unsaved changes first).
    bool Backup();

    // The statistics figures; the password lines only with the sign-in context (signed in).
    CDocumentStatistics Statistics(const CBlowfish* signedIn) const;
    // The master password changed: the password fields of the bookmarks below every root (the
    // panes show the first) and in Deleted Bookmarks are re-encoded from the old key to the new
    // one.
    void OnPassPhraseChanged(const CBlowfish& oldKey, const CBlowfish& newKey);

    // --- watching the file ---
    bool StartWatching();
    void StopWatching();
    bool IsWatching() const { return m_watcher != nullptr; }
    // A change of the watched path was noticed. With unsaved changes and a kept base the file
    // is merged into the document three-way and the result saved (Merged tells); otherwise
    // message 261 asks and Yes reloads. The document's own saves and unchanged files are
    // ignored.
    void OnWatchedFileChanged(const QString& path);
    // Merges another version of the file (the file on disk, a sync service's conflict copy)
    // into the document three-way over the kept base, then saves. Needs the same master
    // password. False with the reason, the document unchanged, when it cannot.
    // alreadyMerged: set when the other version is one the document descends from (nothing to
    // merge; the document holds every change of it).
    bool MergeVersion(const QString& other, QString& error, bool* alreadyMerged = nullptr);
    // After MergeVersion: what the other version brought ("2 added, 1 changed, ...") and the
    // lines of what changed.
    boost::signals2::signal<void(const QString& summary, const QStringList& lines)> Merged;
    // Where a merged conflict copy is put aside: the fixed backup folder when backups go there,
    // else $XDG_DATA_HOME/tessel/merged-copies (out of the synced folder, so that the copy does
    // not travel again). The copy is moved there under its own name (never overwriting, never
    // deleted); false with the reason when it cannot be moved.
    QString MergedCopiesFolder() const;
    bool PutAsideCopy(const QString& copy, QString& movedTo, QString& error) const;

    // --- e-mailing ---
    bool EmailBookmarkFile();
    // The HTML page of the first root folder; exporter writes the bookmark list (UTF-8).
    bool EmailHtml(const std::function<QByteArray(const CFolder&)>& exporter);

    // --- IBackupDocument ---
    bool SaveToPath() override;
    void ResetToEmpty() override;
    bool OpenFile(const QString& path) override;

private:
    struct CStamp {
        qint64 Modified = -1; // ns since 1970
        qint64 Size = -1;
        quint64 Inode = 0; // a sync service replaces the file by a rename
        bool operator==(const CStamp&) const = default;
    };
    static CStamp StampOf(const QString& path);
    // The file at the document's path as it was when the document last read or wrote it.
    CStamp m_fileStamp;
    bool m_mergingBeforeSave = false;
    // Before a save over the document's own file: a file that changed on disk since it was read
    // (a sync service brought another machine's version) is merged in first, never overwritten
    // unseen. False with the reason when the save must not go on.
    bool MergeChangedFileBeforeSave(QString& error);
    void CheckWatchedFile();
    bool AskUpgrade(const QString& path);
    bool UpgradeBackup(const QString& path);
    void AfterRead(class CArchiveReader& ar, struct CReadState& state);
    void Report(const QString& text) const;
    // "Cannot save PATH: REASON." for a failed write.
    static QString SaveFailure(const QString& path, const QString& reason);
    bool SaveTo(const QString& path, bool takePath);
    int CompressLevel() const;
    CBackupSettings BackupSettings() const;
    void ForEachBookmark(const std::function<void(CBookmark&)>& f, bool firstRootOnly) const;
    void OnPreselectedDestroyed(CFolder* folder);

    CDocumentServices m_services;
    QList<CFolder*> m_roots;
    CBookmarkUrls m_urls;
    CSearchResultsFolder m_results;
    CTrashFolder m_trash;
    CHighlightManager m_highlights;
    CTagManager m_tags;
    CSavedSearchManager m_searches;
    // The key digest of the original protection, in locked memory.
    CLockedValue<CDigest> m_lockedDigest{CDigest::Initial()};
    CDigest& m_digest = *m_lockedDigest;
    CFolder* m_current = nullptr;
    CFolder* m_preselected = nullptr;
    boost::signals2::scoped_connection m_preselectedConnection;
    bool m_protected = false;
    std::shared_ptr<const ModernCipher::CFileKey> m_modernKey;
    bool m_modified = false;
    CUndoStack m_undo;
    std::unique_ptr<CMacroCommand> m_group;
    // The preselected folder an edit of the history took out of the tree; an undo that puts
    // it back makes it the preselected folder again.
    CFolderHandle m_leftPreselected;
    void ReturnPreselected();
    int m_groupDepth = 0;
    // True while an edit of the history is applied or reverted.
    bool m_stepping = false;
    struct CStepping {
        explicit CStepping(bool& flag) : m_flag(flag), m_was(flag) { flag = true; }
        ~CStepping() { m_flag = m_was; }
        bool& m_flag;
        bool m_was;
    };
    struct CTrashOrigin {
        quint64 Serial = 0;
        CFolderHandle Folder;
        qsizetype Index = 0;
    };
    QHash<const CBookmark*, CTrashOrigin> m_trashOrigins;
    qint64 m_lastEdit = 0; // when the document was last marked modified (ms since the epoch)
    QString m_path;
    QString m_title;
    qint32 m_loadedContentVersion = 0;
    int m_loadedHeaderVersion = 0;
    QString m_lastError;
    QString m_autoSaveFailure;

    std::unique_ptr<QFileSystemWatcher> m_watcher;
    CStamp m_watchedStamp;
    bool m_saving = false;
    bool m_prompting = false;
    bool m_autoSaving = false;
    std::unique_ptr<QTemporaryDir> m_mailDir;
    // The "held open" lock of m_path (with LockFiles).
    std::unique_ptr<CBookmarkFileLock> m_openLock;
    void HoldPathOpen();
    void KeepBase(const QString& path, const QByteArray& archive) const;

    void MakeJournal();
    // Marks the document modified by a change outside the history; false while a step of the
    // history runs (which decides the flag itself).
    bool MarkModifiedOutsideHistory();
    // After reading the file at path (its archive as read): replays the journal left by a run
    // that ended without saving, or keeps it aside and says why.
    void RecoverJournal(const QString& path, const QByteArray& archive);
    bool MergeJournal(const QString& path, const QList<QByteArray>& records, quint64 baseVersion,
                      qint64 editedAt, QString& why);
    void KeepJournalAside(const QString& journal, const QString& why);
    void JournalFailed(const QString& error);
    std::unique_ptr<CEditJournal> m_journal;
    QString m_journalNotice;
    QString m_journalFailure;
};
