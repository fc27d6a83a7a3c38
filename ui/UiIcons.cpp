/*
 * Returns the theme's icon of a name, else the bundled :/icons SVG, else an empty icon.
 */
#include "ui/UiIcons.h"

#include <QFile>

namespace UiIcons {

QIcon Icon(const QString& name) {
    const QString own = QStringLiteral(":/icons/%1.svg").arg(name);
    const QIcon fallback = QFile::exists(own) ? QIcon(own) : QIcon();
    return QIcon::fromTheme(name, fallback);
}

} // namespace UiIcons
