/*
 * Tests COptionsSheet, which loads option values from the "Settings" section of an ISettingsStore,
 * moves them into their ranges, writes them back in one batch and passes them to an
 * IOptionsApplier hook. Each fixture test works on a fresh INI file in its own temporary folder.
 * The helpers compare every stored value by name against a table of defaults, count calls into the
 * apply hook, answer browser lookups for only two ids, and count how many writes would reach the
 * disk. The Hotkey test pins how modifiers and key are packed into one value, which the hotkey
 * defaults rely on.
 */
#include "SettingsTestFiles.h"
#include "app/IniSettingsStore.h"
#include "app/OptionsSheet.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every option value lives in this one section, and the helpers and tests read it back by this
// name.
const QString kSec = QStringLiteral("Settings");

// Every value of "Settings" as the defaults are stored (outside portable mode).
QMap<QString, QString> DefaultStoredValues() {
    QMap<QString, QString> v;
    // Names listed here are stored as 1 after Load and Save of a fresh non-portable sheet. The
    // test compares whole maps, so a missing or extra name fails it just as a wrong value does.
    for (const char* on : {"MinOnClose",
                           "HideOnMin",
                           "TrayIcon",
                           "StartWithWindows",
                           "Splash",
                           "ReselectFolder",
                           "TrayBalloon",
                           "SetupWiz",
                           "AddToIE",
                           "InfoTip",
                           "ClkRenameBM",
                           "EditOnDrop",
                           "PwdFallbackSelected",
                           "FolderAutoSortByName",
                           "FindBarListInteract",
                           "FindBarBeep",
                           "FindBarHistory",
                           "AskDelBM",
                           "AskDelFolder",
                           "AskMoveBM",
                           "AskMoveFolder",
                           "AskBigOpen",
                           "SaveOnExit",
                           "AutoSave",
                           "BackupOnExit",
                           "SiteIconsFromWeb"})
        v[QLatin1String(on)] = QStringLiteral("1");
    // These are stored as 0, which for the hotkey, browser, method and version entries is a number
    // rather than an off switch.
    for (const char* off : {"MinOnOpenBM",
                            "MinOnSwitch",
                            "AlwaysOnTop",
                            "WatchDoc",
                            "StartWithBrowser",
                            "ExitWithBrowser",
                            "ExitOnIdle",
                            "StartMin",
                            "OpenNewWnd",
                            "UseObsoleteBrowsers",
                            "GridLines",
                            "1Click",
                            "PwdFallbackDomain",
                            "FolderSingleExpand",
                            "EmptyTrashOnExit",
                            "FindBarFocus",
                            "FindBarClickLocate",
                            "BackupOnAutoSave",
                            "OptionsVer",
                            "HKAddBookmark",
                            "HKAddBookmarkClipboard",
                            "HKMainWnd",
                            "PrefBrowser",
                            "BackupToMethod"})
        v[QLatin1String(off)] = QStringLiteral("0");
    // Hotkey defaults are stored as the decimal integer of the packed value, so
    // Hotkey::CtrlShiftF1 appears as 393328.
    v[QStringLiteral("HKUser")] = QStringLiteral("393328");   // 0x60070
    v[QStringLiteral("HKPwd")] = QStringLiteral("393329");    // 0x60071
    v[QStringLiteral("HKCustom")] = QStringLiteral("393330"); // 0x60072
    v[QStringLiteral("InfoTipDur")] = QStringLiteral("10");
    v[QStringLiteral("BookmarkPaneZoom")] = QStringLiteral("100");
    v[QStringLiteral("FolderPaneZoom")] = QStringLiteral("100");
    v[QStringLiteral("FindBarAutoFind")] = QStringLiteral("1");
    v[QStringLiteral("AskBigOpenVal")] = QStringLiteral("6");
    v[QStringLiteral("AutoSaveMins")] = QStringLiteral("10");
    v[QStringLiteral("CompressLvl")] = QStringLiteral("1");
    v[QStringLiteral("MaxBackups")] = QStringLiteral("3");
    v[QStringLiteral("PrnFontSize")] = QStringLiteral("10");
    v[QStringLiteral("ImportIEFavDlgFlags")] = QStringLiteral("1");
    v[QStringLiteral("PrnRange")] = QStringLiteral("1");
    v[QStringLiteral("PwdClipboardClearSecs")] = QStringLiteral("30");
    // Text values are compared in their stored form, exactly as Save writes them.
    v[QStringLiteral("InfoBarTxt")] = QStringLiteral("%21  >  %2  %3");
    v[QStringLiteral("BackupStaticPath")] = QString();
    // The template is listed under the name PrnTemplate|ex, and its stored form spells each line
    // break as a backslash escape, so the test pins that encoding rather than the in-memory text.
    v[QStringLiteral("PrnTemplate|ex")] = QStringLiteral("%1\\r\\n%2\\r\\n\\r\\n");
    v[QStringLiteral("PrnFontName")] = QStringLiteral("Courier");
    // Margins are doubles written with three decimals, so the 0.5 default is stored as 0.500.
    for (const char* margin : {"PrnMarginL", "PrnMarginT", "PrnMarginR", "PrnMarginB"})
        v[QLatin1String(margin)] = QStringLiteral("0.500");
    return v;
}

