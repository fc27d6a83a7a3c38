#pragma once

#include "store/Bookmark.h"
#include "store/BookmarkUrls.h"
#include "store/Folder.h"
#include "store/Tags.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <boost/signals2/connection.hpp>

#include <vector>

// Tag names for tests: a fixed table from id to name.
class TableTagNames : public ITagNames {
public:
    bool FindTagName(int id, QString& name) const override {
        auto it = names.constFind(id);
        if (it == names.cend())
            return false;
        name = it.value();
        return true;
    }
    QHash<int, QString> names;
};

// Records the events of the folders it listens to as texts such as "removed S1 b2",
// "changed A x", "visited A x", "destroyed S1".
class EventLog {
public:
    void Listen(CFolder* folder) {
        connections.push_back(
            folder->BookmarkChanged.connect([this](CFolder* f, CBookmarkEventArgs& a) {
                entries << QStringLiteral("changed %1 %2").arg(f->Name, a.Bookmark->Name);
            }));
        connections.push_back(
            folder->BookmarkRemoved.connect([this](CFolder* f, CBookmarkEventArgs& a) {
                entries << QStringLiteral("removed %1 %2").arg(f->Name, a.Bookmark->Name);
            }));
        connections.push_back(
            folder->BookmarkVisited.connect([this](CFolder* f, CBookmarkEventArgs& a) {
                entries << QStringLiteral("visited %1 %2").arg(f->Name, a.Bookmark->Name);
            }));
        connections.push_back(folder->FolderDestroyed.connect(
            [this](CFolder* f, CEventArgs&) { entries << "destroyed " + f->Name; }));
    }
    // Listens to the folder and every folder below it.
    void ListenTree(CFolder* folder) {
        Listen(folder);
        for (CFolder* sub : folder->Folders)
            ListenTree(sub);
    }
    int Count(const QString& prefix) const {
        int n = 0;
        for (const QString& e : entries)
            n += e.startsWith(prefix);
        return n;
    }
    ~EventLog() {
        for (auto& c : connections)
            c.disconnect();
    }

    QStringList entries;
    std::vector<boost::signals2::connection> connections;
};

// Adds bookmarks named prefix0, prefix1, ... with URLs http://prefix0/, ...
inline void AddBookmarks(CFolder* folder, const QString& prefix, int count) {
    for (int i = 0; i < count; ++i)
        folder->AddBookmark(new CBookmark(QStringLiteral("http://%1%2/").arg(prefix).arg(i),
                                          prefix + QString::number(i)));
}

inline QStringList Names(const CFolder* folder) {
    QStringList names;
    for (const CBookmark* b : folder->Bookmarks)
        names << b->Name;
    return names;
}

inline CFolder* AddSubfolder(CFolder* parent, const QString& name) {
    auto* folder = new CFolder(name);
    parent->AddFolder(folder);
    return folder;
}

// A document-like model: a root "Bookmarks", the trash and one URL index for both.
struct Model {
    Model() {
        root = new CFolder(QStringLiteral("Bookmarks"));
        root->Capabilities = FolderCaps::Root;
        root->SetUrlIndex(&index);
        trash.SetUrlIndex(&index);
    }
    ~Model() {
        if (root)
            root->Delete(nullptr);
        trash.RemoveContents(nullptr);
    }
    // Every indexed bookmark is in the tree or the trash under its current Url, and the
    // counts agree.
    bool IndexMatchesTree() const {
        qsizetype total = 0;
        for (auto it = index.begin(); it != index.end(); ++it) {
            if (it.value().isEmpty())
                return false;
            for (const CBookmark* b : it.value()) {
                if (b->Url() != it.key())
                    return false;
                if (it.value().count(const_cast<CBookmark*>(b)) != 1)
                    return false;
            }
            total += it.value().size();
        }
        const qsizetype inTree = (root ? root->CountBookmarks() : 0) + trash.Bookmarks.size();
        return total == inTree && index.GetBookmarkCount() == inTree;
    }

    CBookmarkUrls index;
    CFolder* root = nullptr;
    CTrashFolder trash;
};
