#pragma once

#include "browsers/BrowserCatalogue.h"
#include "ui/browsers/BrowserLocationEditor.h"
#include "ui/dialogs/OptionsPages.h"

#include <functional>
#include <map>
#include <optional>

class CBrowserPicker;
class QTreeWidget;
class QTreeWidgetItem;

// Browser: the preferred browser, opening in a new tab, whether obsolete browsers are listed,
// and the list of program locations (one row per listed browser; activating a row edits its
// location in the Browser Profile dialog). On OK the preferred browser's location must name an
// existing program; the user may retry or keep it.
class COptionsBrowserPage : public COptionsPage {
    Q_OBJECT
public:
    using LocationEditor = BrowserProfile::LocationEditor;

    COptionsBrowserPage(const COptionsValues& values, const COptionsDialogContext& context,
                        QWidget* parent = nullptr);
    bool Store(COptionsValues& values, IPrompter& prompter) override;

    // The browser ids the picker lists now, in order.
    std::vector<int> ListedIds() const;
    CBrowserPicker* Picker() const { return m_picker; }
    QTreeWidget* LocationList() const { return m_list; }
    // The location a row shows now.
    QString LocationOf(int browserId) const;

    // Replaces the Browser Profile dialog (tests).
    void SetLocationEditor(LocationEditor edit) { m_edit = std::move(edit); }
    // Activating the row of a browser: message 148 for the default browser, else the editor.
    void ActivateRow(int browserId);

private:
    void RefillList();
    bool PreferredLocationIsValid(int browserId, QString& shown) const;

    const COptionsDialogContext& m_context;
    std::map<int, QString> m_locations;
    CBrowserPicker* m_picker;
    QCheckBox* m_includeObsolete;
    QCheckBox* m_openNewWnd;
    QTreeWidget* m_list;
    LocationEditor m_edit;
};
