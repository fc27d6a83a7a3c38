/*
 * Turns a highlight style's stored colours and font settings into Qt colours, a Qt font and a
 * small preview icon, so every view draws a style the same way.
 */
#include "ui/marks/HighlightLook.h"

#include "store/HighlightItem.h"
#include "ui/panes/HighlightFonts.h"

#include <QPainter>
#include <QPixmap>

namespace HighlightLook {

QColor ToColor(quint32 bgr) {
    return ColorFromRef(bgr);
}

// The alpha channel is dropped; only red, green and blue are packed.
quint32 FromColor(const QColor& color) {
    return CHighlightItem::Rgb(color.red(), color.green(), color.blue());
}

QColor TextColor(const CHighlightItem& item) {
    return ToColor(item.EffectiveTextColor());
}

QColor BackColor(const CHighlightItem& item) {
    return ToColor(item.EffectiveBackColor());
}

QFont Font(const CHighlightItem& item, const QFont& base) {
    return CQtHighlightFontFactory::Build(base, item.FontSpec(100));
}

QIcon Swatch(const CHighlightItem& item, const QFont& base, int size) {
    QPixmap picture(size, size);
    picture.fill(BackColor(item));
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    // Drawing to size - 1 keeps the grey one-pixel border inside the pixmap.
    p.drawRect(0, 0, size - 1, size - 1);
    QFont font = Font(item, base);
    // The text is five eighths of the square but never under 6 pixels: size 16 gives 10, size 8
    // would give 5 and is raised to 6.
    font.setPixelSize(qMax(6, size * 5 / 8));
    p.setFont(font);
    p.setPen(TextColor(item));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Ab"));
    return QIcon(picture);
}

} // namespace HighlightLook
