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
        CHighlightFontSpec spec;
        spec.Scale = scale;
        font.setPixelSize(std::max(1, -spec.ScaledHeight(QFontMetrics(base).ascent())));
    }
    return font;
}

QFont CQtHighlightFontFactory::Build(const QFont& base, const CHighlightFontSpec& spec) {
    QFont font = ScaledFont(base, spec.Scale);
    if (spec.HasFace)
        font.setFamilies({spec.Face.left(CHighlightItem::MaxFaceLength)});
    font.setWeight(spec.Weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
    font.setStrikeOut(spec.Strikeout);
    return font;
}

std::unique_ptr<IHighlightFont>
CQtHighlightFontFactory::CreateFont(const CHighlightFontSpec& spec) {
    return std::make_unique<CQtHighlightFont>(Build(m_base, spec));
}
