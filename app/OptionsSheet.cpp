/*
 * COptionsValues is read from and written to the store's "Settings" section through tables that
 * pair each value name with a pointer to a member. Load takes its fallbacks from a fresh
 * COptionsValues built for the same mode, brings numbers into their ranges, checks margins and
 * fills the browser paths from the store or from discovery, and then calls Apply. Save writes
 * every table entry inside one settings batch and returns the batch's result. ApplyDialogRules
 * enforces the rules between options, and ResetToDefaults restores the defaults while keeping the
 * window and page state.
 */
#include "app/OptionsSheet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Every value that this file reads or writes lives in this single section.
const QString kSettings = QStringLiteral("Settings");

struct BoolValue {
    const char* name;
    bool COptionsValues::*field;
};

// Every on/off value of "Settings" (defaults are the member initializers).
constexpr BoolValue kBools[] = {
    {"MinOnOpenBM", &COptionsValues::MinOnOpenBM},
    {"MinOnSwitch", &COptionsValues::MinOnSwitch},
    {"MinOnClose", &COptionsValues::MinOnClose},
    {"AlwaysOnTop", &COptionsValues::AlwaysOnTop},
    {"HideOnMin", &COptionsValues::HideOnMin},
    {"TrayIcon", &COptionsValues::TrayIcon},
    {"WatchDoc", &COptionsValues::WatchDoc},
    {"StartWithWindows", &COptionsValues::StartWithWindows},
    {"StartWithBrowser", &COptionsValues::StartWithBrowser},
    {"ExitWithBrowser", &COptionsValues::ExitWithBrowser},
    {"ExitOnIdle", &COptionsValues::ExitOnIdle},
    {"Splash", &COptionsValues::Splash},
    {"StartMin", &COptionsValues::StartMin},
    {"ReselectFolder", &COptionsValues::ReselectFolder},
    {"TrayBalloon", &COptionsValues::TrayBalloon},
    {"SetupWiz", &COptionsValues::SetupWiz},
    {"OpenNewWnd", &COptionsValues::OpenNewWnd},
    {"AddToIE", &COptionsValues::AddToIE},
    {"UseObsoleteBrowsers", &COptionsValues::UseObsoleteBrowsers},
    {"GridLines", &COptionsValues::GridLines},
    {"InfoTip", &COptionsValues::InfoTip},
    {"1Click", &COptionsValues::OneClick},
    {"ClkRenameBM", &COptionsValues::ClkRenameBM},
    {"EditOnDrop", &COptionsValues::EditOnDrop},
    {"SiteIconsFromWeb", &COptionsValues::SiteIconsFromWeb},
    {"PwdFallbackDomain", &COptionsValues::PwdFallbackDomain},
    {"PwdFallbackSelected", &COptionsValues::PwdFallbackSelected},
    {"FolderAutoSortByName", &COptionsValues::FolderAutoSortByName},
    {"FolderSingleExpand", &COptionsValues::FolderSingleExpand},
    {"EmptyTrashOnExit", &COptionsValues::EmptyTrashOnExit},
    {"FindBarListInteract", &COptionsValues::FindBarListInteract},
    {"FindBarFocus", &COptionsValues::FindBarFocus},
    {"FindBarBeep", &COptionsValues::FindBarBeep},
    {"FindBarHistory", &COptionsValues::FindBarHistory},
    {"FindBarClickLocate", &COptionsValues::FindBarClickLocate},
    {"AskDelBM", &COptionsValues::AskDelBM},
    {"AskDelFolder", &COptionsValues::AskDelFolder},
    {"AskMoveBM", &COptionsValues::AskMoveBM},
    {"AskMoveFolder", &COptionsValues::AskMoveFolder},
    {"AskBigOpen", &COptionsValues::AskBigOpen},
    {"SaveOnExit", &COptionsValues::SaveOnExit},
    {"AutoSave", &COptionsValues::AutoSave},
    {"BackupOnExit", &COptionsValues::BackupOnExit},
    {"BackupOnAutoSave", &COptionsValues::BackupOnAutoSave},
};

