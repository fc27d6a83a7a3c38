#pragma once

#include "app/IniSettingsStore.h"

#include <QString>

#include <memory>

// The store the program uses for this run.
struct CSettingsStoreChoice {
    std::unique_ptr<CIniSettingsStore> store;
    bool portable = false;
};

// Chooses the back-end at start-up: "options.dat" in the program folder makes the program
// portable and is the store; otherwise the user's settings file
// ($XDG_CONFIG_HOME/Ombrix/Tessel/settings.ini, ~/.config when the variable is unset).
class CSettingsStoreChooser {
public:
    static QString PortableFile(const QString& programFolder);
    static QString UserSettingsFile();
    static bool IsPortable(const QString& programFolder);

    // runPortableReset: run the first-run reset of a freshly unpacked portable copy.
    static CSettingsStoreChoice Choose(const QString& programFolder, bool runPortableReset = true);

    static std::unique_ptr<CIniSettingsStore> OpenPortable(const QString& file);
    static std::unique_ptr<CIniSettingsStore> OpenUser(const QString& file);

    // A portable copy whose "PortableIniVer" is 0 (or absent) was just unpacked: the file is
    // emptied, options2.dat, options3.dat and options4.dat are deleted from the program
    // folder and "PortableIniVer" = 1 is written. Returns whether the reset ran.
    static bool RunPortableReset(CIniSettingsStore& store, const QString& programFolder);
};

// The once-only migrations of old settings, run after the back-end is chosen and before the
// settings are loaded.
class COptionsMigration {
public:
    static constexpr int kCurrentVersion = 2;

    static void Run(ISettingsStore& store, const class CPortablePathResolver& resolver);

    // Whether a stored Chrome location lies in a per-user program folder: "\appdata\" of a
    // Windows store, "/appdata/" and "/.local/" (~/.local/bin, ~/.local/share) here.
    static bool IsPerUserLocation(const QString& path);
};
