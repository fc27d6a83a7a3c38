/*
 * Converts between paths stored relative to the program folder and full paths: Resolve expands any
 * path starting with a dot, IsRelative and Exists build on it, and MakeStorable picks Resolve or
 * MakeRelative by mode. MakeRelative returns empty when the target's stat device differs from the
 * program folder's.
 */
#include "app/PortablePathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <optional>

namespace {

// Device of the path or of its nearest existing ancestor.
std::optional<dev_t> DeviceOf(QString path) {
    // Each pass drops one trailing component: for a missing "/media/stick/new/f" the loop stats
    // that path, then "/media/stick/new", then "/media/stick", and returns the first device found.
    path = QDir::cleanPath(path);
    while (!path.isEmpty()) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            return st.st_dev;
        if (path == QLatin1String("/"))
            break;
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash < 0)
            break;
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
    return std::nullopt;
}

} // namespace

CPortablePathResolver::CPortablePathResolver(QString programFolder)
    : m_programFolder(std::move(programFolder)) {
    // Trailing slashes are dropped, but a lone "/" is kept so the root stays a usable folder.
    while (m_programFolder.size() > 1 && m_programFolder.endsWith(u'/'))
        m_programFolder.chop(1);
}

QString CPortablePathResolver::Resolve(const QString& path) const {
    if (!path.startsWith(u'.'))
        return path;
    QString full = QDir::cleanPath(m_programFolder + u'/' + path);
    // ".." above the root stays at the root.
    while (full == QLatin1String("/..") || full.startsWith(QLatin1String("/../")))
        full = full.size() == 3 ? QStringLiteral("/") : full.mid(3);
    return full;
}

bool CPortablePathResolver::IsRelative(const QString& path) const {
    return Resolve(path) != path;
}

bool CPortablePathResolver::Exists(const QString& path) const {
    const QString full = Resolve(path);
    return !full.isEmpty() && QFileInfo::exists(full);
}

QString CPortablePathResolver::MakeRelative(const QString& path, Kind kind) const {
    const QString target = QDir::cleanPath(Resolve(path));
    if (target.isEmpty() || !QDir::isAbsolutePath(target) || !QDir::isAbsolutePath(m_programFolder))
        return QString();
    // Folder and file targets give the same text here: no trailing separator either way.
    Q_UNUSED(kind);
    const auto programDevice = DeviceOf(m_programFolder);
    const auto targetDevice = DeviceOf(target);
    // An unknown device counts as a different one, so the caller keeps the full path.
    if (!programDevice || !targetDevice || *programDevice != *targetDevice)
        return QString();
    const QString relative = QDir(m_programFolder).relativeFilePath(target);
    if (relative.isEmpty() || relative == QLatin1String("."))
        return QStringLiteral(".");
    if (QDir::isAbsolutePath(relative))
        return QString();
    // Example: with program folder "/opt/app", "/opt/app/Data/my.tsb" becomes "./Data/my.tsb" and
    // "/opt/Backups" becomes "../Backups"; both begin with a dot, so Resolve will expand them
    // again.
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return relative;
    return QStringLiteral("./") + relative;
}

QString CPortablePathResolver::MakeStorable(const QString& path, bool portable, Kind kind) const {
    if (IsRelative(path))
        return portable ? path : Resolve(path);
    // A path MakeRelative cannot express, such as one on another file system, is stored in full.
    if (!portable)
        return path;
    const QString relative = MakeRelative(path, kind);
    return relative.isEmpty() ? path : relative;
}
