#include "ui/marks/HighlightLook.h"

#include "store/HighlightItem.h"

#include <QPainter>
#include <QPixmap>

namespace HighlightLook {

QColor ToColor(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 FromColor(const QColor& color) {
    return CHighlightItem::Rgb(color.red(), color.green(), color.blue());
}

QColor TextColor(const CHighlightItem& item) {
    return ToColor(item.EffectiveTextColor());
}

QColor BackColor(const CHighlightItem& item) {
    return ToColor(item.EffectiveBackColor());
}

QFont Font(const CHighlightItem& item, const QFont& base, int scale) {
    const CHighlightFontSpec spec = item.FontSpec(scale);
    QFont font = base;
    if (spec.HasFace && !spec.Face.isEmpty())
        font.setFamilies({spec.Face});
    if (scale != 100) {
        if (base.pointSizeF() > 0)
            font.setPointSizeF(base.pointSizeF() * scale / 100.0);
        else if (base.pixelSize() > 0)
            font.setPixelSize(base.pixelSize() * scale / 100);
    }
    font.setWeight(spec.Weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setStrikeOut(spec.Strikeout);
    return font;
}

QIcon Swatch(const CHighlightItem& item, const QFont& base, int size) {
    QPixmap picture(size, size);
    picture.fill(BackColor(item));
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, size - 1, size - 1);
    QFont font = Font(item, base);
    font.setPixelSize(qMax(6, size * 5 / 8));
    p.setFont(font);
    p.setPen(TextColor(item));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Ab"));
    return QIcon(picture);
}

} // namespace HighlightLook
