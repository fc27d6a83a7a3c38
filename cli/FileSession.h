#pragma once

#include "cli/CliDocument.h"

#include <QString>

#include <memory>

class CRodoRuveDoc;

// The bookmark file a tesselcli command works on: read once, written back through the safe
// save when the command changed it. A protected file is opened with the master password in the
// file named by $TESSEL_PASSWORD_FILE (first line). Opened with CliOpen::CreateMissing, a path
// where no file is gets a new document (root "Bookmarks" with "My Bookmarks"), written there by
// Save (protected with that password when one is given).
class CCliFileSession {
public:
    CCliFileSession();
    ~CCliFileSession();

    // The master password to open with instead of the one of $TESSEL_PASSWORD_FILE.
    void UsePassword(const QString& password);
    bool Load(const QString& path, CliOpen mode, QString& error);
    // Writes to the path it was loaded from, at the store's compression level.
    bool Save(QString& error);

    CRodoRuveDoc& Doc() { return *m_doc; }
    bool Created() const { return m_created; }

    // The load and save of a session for the commands, printing to out and err.
    static CCliIo Io(const std::shared_ptr<CCliFileSession>& session, QTextStream& out,
                     QTextStream& err);

private:
    std::unique_ptr<CRodoRuveDoc> m_doc;
    QString m_path;
    bool m_hasPassword = false;
    bool m_created = false;
    QString m_password;
};
