/*
 * Expands the pattern for the bookmark and passes it through ShownText; a null bookmark gives an
 * empty string.
 */
#include "ui/panes/InfoBarText.h"

#include "store/Bookmark.h"
#include "ui/panes/ShownText.h"

QString InfoBarText(const CBookmark* bookmark, const QString& pattern) {
    return bookmark ? ShownText(bookmark->Expand(pattern)) : QString();
}
