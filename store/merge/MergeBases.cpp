#include "store/merge/MergeBases.h"

#include "store/archive/BookmarkFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString CMergeBases::DefaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tessel/merge-bases");
}

CMergeBases::CMergeBases(QString folder) : m_folder(std::move(folder)) {}

QString CMergeBases::PathFor(const QString& bookmarkFile) const {
    const QByteArray hash = QCryptographicHash::hash(
        QFileInfo(bookmarkFile).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return m_folder + QStringLiteral("/base-") + QString::fromLatin1(hash.toHex().left(32)) +
           QStringLiteral(".tsb");
}

bool CMergeBases::Has(const QString& bookmarkFile) const {
    return QFileInfo::exists(PathFor(bookmarkFile));
}

bool CMergeBases::Keep(const CVersion& version, QString* error) const {
    if (version.Archive.isEmpty() || version.Archive.size() > MaxArchiveBytes) {
        QFile::remove(PathFor(version.BookmarkFile)); // an old base would mislead
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(m_folder);
        return false;
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = PathFor(version.BookmarkFile);
    const bool ok = BookmarkFile::SaveArchive(path, version.Archive, 1,
                                              version.Protection ? &*version.Protection : nullptr,
                                              error, version.ModernKey.get());
    if (ok) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Trim();
    }
    return ok;
}

void CMergeBases::Trim() const {
    const QFileInfoList bases = QDir(m_folder).entryInfoList(
        {QStringLiteral("base-*.tsb")}, QDir::Files, QDir::Time); // newest first
    for (qsizetype i = MaxFiles; i < bases.size(); ++i)
        QFile::remove(bases.at(i).absoluteFilePath());
}
