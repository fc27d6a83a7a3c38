#pragma once

#include <QString>

#include <chrono>

// The advisory lock of one bookmark file, shared by every program of this user that writes it.
//
// A save writes a temporary file and renames it over the old one, so a lock on the bookmark
// file itself would be lost at the rename. The lock lives instead in a small file of the
// per-user runtime folder (RuntimeFolder), "TesselFile.<hash>", named from the SHA-256 of the
// bookmark file's canonical absolute path. Lock files are never removed: removing one while
// another program waits on it would let two writers lock two different files.
//
// Two bytes of the lock file are locked with Linux open file description locks (F_OFD_SETLK),
// which belong to this object's own descriptor: two objects exclude each other even in one
// process, and no other open of the file in the process drops them.
//   byte 0  "writing": exclusive, held for a whole read-change-write and for a save
//   byte 1  "held open": shared, held by tesselbox while the file is its open document
// Closing (the destructor, or the end of the process) drops both.
class CBookmarkFileLock {
public:
    enum class Status { Locked, Busy, Failed };

    // How long a writer waits for another one to finish before it gives up.
    static constexpr std::chrono::milliseconds WriterWait{5000};

    // The lock of bookmarkFile, its lock file in lockFolder (empty: the checked runtime
    // folder). Nothing is opened before the first lock or test.
    explicit CBookmarkFileLock(QString bookmarkFile, QString lockFolder = QString());
    ~CBookmarkFileLock();
    CBookmarkFileLock(const CBookmarkFileLock&) = delete;
    CBookmarkFileLock& operator=(const CBookmarkFileLock&) = delete;

    // The canonical absolute path of a bookmark file (one that does not exist yet: its folder's
    // canonical path and its name), and the name of its lock file.
    static QString KeyPath(const QString& bookmarkFile);
    static QString LockFileName(const QString& bookmarkFile);

    // Takes the writing lock, trying again every 25 ms until wait has passed: Busy when another
    // writer kept it, Failed (reason in Error()) when the lock file cannot be opened or locked.
    Status LockWriting(std::chrono::milliseconds wait = WriterWait);
    void UnlockWriting();
    bool IsWriting() const { return m_writing; }

    // Takes the shared "held open" lock; false (reason in Error()) when it cannot.
    bool HoldOpen();
    void ReleaseOpen();
    bool IsHoldingOpen() const { return m_holding; }

    // Whether anyone but this object holds the file open (another tesselbox, or another lock
    // object of this process). False also when that cannot be told (reason in Error()).
    bool IsHeldOpenElsewhere();

    const QString& BookmarkFile() const { return m_file; }
    // The lock file's path (empty when the runtime folder is refused).
    QString LockPath() const;
    const QString& Error() const { return m_error; }

private:
    bool EnsureOpen();
    bool SetLock(short type, off_t byte, bool& busy);

    QString m_file;
    QString m_folder;
    int m_fd = -1;
    bool m_writing = false;
    bool m_holding = false;
    QString m_error;
};
