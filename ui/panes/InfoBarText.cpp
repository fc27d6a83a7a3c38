#include "ui/panes/InfoBarText.h"

#include "store/RodoRuveItem.h"
#include "ui/panes/ShownText.h"

QString InfoBarText(const CRodoRuveItem* bookmark, const QString& pattern) {
    return bookmark ? ShownText(bookmark->Expand(pattern)) : QString();
}
