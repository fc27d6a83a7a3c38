/*
 * Fills and selects entries in a browser combo box whose items carry the browser id as data; an id
 * not in the list leaves nothing selected.
 */
#include "ui/properties/BrowserChoice.h"

#include "browsers/BrowserCatalogue.h"

#include <QComboBox>

void AddBrowserChoice(QComboBox* box, int browserId) {
    box->addItem(BrowserCatalogue::DisplayName(browserId), browserId);
}

bool SelectBrowserChoice(QComboBox* box, int browserId) {
    const int index = box->findData(browserId);
    box->setCurrentIndex(index);
    return index >= 0;
}
