/*
 * Each icon is built on its first call into a function-local static and then returned by copy, so
 * theme lookups happen once per icon.
 */
#include "ui/panes/PaneIcons.h"

#include <QString>

namespace {

// The fallback icon is built on every call but used only when the theme has no icon of that name.
QIcon Themed(const char* themeName, const char* ownFile) {
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(ownFile)));
}

} // namespace

namespace PaneIcons {

QIcon Folder() {
    static const QIcon icon = Themed("folder", "folder.svg");
    return icon;
}

QIcon OpenFolder() {
    static const QIcon icon = Themed("folder-open", "folder-open.svg");
    return icon;
}

QIcon SearchResults() {
    static const QIcon icon = Themed("edit-find", "search-results.svg");
    return icon;
}

QIcon TrashEmpty() {
    static const QIcon icon = Themed("user-trash", "trash.svg");
    return icon;
}

QIcon TrashFull() {
    static const QIcon icon = Themed("user-trash-full", "trash-full.svg");
    return icon;
}

QIcon WebPage() {
    static const QIcon icon = Themed("text-html", "bookmark-web.svg");
    return icon;
}

QIcon File() {
    static const QIcon icon = Themed("text-x-generic", "bookmark-file.svg");
    return icon;
}

} // namespace PaneIcons