// Collects the stored form of each name the store lists in the section. A listed name with no
// stored form becomes <absent>, so it shows up as a mismatch instead of being dropped.
QMap<QString, QString> StoredValues(const ISettingsStore& store) {
    QMap<QString, QString> v;
    for (const QString& name : store.ValueNames(kSec))
        v[name] = store.StoredForm(kSec, name).value_or(QStringLiteral("<absent>"));
    return v;
}

// Records how often the sheet invokes its apply hook and the AutoSaveMins the hook saw last, which
// shows that the hook receives freshly loaded values.
class CountingApplier : public IOptionsApplier {
public:
    void ApplyOptions(const COptionsSheet& options) override {
        ++calls;
        lastAutoSaveMins = options.AutoSaveMins;
    }
    int calls = 0;
    int lastAutoSaveMins = 0;
};

class FakeDiscovery : public IBrowserDiscovery {
public:
    // Records every id it is asked for, in order, and reports a location only for ids 7 and 8.
    // Every other id gets an empty string, meaning not found.
    QString FindBrowser(int browserId) override {
        asked.push_back(browserId);
        if (browserId == 7 || browserId == 8)
            return QStringLiteral("/usr/bin/found-%1").arg(browserId);
        return QString();
    }
    std::vector<int> asked;
};

// Passes everything to a real store and counts the writes that reach the disk.
class CountingStore : public ISettingsStore {
public:
    // Holds a reference, so the inner store must outlive this wrapper.
    explicit CountingStore(ISettingsStore& inner) : m_inner(inner) {}
    std::optional<int> ReadInt(const QString& s, const QString& n) const override {
        return m_inner.ReadInt(s, n);
    }
    std::optional<QString> ReadText(const QString& s, const QString& n) const override {
        return m_inner.ReadText(s, n);
    }
    std::optional<QByteArray> ReadBinary(const QString& s, const QString& n) const override {
        return m_inner.ReadBinary(s, n);
    }
    // Each mutating call goes through Count, which counts it as a disk write only when no batch is
    // open.
    bool WriteInt(const QString& s, const QString& n, int v) override {
        Count();
        return m_inner.WriteInt(s, n, v);
    }
    bool WriteText(const QString& s, const QString& n, const std::optional<QString>& t) override {
        Count();
        return m_inner.WriteText(s, n, t);
    }
    bool WriteBinary(const QString& s, const QString& n, const QByteArray& b) override {
        Count();
        return m_inner.WriteBinary(s, n, b);
    }
    bool DeleteValue(const QString& s, const QString& n) override {
        Count();
        return m_inner.DeleteValue(s, n);
    }
    bool DeleteSection(const QString& s) override {
        Count();
        return m_inner.DeleteSection(s);
    }
    QStringList Sections() const override { return m_inner.Sections(); }
    QStringList ValueNames(const QString& s) const override { return m_inner.ValueNames(s); }
    std::optional<QString> StoredForm(const QString& s, const QString& n) const override {
        return m_inner.StoredForm(s, n);
    }
    // Batches may nest. Only the depth is tracked here, and the inner store still sees every call.
    void BeginBatch() override {
        ++m_depth;
        m_inner.BeginBatch();
    }
    // Closing the outermost batch counts as one disk write, however many writes the batch held, so
    // a Save that batches everything yields exactly 1.
    bool EndBatch() override {
        if (--m_depth == 0)
            ++diskWrites;
        return m_inner.EndBatch();
    }
    int diskWrites = 0;

private:
    void Count() {
        if (m_depth == 0)
            ++diskWrites;
    }
    ISettingsStore& m_inner;
    // Number of open batches; at 0, each write counts as going straight to disk.
    int m_depth = 0;
};

