/*
 * Holds the synchronization dialog's values apart from any widgets. Open loads the stored flags
 * and task from the "Sync" section and picks both folders. ClickTask and ApplyTaskRule keep the
 * check boxes in line with the chosen task. Ok checks the favorites folder and stores the choices.
 * Flags and SetFlags convert between the five booleans and the SyncOps bits that Synchronize
 * takes.
 */
#include "exchange/SyncDialog.h"

#include "app/SettingsStore.h"
#include "common/FileChooser.h"
#include "common/Prompter.h"
#include "exchange/Favorites.h"
#include "exchange/Sync.h"
#include "store/Folder.h"

#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("Sync");
const QString kOps = QStringLiteral("Ops");
const QString kTask = QStringLiteral("Task");

// A lone "/" is kept so that the file system root survives; "a//" becomes "a".
QString WithoutTrailingSeparators(QString path) {
    while (path.size() > 1 && path.endsWith(QChar('/')))
        path.chop(1);
    return path;
}
} // namespace

void CSyncDialogValues::Open(const ISettingsStore& settings, CFolder* rootFolder,
                             CFolder* selectedFolder, const QString& favoritesFolder) {
    SetFlags(settings.GetInt(kSection, kOps, DefaultOps));
    // Remembered so that Advanced can restore the stored choice after a preset task forced
    // subfolders on.
    IncludeSubfoldersAtOpen = IncludeSubfolders;
    const int task = settings.GetInt(kSection, kTask, DefaultTask);
    // A stored task outside UpdateFavorites..Advanced becomes NoTask.
    TaskChoice = (task >= UpdateFavorites && task <= Advanced) ? task : NoTask;
    BookmarkFolder = selectedFolder ? selectedFolder : rootFolder;
    FavoritesFolder = favoritesFolder;
    if (FavoritesFolder.isEmpty())
        FavoritesFolder = WithoutTrailingSeparators(CFavoritesExchange::FavoritesFolder());
    // The task rule is applied last, so a preset task overrides the flags just loaded.
    ApplyTaskRule();
}

void CSyncDialogValues::ApplyTaskRule() {
    // The preset tasks force one direction and disable the boxes; Advanced keeps the copy and
    // delete flags as they are; any other task only disables the boxes.
    switch (TaskChoice) {
    case UpdateFavorites:
        CopyToFavorites = true;
        DeleteFavorites = true;
        CopyToBookmarks = false;
        DeleteBookmarks = false;
        IncludeSubfolders = true;
        BoxesEnabled = false;
        break;
    case UpdateBookmarks:
        CopyToBookmarks = true;
        DeleteBookmarks = true;
        CopyToFavorites = false;
        DeleteFavorites = false;
        IncludeSubfolders = true;
        BoxesEnabled = false;
        break;
    case Advanced:
        IncludeSubfolders = IncludeSubfoldersAtOpen;
        BoxesEnabled = true;
        break;
    default:
        BoxesEnabled = false;
        break;
    }
}

void CSyncDialogValues::ClickTask(int task) {
    TaskChoice = task;
    ApplyTaskRule();
}

QString CSyncDialogValues::BookmarkFolderText() const {
    return BookmarkFolder ? BookmarkFolder->Path(QStringLiteral("/"), true) : QString();
}

void CSyncDialogValues::Browse(IFileChooser& chooser) {
    if (auto chosen = chooser.ChooseFolder(QString(), FavoritesFolder))
        FavoritesFolder = *chosen;
}

bool CSyncDialogValues::Ok(IPrompter& prompter, ISettingsStore& settings) const {
    // An empty path, or one that is not an existing directory, shows a warning and stores nothing.
    if (FavoritesFolder.isEmpty() || !QFileInfo(FavoritesFolder).isDir()) {
        prompter.Ask(InvalidPathMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // Both settings writes happen inside one CSettingsBatch scope.
    CSettingsBatch batch(settings);
    settings.WriteInt(kSection, kOps, Flags());
    // NoTask is stored as DefaultTask.
    settings.WriteInt(kSection, kTask, TaskChoice == NoTask ? DefaultTask : TaskChoice);
    return true;
}

int CSyncDialogValues::Flags() const {
    int flags = 0;
    if (CopyToFavorites)
        flags |= SyncOps::CopyBookmarksToFavorites;
    if (CopyToBookmarks)
        flags |= SyncOps::CopyFavoritesToBookmarks;
    if (DeleteFavorites)
        flags |= SyncOps::DeleteFavoritesNotBookmarks;
    if (DeleteBookmarks)
        flags |= SyncOps::DeleteBookmarksNotFavorites;
    // Subfolders use an inverted bit: all four operations with subfolders off gives
    // 0x01|0x02|0x04|0x08|0x10 = 0x1F.
    if (!IncludeSubfolders)
        flags |= SyncOps::ExcludeSubfolders;
    return flags;
}

void CSyncDialogValues::SetFlags(int flags) {
    // Each masked bit converts to a bool, so any nonzero result means true.
    CopyToFavorites = flags & SyncOps::CopyBookmarksToFavorites;
    CopyToBookmarks = flags & SyncOps::CopyFavoritesToBookmarks;
    DeleteFavorites = flags & SyncOps::DeleteFavoritesNotBookmarks;
    DeleteBookmarks = flags & SyncOps::DeleteBookmarksNotFavorites;
    IncludeSubfolders = (flags & SyncOps::ExcludeSubfolders) == 0;
}

QString CSyncDialogValues::PresetFavoritesFolder(const QString& favoritesFolder,
                                                 const CFolder* folder) {
    QString below = folder ? folder->Path(QStringLiteral("/"), false) : QString();
    // Leading separators are stripped so that the join adds exactly one: "/f/" with below "/Work"
    // gives "/f/Work".
    while (below.startsWith(QChar('/')))
        below.remove(0, 1);
    return WithoutTrailingSeparators(favoritesFolder) + QChar('/') + below;
}
