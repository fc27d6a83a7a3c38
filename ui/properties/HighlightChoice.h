#pragma once

#include "common/CommandIds.h"

#include <functional>
#include <optional>

class CBookmarkDocument;
class QAbstractButton;
class QWidget;

// The highlight of a bookmark or folder as its properties window shows and chooses it.
namespace HighlightChoice {

// "Customize &highlights..." in the menu: the window sends this command.
constexpr int kCustomize = Cmd::CustomizeHighlights;
// Shows the style of id in the name box (font, text and background colours); the box's own
// look for 0 or an id that names no style.
void ShowInNameBox(QWidget* box, const CBookmarkDocument* doc, int id, const QWidget& base);

// Opens the menu under button: "Customize highlights...", "No highlight", then every style in
// its font with a swatch, the current one checked. The style id chosen (0: no highlight);
// nothing when the menu was closed or "Customize highlights..." was chosen, which is passed to
// sendCommand (when given).
std::optional<int> Choose(QAbstractButton* button, const CBookmarkDocument* doc, int current,
                          const std::function<void(int)>& sendCommand);

} // namespace HighlightChoice
