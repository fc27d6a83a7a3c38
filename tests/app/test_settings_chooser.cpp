/*
 * Checks how the settings store is chosen and how old settings files are migrated.
 * CSettingsStoreChooser::Choose uses options.dat in the program folder when it is a regular file,
 * and otherwise settings.ini in the per-user configuration folder found from XDG_CONFIG_HOME or
 * HOME. COptionsMigration::Run changes an opened CIniSettingsStore in place, using a
 * CPortablePathResolver for the program folder to resolve relative paths. Every case builds its
 * files in its own QTemporaryDir, and EnvVar puts the environment back when its scope ends.
 */
#include "SettingsTestFiles.h"
#include "app/PortablePathResolver.h"
#include "app/SettingsStoreChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSec = QStringLiteral("Settings");

// Sets an environment variable for the lifetime of the object.
class EnvVar {
public:
    // Records whether the variable was set and its old value before changing it. A null value
    // unsets the variable, while an empty but non-null value sets it to the empty string.
    EnvVar(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // m_had separates a variable that was unset from one set to an empty value, which qgetenv
    // alone cannot tell apart.
    ~EnvVar() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// A reset is expected when PortableIniVer is missing or zero, or when the file is empty. The reset
// rewrites options.dat to hold only PortableIniVer=1 and removes options2.dat and options4.dat,
// but keep.dat must survive in every case.
TEST(SettingsStoreChooser, PortableResetRunsOnlyForAFreshCopy) {
    struct Case {
        const char* what;
        QByteArray content;
        bool reset;
    } cases[] = {
        {"PortableIniVer absent", "[Settings]\r\nAutoSave=0\r\n", true},
        {"PortableIniVer 0", "[Settings]\r\nPortableIniVer=0\r\nAutoSave=0\r\n", true},
        {"empty file", "", true},
        {"PortableIniVer 1 (a used copy)", "[Settings]\r\nPortableIniVer=1\r\nAutoSave=0\r\n",
         false},
        {"PortableIniVer in other case", "[settings]\r\nportableiniver=1\r\nAutoSave=0\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString options = dir.filePath(QStringLiteral("options.dat"));
        // The file is written as raw bytes so the no-reset branch can compare it exactly with
        // c.content; the reset branch expects CRLF line ends in what the chooser writes.
        ASSERT_TRUE(WriteFileBytes(options, c.content));
        for (const char* other : {"options2.dat", "options4.dat", "keep.dat"})
            ASSERT_TRUE(WriteFileBytes(dir.filePath(QLatin1String(other)), "x"));

        CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(dir.path());
        ASSERT_TRUE(choice.store);
        EXPECT_TRUE(choice.portable);
        EXPECT_EQ(choice.store->FilePath(), options);
        EXPECT_EQ(choice.store->TextLimit(), 4095);
        // PortableIniVer reads 1 afterwards in every case. The last case stores it under a
        // lower-case section and key, so lookups must ignore case.
        EXPECT_EQ(choice.store->GetInt(kSec, QStringLiteral("PortableIniVer"), 0), 1);
        if (c.reset) {
            EXPECT_EQ(ReadFileBytes(options), QByteArray("[Settings]\r\nPortableIniVer=1\r\n"));
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("options2.dat"))));
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("options4.dat"))));
        } else {
            EXPECT_EQ(ReadFileBytes(options), c.content);
            EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("options2.dat"))));
            // AutoSave=0 is still readable, which shows the store loaded the existing file rather
            // than starting empty.
            EXPECT_EQ(choice.store->GetInt(kSec, QStringLiteral("AutoSave"), 1), 0);
        }
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("keep.dat"))));
    }
}

// Passing false as the second argument is expected to skip the reset, even though PortableIniVer
// is absent, and to leave the file byte for byte as written.
TEST(SettingsStoreChooser, ResetCanBeLeftOut) {
    QTemporaryDir dir;
    const QString options = dir.filePath(QStringLiteral("options.dat"));
    ASSERT_TRUE(WriteFileBytes(options, "[Settings]\r\nAutoSave=0\r\n"));
    CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(dir.path(), false);
    EXPECT_TRUE(choice.portable);
    EXPECT_EQ(choice.store->GetInt(kSec, QStringLiteral("AutoSave"), 1), 0);
    EXPECT_EQ(ReadFileBytes(options), QByteArray("[Settings]\r\nAutoSave=0\r\n"));
}