// Each kind selects a branch of InRange, which Load applies to every numeric value after reading
// it.
enum class Range { None, Clamp, Zoom, Compress, BrowserId };

struct IntValue {
    const char* name;
    int COptionsValues::*field;
    Range range;
    int min;
    int max;
};

// These bounds mark Range::None entries, for which InRange never looks at min or max.
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// Every numeric value of "Settings" (PortableIniVer is handled apart).
constexpr IntValue kInts[] = {
    {"OptionsVer", &COptionsValues::OptionsVer, Range::None, kMin, kMax},
    {"HKAddBookmark", &COptionsValues::HKAddBookmark, Range::None, kMin, kMax},
    {"HKAddBookmarkClipboard", &COptionsValues::HKAddBookmarkClipboard, Range::None, kMin, kMax},
    {"HKMainWnd", &COptionsValues::HKMainWnd, Range::None, kMin, kMax},
    {"HKUser", &COptionsValues::HKUser, Range::None, kMin, kMax},
    {"HKPwd", &COptionsValues::HKPwd, Range::None, kMin, kMax},
    {"HKCustom", &COptionsValues::HKCustom, Range::None, kMin, kMax},
    {"PrefBrowser", &COptionsValues::PrefBrowser, Range::BrowserId, 0,
     COptionsSheet::kLastBrowserId},
    {"InfoTipDur", &COptionsValues::InfoTipDur, Range::Clamp, 1, 1000},
    {"BookmarkPaneZoom", &COptionsValues::BookmarkPaneZoom, Range::Zoom, 100, 300},
    {"FolderPaneZoom", &COptionsValues::FolderPaneZoom, Range::Zoom, 100, 300},
    {"FindBarAutoFind", &COptionsValues::FindBarAutoFind, Range::Clamp, 0, 2},
    {"AskBigOpenVal", &COptionsValues::AskBigOpenVal, Range::Clamp, 1, 100},
    {"AutoSaveMins", &COptionsValues::AutoSaveMins, Range::Clamp, 1, 1000},
    {"CompressLvl", &COptionsValues::CompressLvl, Range::Compress, 0, 9},
    {"MaxBackups", &COptionsValues::MaxBackups, Range::Clamp, 1, 9},
    {"BackupToMethod", &COptionsValues::BackupToMethod, Range::Clamp, 0, 1},
    {"PrnFontSize", &COptionsValues::PrnFontSize, Range::Clamp, 4, 24},
    {"ImportIEFavDlgFlags", &COptionsValues::ImportIEFavDlgFlags, Range::None, kMin, kMax},
    {"PrnRange", &COptionsValues::PrnRange, Range::Clamp, 0, 2},
    {"PwdClipboardClearSecs", &COptionsValues::PwdClipboardClearSecs, Range::Clamp, 1, 3600},
};

struct TextValue {
    const char* name;
    QString COptionsValues::*field;
};

constexpr TextValue kTexts[] = {
    {"InfoBarTxt", &COptionsValues::InfoBarTxt},
    {"BackupStaticPath", &COptionsValues::BackupStaticPath},
    {"PrnTemplate", &COptionsValues::PrnTemplate},
    {"PrnFontName", &COptionsValues::PrnFontName},
};

struct MarginValue {
    const char* name;
    double COptionsValues::*field;
};

constexpr MarginValue kMargins[] = {
    {"PrnMarginL", &COptionsValues::PrnMarginL},
    {"PrnMarginT", &COptionsValues::PrnMarginT},
    {"PrnMarginR", &COptionsValues::PrnMarginR},
    {"PrnMarginB", &COptionsValues::PrnMarginB},
};

