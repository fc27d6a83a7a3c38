// Writes and reads a bookmark document of 100,000 bookmarks with realistic field lengths and
// prints the times, the file size and the peak memory, with the time plain zlib takes to
// inflate the same body for comparison.
#include "BenchDocument.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentFile.h"
#include "store/archive/BookmarkFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>

namespace {

using bench::PeakKb;

// Wraps bench::Fill with a fixed third argument of 500, so the document built here has the same
// shape on every run.
void Fill(CBookmarkDocument& doc, int count) {
    bench::Fill(doc, count, 500);
}

} // namespace

int main() {
    const int count = 100000;
    // The temporary directory and the file in it are removed when main returns, so each run starts
    // without a file from an earlier one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.tsb"));
    {
        // The document lives only in this block, so it is destroyed before the read rounds build
        // their own documents.
        CBookmarkDocument doc;
        Fill(doc, count);
        std::printf("bookmarks: %d, peak memory after building: %ld KB\n", count, PeakKb());
        // Each level overwrites the same path, so the size printed after each write is the file
        // that level produced.
        for (int level : {1, 5, 9}) {
            QElapsedTimer t;
            t.start();
            QString error;
            if (!SaveBookmarkFile(path, nullptr, doc, error, level)) {
                std::printf("write failed: %s\n", qPrintable(error));
                return 1;
            }
            const qint64 ms = t.elapsed();
            std::printf("write level %d: %lld ms, file %lld bytes\n", level, (long long)ms,
                        (long long)QFileInfo(path).size());
        }
        QElapsedTimer t;
        t.start();
        // Timing WriteArchive on its own separates building the archive bytes from whatever else a
        // save adds on top of it.
        const QByteArray archive = doc.WriteArchive();
        std::printf("archive only: %lld ms, %lld bytes\n", (long long)t.elapsed(),
                    (long long)archive.size());
        QString error;
        // The loop left the level-9 file behind; saving again at level 1 makes the read rounds
        // below run on the level-1 file.
        if (!SaveBookmarkFile(path, nullptr, doc, error, 1))
            return 1;
    }
    // Reading.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    // The header gives the body offset and the uncompressed length; the body is passed unchanged
    // to zlib's uncompress, so it must be a complete zlib stream.
    const BookmarkFile::CHeader header = BookmarkFile::ParseHeader(bytes);
    const QByteArray body = bytes.mid(header.BodyOffset);
    // Each is timed five times; the best time is compared, the first read is shown too.
    constexpr int rounds = 5;
    // The buffer is sized once and reused by every round; Qt::Uninitialized skips zero-filling it.
    QByteArray plain(qsizetype(header.UncompressedLength), Qt::Uninitialized);
    qint64 inflateMs = -1;
    int rc = Z_OK;
    uLongf length = 0;
    QElapsedTimer t;
    for (int round = 0; round < rounds; ++round) {
        t.start();
        // uncompress overwrites length with the number of bytes it produced, so length is reset to
        // the full capacity before each round.
        length = uLongf(plain.size());
        rc = uncompress(reinterpret_cast<Bytef*>(plain.data()), &length,
                        reinterpret_cast<const Bytef*>(body.constData()), uLong(body.size()));
        const qint64 ms = t.elapsed();
        // The -1 start value makes the first round always set the best time.
        if (inflateMs < 0 || ms < inflateMs)
            inflateMs = ms;
    }
    std::printf("plain zlib inflate (best of %d): %lld ms (rc %d, %lu bytes)\n", rounds,
                (long long)inflateMs, rc, (unsigned long)length);
    // The inflated copy is freed before the load rounds run.
    plain.clear();
    qint64 firstMs = -1;
    qint64 readMs = -1;
    qsizetype indexed = 0;
    for (int round = 0; round < rounds; ++round) {
        // A fresh document each round keeps one load from adding to the tree of the last one.
        CBookmarkDocument read;
        t.restart();
        QString error;
        if (!LoadBookmarkFile(path, nullptr, read, error)) {
            std::printf("read failed: %s\n", qPrintable(error));
            return 1;
        }
        const qint64 ms = t.elapsed();
        if (firstMs < 0)
            firstMs = ms;
        if (readMs < 0 || ms < readMs)
            readMs = ms;
        // Only the count from the last round is kept.
        indexed = read.Urls().GetBookmarkCount();
    }
    // A zero best inflate time, possible at millisecond resolution, prints a ratio of 0.0 instead
    // of dividing by zero.
    std::printf("read (best of %d): %lld ms (%.1f x inflate), first read %lld ms, %lld bookmarks "
                "indexed\n",
                rounds, (long long)readMs, inflateMs > 0 ? double(readMs) / double(inflateMs) : 0.0,
                (long long)firstMs, (long long)indexed);
    std::printf("peak memory: %ld KB\n", PeakKb());
    return 0;
}
