#include "cli/FileSession.h"

#include "app/SettingsStoreChooser.h"
#include "store/DocumentFile.h"
#include "store/RodoRuveDoc.h"

#include <QCoreApplication>

CCliFileSession::CCliFileSession() : m_doc(std::make_unique<CRodoRuveDoc>()) {}

CCliFileSession::~CCliFileSession() = default;

bool CCliFileSession::Load(const QString& path, QString& error) {
    m_path = path;
    const QString passwordFile = qEnvironmentVariable("TESSEL_PASSWORD_FILE");
    if (!passwordFile.isEmpty()) {
        if (!ReadPasswordFile(passwordFile, m_password, error))
            return false;
        m_hasPassword = true;
    }
    return LoadBookmarkFile(path, m_hasPassword ? &m_password : nullptr, *m_doc, error);
}

bool CCliFileSession::Save(QString& error) {
    const CSettingsStoreChoice choice =
        CSettingsStoreChooser::Choose(QCoreApplication::applicationDirPath(), false);
    const int level = choice.store ? choice.store->GetInt(QStringLiteral("Settings"),
                                                          QStringLiteral("CompressLvl"), 1)
                                   : 1;
    // The document keeps its own protection: no new password is given here.
    return SaveBookmarkFile(m_path, nullptr, *m_doc, error, level);
}
