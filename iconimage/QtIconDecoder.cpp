/*
 * Turns admitted icon bytes into two square PNGs, of 16 and 32 pixels. Decode lets
 * IconBytes::Admit pick the format and reads with that format forced. It checks each frame's
 * header size and then its decoded size against the limits, keeps the frame with the best fitness,
 * and passes it to ScaledPng twice. The constructor caps Qt's reader allocation for the whole
 * process.
 */
#include "iconimage/QtIconDecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {

bool SizeAllowed(const QSize& size) {
    return size.isValid() && !size.isEmpty() && size.width() <= IconBytes::MaxSide &&
           size.height() <= IconBytes::MaxSide &&
           qint64(size.width()) * size.height() <= IconBytes::MaxPixels;
}

// How well a frame suits: the smallest frame of at least 32 pixels, else the largest.
int Fitness(const QSize& size) {
    // For example, 16x16 scores 16, 48x48 scores 99952 and 32x32 scores 99968, so any frame of at
    // least 32 beats every smaller one, and among those the smallest wins.
    const int side = qMin(size.width(), size.height());
    return side >= 32 ? 100000 - side : side;
}

} // namespace

CQtIconDecoder::CQtIconDecoder() {
    // Qt refuses to allocate more than this for one image (in MiB); 1024 x 1024 x 4 bytes is 4.
    if (QImageReader::allocationLimit() > 16 || QImageReader::allocationLimit() == 0)
        QImageReader::setAllocationLimit(16);
}

QByteArray CQtIconDecoder::ScaledPng(const QImage& image, int side) {
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        QPainter painter(&canvas);
        // Centres the scaled image: a 64x32 image scaled into side 16 becomes 16x8 and is drawn at
        // (0, 4).
        painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(canvas))
        return {};
    return png;
}

std::optional<SIconImages> CQtIconDecoder::Decode(const QByteArray& bytes) const {
    const IconBytes::EFormat format = IconBytes::Admit(bytes);
    if (format == IconBytes::EFormat::Unknown)
        return std::nullopt;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, IconBytes::FormatName(format));
    // The format chosen by Admit stands; the reader does not pick another one from the content.
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);

    QImage best;
    int bestFitness = -1;
    // Only ICO files are walked frame by frame; a reported count of 0 or less still tries frame 0,
    // and a count above MaxFrames is cut to it.
    const int frames = format == IconBytes::EFormat::Ico
                           ? qBound(1, reader.imageCount(), IconBytes::MaxFrames)
                           : 1;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame > 0 && !reader.jumpToImage(frame))
            break;
        // The size the header claims, before any pixel is decoded.
        if (!SizeAllowed(reader.size()))
            continue;
        QImage image;
        if (!reader.read(&image) || image.isNull() || !SizeAllowed(image.size()))
            continue;
        const int fitness = Fitness(image.size());
        if (fitness > bestFitness) {
            best = image;
            bestFitness = fitness;
        }
    }
    if (best.isNull())
        return std::nullopt;
    best = best.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    SIconImages images;
    images.Png16 = ScaledPng(best, 16);
    images.Png32 = ScaledPng(best, 32);
    if (images.Png16.isEmpty() || images.Png32.isEmpty())
        return std::nullopt;
    return images;
}