// Gives each test its own empty temporary folder, so the INI file starts absent and is removed
// along with the fixture.
class OptionsSheetTest : public ::testing::Test {
protected:
    QString File() const { return dir.filePath(QStringLiteral("options.dat")); }
    QTemporaryDir dir;
};

} // namespace

// A hotkey packs the modifier flags above bit 16 and the virtual key in the low 16 bits, so
// 0x60072 splits into modifiers 6 and key 0x72.
TEST(Hotkey, ValueHoldsModifiersHighAndKeyLow) {
    EXPECT_EQ(Hotkey::Make(Hotkey::ModControl | Hotkey::ModShift, 0x70), Hotkey::CtrlShiftF1);
    EXPECT_EQ(Hotkey::CtrlShiftF2, 0x60071);
    EXPECT_EQ(Hotkey::CtrlShiftF3, 0x60072);
    EXPECT_EQ(Hotkey::Modifiers(0x60072), 6);
    EXPECT_EQ(Hotkey::VirtualKey(0x60072), 0x72);
}

// Load on a file that does not exist leaves every default in place, and Save must then write
// exactly the DefaultStoredValues table, with no more and no fewer names.
TEST_F(OptionsSheetTest, DefaultsAreStoredUnderTheirNames) {
    CIniSettingsStore store(File());
    COptionsSheet sheet(store, false);
    sheet.Load();
    EXPECT_FALSE(sheet.KeepWindowVisible);
    EXPECT_EQ(sheet.StartPage, 0);
    EXPECT_TRUE(sheet.BrowserPaths.empty());
    ASSERT_TRUE(sheet.Save());
    EXPECT_EQ(StoredValues(store), DefaultStoredValues());
}

TEST_F(OptionsSheetTest, PortableModeDefaultsAddToIEOff) {
    // Only the portable flag changes an expected value here; the rest of the table matches the
    // non-portable defaults.
    CIniSettingsStore store(File(), 4095);
    COptionsSheet sheet(store, true);
    sheet.Load();
    EXPECT_FALSE(sheet.AddToIE);
    // A non-portable sheet has AddToIE on straight from its constructor, before any Load, so
    // defaults are set at construction.
    EXPECT_TRUE(COptionsSheet(store, false).AddToIE);
    ASSERT_TRUE(sheet.Save());
    QMap<QString, QString> expected = DefaultStoredValues();
    expected[QStringLiteral("AddToIE")] = QStringLiteral("0");
    EXPECT_EQ(StoredValues(store), expected);
}

