#pragma once

#include "store/journal/JournalFile.h"
#include "store/journal/JournalRecord.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CBookmark;
class CBookmarkDocument;
class CFolder;

// The journal of the edits of one open bookmark file, so that no edit is lost when the program
// ends without saving (a crash, a kill, a power cut): every change is written to the journal
// file (JournalFile.h) within FlushDelayMs, synced to disk, and the journal is emptied when the
// file is saved. Opening a file whose journal holds records replays them.
//
// The document tells it what changed (Note...); the records are made when they are written, from
// the document as it is then (JournalRecord.h), so several edits in a short time make one record.
// Records are sealed with the document's key in the document's form; when the key changes (a new
// master password, another form) the journal starts again with the whole document.
class CEditJournal {
public:
    static constexpr int FlushDelayMs = 100;

    // folder: where journals are kept (CJournalFile::DefaultFolder()).
    CEditJournal(CBookmarkDocument& doc, QString folder);
    ~CEditJournal();
    CEditJournal(const CEditJournal&) = delete;
    CEditJournal& operator=(const CEditJournal&) = delete;

    const QString& Folder() const { return m_folder; }
    // The key the document's journal is sealed with: the document's own, in its form.
    static CJournalKey KeyOf(const CBookmarkDocument& doc);
    // Told of every failed write (empty text: writing works again).
    void SetFailureHandler(std::function<void(const QString&)> handler) {
        m_failed = std::move(handler);
    }
    // The journal file of a bookmark file.
    QString PathFor(const QString& bookmarkFile) const;

    // From now on the journal belongs to this file, whose archive (the bytes the reader gives)
    // has this SHA-256 and this version id; the records before keepFrom are dropped (all of
    // them by default: the file holds them now). The changes not yet written stay.
    bool Restart(const QString& bookmarkFile, const QByteArray& baseDigest, quint64 baseVersion,
                 int keepFrom = -1);
    // The journal keeps the records it has (recovered ones) under this base.
    bool Continue(const QString& bookmarkFile, const QByteArray& baseDigest, quint64 baseVersion,
                  const QList<QByteArray>& frames);
    // Nothing to recover any more: the journal file goes, nothing is written until Restart.
    void Discard();
    // Stops writing (another file is opened); the journal file stays as it is.
    void Detach();
    bool IsAttached() const { return !m_bookmarkFile.isEmpty(); }

    void NoteFolder(const CFolder* folder);
    // The folder, its subfolders and their bookmarks (an entry that came into the document).
    void NoteSubtree(const CFolder* folder);
    void NoteBookmark(const CBookmark* bookmark);
    // A change not known entry by entry: the next record holds the whole document.
    void NoteWhole();
    // One more edit stands behind the next record.
    void CountEdit() { ++m_pending.Edits; }
    bool HasPending() const { return !m_pending.IsEmpty(); }

    // Writes what changed since the last record and syncs it. False with the reason (also kept
    // in LastError) when the journal cannot be written; the changes then stay pending.
    bool Flush(QString* error = nullptr);
    // How many records the journal holds.
    int Records() const { return m_records; }
    const QString& LastError() const { return m_lastError; }

private:
    void Schedule();
    bool Failed(const QString& error, QString* out);

    CBookmarkDocument& m_doc;
    QString m_folder;
    QString m_bookmarkFile;
    CJournalFile::CHeader m_header;
    std::unique_ptr<CJournalFile> m_file;
    bool m_started = false; // the file holds m_header
    JournalRecord::CChanges m_pending;
    int m_records = 0;
    QString m_lastError;
    std::function<void(const QString&)> m_failed;
    QObject m_context;
    QTimer m_timer;
};
