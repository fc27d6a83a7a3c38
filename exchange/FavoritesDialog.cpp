/*
 * Backs the Internet Shortcut folder dialog. Open loads both check boxes from one stored integer
 * and fills the folder edit. Browse replaces the edit with a folder picked in a chooser. Ok checks
 * the folder, adds the trailing "/" and writes the flags back; Flags packs the two boxes into the
 * same bits that Open reads, so the choices carry over to the next opening.
 */
#include "exchange/FavoritesDialog.h"

#include "app/PortablePathResolver.h"
#include "app/SettingsStore.h"
#include "common/FileChooser.h"
#include "common/Prompter.h"
#include "common/StringTable.h"
#include "exchange/Favorites.h"

#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kFlags = QStringLiteral("ImportIEFavDlgFlags");
} // namespace

QString CImportShortcutFolderDialogValues::Caption() const {
    return StringTable::Text(ExportMode ? ExportCaptionId : ImportCaptionId) + QChar(' ') +
           QStringLiteral("Internet Shortcuts (.url files)");
}

void CImportShortcutFolderDialogValues::Open(const ISettingsStore& settings,
                                             const QString& favoritesFolder) {
    const int flags = settings.GetInt(kSection, kFlags, DefaultFlags);
    IncludeSubfolders = (flags & IncludeSubfoldersBit) != 0;
    DeleteExisting = (flags & DeleteFirstBit) != 0;
    Folder = favoritesFolder.isEmpty() ? CFavoritesExchange::FavoritesFolder() : favoritesFolder;
    // Strips every trailing "/" but keeps a lone "/" (size 1). So "~/Favorites/" shows as
    // "~/Favorites", while a root of "/" is not emptied.
    while (Folder.size() > 1 && Folder.endsWith(QChar('/')))
        Folder.chop(1);
}

void CImportShortcutFolderDialogValues::Browse(IFileChooser& chooser,
                                               const CPortablePathResolver* resolver) {
    const QString start = resolver ? resolver->Resolve(Folder) : Folder;
    if (auto chosen = chooser.ChooseFolder(QString(), start))
        Folder = *chosen;
}

bool CImportShortcutFolderDialogValues::Ok(IPrompter& prompter, ISettingsStore& settings) {
    // An empty edit, or a path that is not an existing directory, keeps the dialog open and stores
    // nothing.
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) {
        prompter.Ask(InvalidPathMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // The separator is added only after the check, so the directory path follows the rule that
    // paths given to the exchange end in "/".
    Folder = CFavoritesExchange::WithSeparator(Folder);
    settings.WriteInt(kSection, kFlags, Flags());
    return true;
}

int CImportShortcutFolderDialogValues::Flags() const {
    return (IncludeSubfolders ? IncludeSubfoldersBit : 0) | (DeleteExisting ? DeleteFirstBit : 0);
}

QString CImportShortcutFolderDialogValues::ExportHereDirectory(const QString& chosen,
                                                               const QString& folderName) {
    return CFavoritesExchange::WithSeparator(chosen) +
           CFavoritesExchange::MakeFavoriteName(folderName) + QChar('/');
}
