/*
 * Paints the cells of the bookmark list. initStyleOption lays a highlight style's font and colours
 * over the default options for the row's bookmark. paint draws the cell through DrawItemCell, then
 * adds the rating bar in Rating cells and grid lines when they are on. SetTextScale rebuilds the
 * highlight font factory and the width kept for the rating number, which CRatingBar::For leaves
 * clear at the cell's right.
 */
#include "ui/panes/BookmarkListDelegate.h"

#include "store/BookmarkDocument.h"
#include "store/HighlightManager.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/panes/CellTextCache.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

// Draws a cell as the style's item drawing does (panel, icon, elided text, focus frame), with
// its text laid out once and kept for the next paint: the style lays each cell's text out for
// its size, again to draw it and again to elide it, which was most of the time of painting a
// screen of rows.
void DrawItemCell(QPainter* painter, const QStyleOptionViewItem& opt) {
    const QWidget* widget = opt.widget;
    // Without a widget the application's style is used.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool enabled = opt.state & QStyle::State_Enabled;
    const bool selected = opt.state & QStyle::State_Selected;
    // A disabled item uses the Disabled group whatever the window state; otherwise Active picks
    // Normal and an inactive window picks Inactive.
    const QPalette::ColorGroup group = !enabled                             ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    // The icon is centred vertically at the left, and text starts two margins past it: with margin
    // 3, a rect left of 0 and a 16 pixel icon, the icon spans 3 to 18 and the text starts at 25.
    if ((opt.features & QStyleOptionViewItem::HasDecoration) && !opt.icon.isNull()) {
        const QSize size = opt.decorationSize;
        const QRect iconRect(opt.rect.left() + margin,
                             opt.rect.top() + (opt.rect.height() - size.height()) / 2, size.width(),
                             size.height());
        const QIcon::Mode mode = !enabled   ? QIcon::Disabled
                                 : selected ? QIcon::Selected
                                            : QIcon::Normal;
        opt.icon.paint(painter, iconRect, opt.decorationAlignment, mode,
                       (opt.state & QStyle::State_Open) ? QIcon::On : QIcon::Off);
        textRect.setLeft(iconRect.right() + 1 + 2 * margin);
    }
    if (!opt.text.isEmpty() && textRect.width() > 0) {
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        QString text = opt.text;
        // Line breaks become spaces so that the text is shown on a single line.
        text.replace(u'\n', u' ');
        // One function-static cache serves every cell and pane; an entry is found by the text,
        // font, width and elide mode.
        static CCellTextCache cache;
        const CCellTextCache::Shown shown =
            cache.Get(text, opt.font, textRect.width(), opt.textElideMode);
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        qreal x = textRect.left();
        // Right alignment puts the text's end at the rect's right edge, and centring splits the
        // spare width; vertical placement is centred unless top or bottom is asked for.
        if (align & Qt::AlignRight)
            x = textRect.right() + 1 - shown.width;
        else if (align & Qt::AlignHCenter)
            x = textRect.left() + (textRect.width() - shown.width) / 2;
        qreal y = textRect.top() + (textRect.height() - shown.height) / 2;
        if (align & Qt::AlignTop)
            y = textRect.top();
        else if (align & Qt::AlignBottom)
            y = textRect.bottom() + 1 - shown.height;
        painter->drawStaticText(QPointF(x, y), shown.text);
        painter->restore();
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the base QStyleOption part is copied into the focus option.
        focus.QStyleOption::operator=(opt);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

// Example: a cell at x 0 that is 100 wide and 20 high, with numberWidth 30, gives an outline from
// 1 to 69 by 3 to 17 (68 by 14); rating 5 fills 34 pixels, and a rating above 10 fills the whole
// width.
CRatingBar CRatingBar::For(const QRect& cell, int numberWidth, int rating) {
    CRatingBar bar;
    if (rating <= 0)
        return bar;
    const int left = cell.x() + 1;
    const int right = cell.x() + cell.width() - numberWidth - 1; // exclusive
    const int top = cell.y() + 3;
    const int bottom = cell.y() + cell.height() - 3; // exclusive
    if (right - left < 6 || bottom <= top)
        return bar;
    bar.Shown = true;
    bar.Outline = QRect(left, top, right - left, bottom - top);
    bar.Fill = QRect(left, top, bar.Outline.width() * std::min(rating, 10) / 10, bottom - top);
    return bar;
}

CBookmarkListDelegate::CBookmarkListDelegate(const CBookmarkListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {
    // The constructor starts from the default factory's base font at scale 100.
    SetTextScale(m_fonts.BaseFont(), 100);
}

void CBookmarkListDelegate::SetTextScale(const QFont& baseFont, int scale) {
    m_fonts = CQtHighlightFontFactory(baseFont);
    m_scale = scale;
    // numberWidth is measured in the scaled font, so the space kept for the number grows with the
    // text scale.
    m_numberWidth = QFontMetrics(CQtHighlightFontFactory::ScaledFont(baseFont, scale))
                        .horizontalAdvance(QStringLiteral("10##"));
}

void CBookmarkListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                            const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const CBookmark* b = m_model ? m_model->BookmarkAt(index.row()) : nullptr;
    CBookmarkDocument* doc = m_model ? m_model->Document() : nullptr;
    // A row with no bookmark, no document or a Highlight of 0 keeps the default options.
    if (!b || b->Highlight == 0 || !doc)
        return;
    CHighlightItem* style = doc->Highlights().FindHighlight(b->Highlight);
    if (!style)
        return; // an id that names no style draws as no highlight
    // The style's font applies to selected rows too; only its colours are skipped there, so the
    // selection colours stay.
    if (IHighlightFont* font = style->GetFont(m_scale, m_fonts))
        option->font = static_cast<CQtHighlightFont*>(font)->Font;
    if (option->state & QStyle::State_Selected)
        return;
    if (style->HasTextColor())
        option->palette.setColor(QPalette::Text, ColorFromRef(style->TextColor));
    if (style->HasBackColor())
        option->backgroundBrush = ColorFromRef(style->BackColor);
}

void CBookmarkListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    DrawItemCell(painter, opt);
    if (index.column() == BookmarkColumn::Rating) {
        const CBookmark* b = m_model ? m_model->BookmarkAt(index.row()) : nullptr;
        // The bar is laid out from the original option rect and drawn over the cell after its
        // text.
        const CRatingBar bar = CRatingBar::For(option.rect, m_numberWidth, b ? b->Rating : 0);
        if (bar.Shown) {
            painter->save();
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(option.palette.color(QPalette::Disabled, QPalette::Text), 1));
            // Shrinking by one keeps the 1 pixel pen's outline inside the rect, because drawRect
            // extends the outline one pixel past the width and height.
            painter->drawRect(bar.Outline.adjusted(0, 0, -1, -1));
            if (bar.Fill.width() > 0) {
                painter->setBrush(option.palette.color(QPalette::Active, QPalette::Highlight));
                painter->setPen(
                    QPen(option.palette.color(QPalette::Active, QPalette::HighlightedText), 1));
                painter->drawRect(bar.Fill.adjusted(0, 0, -1, -1));
            }
            painter->restore();
        }
    }
    if (!m_gridLines)
        return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    // Each cell draws only its bottom and right edges, so neighbouring cells together form the
    // grid.
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}
