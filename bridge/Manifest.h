#pragma once

// Registration of tesselbridge with the browsers: each browser looks for a native messaging host
// manifest named after the host in a folder of the user's profile.

#include <string>
#include <vector>

namespace bridge {

constexpr const char* kHostName = "org.ombrix.tessel";
// The add-on id under which the Firefox add-on is published; Chromium-based browsers identify
// add-ons by a generated id, which must be given at install time.
constexpr const char* kDefaultFirefoxAddonId = "tessel@ombrix.org";

enum class BrowserFamily { Chromium, Chrome, Firefox };

struct ManifestTarget {
    BrowserFamily family;
    std::string name;   // "chromium", "chrome", "firefox"
    std::string folder; // where the manifest goes
};

// Targets for a --browser value ("chromium", "chrome", "firefox" or "all"); empty when unknown.
// home is the user's home folder, configHome $XDG_CONFIG_HOME (or home/.config when empty).
std::vector<ManifestTarget> ManifestTargets(const std::string& browser, const std::string& home,
                                            const std::string& configHome);

// The manifest text. extensionId names the only add-on allowed to start the host.
std::string ManifestJson(BrowserFamily family, const std::string& hostPath,
                         const std::string& extensionId);

// Runs "--install"/"--uninstall" with the remaining arguments; prints to stdout/stderr and
// returns the exit code (2 for a wrong call).
int RunManifestCommand(const std::vector<std::string>& args, const std::string& hostPath);

} // namespace bridge
