#pragma once

#include "ui/panes/HighlightFonts.h"

#include <QStyledItemDelegate>

class CBookmarkListModel;

// Draws a cell of a pane as the style's item drawing does (panel, icon, elided text, focus
// frame), with its text shaped once.
void DrawItemCell(QPainter* painter, const QStyleOptionViewItem& opt);

// The rating bar of a Rating cell: the outline from 1 pixel right of the cell's left edge to the
// cell's right edge less the width of the rating number space ("10##") less 1, and from 3
// pixels below the top to 3 pixels above the bottom; inside it, the part for min(rating, 10)
// tenths of its width. None for a rating of 0 or below, or when the outline would be under 6
// pixels wide.
struct CRatingBar {
    bool Shown = false;
    QRect Outline;
    QRect Fill;

    static CRatingBar For(const QRect& cell, int numberWidth, int rating);
};

// Draws the cells of the bookmark list: a bookmark whose Highlight names an existing style in
// the style's colours and font at the list's text scale (selected rows keep the selection
// colours), the rating bar in Rating cells, and lines between rows and columns while grid lines
// are on (the GridLines setting).
class CBookmarkListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CBookmarkListDelegate(const CBookmarkListModel* model, QObject* parent = nullptr);

    void SetGridLines(bool on) { m_gridLines = on; }
    bool GridLines() const { return m_gridLines; }
    // The list font at the text scale (highlight fonts are built from the same base).
    void SetTextScale(const QFont& baseFont, int scale);
    int TextScale() const { return m_scale; }
    // Width of "10##" in the list font.
    int NumberWidth() const { return m_numberWidth; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const CBookmarkListModel* m_model;
    mutable CQtHighlightFontFactory m_fonts;
    int m_scale = 100;
    int m_numberWidth = 0;
    bool m_gridLines = false;
};
