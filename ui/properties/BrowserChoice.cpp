#include "ui/properties/BrowserChoice.h"

#include "ui/dialogs/OptionsBrowserPage.h"

#include <QComboBox>

void FillBrowserChoice(QComboBox* box, bool showObsolete) {
    box->clear();
    for (int id : BrowserCatalogue::kListOrder)
        if (showObsolete || !BrowserCatalogue::IsObsolete(id))
            AddBrowserChoice(box, id);
}

void AddBrowserChoice(QComboBox* box, int browserId) {
    box->addItem(BrowserCatalogue::DisplayName(browserId), browserId);
}

bool SelectBrowserChoice(QComboBox* box, int browserId) {
    const int index = box->findData(browserId);
    box->setCurrentIndex(index);
    return index >= 0;
}
