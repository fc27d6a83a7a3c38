/*
 * Finds shipped files beside the program file first, then in the shared folder one level up; when
 * neither exists, the path beside the program is returned.
 */
#include "app/ProgramData.h"

#include <QDir>
#include <QFileInfo>

namespace ProgramData {

QString SharedFolder(const QString& programFolder) {
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/tessel"));
}

QString FindFile(const QString& programFolder, const QString& name) {
    const QString beside = QDir(programFolder).filePath(name);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString shared = QDir(SharedFolder(programFolder)).filePath(name);
    if (QFileInfo(shared).isFile())
        return shared;
    return beside;
}

} // namespace ProgramData
