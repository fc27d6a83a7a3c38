// The browser catalogue: names and list order, discovery on PATH, the desktop's default browser
// and the locations the launcher starts.

#include "BrowserFakes.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"

#include <gtest/gtest.h>

namespace {

// Ids 0 to 18 are checked against display name, settings key and obsolete flag; 12 and 18 have
// neither a name nor a key.
TEST(BrowserCatalogue, NamesObsoleteRuleAndLocationSettings) {
    const struct {
        int id;
        const char* name;
        const char* setting;
        bool obsolete; // listed only when included or with a location
    } cases[] = {
        {0, "<System default>", "", false},
        {1, "Internet Explorer", "PathIE", true},
        {2, "Netscape Browser 8", "PathNetscape", true},
        {3, "Netscape 7", "PathNetscape7", true},
        {4, "Opera", "PathOpera", false},
        {5, "NetCaptor", "PathNetCaptor", true},
        {6, "Mozilla", "PathMozilla", true},
        {7, "Mozilla Firefox", "PathFirefox", false},
        {8, "Google Chrome", "PathChrome", false},
        {9, "Maxthon2", "PathMaxthon", true},
        {10, "Safari", "PathSafari", true},
        {11, "Maxthon3", "PathMaxthon3", true},
        {12, "", "", false},
        {13, "Chromium", "PathChromium", false},
        {14, "Brave", "PathBrave", false},
        {15, "Microsoft Edge", "PathEdge", false},
        {16, "Vivaldi", "PathVivaldi", false},
        {17, "LibreWolf", "PathLibreWolf", false},
        {18, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(BrowserCatalogue::DisplayName(c.id), QString::fromUtf8(c.name));
        EXPECT_EQ(BrowserCatalogue::LocationName(c.id), QLatin1String(c.setting));
        EXPECT_EQ(BrowserCatalogue::IsObsolete(c.id), c.obsolete);
        // IsListed is true whenever either flag argument is true. With both false, only browsers
        // that are not obsolete are listed, and that includes 0, 12 and 18.
        EXPECT_TRUE(BrowserCatalogue::IsListed(c.id, true, false));
        EXPECT_TRUE(BrowserCatalogue::IsListed(c.id, false, true));
        EXPECT_EQ(BrowserCatalogue::IsListed(c.id, false, false), !c.obsolete);
    }
}

// Discovery searches PATH for Linux program names, so Firefox is found as firefox-esr and Chrome
// as google-chrome-stable. iexplore and palemoon are on PATH as well, yet id 1 finds nothing, and
// 12, 0 and the unknown 42 give an empty location.
TEST(BrowserCatalogue, DiscoveryFindsTheLinuxProgramNamesOnPath) {
    FakeBrowserEnvironment env;
    env.onPath = {{"firefox-esr", "/usr/bin/firefox-esr"},
                  {"chromium", "/usr/bin/chromium"},
                  {"google-chrome-stable", "/opt/google/chrome/google-chrome-stable"},
                  {"librewolf", "/usr/bin/librewolf"},
                  {"opera", "/usr/bin/opera"},
                  {"iexplore", "/usr/bin/iexplore"},
                  {"palemoon", "/usr/bin/palemoon"}};
    const struct {
        int id;
        const char* location;
    } cases[] = {
        {7, "/usr/bin/firefox-esr"},
        {8, "/opt/google/chrome/google-chrome-stable"},
        {4, "/usr/bin/opera"},
        {13, "/usr/bin/chromium"},
        {17, "/usr/bin/librewolf"},
        {14, ""}, // Brave is not installed
        {1, ""},  // Windows-only browsers are never discovered
        {12, ""}, // an identity only
        {0, ""},  // no default browser known
        {42, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCatalogue::DiscoverBrowserLocation(c.id, env), QLatin1String(c.location))
            << c.id;
}

// Only an Exec key inside the [Desktop Entry] group counts, with spaces around '=' allowed, and
// the program is its first word. A double-quoted word keeps its spaces and drops the backslashes
// before inner quotes, and a \s escape ends the word like a space. No Exec, or an Exec outside any
// group, gives an empty text.
TEST(BrowserCatalogue, DesktopEntryProgramIsTheFirstWordOfExec) {
    const struct {
        const char* text;
        const char* program;
    } cases[] = {
        {"[Desktop Entry]\nName=Firefox\nExec=firefox %u\n", "firefox"},
        {"[Desktop Entry]\nExec=\"/opt/My Browser/run\" --profile x %U\n", "/opt/My Browser/run"},
        {"[Desktop Entry]\nExec=\"/opt/a \\\"b\\\"/run\"\n", "/opt/a \"b\"/run"},
        {"[Desktop Entry]\nExec=/usr/bin/chromium\\s--flag\n", "/usr/bin/chromium"},
        {"[Desktop Action new]\nExec=other\n[Desktop Entry]\nExec = brave-browser\n",
         "brave-browser"},
        {"[Desktop Entry]\nTryExec=x\nName=No exec\n", ""},
        {"Exec=outside-a-group\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCatalogue::DesktopEntryProgram(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.program))
            << c.text;
}

// FindDefaultBrowser asks xdg-settings for a desktop entry name, ignoring the trailing newline,
// and reads that entry's Exec program. The id comes from a stored location with the same file
// name, from the entry's name, or from discovery on PATH; of ids 9 and 11 sharing a file name, 11
// wins, and an unknown program keeps id 0. The lookup fails when xdg-settings fails, when the
// entry is missing, when the answer holds a path, or when the program is not on PATH.
TEST(BrowserCatalogue, DefaultBrowserComesFromXdgSettingsAndItsDesktopEntry) {
    const struct {
        const char* name;
        std::optional<const char*> xdgAnswer;
        const char* entryName;
        const char* entry;
        std::map<int, QString> locations;
        bool found;
        int id;
        const char* location;
    } cases[] = {
        {"firefox by its location",
         "firefox-esr.desktop\n",
         "firefox-esr.desktop",
         "[Desktop Entry]\nExec=/usr/lib/firefox-esr/firefox-esr %u\n",
         {{7, "/usr/bin/firefox-esr"}},
         true,
         7,
         "/usr/lib/firefox-esr/firefox-esr"},
        {"looked up on PATH",
         "chromium.desktop",
         "chromium.desktop",
         "[Desktop Entry]\nExec=chromium %U\n",
         {},
         true,
         13,
         "/usr/bin/chromium"},
        {"same program name: Maxthon3 wins",
         "max.desktop",
         "max.desktop",
         "[Desktop Entry]\nExec=/opt/c/maxthon\n",
         {{9, "/opt/a/maxthon"}, {11, "/opt/b/maxthon"}},
         true,
         11,
         "/opt/c/maxthon"},
        {"unknown browser keeps id 0",
         "surf.desktop",
         "surf.desktop",
         "[Desktop Entry]\nExec=/usr/bin/surf %u\n",
         {},
         true,
         0,
         "/usr/bin/surf"},
        {"known by the desktop entry's name",
         "google-chrome.desktop",
         "google-chrome.desktop",
         "[Desktop Entry]\nExec=/opt/google/chrome/chrome %U\n",
         {},
         true,
         8,
         "/opt/google/chrome/chrome"},
        {"xdg-settings fails", std::nullopt, "x.desktop", "", {}, false, 0, ""},
        {"no such desktop entry",
         "gone.desktop",
         "other.desktop",
         "[Desktop Entry]\nExec=x\n",
         {},
         false,
         0,
         ""},
        {"a path is never read", "../../etc/passwd.desktop", "x.desktop", "", {}, false, 0, ""},
        {"program not on PATH",
         "w.desktop",
         "w.desktop",
         "[Desktop Entry]\nExec=nowhere %u\n",
         {},
         false,
         0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrowserEnvironment env;
        // Only chromium is on PATH, so "chromium" resolves and "nowhere" does not.
        env.onPath = {{"chromium", "/usr/bin/chromium"}};
        if (c.xdgAnswer)
            env.defaultBrowser = QString::fromUtf8(*c.xdgAnswer);
        env.AddDesktopEntry(QString::fromUtf8(c.entryName), c.entry);
        const auto found = BrowserCatalogue::FindDefaultBrowser(c.locations, env);
        ASSERT_EQ(found.has_value(), c.found);
        // xdg-settings runs exactly once per lookup, in the failing cases as well.
        ASSERT_EQ(env.runs.size(), 1u);
        EXPECT_EQ(env.runs[0], (QStringList{"xdg-settings", "get", "default-web-browser"}));
        if (!found)
            continue;
        EXPECT_EQ(found->Id, c.id);
        EXPECT_EQ(found->Location, QString::fromUtf8(c.location));
    }
}

// With a resolver rooted at /media/stick/Tessel, "./Browsers/chrome/chrome" becomes
// /media/stick/Tessel/Browsers/chrome/chrome and "../Shared/firefox" becomes
// /media/stick/Shared/firefox. Absolute paths stay as stored, and without a resolver the stored
// text comes back unchanged. Id -1 means PrefBrowser 8, and id 0 means the desktop default.
TEST(BrowserCatalogue, GetBrowserLocationResolvesPortablePaths) {
    QTemporaryDir store;
    COptionsValues options;
    options.PrefBrowser = 8;
    options.BrowserPaths = {{8, "./Browsers/chrome/chrome"},
                            {7, "../Shared/firefox"},
                            {13, "/usr/bin/chromium"},
                            {6, ""}};
    CPortablePathResolver resolver(QStringLiteral("/media/stick/Tessel"));
    FakeBrowserEnvironment env;
    env.defaultBrowser = QStringLiteral("ff.desktop");
    env.AddDesktopEntry(QStringLiteral("ff.desktop"), "[Desktop Entry]\nExec=/usr/bin/firefox\n");
    const struct {
        int id;
        bool withResolver;
        const char* location;
    } cases[] = {
        {8, true, "/media/stick/Tessel/Browsers/chrome/chrome"},
        {-1, true, "/media/stick/Tessel/Browsers/chrome/chrome"}, // the preferred browser
        {7, true, "/media/stick/Shared/firefox"},
        {13, true, "/usr/bin/chromium"},
        {8, false, "./Browsers/chrome/chrome"},
        {0, true, "/usr/bin/firefox"},
        {6, true, ""},
        {4, true, ""},
        {12, true, ""},
        {18, true, ""},
    };
    // An empty stored path (6) or no stored path (4, 12, 18) gives an empty location, because this
    // environment has nothing on PATH.
    for (const auto& c : cases) {
        CBrowserCatalogue catalogue(&options, c.withResolver ? &resolver : nullptr, env);
        EXPECT_EQ(catalogue.GetBrowserLocation(c.id), QLatin1String(c.location))
            << c.id << " " << c.withResolver;
    }
    // The program folder moved: the same stored text starts the program at its new place.
    CPortablePathResolver moved(QStringLiteral("/media/other/T"));
    CBrowserCatalogue catalogue(&options, &moved, env);
    EXPECT_EQ(catalogue.GetBrowserLocation(8),
              QStringLiteral("/media/other/T/Browsers/chrome/chrome"));
}

// The default-browser answer is kept per catalogue. GetBrowserLocation(0) and
// GetBrowserDdeService(0) share one xdg-settings run, even though none.desktop has no entry and
// the lookup fails. Refresh drops the answer, so the next lookup runs xdg-settings again.
TEST(BrowserCatalogue, TheDefaultBrowserIsAskedOnceUntilRefresh) {
    COptionsValues options;
    FakeBrowserEnvironment env;
    env.defaultBrowser = QStringLiteral("none.desktop");
    CBrowserCatalogue catalogue(&options, nullptr, env);
    catalogue.GetBrowserLocation(0);
    catalogue.GetBrowserDdeService(0);
    EXPECT_EQ(env.runs.size(), 1u);
    catalogue.Refresh();
    catalogue.GetBrowserLocation(0);
    EXPECT_EQ(env.runs.size(), 2u);
}

// Id -1 resolves to PrefBrowser 4 and gives "opera", while ids 8 and 13 have no service. Id 12 and
// the default browser, whose Exec program is palemoon, both give "Pale Moon".
TEST(BrowserCatalogue, DdeServices) {
    COptionsValues options;
    options.PrefBrowser = 4;
    FakeBrowserEnvironment env;
    env.defaultBrowser = QStringLiteral("pm.desktop");
    env.AddDesktopEntry(QStringLiteral("pm.desktop"),
                        "[Desktop Entry]\nExec=/opt/palemoon/palemoon\n");
    CBrowserCatalogue catalogue(&options, nullptr, env);
    const struct {
        int id;
        const char* service;
    } cases[] = {{-1, "opera"},     {1, "iexplore"}, {7, "Firefox"},  {8, ""},
                 {12, "Pale Moon"}, {13, ""},        {0, "Pale Moon"}};
    for (const auto& c : cases)
        EXPECT_EQ(catalogue.GetBrowserDdeService(c.id), QLatin1String(c.service)) << c.id;
}

} // namespace
