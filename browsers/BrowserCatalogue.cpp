/*
 * Maps the browser ids stored in settings and bookmark files to their properties through a fixed
 * table. It also finds the desktop's default browser and programs on PATH through an
 * IBrowserEnvironment, which tests can replace. FindDefaultBrowser asks xdg-settings for a desktop
 * entry id and reads that entry's Exec line with DesktopEntryProgram. It resolves the program on
 * PATH, then identifies it by file name against the location table and then against the table's
 * program names. CBrowserCatalogue adds the settings: it resolves -1 to the preferred browser,
 * caches the default-browser lookup until Refresh, and passes stored locations through the
 * portable path resolver.
 */
#include "browsers/BrowserCatalogue.h"

#include "app/OptionsSheet.h"
#include "app/PortablePathResolver.h"
#include "common/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <iterator>

namespace {

// Id of the string-table text whose lines are the browser names, one per position of kListOrder;
// DisplayName reads it.
constexpr int kStringBrowserNames = 340;

// Program slots left out of a row's initializer are null pointers, which ProgramNames skips.
struct SEntry {
    int id;
    const char* name; // display name of the Linux additions; nullptr: from the numbered text
    const char* dde;
    BrowserCatalogue::Family family;
    // Either obsolete or windowsOnly makes IsObsolete true; only windowsOnly drives IsWindowsOnly.
    bool obsolete;
    bool windowsOnly;
    const char* programs[3];
};

using BrowserCatalogue::Family;

// One row per browser id 1 to 17.
constexpr SEntry kEntries[] = {
    {1, nullptr, "iexplore", Family::Other, false, true, {}},
    {2, nullptr, "netscape browser", Family::Other, true, true, {}},
    {3, nullptr, "netscape6", Family::Other, true, true, {}},
    {4, nullptr, "opera", Family::Chromium, false, false, {"opera"}},
    {5, nullptr, "netcaptor-unused", Family::Other, true, true, {}},
    {6, nullptr, "mozilla", Family::Other, true, false, {"seamonkey"}},
    {7, nullptr, "Firefox", Family::Firefox, false, false, {"firefox", "firefox-esr"}},
    {8, nullptr, "", Family::Chromium, false, false, {"google-chrome", "google-chrome-stable"}},
    {9, nullptr, "", Family::Other, false, true, {}},
    {10, nullptr, "", Family::Other, false, true, {}},
    {11, nullptr, "", Family::Other, false, true, {}},
    {12, nullptr, "Pale Moon", Family::Firefox, false, false, {"palemoon"}},
    {13, "Chromium", "", Family::Chromium, false, false, {"chromium", "chromium-browser"}},
    {14, "Brave", "", Family::Chromium, false, false, {"brave-browser", "brave"}},
    {15,
     "Microsoft Edge",
     "",
     Family::Chromium,
     false,
     false,
     {"microsoft-edge", "microsoft-edge-stable"}},
    {16, "Vivaldi", "", Family::Chromium, false, false, {"vivaldi", "vivaldi-stable"}},
    {17, "LibreWolf", "", Family::Firefox, false, false, {"librewolf"}},
};

// Linear search of kEntries; gives nullptr for any id outside 1 to 17, including -1 and 0, and
// every lookup below treats that as having no entry.
const SEntry* Entry(int id) {
    for (const SEntry& e : kEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The order in which the default browser's program is matched with the location table: the
// later of two entries with the same program file name wins (Maxthon3 over Maxthon2).
constexpr int kMatchOrder[] = {11, 8, 5, 2, 10, 7, 4, 1, 9, 6, 3, 13, 14, 15, 16, 17};

// The DDE service of a default browser, from its program path.
struct SDdeRule {
    const char* part;
    const char* service;
};
// Rules are tried in order and the first substring hit wins; only PALEMOON lacks ".EXE", so it is
// the one rule a path without that extension can match, e.g. /usr/bin/palemoon gives "Pale Moon".
constexpr SDdeRule kDdeRules[] = {
    {"IEXPLORE.EXE", "iexplore"},
    {"NETSCAPE.EXE", "netscape browser"},
    {"NETSCP.EXE", "netscape6"},
    {"OPERA.EXE", "opera"},
    {"NETCAPTOR.EXE", "netcaptor-unused"},
    {"MOZILLA.EXE", "mozilla"},
    {"FIREFOX.EXE", "Firefox"},
    {"PALEMOON", "Pale Moon"},
};

// Drops the folders and only the last suffix: /usr/bin/google-chrome-stable gives
// google-chrome-stable, C:/Apps/firefox.exe gives firefox; program and locations are compared by
// this stem.
QString FileStem(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// Splits the value of an Exec key into its words by the desktop entry rules: words are
// separated by spaces; a word may be quoted with double quotes, inside which \" \` \$ \\ stand
// for the character.
QStringList ExecWords(const QString& value) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    // Example: "/opt/my app/run" --new %u gives the words /opt/my app/run, --new and %u.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (quoted) {
            // Inside quotes a backslash takes the next character literally; a backslash ending the
            // value is kept. Outside quotes a backslash is an ordinary character.
            if (c == u'\\' && i + 1 < value.size()) {
                word += value.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// The string escapes of a desktop entry value (\s \n \t \r \\).
QString UnescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        if (n == u's')
            out += u' ';
        else if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else {
            out += u'\\';
            out += n;
        }
    }
    return out;
}

} // namespace

namespace BrowserCatalogue {

// Windows-only browsers count as obsolete too; ids with no row (-1, 0, unknown) are not obsolete,
// so IsListed always lists them.
bool IsObsolete(int browserId) {
    const SEntry* e = Entry(browserId);
    return e && (e->obsolete || e->windowsOnly);
}

bool IsWindowsOnly(int browserId) {
    const SEntry* e = Entry(browserId);
    return e && e->windowsOnly;
}

bool IsListed(int browserId, bool includeObsolete, bool hasLocation) {
    return !IsObsolete(browserId) || includeObsolete || hasLocation;
}

QString DisplayName(int browserId) {
    if (const SEntry* e = Entry(browserId); e && e->name)
        return QLatin1String(e->name);
    // Line i names kListOrder[i]: id 7 sits at index 2 and takes the third line. Ids absent from
    // kListOrder, such as 12, or text with too few lines, give an empty name.
    const QStringList lines = StringTable::Text(kStringBrowserNames).split(u'\n');
    for (qsizetype i = 0; i < qsizetype(std::size(kListOrder)) && i < lines.size(); ++i)
        if (kListOrder[i] == browserId)
            return lines[i];
    return QString();
}

QString LocationName(int browserId) {
    return COptionsSheet::LocationName(browserId);
}

QString DdeService(int browserId) {
    const SEntry* e = Entry(browserId);
    return e ? QLatin1String(e->dde) : QString();
}

Family FamilyOf(int browserId) {
    const SEntry* e = Entry(browserId);
    return e ? e->family : Family::Other;
}

QStringList ProgramNames(int browserId) {
    QStringList names;
    if (const SEntry* e = Entry(browserId))
        for (const char* p : e->programs)
            if (p)
                names << QLatin1String(p);
    return names;
}

QString DesktopEntryProgram(const QString& text) {
    bool inGroup = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header, such as a desktop action, turns matching off; lines before
            // the first header are ignored.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || !line.startsWith(QLatin1String("Exec")))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The key must be exactly Exec once trimmed: ExecOther= is skipped, "Exec =" is accepted.
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        // The first matching Exec line decides, even if it yields no words.
        const QStringList words = ExecWords(UnescapeValue(line.mid(eq + 1).trimmed()));
        return words.isEmpty() ? QString() : words.first();
    }
    return QString();
}

std::optional<SDefaultBrowser> FindDefaultBrowser(const std::map<int, QString>& locations,
                                                  const IBrowserEnvironment& env) {
    const std::optional<QString> answer =
        env.Run(QStringLiteral("xdg-settings"),
                {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    // Each failure up to the program lookup gives nullopt; past it a result is always returned,
    // with Id 0 when unrecognised.
    if (!answer)
        return std::nullopt;
    const QString desktopFile = answer->trimmed();
    // A desktop file id, never a path: nothing outside the application folders is read.
    if (desktopFile.isEmpty() || desktopFile.contains(u'/') ||
        !desktopFile.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    QString program;
    // The first folder whose file opens is used even if its Exec line gives nothing; at most 1 MiB
    // is read.
    for (const QString& folder : env.ApplicationFolders()) {
        QFile file(QDir(folder).filePath(desktopFile));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        program = DesktopEntryProgram(QString::fromUtf8(file.read(1 << 20)));
        break;
    }
    if (program.isEmpty())
        return std::nullopt;
    // A bare name is resolved on PATH; a program with a folder is kept as written, unchecked.
    if (!program.contains(u'/'))
        program = env.FindOnPath(program);
    if (program.isEmpty())
        return std::nullopt;

    SDefaultBrowser found;
    found.Location = program;
    found.DesktopFile = desktopFile;
    const QString stem = FileStem(program);
    // Case-insensitive stem comparison: location /usr/lib/firefox/firefox and program
    // /usr/bin/firefox both give firefox. Empty locations never match.
    for (int id : kMatchOrder) {
        const auto it = locations.find(id);
        if (it != locations.end() && !it->second.isEmpty() &&
            FileStem(it->second).compare(stem, Qt::CaseInsensitive) == 0) {
            found.Id = id;
            break;
        }
    }
    // Falls back to program names, matching either the program's stem or the desktop id without
    // ".desktop": firefox-esr.desktop gives firefox-esr, one of id 7's names.
    if (found.Id == 0) {
        const QString entryStem = desktopFile.chopped(int(qstrlen(".desktop")));
        for (int id : kMatchOrder) {
            const QStringList names = ProgramNames(id);
            if (names.contains(stem, Qt::CaseInsensitive) ||
                names.contains(entryStem, Qt::CaseInsensitive)) {
                found.Id = id;
                break;
            }
        }
    }
    const QString upper = program.toUpper();
    for (const SDdeRule& rule : kDdeRules)
        if (upper.contains(QLatin1String(rule.part))) {
            found.DdeService = QLatin1String(rule.service);
            break;
        }
    // On Linux the program names carry no ".exe"; the browser's family name gives the service.
    if (found.DdeService.isEmpty()) {
        if (upper.contains(QLatin1String("FIREFOX")))
            found.DdeService = QStringLiteral("Firefox");
        else if (upper.contains(QLatin1String("OPERA")))
            found.DdeService = QStringLiteral("opera");
    }
    return found;
}

QString DiscoverBrowserLocation(int browserId, const IBrowserEnvironment& env) {
    if (browserId == kSystemDefault) {
        // No location table is passed, since only the program path is needed.
        const auto found = FindDefaultBrowser({}, env);
        return found ? found->Location : QString();
    }
    // Id 12 is never discovered and gets an empty suggestion.
    if (browserId == kPaleMoon)
        return QString();
    for (const QString& name : ProgramNames(browserId)) {
        const QString path = env.FindOnPath(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString DiscoverBrowserLocation(int browserId) {
    return DiscoverBrowserLocation(browserId, CSystemBrowserEnvironment::Instance());
}

} // namespace BrowserCatalogue

QString CSystemBrowserEnvironment::FindOnPath(const QString& name) const {
    // Empty names and names with a slash give an empty result instead of being checked as a path.
    if (name.isEmpty() || name.contains(u'/'))
        return QString();
    return QStandardPaths::findExecutable(name);
}

std::optional<QString> CSystemBrowserEnvironment::Run(const QString& program,
                                                      const QStringList& args) const {
    // Only programs found on PATH are started.
    const QString path = FindOnPath(program);
    if (path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(path, args, QIODevice::ReadOnly);
    // Waits up to 3 s to start and 5 s to finish; an overrunning child is killed and given 1 s
    // before nullopt is returned.
    if (!process.waitForStarted(3000))
        return std::nullopt;
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // A crash or non-zero exit counts as no answer; standard output is decoded with the local
    // 8-bit encoding.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList CSystemBrowserEnvironment::ApplicationFolders() const {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

CSystemBrowserEnvironment& CSystemBrowserEnvironment::Instance() {
    static CSystemBrowserEnvironment instance;
    return instance;
}

// options and resolver are borrowed and may be null; env is held by reference and must outlive the
// catalogue.
CBrowserCatalogue::CBrowserCatalogue(const COptionsValues* options,
                                     const CPortablePathResolver* resolver,
                                     const IBrowserEnvironment& env)
    : m_options(options), m_resolver(resolver), m_env(env) {}

void CBrowserCatalogue::Refresh() {
    m_defaultKnown = false;
    m_default.reset();
}

const std::optional<SDefaultBrowser>& CBrowserCatalogue::DefaultBrowser() const {
    // The mutable cache lets a const call fill it; a failed lookup is cached as nullopt and not
    // retried until Refresh.
    if (!m_defaultKnown) {
        // Without settings an empty table is passed, so the Id can only come from program names.
        static const std::map<int, QString> kNone;
        m_default = BrowserCatalogue::FindDefaultBrowser(
            m_options ? m_options->BrowserPaths : kNone, m_env);
        m_defaultKnown = true;
    }
    return m_default;
}

int CBrowserCatalogue::ResolvePreferred(int browserId) const {
    // Without settings -1 resolves to 0, the desktop default; other ids pass through unchanged.
    return browserId == BrowserCatalogue::kPreferred ? (m_options ? m_options->PrefBrowser : 0)
                                                     : browserId;
}

QString CBrowserCatalogue::GetBrowserLocation(int browserId) const {
    const int id = ResolvePreferred(browserId);
    QString location;
    if (id == BrowserCatalogue::kSystemDefault) {
        if (DefaultBrowser())
            location = DefaultBrowser()->Location;
    } else if (id > 0 && id <= BrowserCatalogue::kLastId && m_options) {
        const auto it = m_options->BrowserPaths.find(id);
        if (it != m_options->BrowserPaths.end())
            location = it->second;
    }
    if (location.isEmpty() || !m_resolver)
        return location;
    // An empty resolver result leaves the stored location in use.
    const QString resolved = m_resolver->Resolve(location);
    return resolved.isEmpty() ? location : resolved;
}

QString CBrowserCatalogue::GetBrowserDdeService(int browserId) const {
    const int id = ResolvePreferred(browserId);
    if (id == BrowserCatalogue::kSystemDefault)
        return DefaultBrowser() ? DefaultBrowser()->DdeService : QString();
    // Only ids 1 to 7 and 12 have services: -1 with preferred browser 7 gives "Firefox"; 8 gives
    // empty.
    if ((id >= 1 && id <= 7) || id == BrowserCatalogue::kPaleMoon)
        return BrowserCatalogue::DdeService(id);
    return QString();
}
