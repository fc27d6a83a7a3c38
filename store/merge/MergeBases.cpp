/*
 * Keeps, in one private folder, the last saved archive of each bookmark file as its merge base,
 * plus extra copies named by version id. PathFor derives a fixed name from a hash of the file's
 * absolute path, and VersionName adds a version id to that name. Keep writes the base under the
 * document's own protection, adds the versioned name and then calls Trim. Trim ranks the folder's
 * files by modification time to cap how many files and how many versions per file stay, so every
 * successful Keep may delete older bases.
 */
#include "store/merge/MergeBases.h"

#include "store/archive/BookmarkFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <unistd.h>

QString CMergeBases::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tessel/merge-bases");
}

CMergeBases::CMergeBases(QString folder) : m_folder(std::move(folder)) {}

// The name depends only on the absolute path, so the same file reached by a relative path maps to
// the same base; the 32 hex digits are the first 16 bytes of the SHA-256, giving "base-", 32
// characters, ".tsb".
QString CMergeBases::PathFor(const QString& bookmarkFile) const {
    const QByteArray hash = QCryptographicHash::hash(
        QFileInfo(bookmarkFile).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return m_folder + QStringLiteral("/base-") + QString::fromLatin1(hash.toHex().left(32)) +
           QStringLiteral(".tsb");
}

bool CMergeBases::Has(const QString& bookmarkFile) const {
    return QFileInfo::exists(PathFor(bookmarkFile));
}

QString CMergeBases::VersionName(const QString& bookmarkFile, quint64 version) const {
    QString path = PathFor(bookmarkFile);
    // The version id goes between the hash and the extension.
    path.chop(4); // ".tsb"
    // The id is written as 16 zero-padded hex digits, e.g. version 255 gives
    // "base-HASH-00000000000000ff.tsb", so every versioned name has a dash right after the hash,
    // which Trim uses to tell it from a last base.
    return path + QStringLiteral("-%1.tsb").arg(version, 16, 16, QLatin1Char('0'));
}

QString CMergeBases::VersionPath(const QString& bookmarkFile, quint64 version) const {
    // Version 0 means no id in the lineage, so there is no versioned file to look for.
    if (version == 0)
        return {};
    const QString path = VersionName(bookmarkFile, version);
    return QFileInfo::exists(path) ? path : QString();
}

bool CMergeBases::Keep(const CVersion& version, QString* error) const {
    // Nothing is written for an empty archive or one above MaxArchiveBytes, and false comes back
    // with error left untouched.
    if (version.Archive.isEmpty() || version.Archive.size() > MaxArchiveBytes) {
        QFile::remove(PathFor(version.BookmarkFile)); // an old base would mislead
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(m_folder);
        return false;
    }
    // The folder is narrowed to its owner on every Keep, also when it already existed.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = PathFor(version.BookmarkFile);
    const bool ok = BookmarkFile::SaveArchive(path, version.Archive, 1,
                                              version.Protection ? &*version.Protection : nullptr,
                                              error, version.ModernKey.get());
    if (ok) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (version.Version != 0) {
            // The same bytes under the version's id: a second name of the file where the
            // folder's file system allows it, else a copy.
            const QString named = VersionName(version.BookmarkFile, version.Version);
            // Any earlier file under that name goes first, since link fails when the target
            // exists.
            QFile::remove(named);
            if (::link(QFile::encodeName(path).constData(), QFile::encodeName(named).constData()) !=
                0)
                QFile::copy(path, named);
        }
        // Trim runs only after a successful write, so a failed save deletes no other base.
        Trim();
    }
    return ok;
}

// Two passes over one list sorted newest first: the first keeps the last bases of the MaxFiles
// most recently written files, the second keeps at most MaxVersions versioned files per kept file
// and removes every version whose file has no kept last base.
void CMergeBases::Trim() const {
    // "base-HASH.tsb" is a file's last base, "base-HASH-VERSION.tsb" one of its versions.
    const QFileInfoList bases = QDir(m_folder).entryInfoList(
        {QStringLiteral("base-*.tsb")}, QDir::Files, QDir::Time); // newest first
    QStringList files;            // the hashes of the files whose bases stay, newest first
    QHash<QString, int> versions; // versions seen of each file
    for (const QFileInfo& base : bases) {
        // completeBaseName drops ".tsb" and mid(5) drops "base-": "base-abc.tsb" gives "abc",
        // "base-abc-00000000000000ff.tsb" gives "abc-00000000000000ff".
        const QString name = base.completeBaseName().mid(5);
        if (!name.contains(u'-')) {
            if (files.size() < MaxFiles)
                files << name;
            else
                QFile::remove(base.absoluteFilePath());
        }
    }
    for (const QFileInfo& base : bases) {
        const QString name = base.completeBaseName().mid(5);
        const qsizetype dash = name.indexOf(u'-');
        if (dash < 0)
            continue;
        const QString file = name.left(dash);
        // Since the list is newest first, the counter passes MaxVersions at the ninth newest
        // version of a file, which is removed together with every older one.
        if (!files.contains(file) || ++versions[file] > MaxVersions)
            QFile::remove(base.absoluteFilePath());
    }
}
