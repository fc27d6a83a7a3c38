#include "siteicons/SiteIcon.h"

#include <algorithm>

namespace IconBytes {

namespace {

bool StartsWith(const QByteArray& bytes, const char* magic, int size) {
    return bytes.size() >= size && std::equal(magic, magic + size, bytes.constData());
}

// An SVG document: XML or a <svg element near the start (after white space, a byte order
// mark, comments or a doctype).
bool LooksLikeSvg(const QByteArray& bytes) {
    const QByteArray head = bytes.left(1024).toLower();
    return head.contains("<svg") ||
           (head.trimmed().startsWith("<?xml") || head.startsWith("\xef\xbb\xbf<"));
}

} // namespace

EFormat Sniff(const QByteArray& bytes) {
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8))
        return EFormat::Png;
    // ICONDIR: reserved 0, type 1 (icon) or 2 (cursor), a count of at least one.
    if (bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) &&
        bytes[3] == 0 && (bytes[4] != 0 || bytes[5] != 0))
        return EFormat::Ico;
    if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6))
        return EFormat::Gif;
    if (StartsWith(bytes, "\xff\xd8\xff", 3))
        return EFormat::Jpeg;
    if (StartsWith(bytes, "BM", 2) && bytes.size() >= 26)
        return EFormat::Bmp;
    if (StartsWith(bytes, "\x1f\x8b", 2) || LooksLikeSvg(bytes))
        return EFormat::Svg; // gzip here can only be an SVGZ
    return EFormat::Unknown;
}

const char* FormatName(EFormat format) {
    switch (format) {
    case EFormat::Png:
        return "png";
    case EFormat::Ico:
        return "ico";
    case EFormat::Gif:
        return "gif";
    case EFormat::Jpeg:
        return "jpeg";
    case EFormat::Bmp:
        return "bmp";
    default:
        return nullptr;
    }
}

EFormat Admit(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > MaxBytes)
        return EFormat::Unknown;
    const EFormat format = Sniff(bytes);
    return FormatName(format) ? format : EFormat::Unknown;
}

} // namespace IconBytes
