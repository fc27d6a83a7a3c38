/*
 * Makes Qt fonts for highlight styles. ScaledFont resizes a base font for a text scale, Build lays
 * the style's face, weight and flags over it, and CreateFont wraps the result for the store's font
 * interface. The base is the application's list-view font unless one is given.
 */
#include "ui/panes/HighlightFonts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

CQtHighlightFontFactory::CQtHighlightFontFactory()
    : m_base(QApplication::font("QAbstractItemView")) {}

QFont CQtHighlightFontFactory::ScaledFont(const QFont& base, int scale) {
    QFont font = base;
    if (scale != 100) {
        CHighlightFontSpec scaled;
        scaled.Scale = scale;
        // The value from ScaledHeight is negated and floored at 1, so setPixelSize always gets a
        // positive size.
        font.setPixelSize(std::max(1, -scaled.ScaledHeight(QFontMetrics(base).ascent())));
    }
    return font;
}

QFont CQtHighlightFontFactory::Build(const QFont& base, const CHighlightFontSpec& style) {
    QFont font = ScaledFont(base, style.Scale);
    if (style.HasFace && !style.Face.isEmpty())
        font.setFamilies({style.Face.left(CHighlightItem::MaxFaceLength)});
    // Weights of 700 and above become bold; any lower weight, such as 600, is drawn normal.
    font.setWeight(style.Weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(style.Italic);
    font.setUnderline(style.Underline);
    font.setStrikeOut(style.Strikeout);
    return font;
}

std::unique_ptr<IHighlightFont>
CQtHighlightFontFactory::CreateFont(const CHighlightFontSpec& style) {
    return std::make_unique<CQtHighlightFont>(Build(m_base, style));
}
