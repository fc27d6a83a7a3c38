// The journal of edits at scale, on a 100,000-bookmark file on disk: the cost of keeping an edit
// durable (the record written and synced) for a rename, a move of 10,000 bookmarks and an import
// of 100,000 bookmarks, beside the edit itself; then the time to open the file with a journal of
// 10,000 edits against opening it plain.
//
// TESSEL_BENCH_DIR: where the file and the journal go (default: the system's temporary folder;
// a folder in memory makes the sync free and the figures meaningless).
#include "BenchDocument.h"
#include "store/BookmarkDocument.h"
#include "store/EditCommands.h"
#include "store/journal/EditJournal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Ms(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void Collect(CFolder* folder, QList<CBookmark*>& out) {
    out += folder->Bookmarks;
    for (CFolder* sub : std::as_const(folder->Folders))
        Collect(sub, out);
}

QList<CBookmark*> All(CBookmarkDocument& doc) {
    QList<CBookmark*> all;
    Collect(doc.FirstRoot(), all);
    return all;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

CDocumentServices Services(const QString& journals) {
    CDocumentServices s;
    s.JournalFolder = journals;
    return s;
}

// A saved 100,000-bookmark file, open in a document with a journal.
std::unique_ptr<CBookmarkDocument> Opened(const QString& path, const QString& journals) {
    {
        CBookmarkDocument doc;
        bench::Fill(doc, 100000, 500);
        doc.Urls().IndexFolder(doc.FirstRoot(), true);
        doc.SetPathName(path);
        doc.SaveFile(path);
    }
    auto doc = std::make_unique<CBookmarkDocument>(Services(journals));
    doc->Open(path);
    return doc;
}

void Report(const char* what, double edit, double kept) {
    std::printf("%s: edit %.2f ms, journal record written and synced %.2f ms (%.2fx the edit)\n",
                what, edit, kept, kept / edit);
}

} // namespace

int main() {
    const QByteArray base = qgetenv("TESSEL_BENCH_DIR");
    QTemporaryDir dir(base.isEmpty()
                          ? QDir::tempPath() + QStringLiteral("/journal-bench-XXXXXX")
                          : QString::fromLocal8Bit(base) + QStringLiteral("/journal-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("bench.tsb"));
    const QString journals = dir.filePath(QStringLiteral("journals"));
    std::printf("file and journal in %s\n", qPrintable(dir.path()));
    auto doc = Opened(path, journals);
    QList<CBookmark*> all = All(*doc);

    // A rename: the edit, then its record (the flush the window's timer makes).
    {
        std::vector<double> edits;
        std::vector<double> kept;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer t;
            t.start();
            auto edit = std::make_unique<CEditBookmarksCommand>(EditNames::Rename());
            edit->Record(all.at(i * 997), BookmarkField::Name, QStringLiteral("renamed %1").arg(i));
            doc->Execute(std::move(edit));
            edits.push_back(Ms(t));
            t.restart();
            doc->FlushJournal();
            kept.push_back(Ms(t));
        }
        Report("rename (median of 30)", Median(edits), Median(kept));
    }
    // A move of 10,000 bookmarks from folders all over the tree into one.
    {
        QList<CBookmark*> chosen;
        for (qsizetype i = 0; i < all.size() && chosen.size() < 10000; i += 10)
            chosen.append(all.at(i));
        CFolder* target = doc->FirstRoot()->Folders.first();
        QElapsedTimer t;
        t.start();
        doc->Execute(
            CPlaceBookmarksCommand::Move(EditNames::MoveTo(10000, target->Name), chosen, target));
        const double edit = Ms(t);
        t.restart();
        doc->FlushJournal();
        Report("move of 10,000 bookmarks", edit, Ms(t));
    }
    // An import of 100,000 bookmarks into a new folder.
    {
        CBookmarkDocument scratch;
        bench::Fill(scratch, 100000, 500);
        CFolder* folder = scratch.FirstRoot()->TakeFolder(0);
        folder->Name = QStringLiteral("Imported");
        QElapsedTimer t;
        t.start();
        doc->Execute(CPlaceFoldersCommand::Add(QStringLiteral("Import"), folder, doc->FirstRoot()));
        const double edit = Ms(t);
        t.restart();
        doc->FlushJournal();
        Report("import of 100,000 bookmarks", edit, Ms(t));
    }
    std::printf("journal after these: %.1f MB in %d records\n",
                double(QFileInfo(doc->Journal()->PathFor(path)).size()) / 1e6,
                doc->Journal()->Records());
    doc.reset();

    // Recovery: 10,000 edits on a fresh 100,000-bookmark file, each written as a record.
    QFile::remove(path);
    QDir(journals).removeRecursively();
    doc = Opened(path, journals);
    all = All(*doc);
    QElapsedTimer writing;
    writing.start();
    for (int i = 0; i < 10000; ++i) {
        auto edit = std::make_unique<CEditBookmarksCommand>(EditNames::Rename());
        edit->Record(all.at((i * 7919) % all.size()), BookmarkField::Name,
                     QStringLiteral("edit %1").arg(i));
        doc->Execute(std::move(edit));
        doc->FlushJournal();
    }
    const double written = Ms(writing);
    std::printf(
        "10,000 renames, each written and synced: %.0f ms (%.2f ms each); journal %.1f MB\n",
        written, written / 10000, double(QFileInfo(doc->Journal()->PathFor(path)).size()) / 1e6);
    doc->Journal()->Detach();
    doc.reset();
    double plain = 0;
    {
        CBookmarkDocument reader;
        QElapsedTimer t;
        t.start();
        reader.Open(path);
        plain = Ms(t);
    }
    CBookmarkDocument recovering(Services(journals));
    QElapsedTimer t;
    t.start();
    recovering.Open(path);
    const double recovered = Ms(t);
    std::printf("open of the 100,000-bookmark file: plain %.0f ms, with a journal of 10,000 edits "
                "%.0f ms (%.2fx); %s\n",
                plain, recovered, recovered / plain, qPrintable(recovering.JournalNotice()));
    return 0;
}
