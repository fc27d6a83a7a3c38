#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where a site icon came from. The numbers are stored in the icon cache.
enum class ESiteIconSource { Browser = 1, BrowserStore = 2, Web = 3 };

// A site icon as the lists show it: PNG bytes at 16 and 32 pixels (the second for screens
// scaled by 2).
struct SIconImages {
    QByteArray Png16;
    QByteArray Png32;
    bool IsEmpty() const { return Png16.isEmpty() && Png32.isEmpty(); }
};

// Turns icon bytes from elsewhere (a web server, a browser's store, the add-on) into the two
// PNG sizes, or nothing when the bytes are no icon that may be decoded. Decoding needs Qt GUI;
// the core sees only this interface and its users pass a decoder in (iconimage/QtIconDecoder
// in the window and tesselcli).
class IIconDecoder {
public:
    virtual ~IIconDecoder() = default;
    virtual std::optional<SIconImages> Decode(const QByteArray& bytes) const = 0;
};

// The checks every decoder makes before decoding, and the limits it decodes within (the limits
// here; the checks, built with the decoder, in iconimage/IconBytes.cpp).
namespace IconBytes {

// Larger icon files are not decoded (the largest real favicons are a few tens of KB).
inline constexpr qint64 MaxBytes = 256 * 1024;
// Larger images, by what their header says, are not decoded.
inline constexpr int MaxSide = 1024;
inline constexpr qint64 MaxPixels = qint64(1024) * 1024;
// Frames of a multi-image file (ICO) looked at, at most.
inline constexpr int MaxFrames = 16;

enum class EFormat { Unknown, Png, Ico, Gif, Jpeg, Bmp, Svg };

// The format by the first bytes; SVG (also gzip-compressed) is recognised so that it is refused.
EFormat Sniff(const QByteArray& bytes);
// Qt's image format name of a raster format ("png", "ico"...); nullptr for the others.
const char* FormatName(EFormat format);
// The size, format and header checks before decoding: the format to decode with, or Unknown
// when the bytes must not be decoded (empty, too large, SVG, unknown).
EFormat Admit(const QByteArray& bytes);

} // namespace IconBytes