// Every field gets a non-default value. A second sheet that loads the same file and saves again
// must then reproduce the file byte for byte, which shows that Load reads back everything Save
// writes.
TEST_F(OptionsSheetTest, SaveAndLoadRoundTripEveryField) {
    CIniSettingsStore store(File(), 4095);
    COptionsSheet a(store, true);
    a.Load();
    // Flip every on/off value and give every number and text a non-default value.
    a.MinOnOpenBM = a.MinOnSwitch = a.AlwaysOnTop = a.WatchDoc = true;
    a.MinOnClose = a.HideOnMin = a.TrayIcon = false;
    // A tab and multi-byte UTF-8 text check that text values survive escaping and encoding.
    a.InfoBarTxt = QString::fromUtf8("%1\t\xE2\x86\x92 %2");
    a.StartWithWindows = a.Splash = a.ReselectFolder = a.TrayBalloon = a.SetupWiz = false;
    a.StartWithBrowser = a.ExitWithBrowser = a.ExitOnIdle = a.StartMin = true;
    a.OptionsVer = 2;
    a.HKAddBookmark = Hotkey::Make(Hotkey::ModControl | Hotkey::ModAlt, 'B');
    a.HKAddBookmarkClipboard = Hotkey::Make(Hotkey::ModWin, 'V');
    a.HKMainWnd = Hotkey::Make(Hotkey::ModShift, 0x7B);
    // Zero for HKUser checks that an unset hotkey survives the round trip, since b's save must
    // match the file byte for byte.
    a.HKUser = 0;
    a.HKPwd = Hotkey::CtrlShiftF3;
    a.HKCustom = Hotkey::CtrlShiftF1;
    a.PrefBrowser = 7;
    a.OpenNewWnd = a.AddToIE = a.UseObsoleteBrowsers = true;
    // Only ids 1, 8, 10 and 11 get locations, so Save must write exactly their Path entries. Id 7
    // is left out to show that an absent id writes no entry.
    a.BrowserPaths = {{1, QStringLiteral("/usr/bin/ie")},
                      {8, QStringLiteral("./Browsers/chrome")},
                      {10, QStringLiteral("/opt/safari")},
                      {11, QStringLiteral("/opt/maxthon3")}};
    a.GridLines = a.OneClick = a.PwdFallbackDomain = a.FolderSingleExpand = true;
    a.InfoTip = a.ClkRenameBM = a.EditOnDrop = a.PwdFallbackSelected = false;
    a.InfoTipDur = 1000;
    a.BookmarkPaneZoom = 275;
    a.FolderPaneZoom = 125;
    a.FolderAutoSortByName = false;
    a.EmptyTrashOnExit = true;
    a.FindBarAutoFind = 2;
    a.FindBarListInteract = a.FindBarBeep = a.FindBarHistory = false;
    a.FindBarFocus = a.FindBarClickLocate = true;
    a.AskDelBM = a.AskDelFolder = a.AskMoveBM = a.AskMoveFolder = a.AskBigOpen = false;
    a.AskBigOpenVal = 100;
    a.SaveOnExit = a.AutoSave = a.BackupOnExit = false;
    a.AutoSaveMins = 1;
    a.CompressLvl = 9;
    a.BackupOnAutoSave = true;
    a.MaxBackups = 9;
    a.BackupToMethod = 1;
    a.BackupStaticPath = QStringLiteral("../Backups");
    a.PrnTemplate = QStringLiteral("%1 - %2\r\n");
    a.PrnMarginL = 0.25;
    a.PrnMarginT = 1.0;
    a.PrnMarginR = 0.125;
    a.PrnMarginB = 2.5;
    // Leading and trailing spaces must be kept, which the check on b.PrnFontName confirms below.
    a.PrnFontName = QStringLiteral("  Mono Sans ");
    a.PrnFontSize = 24;
    a.ImportIEFavDlgFlags = 6;
    a.PrnRange = 2;
    ASSERT_TRUE(a.Save());
    // The raw file uses CRLF line ends, so each searched entry is framed by them to match a whole
    // line.
    const QByteArray file = ReadFileBytes(File());
    EXPECT_TRUE(file.contains("\r\nPrnMarginR=0.125\r\n"));
    EXPECT_TRUE(file.contains("\r\nPathSafari=/opt/safari\r\n"));
    EXPECT_TRUE(file.contains("\r\nPathMaxthon3=/opt/maxthon3\r\n"));
    EXPECT_FALSE(file.contains("PathFirefox"));

    COptionsSheet b(store, true);
    b.Load();
    ASSERT_TRUE(b.Save());
    // Identical bytes after b's save show that Save output depends only on the loaded values, with
    // fixed order and formatting.
    EXPECT_EQ(ReadFileBytes(File()), file);
    EXPECT_EQ(b.InfoBarTxt, a.InfoBarTxt);
    EXPECT_EQ(b.PrnFontName, a.PrnFontName);
    EXPECT_EQ(b.BrowserPaths, a.BrowserPaths);
    EXPECT_EQ(b.HKAddBookmarkClipboard, a.HKAddBookmarkClipboard);
    EXPECT_DOUBLE_EQ(b.PrnMarginR, 0.125);
    EXPECT_TRUE(b.OneClick);
    EXPECT_FALSE(b.ClkRenameBM);
}

