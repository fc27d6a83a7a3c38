/*
 * Keeps one process-wide CMakerHosts behind a function-local mutex, which callers read and replace
 * by copy, and builds a CMakerHosts from the defaults with overrides applied.
 */
#include "webcheck/MakerHosts.h"

#include <mutex>

namespace {

std::mutex& HostsMutex() {
    static std::mutex mutex;
    return mutex;
}

CMakerHosts& Hosts() {
    static CMakerHosts hosts;
    return hosts;
}

// A value that is empty after trimming keeps the default, so an absent key changes nothing,
// because value() returns an empty string for it.
void Apply(const QHash<QString, QString>& overrides, const char* key, QString& field) {
    const QString value = overrides.value(QString::fromLatin1(key)).trimmed();
    if (!value.isEmpty())
        field = value;
}

} // namespace

CMakerHosts MakerHostsWith(const QHash<QString, QString>& overrides) {
    CMakerHosts hosts;
    Apply(overrides, MakerHostKeys::HomePage, hosts.homePage);
    Apply(overrides, MakerHostKeys::ProductPage, hosts.productPage);
    Apply(overrides, MakerHostKeys::UpdateServer, hosts.updateServer);
    return hosts;
}

CMakerHosts CurrentMakerHosts() {
    std::lock_guard lock(HostsMutex());
    return Hosts();
}

void SetMakerHosts(const CMakerHosts& hosts) {
    std::lock_guard lock(HostsMutex());
    Hosts() = hosts;
}
