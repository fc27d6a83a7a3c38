#pragma once

#include "security/Digest.h"
#include "security/ModernCipher.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The kept base of each bookmark file: the version this machine last read or saved, kept
// outside the file's own folder (which a sync service copies) so that a change made elsewhere
// can later be merged three-way instead of replacing the edits made here.
//
// One base per bookmark file, named by the first 32 hex digits of the SHA-256 of the file's
// absolute path, written as a bookmark file under the same protection as the document (so it
// opens with the same master password); at most MaxFiles bases (the least recently kept go)
// and none for archives above MaxArchiveBytes. A version with an id (store/merge/VersionLineage.h)
// is also kept under its id, the last MaxVersions of each file, so that a merge of two versions
// written apart can start from the version both descend from.
class CMergeBases {
public:
    static constexpr int MaxFiles = 16;
    static constexpr int MaxVersions = 8;
    static constexpr qsizetype MaxArchiveBytes = 256 * 1024 * 1024;

    // The folder: $XDG_DATA_HOME/tessel/merge-bases (the data folder of the user).
    static QString DefaultFolder();
    explicit CMergeBases(QString folder = DefaultFolder());

    const QString& Folder() const { return m_folder; }
    // Where the base of the bookmark file is (or would be) kept.
    QString PathFor(const QString& bookmarkFile) const;
    bool Has(const QString& bookmarkFile) const;
    // Where the version of that id of the file is kept; empty when it is not (or version is 0).
    QString VersionPath(const QString& bookmarkFile, quint64 version) const;

    // What to write: the archive and the protection it is written under.
    struct CVersion {
        QString BookmarkFile;
        QByteArray Archive;
        std::optional<CDigest> Protection; // the original form
        std::shared_ptr<const ModernCipher::CFileKey> ModernKey;
        quint64 Version = 0; // its id in its lineage, 0 when it has none
    };
    // Keeps the version as the file's base (safe save, owner-only), then drops the oldest
    // bases beyond MaxFiles. False with the reason when it could not be written.
    bool Keep(const CVersion& version, QString* error = nullptr) const;

private:
    QString VersionName(const QString& bookmarkFile, quint64 version) const;
    void Trim() const;
    QString m_folder;
};