TEST_F(OptionsSheetTest, LoadMovesValuesIntoTheirRanges) {
    // Plain ranges clamp to their bounds, so InfoTipDur 5000 gives 1000 and 0 gives 1. CompressLvl
    // lands on one of 0, 1, 5 and 9: 2 and 3 give 1, 4 to 7 give 5, and 8 and above give 9. The
    // pane zooms stay within 100 to 300, so 130 gives 125 and 140 gives 150. PrefBrowser 12 is
    // rejected like 18, since 12 has no location name below. A non-number falls back to its
    // default, and HKUser keeps -1 unclamped.
    struct Case {
        const char* name;
        const char* stored;
        // Pointer to an int member of COptionsValues, read below as sheet.*field.
        int COptionsValues::*field;
        int expected;
    } cases[] = {
        {"InfoTipDur", "0", &COptionsValues::InfoTipDur, 1},
        {"InfoTipDur", "5000", &COptionsValues::InfoTipDur, 1000},
        {"InfoTipDur", "-3", &COptionsValues::InfoTipDur, 1},
        {"InfoTipDur", "33", &COptionsValues::InfoTipDur, 33},
        {"AutoSaveMins", "0", &COptionsValues::AutoSaveMins, 1},
        {"AutoSaveMins", "1001", &COptionsValues::AutoSaveMins, 1000},
        {"MaxBackups", "0", &COptionsValues::MaxBackups, 1},
        {"MaxBackups", "10", &COptionsValues::MaxBackups, 9},
        {"AskBigOpenVal", "0", &COptionsValues::AskBigOpenVal, 1},
        {"AskBigOpenVal", "101", &COptionsValues::AskBigOpenVal, 100},
        {"BookmarkPaneZoom", "90", &COptionsValues::BookmarkPaneZoom, 100},
        {"BookmarkPaneZoom", "130", &COptionsValues::BookmarkPaneZoom, 125},
        {"BookmarkPaneZoom", "140", &COptionsValues::BookmarkPaneZoom, 150},
        {"BookmarkPaneZoom", "1000", &COptionsValues::BookmarkPaneZoom, 300},
        {"FolderPaneZoom", "-100", &COptionsValues::FolderPaneZoom, 100},
        {"FolderPaneZoom", "225", &COptionsValues::FolderPaneZoom, 225},
        {"CompressLvl", "-1", &COptionsValues::CompressLvl, 0},
        {"CompressLvl", "2", &COptionsValues::CompressLvl, 1},
        {"CompressLvl", "3", &COptionsValues::CompressLvl, 1},
        {"CompressLvl", "4", &COptionsValues::CompressLvl, 5},
        {"CompressLvl", "6", &COptionsValues::CompressLvl, 5},
        {"CompressLvl", "7", &COptionsValues::CompressLvl, 5},
        {"CompressLvl", "8", &COptionsValues::CompressLvl, 9},
        {"CompressLvl", "100", &COptionsValues::CompressLvl, 9},
        {"CompressLvl", "5", &COptionsValues::CompressLvl, 5},
        {"FindBarAutoFind", "3", &COptionsValues::FindBarAutoFind, 2},
        {"FindBarAutoFind", "-1", &COptionsValues::FindBarAutoFind, 0},
        {"PrefBrowser", "12", &COptionsValues::PrefBrowser, 0},
        {"PrefBrowser", "-1", &COptionsValues::PrefBrowser, 0},
        {"PrefBrowser", "11", &COptionsValues::PrefBrowser, 11},
        {"PrefBrowser", "17", &COptionsValues::PrefBrowser, 17},
        {"PrefBrowser", "18", &COptionsValues::PrefBrowser, 0},
        {"PrnFontSize", "2", &COptionsValues::PrnFontSize, 4},
        {"PrnFontSize", "30", &COptionsValues::PrnFontSize, 24},
        {"PrnRange", "5", &COptionsValues::PrnRange, 2},
        {"PwdClipboardClearSecs", "0", &COptionsValues::PwdClipboardClearSecs, 1},
        {"PwdClipboardClearSecs", "99999", &COptionsValues::PwdClipboardClearSecs, 3600},
        {"BackupToMethod", "2", &COptionsValues::BackupToMethod, 1},
        {"AutoSaveMins", "junk", &COptionsValues::AutoSaveMins, 10},
        {"HKUser", "-1", &COptionsValues::HKUser, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        // Rewrites the whole file for each case, so no value from an earlier case can leak into
        // the next one.
        ASSERT_TRUE(WriteFileBytes(File(), QByteArray("[Settings]\r\n") + c.name + "=" + c.stored));
        CIniSettingsStore store(File());
        COptionsSheet sheet(store, false);
        sheet.Load();
        EXPECT_EQ(sheet.*c.field, c.expected);
    }
}

// Covers the non-integer readers. Any nonzero number counts as on. A margin that is not a number
// or is negative falls back to 0.5, while spaces around a number are tolerated. The print template
// is cut to 1024 characters.
TEST_F(OptionsSheetTest, OnOffValuesMarginsAndTemplateAreRead) {
    ASSERT_TRUE(WriteFileBytes(File(), "[Settings]\r\nGridLines=5\r\nTrayIcon=0\r\n"
                                       "PrnMarginL=0.25\r\nPrnMarginT=abc\r\nPrnMarginR=-1\r\n"
                                       "PrnMarginB= 1.5 \r\nPrnTemplate=" +
                                           QByteArray(2000, 't') + "\r\n"));
    CIniSettingsStore store(File());
    COptionsSheet sheet(store, false);
    sheet.Load();
    EXPECT_TRUE(sheet.GridLines);
    EXPECT_FALSE(sheet.TrayIcon);
    EXPECT_DOUBLE_EQ(sheet.PrnMarginL, 0.25);
    EXPECT_DOUBLE_EQ(sheet.PrnMarginT, 0.5);
    EXPECT_DOUBLE_EQ(sheet.PrnMarginR, 0.5);
    EXPECT_DOUBLE_EQ(sheet.PrnMarginB, 1.5);
    EXPECT_EQ(sheet.PrnTemplate, QString(1024, u't'));
    ASSERT_TRUE(sheet.Save());
    // Save normalises what Load read, so GridLines=5 goes back as 1 and margins get three
    // decimals.
    EXPECT_EQ(store.GetInt(kSec, QStringLiteral("GridLines"), 0), 1);
    EXPECT_EQ(store.GetText(kSec, QStringLiteral("PrnMarginL")), QStringLiteral("0.250"));
    EXPECT_EQ(store.GetText(kSec, QStringLiteral("PrnMarginT")), QStringLiteral("0.500"));
}

// Discovery is asked for every known id, including ids with a stored location, and a stored
// location wins over a found one: id 8 keeps ./Chrome/chrome although discovery would report
// /usr/bin/found-8.
TEST_F(OptionsSheetTest, BrowserLocationsComeFromDiscoveryUnlessStored) {
    ASSERT_TRUE(WriteFileBytes(
        File(), "[Settings]\r\nPathChrome=./Chrome/chrome\r\nPathOpera=/opt/opera\r\n"));
    CIniSettingsStore store(File());
    FakeDiscovery discovery;
    COptionsSheet sheet(store, false);
    sheet.SetBrowserDiscovery(&discovery);
    sheet.Load();
    // The asking order is fixed and not numeric: 11 comes before 10, and 12 is never asked.
    EXPECT_EQ(discovery.asked,
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 13, 14, 15, 16, 17}));
    EXPECT_EQ(sheet.BrowserPaths, (std::map<int, QString>{{4, QStringLiteral("/opt/opera")},
                                                          {7, QStringLiteral("/usr/bin/found-7")},
                                                          {8, QStringLiteral("./Chrome/chrome")}}));
    // A location the user cleared is removed from the store.
    sheet.BrowserPaths.erase(4);
    // Save deletes the entry of an id no longer in BrowserPaths and writes discovered locations
    // too, so PathFirefox now holds the found path.
    ASSERT_TRUE(sheet.Save());
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("PathOpera")), std::nullopt);
    EXPECT_EQ(store.ReadText(kSec, QStringLiteral("PathFirefox")),
              QStringLiteral("/usr/bin/found-7"));

    // Maps each id to its entry name. Ids 0, 12 and 18 have no name and yield an empty string.
    struct Name {
        int id;
        const char* name;
    } names[] = {{1, "PathIE"},
                 {2, "PathNetscape"},
                 {3, "PathNetscape7"},
                 {4, "PathOpera"},
                 {5, "PathNetCaptor"},
                 {6, "PathMozilla"},
                 {7, "PathFirefox"},
                 {8, "PathChrome"},
                 {9, "PathMaxthon"},
                 {10, "PathSafari"},
                 {11, "PathMaxthon3"},
                 {13, "PathChromium"},
                 {14, "PathBrave"},
                 {15, "PathEdge"},
                 {16, "PathVivaldi"},
                 {17, "PathLibreWolf"},
                 {18, ""},
                 {0, ""},
                 {12, ""}};
    for (const Name& n : names)
        EXPECT_EQ(COptionsSheet::LocationName(n.id), QLatin1String(n.name)) << n.id;
}