// Ids are not in ascending order and 12 is absent, in line with InRange rejecting 12; Load and
// Save walk the locations in this table order.
constexpr COptionsSheet::BrowserLocation kLocations[COptionsSheet::kBrowserLocations] = {
    {"PathIE", 1},
    {"PathNetscape", 2},
    {"PathNetscape7", 3},
    {"PathOpera", 4},
    {"PathNetCaptor", 5},
    {"PathMozilla", 6},
    {"PathFirefox", 7},
    {"PathChrome", 8},
    {"PathMaxthon", 9},
    {"PathMaxthon3", 11},
    {"PathSafari", 10},
    // The browsers Linux users run that the older list lacks.
    {"PathChromium", 13},
    {"PathBrave", 14},
    {"PathEdge", 15},
    {"PathVivaldi", 16},
    {"PathLibreWolf", 17},
};

// Clamp pins the value to its bounds, for example an InfoTipDur of 5000 becomes 1000; Zoom and
// Compress snap to allowed steps; a BrowserId value out of range, or 12, falls back to the default
// rather than the nearest bound.
int InRange(const IntValue& v, int value, int defaultValue) {
    switch (v.range) {
    case Range::None:
        return value;
    case Range::Clamp:
        return std::clamp(value, v.min, v.max);
    case Range::Zoom:
        return COptionsSheet::NearestZoom(value);
    case Range::Compress:
        return COptionsSheet::NearestCompressLevel(value);
    case Range::BrowserId:
        // 12 names a default browser only, never a choice.
        return value < v.min || value > v.max || value == 12 ? defaultValue : value;
    }
    return value;
}

// Margins are stored as text with three decimals, so 0.5 is written as "0.500".
QString MarginText(double value) {
    return QString::asprintf("%.3f", value);
}

} // namespace

// AddToIE defaults to on only for the installed mode; every other default comes from the member
// initializers.
COptionsValues::COptionsValues(bool portable) : AddToIE(!portable) {}

// Dependent options are forced off when the option they need is off, and the start/exit-with
// options are off in portable mode; four numbers are clamped to the same bounds as their kInts
// entries.
void COptionsValues::ApplyDialogRules(bool portable) {
    if (!TrayIcon)
        HideOnMin = false;
    if (OneClick)
        ClkRenameBM = false;
    if (portable) {
        StartWithWindows = false;
        StartWithBrowser = false;
        ExitWithBrowser = false;
    }
    InfoTipDur = std::clamp(InfoTipDur, 1, 1000);
    AskBigOpenVal = std::clamp(AskBigOpenVal, 1, 100);
    AutoSaveMins = std::clamp(AutoSaveMins, 1, 1000);
    MaxBackups = std::clamp(MaxBackups, 1, 9);
    if (PrnTemplate.size() > COptionsSheet::kPrnTemplateMax)
        PrnTemplate.truncate(COptionsSheet::kPrnTemplateMax);
}

COptionsSheet::COptionsSheet(ISettingsStore& store, bool portable)
    : COptionsValues(portable), m_store(&store), m_portable(portable) {}

const COptionsSheet::BrowserLocation (&COptionsSheet::BrowserLocations())[kBrowserLocations] {
    return kLocations;
}

QString COptionsSheet::LocationName(int browserId) {
    for (const BrowserLocation& l : kLocations)
        if (l.browserId == browserId)
            return QLatin1String(l.name);
    return QString();
}

// The value is clamped first, then rounded to the nearest 25 step above 100, with ties going up
// because of the +12: 137 gives (37 + 12) / 25 = 1, so 125, and 138 gives 50 / 25 = 2, so 150.
int COptionsSheet::NearestZoom(int value) {
    const int clamped = std::clamp(value, 100, 300);
    return 100 + ((clamped - 100 + 12) / 25) * 25;
}

