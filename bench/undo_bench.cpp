// The edit history at scale: a move of 10,000 bookmarks and an import of 100,000 bookmarks into
// a new folder, each timed as the edit and as its undo and redo; then the memory a history of
// 100 edits holds after they changed 100,000 bookmarks (1,000 renames each).
#include "BenchDocument.h"
#include "BenchMemory.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

double Ms(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void Collect(CFolder* folder, QList<CBookmark*>& out) {
    out += folder->Bookmarks;
    for (CFolder* sub : std::as_const(folder->Folders))
        Collect(sub, out);
}

// A filled document with its URL index, as a read file has it.
QList<CBookmark*> FillIndexed(CBookmarkDocument& doc, int count, int folders) {
    bench::Fill(doc, count, folders);
    doc.Urls().IndexFolder(doc.FirstRoot(), true);
    QList<CBookmark*> all;
    Collect(doc.FirstRoot(), all);
    return all;
}

void Report(const char* what, double edit, double undo, double redo) {
    std::printf("%s: edit %.1f ms, undo %.1f ms (%.2fx), redo %.1f ms (%.2fx)\n", what, edit, undo,
                undo / edit, redo, redo / edit);
}

} // namespace

int main() {
    {
        CBookmarkDocument doc;
        const QList<CBookmark*> all = FillIndexed(doc, 100000, 500);
        // Every tenth bookmark, from folders all over the tree, to one folder.
        QList<CBookmark*> chosen;
        for (qsizetype i = 0; i < all.size() && chosen.size() < 10000; i += 10)
            chosen.append(all.at(i));
        CFolder* target = doc.FirstRoot()->Folders.first();
        QElapsedTimer t;
        t.start();
        doc.Execute(
            CPlaceBookmarksCommand::Move(EditNames::MoveTo(10000, target->Name), chosen, target));
        const double edit = Ms(t);
        t.restart();
        doc.Undo();
        const double undo = Ms(t);
        t.restart();
        doc.Redo();
        Report("move of 10,000 bookmarks", edit, undo, Ms(t));
    }
    {
        CBookmarkDocument doc;
        FillIndexed(doc, 1000, 10);
        CBookmarkDocument source;
        const QList<CBookmark*> read = FillIndexed(source, 100000, 500);
        // The imported tree as a reader builds it: a folder of its own, outside the document,
        // its bookmarks indexed when it lands.
        QElapsedTimer t;
        t.start();
        auto* folder = new CFolder(QStringLiteral("Imported"));
        QList<CBookmark*> items;
        items.reserve(read.size());
        for (const CBookmark* b : read)
            items.append(new CBookmark(b->Url(), b->Name, b->DateAdded));
        for (qsizetype at = 0; at < items.size(); at += 200) {
            auto* sub = new CFolder(QStringLiteral("Folder %1").arg(at / 200));
            sub->AdoptBookmarks(items.mid(at, 200));
            folder->AdoptFolders({sub});
        }
        const double built = Ms(t);
        t.restart();
        doc.Execute(CPlaceFoldersCommand::Add(QStringLiteral("Import"), folder, doc.FirstRoot()));
        const double edit = Ms(t);
        t.restart();
        doc.Undo();
        const double undo = Ms(t);
        t.restart();
        doc.Redo();
        const double redo = Ms(t);
        std::printf("import of 100,000 bookmarks: reading them into folders %.1f ms\n", built);
        Report("import of 100,000 bookmarks into a folder", edit, undo, redo);
        Report("import of 100,000 bookmarks, making them included", built + edit, undo, redo);
    }
    {
        CBookmarkDocument doc;
        const QList<CBookmark*> all = FillIndexed(doc, 100000, 500);
        const long before = bench::CurrentRssKb();
        for (int step = 0; step < 100; ++step) {
            auto edit = std::make_unique<CEditBookmarksCommand>(EditNames::Rename());
            for (int i = 0; i < 1000 && step * 1000 + i < all.size(); ++i) {
                CBookmark* b = all.at(step * 1000 + i);
                edit->Record(b, BookmarkField::Name, b->Name + QStringLiteral(" (renamed)"));
            }
            doc.Execute(std::move(edit));
        }
        const long after = bench::CurrentRssKb();
        std::printf("history of %d edits renaming 100,000 bookmarks: %ld KiB more memory\n",
                    doc.History().Count(), after - before);
        // The same 100,000 bookmarks each with every text field changed in one edit.
        const long before2 = bench::CurrentRssKb();
        auto edit = std::make_unique<CEditBookmarksCommand>(EditNames::Properties(100000));
        for (CBookmark* b : std::as_const(all))
            edit->RecordEdit(b, [](CBookmark& s) {
                s.Comment = QStringLiteral("comment");
                s.Rating = 3;
            });
        doc.Execute(std::move(edit));
        std::printf("one edit of 2 fields of 100,000 bookmarks: %ld KiB more memory\n",
                    bench::CurrentRssKb() - before2);
        std::printf("peak memory: %ld KiB\n", bench::PeakRssKb());
    }
    return 0;
}