// The hook is used only once it is set: Load and Apply both call it, and clearing it with nullptr
// stops the calls.
TEST_F(OptionsSheetTest, LoadAppliesThroughTheHookOnceAHookIsSet) {
    CIniSettingsStore store(File());
    ASSERT_TRUE(store.WriteInt(kSec, QStringLiteral("AutoSaveMins"), 15));
    COptionsSheet sheet(store, false);
    sheet.Load(); // no hook yet: nothing happens
    CountingApplier applier;
    sheet.SetApplyHook(&applier);
    sheet.Load();
    // The second Load calls the hook exactly once, after the values are read, since the hook sees
    // the stored 15.
    EXPECT_EQ(applier.calls, 1);
    EXPECT_EQ(applier.lastAutoSaveMins, 15);
    sheet.Apply();
    EXPECT_EQ(applier.calls, 2);
    sheet.SetApplyHook(nullptr);
    sheet.Apply();
    EXPECT_EQ(applier.calls, 2);
}

// Load must not write, and Save must group all its writes into one batch so the file is written
// once.
TEST_F(OptionsSheetTest, SaveWritesTheFileOnce) {
    CIniSettingsStore inner(File());
    CountingStore store(inner);
    COptionsSheet sheet(store, false);
    sheet.Load();
    EXPECT_EQ(store.diskWrites, 0);
    ASSERT_TRUE(sheet.Save());
    EXPECT_EQ(store.diskWrites, 1);
}