TEST(SettingsStoreChooser, WithoutOptionsDatTheUserFileIsUsed) {
    QTemporaryDir program;
    QTemporaryDir config;
    {
        // Each inner block lets its EnvVar objects restore the real environment before the next
        // block sets its own values.
        EnvVar xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        CSettingsStoreChoice choice = CSettingsStoreChooser::Choose(program.path());
        EXPECT_FALSE(choice.portable);
        EXPECT_EQ(choice.store->FilePath(),
                  config.path() + QStringLiteral("/Ombrix/Tessel/settings.ini"));
        EXPECT_EQ(choice.store->TextLimit(), 0);
        // A folder named options.dat does not make the program portable.
        ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("options.dat")));
        // Only a file named options.dat makes the choice portable; the folder created just above
        // does not.
        EXPECT_FALSE(CSettingsStoreChooser::Choose(program.path()).portable);
    }
    {
        EnvVar xdg("XDG_CONFIG_HOME", QByteArray());
        EnvVar home("HOME", QFile::encodeName(config.path()));
        EXPECT_EQ(CSettingsStoreChooser::UserSettingsFile(),
                  config.path() + QStringLiteral("/.config/Ombrix/Tessel/settings.ini"));
    }
    {
        // A relative XDG_CONFIG_HOME is expected to be ignored like an unset one, giving the same
        // HOME-based path.
        EnvVar xdg("XDG_CONFIG_HOME", "relative/path");
        EnvVar home("HOME", QFile::encodeName(config.path()));
        EXPECT_EQ(CSettingsStoreChooser::UserSettingsFile(),
                  config.path() + QStringLiteral("/.config/Ombrix/Tessel/settings.ini"));
    }
}

namespace {

// WithVersion either replaces %VER% or removes its whole line. The content mixes values the
// migration deletes for old versions with ones it must keep (Find Text, AutoSave, FrmWnd Max). One
// section is in lower case, which checks that section deletion matches names regardless of case.
const QByteArray kOldSettings = "[Settings]\r\n"
                                "OptionsVer=%VER%\r\n"
                                "DupPrompt=1\r\n"
                                "GrabMethod=2\r\n"
                                "AutoSave=0\r\n"
                                "[Find]\r\n"
                                "FindFlags=7\r\n"
                                "BarFlags=3\r\n"
                                "Text=kept\r\n"
                                "[PWLDlg]\r\nSortCol=2\r\n"
                                "[ItemLV]\r\nA=1\r\n"
                                "[5B5AB40A-CFF4-45ee-8BD1-946026FB59A3]\r\nA=1\r\n"
                                "[TipOfTheDay]\r\nA=1\r\n"
                                "[QzTipOfTheDay-s]\r\nA=1\r\n"
                                "[qztipoftheday]\r\nA=1\r\n"
                                "[FrmWnd]\r\nMax=1\r\n";

// For nullptr the OptionsVer line is removed entirely, so the absent case has no key at all rather
// than an empty value.
QByteArray WithVersion(const char* version) {
    QByteArray content = kOldSettings;
    if (version)
        content.replace("%VER%", version);
    else
        content.replace("OptionsVer=%VER%\r\n", "");
    return content;
}

} // namespace

// An OptionsVer that is absent, zero or negative counts as old and removes the obsolete keys and
// sections, while 1 and higher keep them. Every case ends with OptionsVer set to 2, including the
// case that starts at 5.
TEST(OptionsMigration, OldVersionsDeleteObsoleteValuesNewerOnesOnlyGetVersion2) {
    struct Case {
        const char* version; // nullptr: absent
        bool deletes;
    } cases[] = {
        {nullptr, true}, {"0", true}, {"-3", true}, {"1", false}, {"5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "absent");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        ASSERT_TRUE(WriteFileBytes(file, WithVersion(c.version)));
        CIniSettingsStore store(file);
        COptionsMigration::Run(store, CPortablePathResolver(dir.path()));

        EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("OptionsVer")), 2);
        const bool kept = !c.deletes;
        EXPECT_EQ(store.ReadInt(QStringLiteral("Find"), QStringLiteral("FindFlags")).has_value(),
                  kept);
        EXPECT_EQ(store.ReadInt(QStringLiteral("Find"), QStringLiteral("BarFlags")).has_value(),
                  kept);
        EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("DupPrompt")).has_value(), kept);
        EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("GrabMethod")).has_value(), kept);
        for (const char* section : {"PWLDlg", "ItemLV", "5B5AB40A-CFF4-45ee-8BD1-946026FB59A3",
                                    "TipOfTheDay", "QzTipOfTheDay-s", "QzTipOfTheDay"}) {
            SCOPED_TRACE(section);
            // Sections are compared ignoring case, so the lower-case [qztipoftheday] counts as
            // QzTipOfTheDay and must be gone whenever deletion applies.
            EXPECT_EQ(store.Sections().contains(QLatin1String(section), Qt::CaseInsensitive), kept);
        }
        // Never touched.
        EXPECT_EQ(store.GetText(QStringLiteral("Find"), QStringLiteral("Text")),
                  QStringLiteral("kept"));
        // Each default differs from the stored value, so a wrongly deleted key would show up as a
        // wrong result.
        EXPECT_EQ(store.GetInt(kSec, QStringLiteral("AutoSave"), 1), 0);
        EXPECT_EQ(store.GetInt(QStringLiteral("FrmWnd"), QStringLiteral("Max"), 0), 1);
    }
}

