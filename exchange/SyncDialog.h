#pragma once

#include <QString>

class CFolder;
class IFileChooser;
class IPrompter;
class ISettingsStore;

// What "Synchronize Bookmarks" shows and the rules behind it; the window draws these values.
struct CSyncDialogValues {
    static constexpr int DialogId = 300;
    static constexpr int InvalidPathMessage = 138;
    static constexpr int DefaultOps = 5;
    static constexpr int DefaultTask = 0;
    static constexpr int NoTask = -1;

    enum Task { UpdateFavorites = 0, UpdateBookmarks = 1, Advanced = 2 };

    // The five check boxes (1276, 1275, 1277, 1278, 1281).
    bool CopyToFavorites = false;  // bit 0
    bool CopyToBookmarks = false;  // bit 1
    bool DeleteFavorites = false;  // bit 2
    bool DeleteBookmarks = false;  // bit 3
    bool IncludeSubfolders = true; // bit 4 clear
    bool BoxesEnabled = false;     // all five together
    int TaskChoice = NoTask;       // the radio button chosen, NoTask for none
    bool IncludeSubfoldersAtOpen = true;

    QString FavoritesFolder; // edit 1279
    CFolder* BookmarkFolder = nullptr;

    // On opening: the boxes from "Sync"/"Ops", the task from "Sync"/"Task"; the bookmark
    // folder is the root folder unless one is given; an empty favorites folder becomes the
    // favorites folder (without its trailing "/"). Then the task rule.
    void Open(const ISettingsStore& settings, CFolder* rootFolder,
              CFolder* selectedFolder = nullptr, const QString& favoritesFolder = QString());
    // The task rule, applied on opening and on each click of a radio button.
    void ApplyTaskRule();
    void ClickTask(int task);
    // Read-only edit 1280: the bookmark folder's path, root included, separated by "/".
    QString BookmarkFolderText() const;
    // "&Browse...": the chooser starts at the edit's folder; a chosen folder replaces it.
    void Browse(IFileChooser& chooser);
    // OK: the favorites folder must exist (message 138 with a warning otherwise; the dialog
    // stays open: false). Then "Ops" and "Task" are stored from what the dialog shows.
    bool Ok(IPrompter& prompter, ISettingsStore& settings) const;

    // The flags of the five boxes in the layout of "Ops".
    int Flags() const;
    void SetFlags(int flags);

    // The favorites folder "Synchroni&ze here..." presets for a folder: the favorites folder
    // without trailing "/", a "/", and the folder's path below the root with "/" between the
    // names (leading separators removed; names as they stand).
    static QString PresetFavoritesFolder(const QString& favoritesFolder, const CFolder* folder);
};
