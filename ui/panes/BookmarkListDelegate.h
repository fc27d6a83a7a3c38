#pragma once

#include <QStyledItemDelegate>

// Draws the cells of the bookmark list, with lines between rows and columns while grid lines
// are on (the GridLines setting).
class CBookmarkListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CBookmarkListDelegate(QObject* parent = nullptr);

    void SetGridLines(bool on) { m_gridLines = on; }
    bool GridLines() const { return m_gridLines; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    bool m_gridLines = false;
};
