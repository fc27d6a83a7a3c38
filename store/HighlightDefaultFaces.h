#pragma once

#include <QString>

// The faces of the default highlight styles that name one: a fixed-width face ("Typewriter")
// and a general one ("Passion"). The window gives the desktop's own fonts at start-up, before it
// makes a document; until then they are fontconfig's generic names.
namespace HighlightDefaultFaces {

void Set(const QString& fixed, const QString& general);
QString Fixed();
QString General();

} // namespace HighlightDefaultFaces