TEST(OptionsMigration, Version2ChangesNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray content = WithVersion("2") + "[Settings2]\r\nPathChrome=/home/u/.local/x\r\n";
    ASSERT_TRUE(WriteFileBytes(file, content));
    CIniSettingsStore store(file);
    COptionsMigration::Run(store, CPortablePathResolver(dir.path()));
    // Byte-for-byte equality shows that Run writes nothing back when OptionsVer is already 2.
    EXPECT_EQ(ReadFileBytes(file), content);
}

// A PathChrome value is deleted when OptionsVer is below 2, the path lies in a per-user place and
// the path does not exist. A per-user place here means a /.local/ part in any case, or an AppData
// folder with either kind of slash. Paths that exist, paths outside those places, and versions 2
// and higher all keep the value.
TEST(OptionsMigration, StaleChromeLocationInAPerUserFolderIsDeleted) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("prog"));
    // This gives ./.local/chrome an existing target under the program folder, into which the
    // resolver passed to Run turns the leading ./.
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/.local/chrome")));
    // An existing file under a .local path, showing that existence alone keeps the value.
    const QString existingLocal = dir.filePath(QStringLiteral("home/.local/bin/chrome"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(existingLocal).absolutePath()));
    ASSERT_TRUE(WriteFileBytes(existingLocal, "#!"));
    struct Case {
        const char* what;
        QString path;
        const char* version;
        bool deleted;
    } cases[] = {
        {"missing under ~/.local", dir.filePath(QStringLiteral("home/.local/share/chrome/chrome")),
         "0", true},
        {"missing under ~/.LOCAL, version 1", dir.filePath(QStringLiteral("home/.LOCAL/chrome")),
         "1", true},
        {"existing under ~/.local", existingLocal, "1", false},
        {"Windows AppData path", QStringLiteral("C:\\Users\\u\\AppData\\Local\\Google\\chrome.exe"),
         "0", true},
        {"/appdata/ path", QStringLiteral("/mnt/c/Users/u/AppData/Local/chrome.exe"), "1", true},
        {"missing but not per-user", QStringLiteral("/opt/nowhere/google-chrome"), "0", false},
        {"relative, resolves to an existing folder", QStringLiteral("./.local/chrome"), "1", false},
        {"relative, missing", QStringLiteral("./.local/gone"), "1", true},
        {"version 2 keeps it", dir.filePath(QStringLiteral("home/.local/gone")), "2", false},
        {"newer version keeps it", dir.filePath(QStringLiteral("home/.local/gone")), "5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is rewritten for every case and a fresh store is opened on it, so nothing
        // carries over between cases.
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        ASSERT_TRUE(
            WriteFileBytes(file, QByteArray("[Settings]\r\nOptionsVer=") + c.version + "\r\n"));
        CIniSettingsStore store(file);
        ASSERT_TRUE(store.WriteText(kSec, QStringLiteral("PathChrome"), c.path));
        COptionsMigration::Run(store, CPortablePathResolver(program));
        // A deleted value has no text at all, so the check is for presence of the key.
        EXPECT_EQ(store.ReadText(kSec, QStringLiteral("PathChrome")).has_value(), !c.deleted);
        EXPECT_EQ(store.ReadInt(kSec, QStringLiteral("OptionsVer")), 2);
    }
}
