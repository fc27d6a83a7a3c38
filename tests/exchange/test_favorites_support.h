/*
 * Provides shared helpers for the shortcut-folder tests: a small bookmark tree with its own URL
 * index, and functions to write, read and list files. FavoritesTree builds the root folder and
 * links it to the index, and its Add and Sub helpers let tests grow the tree and keep pointers to
 * what they added. The file helpers create missing parent folders and give empty results instead
 * of errors.
 */
#pragma once

#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <memory>

// A bookmark tree with its own URL index, for the exchange tests.
struct FavoritesTree {
    // Declared before root, so it is built first and is already there when the constructor hands
    // its address to the root.
    CBookmarkUrls urls;
    std::unique_ptr<CFolder> root;

    // Marks the root with FolderCaps::Root and attaches the URL index before any bookmark is
    // added.
    FavoritesTree() : root(std::make_unique<CFolder>(QStringLiteral("Bookmarks"))) {
        root->Capabilities = FolderCaps::Root;
        root->SetUrlIndex(&urls);
    }
    // Resets root while urls still exists. Member order would already destroy root first, and the
    // explicit reset keeps that order even if the fields are reordered.
    ~FavoritesTree() { root.reset(); }

    // Returns the raw pointer so a test can set fields on the bookmark and later compare
    // identities.
    static CBookmark* Add(CFolder* folder, const QString& name, const QString& url) {
        auto* b = new CBookmark(url, name);
        folder->AddBookmark(b);
        return b;
    }
    static CFolder* Sub(CFolder* folder, const QString& name) {
        auto* f = new CFolder(name);
        folder->AddFolder(f);
        return f;
    }
    static QStringList Names(const CFolder* folder) {
        QStringList names;
        for (const CBookmark* b : folder->Bookmarks)
            names << b->Name;
        return names;
    }
    static QStringList FolderNames(const CFolder* folder) {
        QStringList names;
        for (const CFolder* f : folder->Folders)
            names << f->Name;
        return names;
    }
};

// Creates any missing parent folders first. If opening fails, it writes nothing and reports
// nothing.
inline void WriteTextFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
inline QByteArray ReadTextFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists files, folders and hidden entries, leaving out "." and "..", sorted by name, so
// comparisons do not depend on directory order.
inline QStringList SortedEntries(const QString& dir) {
    QStringList list =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    return list;
}
