/*
 * Tests CQtIconDecoder and IconBytes. It checks that real images in several formats become a pair
 * of 16 and 32 pixel PNGs, that an ICO gives up the frame nearest above 32, and that damaged,
 * oversized, hostile or non-bitmap input gives no icon. The helpers write headers that claim large
 * or odd sizes with almost no pixel data behind them. The peak resident memory, read before and
 * after all such inputs, shows that none of them was decoded at its claimed size.
 */
#include "IconTestImages.h"
#include "iconimage/QtIconDecoder.h"

#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>

namespace {

using IconTestImages::Encode;
using IconTestImages::Filled;
using IconTestImages::Png;

QImage ImageOf(const QByteArray& png) {
    return QImage::fromData(png, "png");
}

QByteArray Be32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray Le16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray Le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A PNG chunk with its correct checksum.
QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray body = QByteArray(type, 4) + data;
    // A PNG chunk's CRC covers the type and the data but not the length field, so the checksum is
    // taken over the body alone.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return Be32(quint32(data.size())) + body + Be32(quint32(crc));
}

// A well-formed PNG header claiming the size, with a little image data after it.
QByteArray PngClaiming(quint32 width, quint32 height) {
    // Width and height are written big-endian, as PNG requires. The claimed size can be anything,
    // because only the header states it.
    QByteArray ihdr = Be32(width) + Be32(height);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) +
           Chunk("IDAT", QByteArray("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10)) +
           Chunk("IEND", {});
}

QByteArray GifClaiming(quint16 width, quint16 height) {
    QByteArray gif("GIF89a", 6);
    gif += Le16(width) + Le16(height) + QByteArray("\x00\x00\x00", 3);
    // The image descriptor places one image at offset 0, 0 at the full claimed size.
    gif += QByteArray(",", 1) + Le16(0) + Le16(0) + Le16(width) + Le16(height) + '\0';
    gif += QByteArray("\x02\x02\x44\x01\x00;", 6);
    return gif;
}

QByteArray BmpClaiming(qint32 width, qint32 height) {
    QByteArray bmp("BM", 2);
    // The file header gives a total of 54 header bytes plus 64 pixel bytes, with pixel data at
    // offset 54. The info header that follows is 40 bytes, with 1 plane and 32 bits per pixel.
    // Casting to quint32 keeps a negative width's two's-complement bits.
    bmp += Le32(54 + 64) + Le32(0) + Le32(54);
    bmp += Le32(40) + Le32(quint32(width)) + Le32(quint32(height)) + Le16(1) + Le16(32) + Le32(0) +
           Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
    return bmp + QByteArray(64, '\x7f');
}

QByteArray JpegClaiming(quint16 width, quint16 height) {
    QByteArray jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    QByteArray sof("\xff\xc0\x00\x11\x08", 5);
    // JPEG stores height before width, each big-endian in two bytes. 60000 fits in 16 bits.
    sof += char(height >> 8);
    sof += char(height & 0xff);
    sof += char(width >> 8);
    sof += char(width & 0xff);
    sof += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return jpeg + sof + QByteArray(200, '\0') + QByteArray("\xff\xd9", 2);
}

// An ICO file whose one entry holds the given PNG.
QByteArray IcoHolding(const QByteArray& png) {
    // The header is reserved 0, type 1, and one image. The entry's width and height bytes are 0,
    // and its data begins at offset 22, that is 6 header bytes plus one 16-byte entry.
    QByteArray ico = Le16(0) + Le16(1) + Le16(1);
    ico += QByteArray("\x00\x00\x00\x00", 4) + Le16(1) + Le16(32) + Le32(quint32(png.size())) +
           Le32(22);
    return ico + png;
}

long MaxResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a high-water mark, kilobytes on Linux, so a difference shows growth of the peak
    // only.
    return usage.ru_maxrss;
}

