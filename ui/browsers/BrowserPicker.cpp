/*
 * Fills a combo box with browsers in catalogue list order, each item holding the browser id as its
 * data. Attach takes the locations and the obsolete-browser setting, and Refill rebuilds the list
 * from them while keeping the selection by id.
 */
#include "ui/browsers/BrowserPicker.h"

#include "app/OptionsSheet.h"
#include "browsers/BrowserCatalogue.h"

CBrowserPicker::CBrowserPicker(QWidget* parent) : QComboBox(parent) {
    setAccessibleName(QStringLiteral("Web browser"));
    setMinimumContentsLength(20);
}

void CBrowserPicker::Attach(const COptionsValues& values) {
    // The map is copied into the lambda, so later edits to values take effect only at the next
    // Attach.
    const std::map<int, QString> locations = values.BrowserPaths;
    m_locationOf = [locations](int id) {
        const auto it = locations.find(id);
        return it == locations.end() ? QString() : it->second;
    };
    m_includeObsolete = values.UseObsoleteBrowsers;
    Refill();
}

void CBrowserPicker::Refill() {
    const int selected = SelectedId();
    clear();
    for (int id : BrowserCatalogue::kListOrder) {
        const bool hasLocation = m_locationOf && !m_locationOf(id).trimmed().isEmpty();
        if (BrowserCatalogue::IsListed(id, m_includeObsolete, hasLocation))
            addItem(BrowserCatalogue::DisplayName(id), id);
    }
    // If the previously selected browser is no longer listed, findData gives -1 and nothing stays
    // selected.
    SelectId(selected);
}

void CBrowserPicker::SelectId(int browserId) {
    setCurrentIndex(findData(browserId));
}

int CBrowserPicker::SelectedId() const {
    const int index = currentIndex();
    // -1 when nothing is selected.
    return index < 0 ? -1 : itemData(index).toInt();
}

std::vector<int> CBrowserPicker::ListedIds() const {
    std::vector<int> ids;
    for (int i = 0; i < count(); ++i)
        ids.push_back(itemData(i).toInt());
    return ids;
}
