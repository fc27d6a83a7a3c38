#pragma once

#include <QString>

class IFileChooser;
class IPrompter;
class ISettingsStore;
class CPortablePathResolver;

// What the Internet Shortcut folder dialog (import or export) shows and the rules behind it.
struct CImportShortcutFolderDialogValues {
    static constexpr int DialogId = 138;
    static constexpr int ImportCaptionId = 161; // "Import"
    static constexpr int ExportCaptionId = 162; // "Export"
    static constexpr int InvalidPathMessage = 138;
    static constexpr int DefaultFlags = 1;
    static constexpr int IncludeSubfoldersBit = 0x1;
    static constexpr int DeleteFirstBit = 0x2;

    explicit CImportShortcutFolderDialogValues(bool exportMode) : ExportMode(exportMode) {}

    bool ExportMode = false;
    QString Folder;                // edit 1011
    bool IncludeSubfolders = true; // 1010
    bool DeleteExisting = false;   // 1175

    // "Import Internet Shortcuts (.url files)" or "Export Internet Shortcuts (.url files)".
    QString Caption() const;
    bool ShowsDeleteBox() const { return ExportMode; } // 1175
    bool ShowsTip() const { return !ExportMode; }      // 1225
    // The chooser offers a new-folder button only in export mode.
    bool OffersNewFolder() const { return ExportMode; }

    // On opening: both boxes from "Settings"/"ImportIEFavDlgFlags", the folder edit holds the
    // favorites folder (given, or ~/Favorites) without its trailing "/".
    void Open(const ISettingsStore& settings, const QString& favoritesFolder = QString());
    // "&Browse...": starts at the edit's folder resolved by the portable path resolver (when
    // one is given); a chosen folder replaces the edit text.
    void Browse(IFileChooser& chooser, const CPortablePathResolver* resolver = nullptr);
    // OK: the folder must exist (message 138, warning; false keeps the dialog open). The folder
    // gets a trailing "/" and the flags are stored.
    bool Ok(IPrompter& prompter, ISettingsStore& settings);

    int Flags() const;

    // "Export from here": the chosen directory (ending in "/") plus the folder's name and "/".
    // The name passes through MakeFavoriteName so that "/" or ".." cannot lead outside the
    // chosen directory. The caller creates the directory before the export.
    static QString ExportHereDirectory(const QString& chosen, const QString& folderName);
};
