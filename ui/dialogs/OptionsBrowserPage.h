#pragma once

#include "ui/dialogs/OptionsPages.h"

#include <map>

class QGridLayout;
class QLabel;

// The browsers offered for opening bookmarks, in the order the picker lists them: id 0 the
// desktop's default browser, then the catalogue's browsers; the obsolete ones are listed only
// when asked for or when they have a location.
namespace BrowserCatalogue {
constexpr int kListOrder[] = {0, 1, 7, 8, 4, 10, 9, 11, 6, 3, 2, 5};
bool IsObsolete(int browserId);
// The display name (a line of the numbered text of browser names); empty for unknown ids.
QString DisplayName(int browserId);
} // namespace BrowserCatalogue

// Browser: the preferred browser, the program location of every catalogue browser (typed or
// chosen with Browse), opening in a new tab and the Internet Explorer buttons. On OK the
// preferred browser's location must name an existing program; the user may retry or keep it.
class COptionsBrowserPage : public COptionsPage {
    Q_OBJECT
public:
    COptionsBrowserPage(const COptionsValues& values, const COptionsDialogContext& context,
                        QWidget* parent = nullptr);
    bool Store(COptionsValues& values, IPrompter& prompter) override;

    // The browser ids the picker lists now, in order.
    std::vector<int> ListedIds() const;

private:
    struct Row {
        QLabel* name = nullptr;
        QLineEdit* location = nullptr;
        QPushButton* browse = nullptr;
    };

    void Refill();
    void Browse(int browserId);
    bool IsListed(int browserId) const;

    const COptionsDialogContext& m_context;
    std::map<int, QString> m_original;
    QComboBox* m_picker;
    QCheckBox* m_includeObsolete;
    QCheckBox* m_openNewWnd;
    QCheckBox* m_addToIE;
    std::map<int, Row> m_rows;
};
