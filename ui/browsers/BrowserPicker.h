#pragma once

#include <QComboBox>

#include <functional>
#include <vector>

struct COptionsValues;

// The drop-down list of browsers: each entry's text is a browser's display name and its data
// the browser id, in the catalogue's list order. Obsolete and Windows-only browsers are listed
// only with IncludeObsolete or when they have a location.
class CBrowserPicker : public QComboBox {
    Q_OBJECT
public:
    // The location of a browser id (empty when it has none).
    using LocationOf = std::function<QString(int browserId)>;

    explicit CBrowserPicker(QWidget* parent = nullptr);

    void SetLocationSource(LocationOf locationOf) { m_locationOf = std::move(locationOf); }
    bool IncludeObsolete() const { return m_includeObsolete; }
    void SetIncludeObsolete(bool include) { m_includeObsolete = include; }

    // Takes UseObsoleteBrowsers and the location table of the settings, then Refill.
    void Attach(const COptionsValues& values);
    // Rebuilds the entries and selects the id selected before (nothing when it is gone).
    void Refill();
    // Selects the first entry of that id; nothing selected when none has it.
    void SelectId(int browserId);
    // The selected entry's id; -1 when none is selected.
    int SelectedId() const;
    // The ids listed now, in order.
    std::vector<int> ListedIds() const;

private:
    LocationOf m_locationOf;
    bool m_includeObsolete = false;
};
