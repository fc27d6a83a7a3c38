#pragma once

#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A bookmark tree with its own URL index, as a document holds it.
struct ExchangeTree {
    CBookmarkUrls index;
    std::unique_ptr<CFolder> root;

    ExchangeTree() : root(std::make_unique<CFolder>(QStringLiteral("Bookmarks"))) {
        root->SetUrlIndex(&index);
    }
    ~ExchangeTree() { root.reset(); }

    CFolder* Root() const { return root.get(); }
};

// Folder names from below the given folder joined by "/", depth first, as "A", "A/B".
inline void CollectFolderPaths(const CFolder* folder, const QString& prefix, QStringList& out) {
    for (const CFolder* sub : folder->Folders) {
        const QString path = prefix.isEmpty() ? sub->Name : prefix + "/" + sub->Name;
        out << path;
        CollectFolderPaths(sub, path, out);
    }
}

inline QStringList FolderPaths(const CFolder* folder) {
    QStringList out;
    CollectFolderPaths(folder, QString(), out);
    return out;
}

// The subfolder at a path of names below the folder ("A/B"), or null.
inline CFolder* FolderAt(CFolder* folder, const QString& path) {
    for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
        CFolder* next = nullptr;
        for (CFolder* sub : folder->Folders)
            if (sub->Name == name) {
                next = sub;
                break;
            }
        if (!next)
            return nullptr;
        folder = next;
    }
    return folder;
}

inline QStringList BookmarkNames(const CFolder* folder) {
    QStringList out;
    for (const CBookmark* b : folder->Bookmarks)
        out << b->Name;
    return out;
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size();
}

// The folder of the real files other programs wrote: $TESSEL_SOURCE_DIR/../shared/corpus, or
// TESSEL_CORPUS_DIR when that is set (a worktree that lives elsewhere).
inline QString CorpusDir() {
    if (const char* dir = std::getenv("TESSEL_CORPUS_DIR"))
        return QString::fromLocal8Bit(dir);
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    return QDir::cleanPath(QString::fromLocal8Bit(source ? source : ".") +
                           QStringLiteral("/../shared/corpus"));
}

inline QString FixtureDir() {
    const char* source = std::getenv("TESSEL_SOURCE_DIR");
    return QString::fromLocal8Bit(source ? source : ".") +
           QStringLiteral("/tests/exchange/fixtures");
}
