#pragma once

#include "store/HighlightItem.h"

#include <QColor>
#include <QFont>

// A highlight style's font as Qt draws it.
class CQtHighlightFont final : public IHighlightFont {
public:
    explicit CQtHighlightFont(QFont font) : Font(std::move(font)) {}
    QFont Font;
};

// Makes the fonts of highlight styles from a base font: the font of a new list view, scaled to
// the text scale (the height of scale / 100 times the base font's ascent; unchanged at 100),
// with the style's face and its bold, italic, underline and strikeout bits replacing the base
// font's.
class CQtHighlightFontFactory final : public IHighlightFontFactory {
public:
    CQtHighlightFontFactory();
    explicit CQtHighlightFontFactory(const QFont& base) : m_base(base) {}

    const QFont& BaseFont() const { return m_base; }
    std::unique_ptr<IHighlightFont> CreateFont(const CHighlightFontSpec& style) override;

    // The base font at a text scale: the list font of a pane with that scale.
    static QFont ScaledFont(const QFont& base, int scale);
    static QFont Build(const QFont& base, const CHighlightFontSpec& style);

private:
    QFont m_base;
};

// A colour of a style (0x00BBGGRR) as a QColor.
inline QColor ColorFromRef(quint32 ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}
