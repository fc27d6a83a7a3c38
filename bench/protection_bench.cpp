// Prints the cost of the two forms of file protection: the key derivation of the modern form at
// this machine's tuned cost (and a few others), and the save and open times of a 100,000-bookmark
// file plain, in the original form (SHA-1 key, Blowfish ECB) and in the modern form (Argon2id,
// XChaCha20-Poly1305). A save of the modern form reuses the key the document holds; an open
// derives it from the password.
#include "BenchDocument.h"
#include "security/ModernCipher.h"
#include "store/BookmarkDocument.h"
#include "store/DocumentFile.h"
#include "store/KdfTuning.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The best of a few runs, in milliseconds.
template <typename Body> double BestMs(int runs, Body body) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

} // namespace

int main() {
    const QString password = QStringLiteral("correct horse battery staple");
    QElapsedTimer tuning;
    tuning.start();
    const ModernCipher::CKdfParams tuned = MachineKdfParams(nullptr);
    std::printf("tuning: %lld ms -> %u passes over %u MiB\n", (long long)tuning.elapsed(),
                tuned.OpsLimit, tuned.MemLimitKiB / 1024);
    const QByteArray salt = ModernCipher::RandomBytes(ModernCipher::SaltSize);
    for (const ModernCipher::CKdfParams& p :
         {tuned, ModernCipher::CKdfParams{2, 64 * 1024}, ModernCipher::CKdfParams{3, 256 * 1024}}) {
        const double ms = BestMs(3, [&] {
            if (!ModernCipher::CFileKey::Derive(password, salt, p))
                std::printf("derivation failed\n");
        });
        std::printf(
            "key derivation, %2u passes over %4u MiB: %8.1f ms, peak memory so far %ld KB\n",
            p.OpsLimit, p.MemLimitKiB / 1024, ms, bench::PeakKb());
    }

    const int count = 100000;
    QTemporaryDir dir;
    CDocumentServices services;
    services.KdfParams = [tuned] { return tuned; };
    CBookmarkDocument source(services);
    bench::Fill(source, count, 500);
    std::printf("bookmarks: %d\n", count);
    struct Form {
        const char* name;
        ProtectionForm form;
    };
    for (const Form& f :
         {Form{"plain", ProtectionForm::None}, Form{"original", ProtectionForm::Original},
          Form{"modern", ProtectionForm::Modern}}) {
        const QString path = dir.filePath(QString::fromLatin1(f.name) + QStringLiteral(".tsb"));
        QString error;
        // The first save sets the protection (the modern one derives its key once).
        QElapsedTimer first;
        first.start();
        if (!SaveBookmarkFile(path, f.form == ProtectionForm::None ? nullptr : &password, source,
                              error, 1, f.form)) {
            std::printf("%s: save failed: %s\n", f.name, qPrintable(error));
            return 1;
        }
        const qint64 firstMs = first.elapsed();
        const double saveMs =
            BestMs(3, [&] { SaveBookmarkFile(path, nullptr, source, error, 1, f.form); });
        const double openMs = BestMs(3, [&] {
            CBookmarkDocument read(services);
            if (!LoadBookmarkFile(path, &password, read, error))
                std::printf("%s: open failed: %s\n", f.name, qPrintable(error));
        });
        std::printf("%-8s save %7.1f ms (first, protecting: %lld ms), open %7.1f ms, file %lld "
                    "bytes\n",
                    f.name, saveMs, (long long)firstMs, openMs, (long long)QFileInfo(path).size());
        source.SetProtected(false);
    }
    std::printf("peak memory: %ld KB\n", bench::PeakKb());
    return 0;
}
