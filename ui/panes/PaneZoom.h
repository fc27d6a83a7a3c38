#pragma once

class QWidget;

// Sets the widget's font to the application's font for it at a text scale in percent, kept
// within 100 to 300 as the settings allow; returns the scale used.
int ApplyPaneZoom(QWidget* widget, int percent);
