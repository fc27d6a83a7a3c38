/*
 * Picks and prepares the settings store at start-up: options.dat beside the program, opened with
 * the portable text limit and by default reset once, else the per-user file.
 * COptionsMigration::Run then brings a store up to kCurrentVersion, each step guarded by the
 * stored OptionsVer; both hold a CSettingsBatch so their changes reach the file in one write.
 */
#include "app/SettingsStoreChooser.h"

#include "app/PortablePathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSettings = QStringLiteral("Settings");

} // namespace

QString CSettingsStoreChooser::PortableFile(const QString& programFolder) {
    return programFolder + QStringLiteral("/options.dat");
}

QString CSettingsStoreChooser::UserSettingsFile() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and
    // ~/.config is used.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Ombrix/Tessel/settings.ini");
}

bool CSettingsStoreChooser::IsPortable(const QString& programFolder) {
    return QFileInfo(PortableFile(programFolder)).isFile();
}

std::unique_ptr<CIniSettingsStore> CSettingsStoreChooser::OpenPortable(const QString& file) {
    return std::make_unique<CIniSettingsStore>(file, CIniSettingsStore::kPortableTextLimit);
}

std::unique_ptr<CIniSettingsStore> CSettingsStoreChooser::OpenUser(const QString& file) {
    return std::make_unique<CIniSettingsStore>(file);
}

CSettingsStoreChoice CSettingsStoreChooser::Choose(const QString& programFolder,
                                                   bool runPortableReset) {
    CSettingsStoreChoice choice;
    if (IsPortable(programFolder)) {
        choice.portable = true;
        choice.store = OpenPortable(PortableFile(programFolder));
        if (runPortableReset)
            RunPortableReset(*choice.store, programFolder);
    } else {
        choice.store = OpenUser(UserSettingsFile());
    }
    return choice;
}

bool CSettingsStoreChooser::RunPortableReset(CIniSettingsStore& store,
                                             const QString& programFolder) {
    // Any non-zero PortableIniVer means the reset already ran; an absent value reads as 0 and
    // triggers it.
    if (store.GetInt(kSettings, QStringLiteral("PortableIniVer"), 0) != 0)
        return false;
    {
        // The batch ends at the closing brace, so the emptied file with its new marker is written
        // before the old option files are removed.
        CSettingsBatch batch(store);
        store.Clear();
        store.WriteInt(kSettings, QStringLiteral("PortableIniVer"), 1);
    }
    for (const char* name : {"options2.dat", "options3.dat", "options4.dat"})
        QFile::remove(programFolder + u'/' + QLatin1String(name));
    return true;
}

bool COptionsMigration::IsPerUserLocation(const QString& path) {
    // Lower-casing makes the match case-insensitive, so "/home/u/.Local/bin/x" matches "/.local/".
    const QString lower = path.toLower();
    return lower.contains(QLatin1String("\\appdata\\")) ||
           lower.contains(QLatin1String("/appdata/")) || lower.contains(QLatin1String("/.local/"));
}

void COptionsMigration::Run(ISettingsStore& store, const CPortablePathResolver& resolver) {
    const int version = store.GetInt(kSettings, QStringLiteral("OptionsVer"), 0);
    if (version == kCurrentVersion)
        return;
    CSettingsBatch batch(store);
    // The steps add up: OptionsVer 0, absent or negative runs both blocks, while 1 runs only the
    // second.
    if (version <= 0) {
        store.DeleteValue(QStringLiteral("Find"), QStringLiteral("FindFlags"));
        store.DeleteSection(QStringLiteral("PWLDlg"));
        store.DeleteValue(kSettings, QStringLiteral("DupPrompt"));
        store.DeleteValue(kSettings, QStringLiteral("GrabMethod"));
        store.DeleteValue(QStringLiteral("Find"), QStringLiteral("BarFlags"));
        for (const char* section : {"ItemLV", "5B5AB40A-CFF4-45ee-8BD1-946026FB59A3", "TipOfTheDay",
                                    "QzTipOfTheDay-s", "QzTipOfTheDay"})
            store.DeleteSection(QLatin1String(section));
    }
    if (version <= 1) {
        const auto chrome = store.ReadText(kSettings, QStringLiteral("PathChrome"));
        // The stored location is deleted only when it is per-user and no longer exists; Exists
        // resolves a dot-relative value against the program folder first.
        if (chrome && IsPerUserLocation(*chrome) && !resolver.Exists(*chrome))
            store.DeleteValue(kSettings, QStringLiteral("PathChrome"));
    }
    store.WriteInt(kSettings, QStringLiteral("OptionsVer"), kCurrentVersion);
}