// KeepWindowVisible and StartPage live only in memory. Save does not write them, Load and
// ResetToDefaults leave them as they are, and a non-portable sheet writes no PortableIniVer
// either.
TEST_F(OptionsSheetTest, NeverStoredFieldsStayOutOfTheStore) {
    CIniSettingsStore store(File());
    COptionsSheet sheet(store, false);
    sheet.KeepWindowVisible = true;
    sheet.StartPage = 4;
    ASSERT_TRUE(sheet.Save());
    sheet.Load();
    EXPECT_TRUE(sheet.KeepWindowVisible);
    EXPECT_EQ(sheet.StartPage, 4);
    sheet.ResetToDefaults();
    EXPECT_TRUE(sheet.KeepWindowVisible);
    for (const QString& name : store.ValueNames(kSec)) {
        EXPECT_FALSE(name.contains(QLatin1String("Keep"), Qt::CaseInsensitive));
        EXPECT_FALSE(name.contains(QLatin1String("StartPage"), Qt::CaseInsensitive));
        EXPECT_NE(name, QStringLiteral("PortableIniVer"));
    }
}

// ApplyDialogRules forces dependent options off. No tray icon clears HideOnMin, 1Click clears
// ClkRenameBM, and portable mode clears StartWithWindows, StartWithBrowser and ExitWithBrowser.
// The loop sets the last two beforehand so the clearing shows.
TEST_F(OptionsSheetTest, DialogRulesOnOk) {
    struct Case {
        const char* what;
        bool portable;
        bool trayIcon, oneClick;
        bool hideOnMin, clkRename, startWithWindows;
    } cases[] = {
        {"defaults", false, true, false, true, true, true},
        {"tray icon off clears HideOnMin", false, false, false, false, true, true},
        {"1Click clears ClkRenameBM", false, true, true, true, false, true},
        {"portable clears the start-up entries", true, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Plain values without any store are enough to exercise the rules.
        COptionsValues v(c.portable);
        v.TrayIcon = c.trayIcon;
        v.OneClick = c.oneClick;
        v.StartWithBrowser = v.ExitWithBrowser = true;
        v.ApplyDialogRules(c.portable);
        EXPECT_EQ(v.HideOnMin, c.hideOnMin);
        EXPECT_EQ(v.ClkRenameBM, c.clkRename);
        EXPECT_EQ(v.StartWithWindows, c.startWithWindows);
        EXPECT_EQ(v.StartWithBrowser, !c.portable);
        EXPECT_EQ(v.ExitWithBrowser, !c.portable);
    }
}

// Copying a sheet into plain COptionsValues gives an independent copy to edit. TakeOver brings its
// values back while the sheet keeps its own store, so Save writes the copy's browser path.
TEST_F(OptionsSheetTest, TakeOverCopiesTheDialogsValues) {
    CIniSettingsStore store(File());
    COptionsSheet sheet(store, false);
    sheet.Load();
    COptionsValues copy = sheet;
    copy.AutoSaveMins = 42;
    copy.BrowserPaths[7] = QStringLiteral("/usr/bin/firefox");
    // Editing the copy leaves the sheet at its default of 10.
    EXPECT_EQ(sheet.AutoSaveMins, 10);
    sheet.TakeOver(copy);
    EXPECT_EQ(sheet.AutoSaveMins, 42);
    EXPECT_EQ(&sheet.Store(), &store);
    ASSERT_TRUE(sheet.Save());
    EXPECT_EQ(store.GetText(kSec, QStringLiteral("PathFirefox")),
              QStringLiteral("/usr/bin/firefox"));
}
