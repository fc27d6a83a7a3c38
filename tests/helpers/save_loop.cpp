// save_loop: saves one bookmark file over and over, for the program tests that kill a save.
//
//   save_loop FILE COUNT REF_A REF_B
//       Makes two documents, A with COUNT bookmarks and B with one more, writes each once to its
//       reference file (REF_A, REF_B) and A to FILE, prints "ready", then saves B and A to FILE
//       in turn through the safe save until it is killed.
#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentFile.h"
#include "store/Folder.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void Fill(CBookmarkDocument& doc, int count, const char* tag) {
    doc.NewFile();
    CFolder* root = doc.Roots().value(0);
    for (int i = 0; i < count; ++i) {
        auto* b = new CBookmark(QStringLiteral("http://%1-%2.example/").arg(tag).arg(i),
                                QStringLiteral("%1 %2").arg(tag).arg(i));
        root->AddBookmark(b);
    }
}

bool Save(CBookmarkDocument& doc, const QString& path) {
    QString error;
    if (SaveBookmarkFile(path, nullptr, doc, error, 1))
        return true;
    std::fprintf(stderr, "save_loop: %s\n", qPrintable(error));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: save_loop FILE COUNT REF_A REF_B\n");
        return 2;
    }
    const int count = args[2].toInt();
    CBookmarkDocument a;
    CBookmarkDocument b;
    Fill(a, count, "a");
    Fill(b, count + 1, "b");
    if (!Save(a, args[3]) || !Save(b, args[4]) || !Save(a, args[1]))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        if (!Save(b, args[1]) || !Save(a, args[1]))
            return 1;
}
