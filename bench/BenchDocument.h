#pragma once

// Large documents for the benchmarks: bookmarks with realistic field lengths spread over a tree
// of folders, always the same for the same arguments.

#include "store/BookmarkDocument.h"

#include <sys/resource.h>

#include <random>

namespace bench {

inline long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline QString Words(std::mt19937& rng, int minLength, int maxLength) {
    static const char* words[] = {"news",   "home",  "linux",  "guide", "recipes", "travel",
                                  "python", "music", "photo",  "daily", "review",  "forum",
                                  "blog",   "shop",  "search", "docs",  "kernel",  "garden"};
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    const int target = length(rng);
    QString out;
    while (out.size() < target) {
        if (!out.isEmpty())
            out += u' ';
        out += QString::fromLatin1(words[pick(rng)]);
    }
    return out.left(target);
}

// A new document with folderCount folders below "My Bookmarks" (ten to a parent) and count
// bookmarks dealt out over them in turn.
inline void Fill(CBookmarkDocument& doc, int count, int folderCount) {
    doc.NewFile();
    std::mt19937 rng(17);
    CFolder* mine = doc.FirstRoot()->Folders.first();
    QList<CFolder*> folders;
    for (int f = 0; f < folderCount; ++f) {
        auto* folder = new CFolder(Words(rng, 5, 25));
        CFolder* parent = (f % 10 == 0 || folders.isEmpty()) ? mine : folders[f / 10];
        folder->Parent = parent;
        parent->Folders.append(folder);
        folders.append(folder);
    }
    std::uniform_int_distribution<int> visits(0, 200);
    for (int i = 0; i < count; ++i) {
        CFolder* folder = folders[i % folders.size()];
        auto* b = new CBookmark(QStringLiteral("https://www.%1.example.com/%2/page-%3.html")
                                    .arg(Words(rng, 4, 12).replace(u' ', u'-'))
                                    .arg(Words(rng, 8, 30).replace(u' ', u'/'))
                                    .arg(i),
                                Words(rng, 15, 60));
        if (i % 3 == 0)
            b->Comment = Words(rng, 20, 120);
        if (i % 7 == 0)
            b->Description = Words(rng, 30, 150);
        b->Visits = visits(rng);
        b->LastVisit = COleDateTime(44000.0 + i * 0.013);
        b->Tags.Ids = {1 + i % 29};
        b->Parent = folder;
        folder->Bookmarks.append(b);
    }
}

} // namespace bench
