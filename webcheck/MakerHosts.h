#pragma once

#include <QHash>
#include <QString>

// The maker's addresses that the program talks to or names. They are kept here, in one place,
// with default values; the program may replace any of them from its settings at start-up.
struct CMakerHosts {
    // The maker's home page: named in the user agent of every web request.
    QString homePage = QStringLiteral("https://www.ombrix.com/");
    // The product's page, opened by "Go to website" of the update check.
    QString productPage = QStringLiteral("https://www.ombrix.com/tessel/");
    // Scheme, host and (optionally) port of the update server. The check posts to the fixed
    // object "/check.php" on it.
    QString updateServer = QStringLiteral("https://update.ombrix.com");
};

// The names under which the addresses can be overridden.
namespace MakerHostKeys {
inline constexpr char HomePage[] = "HomePage";
inline constexpr char ProductPage[] = "ProductPage";
inline constexpr char UpdateServer[] = "UpdateServer";
} // namespace MakerHostKeys

// The defaults with the given overrides applied (keys of MakerHostKeys; empty values and
// unknown keys are ignored).
CMakerHosts MakerHostsWith(const QHash<QString, QString>& overrides);

// The addresses in effect for this process: the defaults until SetMakerHosts is called.
// Both may be called from any thread.
CMakerHosts CurrentMakerHosts();
void SetMakerHosts(const CMakerHosts& hosts);
