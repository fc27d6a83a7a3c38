#pragma once

#include "security/Digest.h"
#include "security/ModernCipher.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The key a journal's records are sealed with: the bookmark file's own key in the file's form,
// so that the journal of a protected file is no easier to read than the file.
//  - none: the records as they are;
//  - original: Blowfish keyed with the master password digest, as the file's body (no
//    authentication; the frame's checksum finds a torn record);
//  - modern: XChaCha20-Poly1305 with the file's key and a random nonce per record.
class CJournalKey {
public:
    enum class Form : quint8 { None = 0, Original = 1, Modern = 2 };

    CJournalKey() = default;
    static CJournalKey Original(const CDigest& digest);
    static CJournalKey Modern(std::shared_ptr<const ModernCipher::CFileKey> key);

    Form KeyForm() const { return m_form; }
    // What the journal's header keeps to tell this key from another (never the key): the
    // original form's check bytes, the modern form's salt and key check.
    QByteArray Check() const;
    bool Fits(Form form, const QByteArray& check) const {
        return form == m_form && check == Check();
    }

    QByteArray Seal(const QByteArray& plain) const;
    // False when the sealed bytes do not open with this key (or were changed, modern form).
    bool Open(const QByteArray& sealed, QByteArray& plain) const;

private:
    Form m_form = Form::None;
    std::optional<CDigest> m_digest;
    std::shared_ptr<const ModernCipher::CFileKey> m_modern;
};

// The journal file of one bookmark file: a header, then one frame per record, appended and
// synced to disk one by one. Each frame is its length, a CRC-32 of its bytes and the bytes, so
// a frame cut short by a kill in mid-write is found, and the journal is read up to the last
// whole frame. The file is the owner's only (0600) in a folder that is the owner's only (0700).
class CJournalFile {
public:
    struct CHeader {
        QString BookmarkFile;    // the file's absolute path, for the reader's eyes
        QByteArray BaseDigest;   // SHA-256 of the file's archive the records start from
        quint64 BaseVersion = 0; // that archive's version id (0: none)
        CJournalKey::Form KeyForm = CJournalKey::Form::None;
        QByteArray KeyCheck;
    };
    struct CContents {
        bool Exists = false;
        bool Readable = true; // false: not a journal (or a header that cannot be read)
        CHeader Header;
        QList<QByteArray> Frames; // the sealed records, in order
        qint64 WholeBytes = 0;    // where the last whole frame ends
        bool CutShort = false;    // bytes after the last whole frame (a torn write)
    };

    // $XDG_STATE_HOME/tessel/journals (~/.local/state/tessel/journals without it).
    static QString DefaultFolder();
    // The journal of the bookmark file in the folder: named by the first 32 hex digits of the
    // SHA-256 of the file's absolute path.
    static QString PathFor(const QString& folder, const QString& bookmarkFile);

    explicit CJournalFile(QString path);
    ~CJournalFile();
    CJournalFile(const CJournalFile&) = delete;
    CJournalFile& operator=(const CJournalFile&) = delete;

    const QString& Path() const { return m_path; }
    static CContents Read(const QString& path);

    // Replaces the journal by one that holds the header and these frames (through a temporary
    // file, synced, renamed, the folder synced) and keeps it open for appending.
    bool Start(const CHeader& header, const QList<QByteArray>& frames, QString* error = nullptr);
    // Appends one frame and syncs its data to disk before returning.
    bool Append(const QByteArray& frame, QString* error = nullptr);
    // Closes and deletes the journal (nothing left to recover).
    bool Remove(QString* error = nullptr);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

private:
    QString m_path;
    int m_fd = -1;
};
