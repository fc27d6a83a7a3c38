#include "app/WholeFileWrite.h"

#include "common/FolderSync.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Unbuffered: a buffered QSaveFile (Qt 6.4) reports success after a short write (file too
    // large, disk full) and would put a cut file in place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    bool ok = true;
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return CommitSynced(file);
}
