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

// Chromium add-on ids are 32 letters from a to p.
bool IsChromiumId(const std::string& id) {
    if (id.size() != 32)
        return false;
    for (char c : id)
        if (c < 'a' || c > 'p')
            return false;
    return true;
}

const char* kUsage = "usage: tesselbridge --install [--browser chromium|chrome|firefox|all] "
                     "[--extension-id ID]\n       tesselbridge --uninstall [--browser ...]\n";

} // namespace

std::vector<ManifestTarget> ManifestTargets(const std::string& browser, const std::string& home,
                                            const std::string& configHome) {
    const std::string config = configHome.empty() ? home + "/.config" : configHome;
    const ManifestTarget all[] = {
        {BrowserFamily::Chromium, "chromium", config + "/chromium/NativeMessagingHosts"},
        {BrowserFamily::Chrome, "chrome", config + "/google-chrome/NativeMessagingHosts"},
        {BrowserFamily::Firefox, "firefox", home + "/.mozilla/native-messaging-hosts"},
    };
    std::vector<ManifestTarget> out;
    for (const ManifestTarget& t : all)
        if (browser == "all" || browser == t.name)
            out.push_back(t);
    return out;
}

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

int RunManifestCommand(const std::vector<std::string>& args, const std::string& hostPath) {
    if (args.empty() || (args[0] != "--install" && args[0] != "--uninstall")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const bool install = args[0] == "--install";
    std::string browser = "all";
    std::string extensionId;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--browser" && i + 1 < args.size()) {
            browser = args[++i];
        } else if (args[i] == "--extension-id" && i + 1 < args.size() && install) {
            extensionId = args[++i];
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
        ManifestTargets(browser, home, configHome ? configHome : "");
    if (targets.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int rc = 0;
    for (const ManifestTarget& t : targets) {
        const std::string file = t.folder + "/" + kHostName + ".json";
        if (!install) {
            if (::unlink(file.c_str()) == 0)
                std::printf("removed %s\n", file.c_str());
            else if (errno != ENOENT)
                rc = 1;
            continue;
        }
        std::string id = extensionId;
        if (t.family == BrowserFamily::Firefox && id.empty())
            id = kDefaultFirefoxAddonId;
        if (t.family != BrowserFamily::Firefox && !IsChromiumId(id)) {
            if (browser != "all" || !extensionId.empty()) {
                std::fprintf(stderr,
                             "tesselbridge: %s needs --extension-id with the add-on's "
                             "32-letter id\n",
                             t.name.c_str());
                rc = 1;
            }
            continue;
        }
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
