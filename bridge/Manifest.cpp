/*
 * Installs and removes the native-messaging host manifest for the chosen browsers, and decides
 * which add-ons may start the host. RunManifestCommand parses its arguments, takes folders from
 * ManifestTargets, and for each target either unlinks the manifest or writes ManifestJson to a
 * temporary file renamed over the final one. An add-on id given at install time is also appended
 * to the allowed-add-ons file, which AllowedAddonIds reads back beside the two default ids for
 * IsAllowedCaller.
 */
#include "bridge/Manifest.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace bridge {

namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Creates each slash-ended prefix and then the whole path, with mode 0755; an existing folder is
// no error. Example: "/a/b" makes "/a", then "/a/b". Starting the search at pos + 1 keeps a
// leading slash from yielding an empty prefix.
bool MakeFolders(const std::string& folder) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty())
            continue;
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// A missing or unreadable file gives an empty list; empty lines are skipped.
std::vector<std::string> ReadLines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Chromium add-on ids are 32 letters from a to p.
bool IsChromiumId(const std::string& id) {
    if (id.size() != 32)
        return false;
    for (char c : id)
        if (c < 'a' || c > 'p')
            return false;
    return true;
}

const char* kUsage =
    "usage: tesselbridge --install [--browser NAME] [--extension-id ID] [--user-data-dir DIR]\n"
    "       tesselbridge --uninstall [--browser NAME] [--user-data-dir DIR]\n"
    "NAME: chromium, chrome, brave, edge, vivaldi, firefox or all (default)\n";

// An empty configHome falls back to home/.config.
std::string ConfigFolder(const std::string& home, const std::string& configHome) {
    return configHome.empty() ? home + "/.config" : configHome;
}

// Adds the id to the allowed add-ons' file unless it is there.
bool RememberAddonId(const std::string& file, const std::string& id) {
    // An id already listed counts as success without touching the file. The result is false when
    // the path has no slash or its folder cannot be made.
    for (const std::string& known : ReadLines(file))
        if (known == id)
            return true;
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos || !MakeFolders(file.substr(0, slash)))
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << id << '\n';
    return out.good();
}

} // namespace

// With userDataDir only the first matching non-Firefox entry is returned, moved to that folder:
// "all" then gives the chromium entry alone, and "firefox" gives nothing.
std::vector<ManifestTarget> ManifestTargets(const std::string& browser, const std::string& home,
                                            const std::string& configHome,
                                            const std::string& userDataDir) {
    const std::string config = ConfigFolder(home, configHome);
    const ManifestTarget all[] = {
        {BrowserFamily::Chromium, "chromium", config + "/chromium/NativeMessagingHosts"},
        {BrowserFamily::Chrome, "chrome", config + "/google-chrome/NativeMessagingHosts"},
        {BrowserFamily::Chrome, "brave",
         config + "/BraveSoftware/Brave-Browser/NativeMessagingHosts"},
        {BrowserFamily::Chrome, "edge", config + "/microsoft-edge/NativeMessagingHosts"},
        {BrowserFamily::Chrome, "vivaldi", config + "/vivaldi/NativeMessagingHosts"},
        {BrowserFamily::Firefox, "firefox", home + "/.mozilla/native-messaging-hosts"},
    };
    std::vector<ManifestTarget> out;
    if (!userDataDir.empty()) {
        // One profile folder: the browser's name only tells the family.
        for (const ManifestTarget& t : all)
            if ((browser == "all" || browser == t.name) && t.family != BrowserFamily::Firefox)
                return {{t.family, t.name, userDataDir + "/NativeMessagingHosts"}};
        return out;
    }
    for (const ManifestTarget& t : all)
        if (browser == "all" || browser == t.name)
            out.push_back(t);
    return out;
}

std::string AllowedAddonsFile(const std::string& home, const std::string& configHome) {
    return ConfigFolder(home, configHome) + "/Ombrix/Tessel/bridge-addons";
}

// The defaults always come first. The file is read only when a folder is known, since with both
// empty ConfigFolder would give "/.config" at the filesystem root.
std::vector<std::string> AllowedAddonIds(const std::string& home, const std::string& configHome) {
    std::vector<std::string> ids{kDefaultChromiumAddonId, kDefaultFirefoxAddonId};
    if (!home.empty() || !configHome.empty())
        for (const std::string& id : ReadLines(AllowedAddonsFile(home, configHome)))
            ids.push_back(id);
    return ids;
}

