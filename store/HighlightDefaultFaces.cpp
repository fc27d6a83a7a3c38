/*
 * Keeps the two default highlight face names in one function-local static, which Set replaces as a
 * pair and the getters read.
 */
#include "store/HighlightDefaultFaces.h"

namespace HighlightDefaultFaces {

namespace {

struct Faces {
    QString fixed = QStringLiteral("monospace");
    QString general = QStringLiteral("sans-serif");
};

Faces& Current() {
    static Faces faces;
    return faces;
}

} // namespace

void Set(const QString& fixed, const QString& general) {
    Current() = Faces{fixed, general};
}

QString Fixed() {
    return Current().fixed;
}

QString General() {
    return Current().general;
}

} // namespace HighlightDefaultFaces
