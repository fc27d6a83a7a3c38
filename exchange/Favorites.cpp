/*
 * Imports and exports bookmarks as a tree of ".url" shortcut files, with each folder mirrored by a
 * directory. ImportFavorites walks a directory and turns each shortcut into a bookmark through
 * AddImported. AddImported uses the injected function, or else the importers' merge rule on a
 * default CImportExportBookmarks. ExportFavorites can delete the target tree first, then
 * WriteFavoritesFolder writes bookmarks and subfolders under names the file system accepts. Failed
 * writes are collected in CImportExportErrors, and ShowErrors reports them one at a time.
 */
#include "exchange/Favorites.h"

#include "common/Prompter.h"
#include "exchange/ImportExportBookmarks.h"
#include "exchange/InternetShortcut.h"
#include "store/Bookmark.h"
#include "store/Folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// It has four characters, which the import's length check and name trimming rely on.
const QString kShortcutExtension = QStringLiteral(".url");

// Entries of a directory in the order the file system returns them, "." and ".." left out.
QFileInfoList ListEntries(const QString& path, bool& ok) {
    QDir dir(path);
    // ok is false for a missing or unreadable directory; the import then fails, while a delete
    // just finds nothing to remove.
    ok = dir.exists() && dir.isReadable();
    if (!ok)
        return {};
    // Hidden and system entries are included, so such shortcuts are imported and deleted as well.
    return dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Unsorted);
}

} // namespace

// Asks once per failed bookmark, passing its folder path and name (empty when the bookmark is
// null). Cancel stops at once and returns false; otherwise it returns true, also when the list is
// empty.
bool CImportExportErrors::ShowErrors(IPrompter& prompter) const {
    for (const CImportExportError& error : m_errors) {
        const QString folderPath = error.Bookmark ? error.Bookmark->FolderPath() : QString();
        const QString name = error.Bookmark ? error.Bookmark->Name : QString();
        if (prompter.Ask(NotExportedMessage, {folderPath, name}, PromptButtons::OkCancel,
                         PromptIcon::Warning) == PromptAnswer::Cancel)
            return false;
    }
    return true;
}

// When addImported is empty, AddImported falls back to the importers' merge rule.
CFavoritesExchange::CFavoritesExchange(AddImportedBookmarkFn addImported)
    : m_addImported(std::move(addImported)) {}

QString CFavoritesExchange::FavoritesFolder() {
    return WithSeparator(QDir::homePath() + QStringLiteral("/Favorites"));
}

QString CFavoritesExchange::WithSeparator(const QString& path) {
    if (path.endsWith(QChar('/')))
        return path;
    return path + QChar('/');
}

bool CFavoritesExchange::ReadShortcutUrl(const QString& file, QString& url) {
    return InternetShortcut::ReadShortcutUrl(file, url);
}

QString CFavoritesExchange::MakeFavoriteName(const QString& name) {
    QString result = name;
    for (QChar& c : result) {
        switch (c.unicode()) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            c = QChar('_');
            break;
        default:
            break;
        }
    }
    // "." and ".." would name the directory itself or its parent.
    if (result == QStringLiteral("."))
        return QStringLiteral("_");
    if (result == QStringLiteral(".."))
        return QStringLiteral("__");
    return result;
}

CBookmark* CFavoritesExchange::AddImported(CFolder* folder, const QString& name, const QString& url,
                                           const std::optional<COleDateTime>& dateAdded,
                                           const std::optional<COleDateTime>& lastVisit) {
    if (m_addImported)
        return m_addImported(folder, name, url, dateAdded, lastVisit);
    CImportExportBookmarks merge;
    return merge.AddImportedBookmark(folder, name, url, dateAdded, lastVisit);
}

