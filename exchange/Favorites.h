#pragma once

#include "common/DateTime.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class CFolder;
class CBookmark;
class IPrompter;

// The merge rule every importer uses (CImportExportBookmarks::AddImportedBookmark, or a stand-in
// the caller binds): the bookmark of `folder` with exactly this URL is reused, or a new one is
// appended; it takes the name, and the dates that are given.
using AddImportedBookmarkFn = std::function<CBookmark*(
    CFolder* folder, const QString& name, const QString& url,
    const std::optional<COleDateTime>& dateAdded, const std::optional<COleDateTime>& lastVisit)>;

// A bookmark whose shortcut file could not be written.
struct CImportExportError {
    enum Kind : qint32 { BookmarkNotExported = 1 };
    CBookmark* Bookmark = nullptr;
    qint32 Kind = BookmarkNotExported;
};

// The errors of one export, in the order they happened.
class CImportExportErrors {
public:
    static constexpr int NotExportedMessage = 146;

    void Add(CBookmark* bookmark, qint32 kind = CImportExportError::BookmarkNotExported) {
        m_errors.append({bookmark, kind});
    }
    const QList<CImportExportError>& Errors() const { return m_errors; }
    qsizetype GetCount() const { return m_errors.size(); }
    bool IsEmpty() const { return m_errors.isEmpty(); }

    // Shows message 146 for each error in order (folder path and name of the bookmark) with OK
    // and Cancel; Cancel stops. False when cancelled.
    bool ShowErrors(IPrompter& prompter) const;

private:
    QList<CImportExportError> m_errors;
};

// Folders of Internet Shortcut files: import, export, and the helpers the synchronizer shares.
// Directory paths given to and built by these operations end in "/".
class CFavoritesExchange {
public:
    // Without a merge function the bookmarks are merged by
    // CImportExportBookmarks::AddImportedBookmark with the target tree's URL index.
    explicit CFavoritesExchange(AddImportedBookmarkFn addImported = {});

    // The user's favorites folder with "/" appended: "~/Favorites/".
    static QString FavoritesFolder();
    // The path with "/" appended when it lacks one.
    static QString WithSeparator(const QString& path);

    // The "URL" value of the shortcut file; whether it is non-empty.
    static bool ReadShortcutUrl(const QString& file, QString& url);

    // File name of a bookmark or folder: the nine characters " * / : < > ? \ | become "_".
    // Names that the file system reserves for itself ("." and "..") become "_" and "__".
    static QString MakeFavoriteName(const QString& name);

    // Reads the directory into the folder. False when the directory cannot be listed.
    bool ImportFavorites(CFolder* folder, const QString& path, bool includeSubfolders);
    // Writes the folder into the directory, after deleting the directory's tree when asked.
    void ExportFavorites(CFolder* folder, const QString& path, bool includeSubfolders,
                         bool deleteFirst, CImportExportErrors* errors);
    // The recursive step of the export.
    void WriteFavoritesFolder(CFolder* folder, const QString& path, bool includeSubfolders,
                              CImportExportErrors* errors);
    // Deletes every file and directory below the path and the directory itself; failures are
    // ignored. Symbolic links are removed as links; what they point to is left alone.
    static void DeleteFolderTree(const QString& path);

    CBookmark* AddImported(CFolder* folder, const QString& name, const QString& url,
                           const std::optional<COleDateTime>& dateAdded,
                           const std::optional<COleDateTime>& lastVisit);

private:
    AddImportedBookmarkFn m_addImported;
};
