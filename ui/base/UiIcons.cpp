#include "ui/base/UiIcons.h"

#include <QFile>
#include <QHash>

namespace UiIcons {

QIcon Icon(const QString& name) {
    // Made once per name: a theme icon follows a change of theme by itself, and our own
    // pictures are read and rendered once instead of at every call (the bookmark bar asks for
    // its icon at every bookmark it shows).
    static QHash<QString, QIcon> made;
    const auto found = made.constFind(name);
    if (found != made.constEnd())
        return *found;
    const QString own = QStringLiteral(":/icons/%1.svg").arg(name);
    const QIcon fallback = QFile::exists(own) ? QIcon(own) : QIcon();
    const QIcon icon = QIcon::fromTheme(name, fallback);
    made.insert(name, icon);
    return icon;
}

} // namespace UiIcons