// Returns false only when this directory cannot be listed; the recursive calls' results are
// ignored, so an unreadable subdirectory is simply skipped.
bool CFavoritesExchange::ImportFavorites(CFolder* folder, const QString& path,
                                         bool includeSubfolders) {
    bool ok = false;
    const QFileInfoList entries = ListEntries(path, ok);
    if (!ok)
        return false;
    const QString dirPath = WithSeparator(path);
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        if (entry.isDir()) {
            // A linked directory is not followed: a link back up the tree would never end.
            if (!includeSubfolders || entry.isSymLink())
                continue;
            // An existing subfolder of the same name is filled rather than duplicated.
            CFolder* sub = folder->FindSubfolder(fileName);
            if (!sub) {
                sub = new CFolder(fileName);
                folder->AddFolder(sub);
            }
            ImportFavorites(sub, dirPath + fileName + QChar('/'), true);
            continue;
        }
        // Only names ending in ".url", in any letter case, are treated as shortcuts.
        if (fileName.size() < 4 || !fileName.endsWith(kShortcutExtension, Qt::CaseInsensitive))
            continue;
        const QString file = dirPath + fileName;
        QString url;
        ReadShortcutUrl(file, url);
        std::optional<COleDateTime> added;
        // The file's date becomes the added date only when it is set; no last visit is known here.
        const COleDateTime date = InternetShortcut::FileDate(file);
        if (date.IsSet())
            added = date;
        // The name is the file name without its four-character extension, so "News.url" gives
        // "News".
        AddImported(folder, fileName.left(fileName.size() - 4), url, added, std::nullopt);
    }
    return true;
}

void CFavoritesExchange::ExportFavorites(CFolder* folder, const QString& path,
                                         bool includeSubfolders, bool deleteFirst,
                                         CImportExportErrors* errors) {
    if (deleteFirst)
        DeleteFolderTree(path);
    WriteFavoritesFolder(folder, path, includeSubfolders, errors);
}

void CFavoritesExchange::WriteFavoritesFolder(CFolder* folder, const QString& path,
                                              bool includeSubfolders, CImportExportErrors* errors) {
    QDir().mkpath(path);
    const QString dirPath = WithSeparator(path);
    for (qsizetype i = folder->Bookmarks.size() - 1; i >= 0; --i) {
        CBookmark* bookmark = folder->Bookmarks[i];
        const QString file = dirPath + MakeFavoriteName(bookmark->Name) + kShortcutExtension;
        // A failed write is recorded for ShowErrors and gets no date; the remaining bookmarks are
        // still written.
        if (!InternetShortcut::WriteShortcutUrl(file, bookmark->Url())) {
            if (errors)
                errors->Add(bookmark);
            continue;
        }
        InternetShortcut::SetFileDate(file, bookmark->DateAdded);
    }
    if (!includeSubfolders)
        return;
    for (qsizetype i = folder->Folders.size() - 1; i >= 0; --i) {
        CFolder* sub = folder->Folders[i];
        const QString subPath = dirPath + MakeFavoriteName(sub->Name) + QChar('/');
        QDir().mkpath(subPath);
        WriteFavoritesFolder(sub, subPath, true, errors);
    }
}

void CFavoritesExchange::DeleteFolderTree(const QString& path) {
    QString dirPath = path;
    // Trailing slashes are removed, though a lone "/" is kept, so that QFileInfo examines the link
    // itself rather than its target.
    while (dirPath.size() > 1 && dirPath.endsWith(QChar('/')))
        dirPath.chop(1);
    const QFileInfo self(dirPath);
    // A linked directory is removed as a link, and its target's contents are left untouched.
    if (self.isSymLink()) {
        QFile::remove(dirPath);
        return;
    }
    bool ok = false;
    const QFileInfoList entries = ListEntries(dirPath, ok);
    for (const QFileInfo& entry : entries) {
        // Deletes depth first. rmdir succeeds only on an empty directory, so a file that could not
        // be removed keeps its directories in place.
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolderTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    QDir().rmdir(dirPath);
}