TEST(QtIconDecoder, MakesBothSizesOfARealIcon) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"png 16", Png(16)},
        {"png 48", Png(48)},
        {"png wide", Encode({Filled(64, 16, Qt::blue)}, "png")},
        {"jpeg", Encode({Filled(32, 32, Qt::green)}, "jpeg")},
        {"bmp", Encode({Filled(16, 16, Qt::yellow)}, "bmp")},
        {"ico", Encode({Filled(16, 16, Qt::red)}, "ico")},
        {"ico of two", IconTestImages::Ico({Filled(16, 16, Qt::red), Filled(32, 32, Qt::red)})},
    };
    CQtIconDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const auto images = decoder.Decode(c.bytes);
        ASSERT_TRUE(images);
        // Every input yields both sizes regardless of its own, for example the 64 x 16 PNG and the
        // 48-pixel one.
        EXPECT_EQ(ImageOf(images->Png16).size(), QSize(16, 16));
        EXPECT_EQ(ImageOf(images->Png32).size(), QSize(32, 32));
    }
}

TEST(QtIconDecoder, TakesTheFrameNearestAbove32FromAnIco) {
    const QByteArray ico = IconTestImages::Ico(
        {Filled(16, 16, Qt::red), Filled(64, 64, Qt::blue), Filled(32, 32, Qt::green)});
    // With frames of 16, 64 and 32, the 32-pixel green frame wins over the larger 64-pixel blue
    // one.
    const auto images = CQtIconDecoder().Decode(ico);
    ASSERT_TRUE(images);
    EXPECT_EQ(ImageOf(images->Png32).pixelColor(16, 16), QColor(Qt::green));
}

TEST(QtIconDecoder, DamagedAndHostileImagesGiveNoIconWithinBoundedMemory) {
    QByteArray truncated = Png(32);
    truncated.truncate(truncated.size() / 2);
    QByteArray tooLarge = Png(16);
    // The image itself is valid, but the zero bytes after it push the total past
    // IconBytes::MaxBytes.
    tooLarge += QByteArray(IconBytes::MaxBytes, '\0');
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"png claiming 100000 x 100000", PngClaiming(100000, 100000)},
        {"png claiming 2^31 x 1", PngClaiming(0x7fffffff, 1)},
        {"png claiming 1025 x 1", PngClaiming(1025, 1)},
        {"png claiming 0 x 0", PngClaiming(0, 0)},
        {"gif claiming 65535 x 65535", GifClaiming(65535, 65535)},
        {"bmp claiming 30000 x 30000", BmpClaiming(30000, 30000)},
        {"bmp claiming a negative width", BmpClaiming(-40000, 16)},
        {"jpeg claiming 60000 x 60000", JpegClaiming(60000, 60000)},
        {"ico holding a png of 100000 x 100000", IcoHolding(PngClaiming(100000, 100000))},
        {"ico with a count but no entries", Le16(0) + Le16(1) + Le16(200)},
        {"ico with an entry past its end", IconTestImages::Ico({Filled(16, 16, Qt::red)}).left(40)},
        {"truncated png", truncated},
        {"png signature then garbage", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x')},
        {"over the byte bound", tooLarge},
        {"html", QByteArray("<!DOCTYPE html><html><head><title>Not found</title>")},
        {"text", QByteArray("hello")},
        {"svg", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                           "<rect width=\"16\" height=\"16\"/></svg>")},
        {"svg with a declaration",
         QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
        {"gzip (svgz)", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + QByteArray(32, 'z')},
    };
    CQtIconDecoder decoder;
    const long before = MaxResidentKb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decoder.Decode(c.bytes));
    }
    // Not one of them was decoded into a large image.
    EXPECT_LT(MaxResidentKb() - before, 64 * 1024);
}

TEST(IconBytes, RecognisesFormatsByTheirFirstBytes) {
    EXPECT_EQ(IconBytes::Sniff(Png(16)), IconBytes::EFormat::Png);
    EXPECT_EQ(IconBytes::Sniff(Encode({Filled(16, 16, Qt::red)}, "ico")), IconBytes::EFormat::Ico);
    EXPECT_EQ(IconBytes::Sniff(GifClaiming(1, 1)), IconBytes::EFormat::Gif);
    EXPECT_EQ(IconBytes::Sniff(JpegClaiming(1, 1)), IconBytes::EFormat::Jpeg);
    EXPECT_EQ(IconBytes::Sniff("  <svg/>"), IconBytes::EFormat::Svg);
    // Sniff still recognises SVG after leading spaces, while Admit refuses that same input as
    // Unknown.
    EXPECT_EQ(IconBytes::Admit("  <svg/>"), IconBytes::EFormat::Unknown);
    EXPECT_EQ(IconBytes::Sniff("plain"), IconBytes::EFormat::Unknown);
}

} // namespace
