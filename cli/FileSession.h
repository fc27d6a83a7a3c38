#pragma once

#include <QString>

#include <memory>

class CRodoRuveDoc;

// The bookmark file a tesselcli command works on: read once, written back through the safe
// save when the command changed it. A protected file is opened with the master password in the
// file named by $TESSEL_PASSWORD_FILE (first line).
class CCliFileSession {
public:
    CCliFileSession();
    ~CCliFileSession();

    bool Load(const QString& path, QString& error);
    // Writes to the path it was loaded from, at the store's compression level.
    bool Save(QString& error);

    CRodoRuveDoc& Doc() { return *m_doc; }

private:
    std::unique_ptr<CRodoRuveDoc> m_doc;
    QString m_path;
    bool m_hasPassword = false;
    QString m_password;
};
