#include "security/ProcessHardening.h"

#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace ProcessHardening {

namespace {

QString SystemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

Result KeepSecretsIn() {
    Result result;
    QStringList errors;
    // Not dumpable also means no core file and /proc/PID/ owned by root; the limit below keeps
    // a core away should something make the process dumpable again.
    result.notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    if (!result.notDumpable)
        errors << QStringLiteral("cannot keep other processes out (%1)").arg(SystemReason());
    const rlimit none{0, 0};
    result.noCoreFile = setrlimit(RLIMIT_CORE, &none) == 0;
    if (!result.noCoreFile)
        errors << QStringLiteral("cannot turn core files off (%1)").arg(SystemReason());
    result.error = errors.join(QStringLiteral("; "));
    return result;
}

bool IsDumpable() {
    return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
}

} // namespace ProcessHardening