// Empty ids are skipped so that they cannot match an empty argument. The origin may be at any
// position; the bare id counts only as args[1].
bool IsAllowedCaller(const std::vector<std::string>& args, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        if (id.empty())
            continue;
        const std::string origin = "chrome-extension://" + id + "/";
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == origin)
                return true;
            // Firefox: the manifest's path, then the add-on id.
            if (i == 1 && args[i] == id)
                return true;
        }
    }
    return false;
}

// Every variable value goes through JsonString. Firefox lists the bare id under
// allowed_extensions, the Chromium family the wrapped origin under allowed_origins.
std::string ManifestJson(BrowserFamily family, const std::string& hostPath,
                         const std::string& extensionId) {
    std::string json = "{\n";
    json += "  \"name\": " + JsonString(kHostName) + ",\n";
    json += "  \"description\": \"Tessel bookmark manager\",\n";
    json += "  \"path\": " + JsonString(hostPath) + ",\n";
    json += "  \"type\": \"stdio\",\n";
    if (family == BrowserFamily::Firefox)
        json += "  \"allowed_extensions\": [" + JsonString(extensionId) + "]\n";
    else
        json += "  \"allowed_origins\": [" + JsonString("chrome-extension://" + extensionId + "/") +
                "]\n";
    return json + "}\n";
}

// Failing targets do not stop the others; any failure, or an unset HOME, makes the result 1.
int RunManifestCommand(const std::vector<std::string>& args, const std::string& hostPath) {
    if (args.empty() || (args[0] != "--install" && args[0] != "--uninstall")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const bool install = args[0] == "--install";
    std::string browser = "all";
    std::string extensionId;
    std::string userDataDir;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Each option needs a following value; --extension-id is accepted only with --install. A
        // repeated option keeps its last value.
        if (args[i] == "--browser" && i + 1 < args.size()) {
            browser = args[++i];
        } else if (args[i] == "--extension-id" && i + 1 < args.size() && install) {
            extensionId = args[++i];
        } else if (args[i] == "--user-data-dir" && i + 1 < args.size() && !args[i + 1].empty()) {
            userDataDir = args[++i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (!home || !*home) {
        std::fputs("tesselbridge: HOME is not set\n", stderr);
        return 1;
    }
    const std::vector<ManifestTarget> targets =
        ManifestTargets(browser, home, configHome ? configHome : "", userDataDir);
    // An unknown browser name, or firefox with --user-data-dir, yields no targets and counts as a
    // wrong call.
    if (targets.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int rc = 0;
    for (const ManifestTarget& t : targets) {
        const std::string file = t.folder + "/" + kHostName + ".json";
        // A manifest that is already missing is no error; the allowed-add-ons file is left as it
        // is.
        if (!install) {
            if (::unlink(file.c_str()) == 0)
                std::printf("removed %s\n", file.c_str());
            else if (errno != ENOENT)
                rc = 1;
            continue;
        }
        // Without --extension-id each family gets its default id. A Chromium-family id must be 32
        // letters from a to p, or that target is skipped.
        std::string id = extensionId;
        if (id.empty())
            id = t.family == BrowserFamily::Firefox ? kDefaultFirefoxAddonId
                                                    : kDefaultChromiumAddonId;
        if (t.family != BrowserFamily::Firefox && !IsChromiumId(id)) {
            std::fprintf(stderr, "tesselbridge: %s needs the add-on's 32-letter id (a to p)\n",
                         t.name.c_str());
            rc = 1;
            continue;
        }
        // Only an explicitly given id is recorded; the targets after the first find it already
        // listed.
        if (!extensionId.empty() &&
            !RememberAddonId(AllowedAddonsFile(home, configHome ? configHome : ""), id)) {
            std::fprintf(stderr, "tesselbridge: cannot record the add-on id in %s\n",
                         AllowedAddonsFile(home, configHome ? configHome : "").c_str());
            rc = 1;
            continue;
        }
        // Writing a .tmp file and renaming it replaces the manifest in one step; on failure the
        // temporary file is removed.
        const std::string temp = file + ".tmp";
        bool ok = MakeFolders(t.folder);
        if (ok) {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << ManifestJson(t.family, hostPath, id);
            out.close();
            ok = out.good() && std::rename(temp.c_str(), file.c_str()) == 0;
        }
        if (ok) {
            std::printf("wrote %s\n", file.c_str());
        } else {
            ::unlink(temp.c_str());
            std::fprintf(stderr, "tesselbridge: cannot write %s\n", file.c_str());
            rc = 1;
        }
    }
    return rc;
}

} // namespace bridge
