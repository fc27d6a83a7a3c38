#pragma once

#include "app/OptionsSheet.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class CPortablePathResolver;

// The web browsers bookmarks open in. Browser ids are stored in bookmark files and settings:
// -1 the preferred browser of the settings, 0 the desktop's default browser, 1 to 11 the
// browsers the program has always known, 12 only the identity of a default browser that is
// Pale Moon, 13 to 17 the browsers Linux users run that the older list lacks.
namespace BrowserCatalogue {

constexpr int kPreferred = -1;
constexpr int kSystemDefault = 0;
constexpr int kInternetExplorer = 1;
constexpr int kOpera = 4;
constexpr int kFirefox = 7;
constexpr int kChrome = 8;
constexpr int kPaleMoon = 12;
constexpr int kChromium = 13;
constexpr int kLastId = 17;

// The order in which the pickers list the browsers: the desktop's default, the catalogue's
// browsers (in the order of the numbered text of names), then the Linux additions.
constexpr int kListOrder[] = {0, 1, 7, 8, 4, 10, 9, 11, 6, 3, 2, 5, 13, 14, 15, 16, 17};

// How a browser takes its switches.
enum class Family {
    Other,    // no known switches: the URL alone
    Firefox,  // --new-window, --new-tab; takes no "--" before a URL
    Chromium, // --new-window; a plain URL opens a tab; "--" ends the switches
};

// Browsers that are no longer made, and those made only for Windows: listed only when the
// obsolete browsers are included or when they have a location.
bool IsObsolete(int browserId);
bool IsWindowsOnly(int browserId);
// Whether a picker lists the browser.
bool IsListed(int browserId, bool includeObsolete, bool hasLocation);
// The display name (a line of the numbered text of browser names, or the name of a Linux
// addition); empty for unknown ids and for 12.
QString DisplayName(int browserId);
// The setting that holds the browser's location ("PathChrome"); empty for 0, 12 and unknown ids.
QString LocationName(int browserId);
// The service name a default browser of that id answers DDE requests on (kept for platforms
// that have DDE); empty when none.
QString DdeService(int browserId);
Family FamilyOf(int browserId);
// The names the browser's program has on Linux, most usual first.
QStringList ProgramNames(int browserId);

} // namespace BrowserCatalogue

// What discovery asks of the desktop; tests give a fake so that nothing depends on the
// browsers the machine has.
class IBrowserEnvironment {
public:
    virtual ~IBrowserEnvironment() = default;
    // The full path of an executable program of that name in a folder of PATH; empty when none.
    virtual QString FindOnPath(const QString& name) const = 0;
    // Runs a program with an argument vector (no shell) and gives its standard output; nothing
    // when it could not start, failed or took too long.
    virtual std::optional<QString> Run(const QString& program, const QStringList& args) const = 0;
    // The folders that hold desktop entry files (".desktop"), the user's own first.
    virtual QStringList ApplicationFolders() const = 0;
};

// The desktop as it is: QStandardPaths for PATH and the application folders, QProcess with a
// short time-out for commands.
class CSystemBrowserEnvironment final : public IBrowserEnvironment {
public:
    QString FindOnPath(const QString& name) const override;
    std::optional<QString> Run(const QString& program, const QStringList& args) const override;
    QStringList ApplicationFolders() const override;

    // The one instance the program uses.
    static CSystemBrowserEnvironment& Instance();
};

// The default web browser of the desktop as the catalogue sees it.
struct SDefaultBrowser {
    int Id = 0;          // the catalogue entry it was recognised as; 0 when none
    QString Location;    // its program
    QString DdeService;  // the DDE service derived from the program's name (may be empty)
    QString DesktopFile; // the desktop entry it came from
};

namespace BrowserCatalogue {

// The program of a desktop entry's Exec line (its first word, unquoted); empty when the text
// has no Exec line in its "Desktop Entry" group.
QString DesktopEntryProgram(const QString& desktopEntryText);

// The desktop's default browser: `xdg-settings get default-web-browser` names a desktop entry;
// its Exec line names the program (looked up on PATH when it has no folder). The id is the
// first location of the table (visited 11, 8, 5, 2, 10, 7, 4, 1, 9, 6, 3, 13...17) whose file
// name matches the program's, else the first browser whose Linux program names include it.
std::optional<SDefaultBrowser> FindDefaultBrowser(const std::map<int, QString>& locations,
                                                  const IBrowserEnvironment& env);

// The program location discovery suggests for a browser: for 0 the default browser's program,
// for the others the first of its Linux program names found on PATH; empty when none.
QString DiscoverBrowserLocation(int browserId, const IBrowserEnvironment& env);
QString DiscoverBrowserLocation(int browserId);

} // namespace BrowserCatalogue

// The default of every location setting when the settings are loaded.
class CBrowserDiscovery final : public IBrowserDiscovery {
public:
    explicit CBrowserDiscovery(
        const IBrowserEnvironment& env = CSystemBrowserEnvironment::Instance())
        : m_env(env) {}
    QString FindBrowser(int browserId) override {
        return BrowserCatalogue::DiscoverBrowserLocation(browserId, m_env);
    }

private:
    const IBrowserEnvironment& m_env;
};

// The catalogue over the settings: the location table, the preferred browser and the portable
// path resolver. The default browser is asked of the desktop once and then remembered until
// Refresh.
class CBrowserCatalogue {
public:
    // options: the settings (may be null: no locations, preferred browser 0); resolver: may be
    // null (locations used as stored).
    CBrowserCatalogue(const COptionsValues* options, const CPortablePathResolver* resolver,
                      const IBrowserEnvironment& env = CSystemBrowserEnvironment::Instance());

    // Forgets the remembered default browser.
    void Refresh();
    const std::optional<SDefaultBrowser>& DefaultBrowser() const;

    // -1 becomes the preferred browser.
    int ResolvePreferred(int browserId) const;
    // The program to start for a browser id: -1 the preferred browser, 0 the default browser's
    // program, 1 to 17 the location table; then through the portable path resolver. Empty when
    // the browser has no location.
    QString GetBrowserLocation(int browserId) const;
    QString GetBrowserDdeService(int browserId) const;

    const IBrowserEnvironment& Environment() const { return m_env; }
    const COptionsValues* Options() const { return m_options; }

private:
    const COptionsValues* m_options;
    const CPortablePathResolver* m_resolver;
    const IBrowserEnvironment& m_env;
    mutable bool m_defaultKnown = false;
    mutable std::optional<SDefaultBrowser> m_default;
};
