#include "ui/panes/BookmarkListDelegate.h"

#include <QPainter>

CBookmarkListDelegate::CBookmarkListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CBookmarkListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!m_gridLines)
        return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}
