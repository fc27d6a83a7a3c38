#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QtGlobal>

class CHighlightItem;

// How a highlight style looks on screen: its colours as QColor and its font at a text scale,
// as the menus, the "Customize Highlights" list and the Name boxes draw it.
namespace HighlightLook {

// 0x00BBGGRR and back.
QColor ToColor(quint32 bgr);
quint32 FromColor(const QColor& color);

QColor TextColor(const CHighlightItem& item);
QColor BackColor(const CHighlightItem& item);

// The style's font built on the base font: the face when set, bold or the default weight,
// italic, underline and strikeout by the style bits, at the base font's size (made by
// CQtHighlightFontFactory, as the list draws it).
QFont Font(const CHighlightItem& item, const QFont& base);

// A small picture of the style for menu entries: "Ab" in the style's text colour and font on
// its background.
QIcon Swatch(const CHighlightItem& item, const QFont& base, int size = 16);

} // namespace HighlightLook
