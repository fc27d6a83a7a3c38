#include "ui/panes/InfoBarText.h"

#include "store/RodoRuveItem.h"

QString InfoBarText(const CRodoRuveItem* bookmark, const QString& pattern) {
    return bookmark ? bookmark->Expand(pattern) : QString();
}
