#pragma once

#include "cli/CliDocument.h"
#include "security/ModernCipher.h"
#include "store/BookmarkFileLock.h"

#include <QString>

#include <chrono>
#include <memory>

class CBookmarkDocument;

// The bookmark file a tesselcli command works on: read once, written back through the safe
// save when the command changed it. A protected file is opened with the master password in the
// file named by $TESSEL_PASSWORD_FILE (first line). Opened with CliOpen::CreateMissing, a path
// where no file is gets a new document (root "Bookmarks" with "My Bookmarks"), written there by
// Save (protected with that password in the modern form when one is given; a file read keeps
// its form).
//
// A command that may write the file claims it first (Claim): the file's writing lock
// (CBookmarkFileLock) is taken, waiting a moment for another writer, and kept until the session
// has saved or ends, so two writers never read the same old file; a file a running tesselbox
// holds open is refused unless forced, since the program would later save its own copy over
// the change.
// Keeps the version of the bookmark file just written as the file's merge base (the version
// this machine last saved, store/merge/MergeBases.h), as tesselbox does when it saves.
void KeepMergeBase(const QString& path, const CBookmarkDocument& doc);

class CCliFileSession {
public:
    CCliFileSession();
    ~CCliFileSession();

    // The master password to open with instead of the one of $TESSEL_PASSWORD_FILE.
    void UsePassword(const QString& password);
    // --force: write a file that tesselbox holds open.
    void SetForce(bool force) { m_force = force; }
    // False with the message to print when the file cannot be claimed. wait: how long another
    // writer is waited for.
    bool Claim(const QString& path, QString& message,
               std::chrono::milliseconds wait = CBookmarkFileLock::WriterWait);
    // Lets the file go (also done by Save and by the destructor).
    void Release() { m_lock.reset(); }
    bool Load(const QString& path, CliOpen mode, QString& error);
    // Writes to the path it was loaded from, at the store's compression level.
    bool Save(QString& error);

    CBookmarkDocument& Doc() { return *m_doc; }
    bool Created() const { return m_created; }

    // The cost of new modern keys on this machine, kept in tesselcli's settings store.
    static ModernCipher::CKdfParams MachineKdfParams();

    // The load and save of a session for the commands, printing to out and err.
    static CCliIo Io(const std::shared_ptr<CCliFileSession>& session, QTextStream& out,
                     QTextStream& err);

private:
    std::unique_ptr<CBookmarkDocument> m_doc;
    QString m_path;
    bool m_hasPassword = false;
    bool m_created = false;
    QString m_password;
    bool m_force = false;
    std::unique_ptr<CBookmarkFileLock> m_lock;
};
