#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// The master password digest: five 32-bit words h0..h4 computed by SHA-1's compression function
// with the program's own padding rule (see Of). Stored master password records and the keys of
// protected bookmark files are derived from it, so the rule is part of the file format.
struct CDigest {
    std::array<quint32, 5> Words{};

    // The initial words 0x67452301 ... 0xC3D2E1F0: the digest of the empty input, which stands
    // for "no master password".
    static CDigest Initial();

    // The digest of a byte string.
    static CDigest Of(const QByteArray& bytes) { return Of(bytes.constData(), bytes.size()); }
    static CDigest Of(const char* data, qsizetype size);

    // The digest of a password typed by the user: the text is first converted to the ANSI code
    // page (windows-1252); characters it lacks become '?'.
    static CDigest OfPassword(const QString& password);

    // "%08x%08x%08x%08x%08x": 40 lower-case hexadecimal characters, h0 first.
    QString Text() const;

    bool operator==(const CDigest&) const = default;
};

// The windows-1252 bytes of a text; a character outside the code page becomes '?' (a surrogate
// pair becomes one '?').
QByteArray ToWindows1252(const QString& text);
