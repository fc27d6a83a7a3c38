#include "ProgramTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace programs {

QString BinDir() {
    return qEnvironmentVariable("TESSEL_BIN_DIR");
}

QString Program(const QString& name) {
    return BinDir() + u'/' + name;
}

UserFolders MakeUserFolders(const QString& dir) {
    UserFolders f{dir + QStringLiteral("/config"), dir + QStringLiteral("/run")};
    QDir().mkpath(f.config + QStringLiteral("/Ombrix/Tessel"));
    QDir().mkpath(f.runtime);
    QFile(f.runtime).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return f;
}

bool WriteScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(body);
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList WaitForFiles(const QString& folder, const QString& pattern, int count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QStringList names;
    for (;;) {
        names = QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
        if (names.size() >= count || timer.elapsed() > timeoutMs)
            return names;
        QThread::msleep(20);
    }
}

} // namespace programs