// The distances are computed as long long so that values near the int limits cannot overflow; the
// strict comparison keeps the lower level on a tie, so 3 (two from 1 and two from 5) gives 1.
int COptionsSheet::NearestCompressLevel(int value) {
    static constexpr int kLevels[] = {0, 1, 5, 9};
    int best = 0;
    for (int level : kLevels) {
        const long long d = std::llabs(static_cast<long long>(value) - level);
        if (d < std::llabs(static_cast<long long>(value) - best))
            best = level;
    }
    return best;
}

// Only the COptionsValues part is reassigned, so the store, mode, applier and discovery stay as
// they were, and the two saved fields survive the reset.
void COptionsSheet::ResetToDefaults() {
    const bool keepVisible = KeepWindowVisible;
    const int startPage = StartPage;
    static_cast<COptionsValues&>(*this) = COptionsValues(m_portable);
    KeepWindowVisible = keepVisible;
    StartPage = startPage;
}

// Each read passes the fresh default as its fallback; booleans are true for any non-zero number,
// and PortableIniVer is read with a fallback of 0 and no range.
void COptionsSheet::Load() {
    const COptionsValues defaults(m_portable);
    ISettingsStore& s = *m_store;
    for (const BoolValue& v : kBools)
        this->*v.field = s.GetInt(kSettings, QLatin1String(v.name), defaults.*v.field) != 0;
    for (const IntValue& v : kInts)
        this->*v.field = InRange(v, s.GetInt(kSettings, QLatin1String(v.name), defaults.*v.field),
                                 defaults.*v.field);
    PortableIniVer = s.GetInt(kSettings, QStringLiteral("PortableIniVer"), 0);
    for (const TextValue& v : kTexts)
        this->*v.field = s.GetText(kSettings, QLatin1String(v.name), defaults.*v.field);
    if (PrnTemplate.size() > kPrnTemplateMax)
        PrnTemplate.truncate(kPrnTemplateMax);
    // A margin falls back to its default when its text is not a number, is not finite or is
    // negative, so "-1" gives the default.
    for (const MarginValue& v : kMargins) {
        const QString text =
            s.GetText(kSettings, QLatin1String(v.name), MarginText(defaults.*v.field));
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        this->*v.field = ok && std::isfinite(value) && value >= 0 ? value : defaults.*v.field;
    }
    BrowserPaths.clear();
    // Discovery runs for every location to supply the fallback, but a stored path wins over it;
    // when both are empty the browser gets no entry in BrowserPaths.
    for (const BrowserLocation& l : kLocations) {
        const QString found = m_discovery ? m_discovery->FindBrowser(l.browserId) : QString();
        const QString path = s.GetText(kSettings, QLatin1String(l.name), found);
        if (!path.isEmpty())
            BrowserPaths[l.browserId] = path;
    }
    Apply();
}

// Integers are written exactly as they are held, without InRange; the values only go to disk when
// the batch ends, and the result of End is returned.
bool COptionsSheet::Save() {
    ISettingsStore& s = *m_store;
    CSettingsBatch batch(s);
    for (const BoolValue& v : kBools)
        s.WriteInt(kSettings, QLatin1String(v.name), this->*v.field ? 1 : 0);
    for (const IntValue& v : kInts)
        s.WriteInt(kSettings, QLatin1String(v.name), this->*v.field);
    for (const TextValue& v : kTexts)
        s.WriteText(kSettings, QLatin1String(v.name), this->*v.field);
    for (const MarginValue& v : kMargins)
        s.WriteText(kSettings, QLatin1String(v.name), MarginText(this->*v.field));
    for (const BrowserLocation& l : kLocations) {
        const auto it = BrowserPaths.find(l.browserId);
        if (it != BrowserPaths.end() && !it->second.isEmpty())
            s.WriteText(kSettings, QLatin1String(l.name), it->second);
        else // a location the user cleared: discovery supplies it again next time
            s.DeleteValue(kSettings, QLatin1String(l.name));
    }
    return batch.End();
}

// Nothing is applied when no applier has been set; Load ends by calling this.
void COptionsSheet::Apply() {
    if (m_applier)
        m_applier->ApplyOptions(*this);
}
