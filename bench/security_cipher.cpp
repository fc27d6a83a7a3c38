// Prints how long the digest, keying, field encoding and body encryption take.
#include "security/Blowfish.h"
#include "security/Digest.h"
#include "security/FieldCodec.h"
#include "security/FileCipher.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Average microseconds per call: total nanoseconds / 1000 / runs. For example, 20 runs taking
// 40,000,000 ns give 2000 us.
template <typename Body> double MicrosecondsPerRun(int runs, Body body) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        body();
    return double(timer.nsecsElapsed()) / 1000.0 / runs;
}

} // namespace

int main() {
    // Each timed call adds part of its result to this volatile value, so the calls cannot be
    // optimized away.
    volatile quint32 sink = 0;

    const QByteArray password("correct horse battery staple");
    std::printf("digest of a 28-byte password: %8.3f us\n",
                MicrosecondsPerRun(20000, [&] { sink = sink + CDigest::Of(password).Words[0]; }));

    const QByteArray megabyte(1 << 20, 'm');
    const double digestMb =
        MicrosecondsPerRun(20, [&] { sink = sink + CDigest::Of(megabyte).Words[0]; });
    // Dividing 1e6 by the microseconds per MiB gives MiB/s. For example, 2000 us gives 500 MiB/s.
    std::printf("digest of 1 MiB:              %8.1f us (%.1f MiB/s)\n", digestMb, 1e6 / digestMb);

    CBlowfish context;
    std::printf("keying (521 encipherings):    %8.3f us\n", MicrosecondsPerRun(2000, [&] {
                    context.Key(QStringLiteral("master password"));
                    sink = sink + context.PArray()[0];
                }));

    // Not const: it is encrypted in place, so each run encrypts the previous run's output.
    QByteArray body(1 << 20, 'b');
    const double encryptMb = MicrosecondsPerRun(20, [&] {
        FileCipher::EncryptBody(body, context);
        sink = sink + quint8(body[0]);
    });
    std::printf("encrypting 1 MiB of body:     %8.1f us (%.1f MiB/s)\n", encryptMb,
                1e6 / encryptMb);

    QByteArray field;
    QString text;
    // Runs the same encode and decode at level 0 and at level 1.
    for (int security : {0, 1}) {
        std::printf("level %d field encode+decode: %8.3f us\n", security,
                    MicrosecondsPerRun(20000, [&] {
                        EncodeField(QStringLiteral("s3cr3t-passw0rd"), security, &context, field);
                        DecodeField(field, security, &context, text);
                        sink = sink + quint32(text.size());
                    }));
    }
    // The exit code depends on sink, so its accumulated value is actually read.
    return sink == 0xFFFFFFFF ? 1 : 0;
}
