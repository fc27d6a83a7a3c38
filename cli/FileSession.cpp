/*
 * Carries one bookmark file through a tesselcli command. Load reads the file, or starts a new
 * document, into the session's CBookmarkDocument. Claim takes the file's writing lock, and Save
 * writes to the loaded path and then releases that lock. Io wraps these steps in the CCliIo
 * callbacks the commands call. The session keeps the path, password, creation flag and lock
 * between calls, so Load must come before Save. After each successful save, the written version is
 * recorded as the merge base.
 */
#include "cli/FileSession.h"

#include "app/SettingsStoreChooser.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentFile.h"
#include "store/KdfTuning.h"
#include "store/merge/MergeBases.h"
#include "store/merge/VersionLineage.h"

#include <QCoreApplication>
#include <QFileInfo>

void KeepMergeBase(const QString& path, const CBookmarkDocument& doc) {
    CMergeBases::CVersion version;
    version.BookmarkFile = QFileInfo(path).absoluteFilePath();
    // Any std::exception from WriteArchive only skips keeping a base. Nothing reaches the caller,
    // so a file already saved stays saved.
    try {
        version.Archive = doc.WriteArchive();
    } catch (const std::exception&) {
        return;
    }
    version.Version = VersionLineage::Of(doc).value(0);
    // Only a protected document stores its master digest and modern key with the base. For an
    // unprotected one, these fields keep their defaults.
    if (doc.IsProtected()) {
        version.Protection = doc.MasterDigest();
        version.ModernKey = doc.ModernKey();
    }
    CMergeBases().Keep(version);
}

CCliFileSession::CCliFileSession() : m_doc(std::make_unique<CBookmarkDocument>()) {
    CDocumentServices services;
    // The cost of new modern keys is read from the machine's settings store whenever it is asked
    // for, not fixed when the session is built.
    services.KdfParams = [] { return MachineKdfParams(); };
    m_doc->SetServices(services);
}

ModernCipher::CKdfParams CCliFileSession::MachineKdfParams() {
    const CSettingsStoreChoice choice =
        CSettingsStoreChooser::Choose(QCoreApplication::applicationDirPath(), false);
    return ::MachineKdfParams(choice.store.get());
}

CCliFileSession::~CCliFileSession() = default;

void CCliFileSession::UsePassword(const QString& password) {
    m_password = password;
    m_hasPassword = true;
}

bool CCliFileSession::Load(const QString& path, CliOpen mode, QString& error) {
    m_path = path;
    m_created = false;
    const QString passwordFile = qEnvironmentVariable("TESSEL_PASSWORD_FILE");
    // The password file is read only when UsePassword was not called, so an explicit password wins
    // over $TESSEL_PASSWORD_FILE. A failed read stops Load with ReadPasswordFile's error.
    if (!m_hasPassword && !passwordFile.isEmpty()) {
        if (!ReadPasswordFile(passwordFile, m_password, error))
            return false;
        m_hasPassword = true;
    }
    // With CreateMissing and no file at the path, a new document is made in memory and nothing is
    // read. m_created later makes Save protect it with the password, if one is held.
    if (mode == CliOpen::CreateMissing && !QFileInfo::exists(path)) {
        m_doc->NewFile();
        m_created = true;
        return true;
    }
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("no such file");
        return false;
    }
    // A null password pointer means the file is opened without a password.
    return LoadBookmarkFile(path, m_hasPassword ? &m_password : nullptr, *m_doc, error);
}

bool CCliFileSession::Save(QString& error) {
    const CSettingsStoreChoice choice =
        CSettingsStoreChooser::Choose(QCoreApplication::applicationDirPath(), false);
    // Without a settings store, the compression level falls back to 1; 1 is also the default
    // GetInt is given for a missing key.
    const int level = choice.store ? choice.store->GetInt(QStringLiteral("Settings"),
                                                          QStringLiteral("CompressLvl"), 1)
                                   : 1;
    // A file read keeps its own protection: no new password is given then.
    const QString* password = m_created && m_hasPassword ? &m_password : nullptr;
    const bool saved =
        SaveBookmarkFile(m_path, password, *m_doc, error, level, ProtectionForm::Modern);
    if (saved)
        KeepMergeBase(m_path, *m_doc);
    // The lock is released whether or not the write succeeded.
    Release();
    return saved;
}

bool CCliFileSession::Claim(const QString& path, QString& message, std::chrono::milliseconds wait) {
    // Each Claim makes a new lock. Every refusal resets it, so a failed Claim leaves the session
    // holding no lock.
    m_lock = std::make_unique<CBookmarkFileLock>(path);
    switch (m_lock->LockWriting(wait)) {
    case CBookmarkFileLock::Status::Locked:
        break;
    case CBookmarkFileLock::Status::Busy:
        message = QStringLiteral("%1 is being written by another program; try again").arg(path);
        m_lock.reset();
        return false;
    case CBookmarkFileLock::Status::Failed:
        message = QStringLiteral("cannot lock %1: %2").arg(path, m_lock->Error());
        m_lock.reset();
        return false;
    }
    // Skipped with --force. Otherwise a file held open elsewhere is refused even though the
    // writing lock was just taken.
    if (!m_force && m_lock->IsHeldOpenElsewhere()) {
        message = QStringLiteral("%1 is open in tesselbox, which would later save its own copy "
                                 "over this change; close it there first, or give --force to "
                                 "write it anyway")
                      .arg(path);
        m_lock.reset();
        return false;
    }
    return true;
}

CCliIo CCliFileSession::Io(const std::shared_ptr<CCliFileSession>& session, QTextStream& out,
                           QTextStream& err) {
    CCliIo io;
    // The lambdas share the session. Each loaded CCliDocument is built over the session's own
    // document and given the session as Owner.
    io.Load = [session](const QString& path, CliOpen mode, CCliDocument& doc, QString& error) {
        if (!session->Load(path, mode, error))
            return false;
        doc = CCliDocument::Of(session->Doc());
        doc.Owner = session;
        return true;
    };
    // The path passed to Save is ignored: the session writes back where Load read.
    io.Save = [session](const QString&, QString& error) { return session->Save(error); };
    io.Claim = [session](const QString& path, QString& message) {
        return session->Claim(path, message);
    };
    io.Out = &out;
    io.Err = &err;
    return io;
}
