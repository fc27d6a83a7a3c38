/*
 * Clamps the scale to 100–300 and scales the application's font for the widget by it; a
 * pixel-sized font scales in whole pixels, never below one.
 */
#include "ui/panes/PaneZoom.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <algorithm>

int ApplyPaneZoom(QWidget* widget, int percent) {
    const int zoom = std::clamp(percent, 100, 300);
    QFont font = QApplication::font(widget);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * zoom / 100.0);
    else
        font.setPixelSize(std::max(1, font.pixelSize() * zoom / 100));
    widget->setFont(font);
    return zoom;
}
