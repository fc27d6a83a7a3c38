#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QtEndian>

// Real images written by Qt's own writers, for the site icon tests.
namespace IconTestImages {

inline QImage Filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

inline QByteArray Encode(const QList<QImage>& images, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    for (const QImage& image : images)
        if (!writer.write(image))
            return {};
    return bytes;
}

inline QByteArray Png(int side, QColor color = Qt::red) {
    return Encode({Filled(side, side, color)}, "png");
}

// An ICO file of several images, each entry a PNG (as icons of 48 pixels and more are kept).
// Qt's writer puts one image in a file, so the directory is written here.
inline QByteArray Ico(const QList<QImage>& images) {
    const auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray ico = le16(0) + le16(1) + le16(quint16(images.size()));
    QList<QByteArray> frames;
    for (const QImage& image : images)
        frames.append(Encode({image}, "png"));
    quint32 offset = quint32(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        ico += char(images[i].width() & 0xff);
        ico += char(images[i].height() & 0xff);
        ico += QByteArray(2, '\0') + le16(1) + le16(32) + le32(quint32(frames[i].size())) +
               le32(offset);
        offset += quint32(frames[i].size());
    }
    for (const QByteArray& frame : frames)
        ico += frame;
    return ico;
}

} // namespace IconTestImages
