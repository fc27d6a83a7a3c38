/*
 * Keeps a journal of edits for one bookmark file at a time. The Note methods gather changed
 * folders, bookmarks or a whole-document flag into m_pending and arm a single-shot timer. Flush
 * captures one record from the document's current state, seals it with the document's key and
 * appends it to the journal file. Restart and Continue bind the journal to a file, its base digest
 * and its version; Discard and Detach unbind it, and the Note methods do nothing while it is
 * unbound. The header is written only with the first record, and is written again when the key no
 * longer fits.
 */
#include "store/journal/EditJournal.h"

#include "store/BookmarkDocument.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

CEditJournal::CEditJournal(CBookmarkDocument& doc, QString folder)
    : m_doc(doc), m_folder(std::move(folder)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(FlushDelayMs);
    // The connection is tied to m_context, so it ends with this journal; a failed Flush here is
    // still reported through Failed.
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { Flush(); });
}

CEditJournal::~CEditJournal() = default;

QString CEditJournal::PathFor(const QString& bookmarkFile) const {
    return CJournalFile::PathFor(m_folder, bookmarkFile);
}

CJournalKey CEditJournal::KeyOf(const CBookmarkDocument& doc) {
    // An unprotected document gets a default key; a modern key wins over the master digest.
    if (!doc.IsProtected())
        return {};
    if (doc.ModernKey())
        return CJournalKey::Modern(doc.ModernKey());
    return CJournalKey::Original(doc.MasterDigest());
}

// Returns false so callers can end with return Failed(...).
bool CEditJournal::Failed(const QString& error, QString* out) {
    m_lastError = error;
    if (out)
        *out = error;
    if (m_failed)
        m_failed(error);
    return false;
}

bool CEditJournal::Restart(const QString& bookmarkFile, const QByteArray& baseDigest,
                           quint64 baseVersion, int keepFrom) {
    // A negative keepFrom drops pending changes because the saved file already holds them;
    // otherwise they stay for the next Flush.
    if (keepFrom < 0)
        m_pending = {}; // the file holds every change
    QList<QByteArray> kept;
    // Frames are kept only from this same file's started journal: keepFrom 2 with 5 frames keeps
    // 3, and keepFrom 9 keeps none.
    if (keepFrom >= 0 && m_file && m_started && bookmarkFile == m_bookmarkFile) {
        const CJournalFile::CContents contents = CJournalFile::Read(m_file->Path());
        kept = contents.Frames.mid(qMin<qsizetype>(keepFrom, contents.Frames.size()));
    }
    return Continue(bookmarkFile, baseDigest, baseVersion, kept);
}

bool CEditJournal::Continue(const QString& bookmarkFile, const QByteArray& baseDigest,
                            quint64 baseVersion, const QList<QByteArray>& frames) {
    const QString path = PathFor(bookmarkFile);
    if (!m_file || m_file->Path() != path) {
        if (m_file)
            m_file->Close();
        m_file = std::make_unique<CJournalFile>(path);
    }
    m_bookmarkFile = bookmarkFile;
    const CJournalKey key = KeyOf(m_doc);
    // Storing the current key's form and check lets Flush detect a later key change.
    m_header = {bookmarkFile, baseDigest, baseVersion, key.KeyForm(), key.Check()};
    m_records = int(frames.size());
    m_started = false;
    if (frames.isEmpty()) {
        // Written at the first change: a file only read leaves no journal behind.
        QString error;
        // m_started stays false, so the first Flush writes the header before its record.
        if (!m_file->Remove(&error)) {
            m_lastError = error;
            return false;
        }
        return true;
    }
    QString error;
    if (!m_file->Start(m_header, frames, &error)) {
        m_lastError = error;
        return false;
    }
    m_started = true;
    return true;
}

void CEditJournal::Discard() {
    m_timer.stop();
    m_pending = {};
    m_records = 0;
    m_started = false;
    if (m_file)
        m_file->Remove();
    m_file.reset();
    m_bookmarkFile.clear();
}

void CEditJournal::Detach() {
    m_timer.stop();
    m_pending = {};
    m_records = 0;
    m_started = false;
    m_file.reset();
    m_bookmarkFile.clear();
}

void CEditJournal::Schedule() {
    // Without an event loop (tesselcli, tests) the owner flushes.
    if (!IsAttached() || m_timer.isActive() || !QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    m_timer.start();
}

void CEditJournal::NoteFolder(const CFolder* folder) {
    if (!folder || !IsAttached())
        return;
    // The trash is journalled under TrashId instead of its own Uid.
    m_pending.Folders.insert(folder == &m_doc.Trash() ? JournalRecord::TrashId : folder->Uid);
    Schedule();
}

void CEditJournal::NoteSubtree(const CFolder* folder) {
    if (!folder || !IsAttached())
        return;
    // An explicit stack walks deep trees without recursion.
    std::vector<const CFolder*> stack{folder};
    while (!stack.empty()) {
        const CFolder* f = stack.back();
        stack.pop_back();
        m_pending.Folders.insert(f == &m_doc.Trash() ? JournalRecord::TrashId : f->Uid);
        for (const CBookmark* b : f->Bookmarks)
            m_pending.Bookmarks.insert(b->Uid);
        for (const CFolder* sub : f->Folders)
            stack.push_back(sub);
    }
    Schedule();
}

void CEditJournal::NoteBookmark(const CBookmark* bookmark) {
    if (!bookmark || !IsAttached())
        return;
    m_pending.Bookmarks.insert(bookmark->Uid);
    Schedule();
}

void CEditJournal::NoteWhole() {
    if (!IsAttached())
        return;
    m_pending.Whole = true;
    Schedule();
}

bool CEditJournal::Flush(QString* error) {
    m_timer.stop();
    if (!IsAttached() || m_pending.IsEmpty())
        return true;
    const CJournalKey key = KeyOf(m_doc);
    QString why;
    if (!m_started || !key.Fits(m_header.KeyForm, m_header.KeyCheck)) {
        // A new key: the records sealed with the old one go, the whole document replaces them.
        if (m_started && m_records > 0)
            m_pending.Whole = true;
        m_header.KeyForm = key.KeyForm();
        m_header.KeyCheck = key.Check();
        if (!m_file->Start(m_header, {}, &why))
            return Failed(why, error);
        m_started = true;
        m_records = 0;
    }
    const QByteArray record = JournalRecord::Capture(m_doc, m_pending);
    // On failure m_pending is kept, so the next Flush retries these changes together with newer
    // ones.
    if (!m_file->Append(key.Seal(record), &why))
        return Failed(why, error);
    ++m_records;
    m_pending = {};
    // The first success after a failure tells the handler, with empty text, that writing works
    // again.
    if (!m_lastError.isEmpty()) {
        m_lastError.clear();
        if (m_failed)
            m_failed({});
    }
    return true;
}
