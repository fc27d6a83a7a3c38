#pragma once

// Registration of tesselbridge with the browsers: each browser looks for a native messaging host
// manifest named after the host in a folder of the user's profile.

#include <string>
#include <vector>

namespace bridge {

constexpr const char* kHostName = "org.ombrix.tessel";
// The add-on's ids: the Firefox add-on's own, and the id the Chromium family derives from the
// public key in the add-on's manifest. Another id may be given at install time (an add-on loaded
// under a key of its own); the host then serves it too.
constexpr const char* kDefaultFirefoxAddonId = "tessel@ombrix.org";
constexpr const char* kDefaultChromiumAddonId = "cfamephakmcmmgcbeilkkibmkoiilica";

enum class BrowserFamily { Chromium, Chrome, Firefox };

struct ManifestTarget {
    BrowserFamily family;
    std::string name;   // "chromium", "chrome", "brave", "edge", "vivaldi", "firefox"
    std::string folder; // where the manifest goes
};

// Targets for a --browser value (one of the names above or "all"); empty when unknown.
// home is the user's home folder, configHome $XDG_CONFIG_HOME (or home/.config when empty).
// userDataDir, when given, is one Chromium-family profile folder: its manifest goes to
// userDataDir/NativeMessagingHosts, and a Firefox target is refused (empty).
std::vector<ManifestTarget> ManifestTargets(const std::string& browser, const std::string& home,
                                            const std::string& configHome,
                                            const std::string& userDataDir = {});

// The file that lists the add-on ids given at install time, one per line.
std::string AllowedAddonsFile(const std::string& home, const std::string& configHome);
// The ids the host serves: the two defaults and those of AllowedAddonsFile.
std::vector<std::string> AllowedAddonIds(const std::string& home, const std::string& configHome);
// Whether the browser started the host for one of the allowed add-ons: the Chromium family
// passes the origin "chrome-extension://<id>/" as an argument, Firefox the manifest path and
// then the add-on id.
bool IsAllowedCaller(const std::vector<std::string>& args, const std::vector<std::string>& ids);

// The manifest text. extensionId names the only add-on allowed to start the host.
std::string ManifestJson(BrowserFamily family, const std::string& hostPath,
                         const std::string& extensionId);

// Runs "--install"/"--uninstall" with the remaining arguments; prints to stdout/stderr and
// returns the exit code (2 for a wrong call).
int RunManifestCommand(const std::vector<std::string>& args, const std::string& hostPath);

} // namespace bridge
