/*
 * Describes the main menu bar and the tray menu as flat tables in depth-first order and turns them
 * into Qt menus. A row's Level gives its depth; a Submenu row opens a menu whose items are the
 * following rows one level deeper, up to the first row at another level. Build and Fill share one
 * read position, so once a submenu is filled its parent continues at the row that ended it.
 * Command rows take their QAction from the action collection, so a command listed in two menus
 * shows one shared action in both.
 */
#include "ui/commands/MenuTables.h"

#include "common/CommandIds.h"
#include "ui/commands/ActionCollection.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <vector>

namespace MenuTables {

namespace {

using M = CMenuRow;

// Every level-0 row must be a Submenu, because Build takes each row it reaches at the top as a
// menu title. A level may rise by one only right after a Submenu row: a deeper row anywhere else
// ends Fill's loop and is then read as a new top-level menu.
constexpr CMenuRow kMainMenu[] = {
    {0, Submenu, "&File"},
    {1, 57600, nullptr},
    {1, 57601, nullptr},
    {1, 57603, nullptr},
    {1, 57604, nullptr},
    {1, 57611, nullptr},
    {1, Separator, nullptr},
    {1, Submenu, "&Import"},
    {2, 32832, nullptr},
    {2, 32784, nullptr},
    {2, 32911, nullptr},
    {2, 33430, nullptr},
    {2, 33419, nullptr},
    {2, 32910, nullptr},
    {1, Submenu, "&Export"},
    {2, 32919, nullptr},
    {2, 33177, nullptr},
    {2, 32831, nullptr},
    {2, 33418, nullptr},
    {1, Submenu, "Sen&d by e-mail"},
    {2, 57612, nullptr},
    {2, 33212, nullptr},
    {1, Separator, nullptr},
    {1, 57607, nullptr},
    {1, 57605, nullptr},
    {1, Separator, nullptr},
    {1, 32908, nullptr},
    {1, 33182, nullptr},
    {1, Separator, nullptr},
    {1, 32925, nullptr},
    {1, 33173, nullptr},
    {1, 33174, nullptr},
    {1, 33249, nullptr},
    {1, RecentFiles, nullptr},
    {1, 32774, nullptr},
    {0, Submenu, "&Edit"},
    {1, Cmd::Undo, nullptr},
    {1, Cmd::Redo, nullptr},
    {1, Separator, nullptr},
    {1, 57635, nullptr},
    {1, 57634, nullptr},
    {1, Submenu, "Copy as te&xt"},
    {2, 33538, nullptr},
    {2, 33539, nullptr},
    {2, 33540, nullptr},
    {2, 33541, nullptr},
    {1, 57637, nullptr},
    {1, 32781, nullptr},
    {1, 32775, nullptr},
    {1, Separator, nullptr},
    {1, 57642, nullptr},
    {1, 32779, nullptr},
    {1, Separator, nullptr},
    {1, 57636, nullptr},
    {1, 32903, nullptr},
    {1, 33179, nullptr},
    {1, 33537, nullptr},
    {1, Submenu, "&Built-in searches"},
    {2, 33433, nullptr},
    {2, 33435, nullptr},
    {2, 33434, nullptr},
    {2, 33436, nullptr},
    {1, Submenu, "&Saved searches"},
    {2, 33251, nullptr},
    {2, 33252, nullptr},
    {0, Submenu, "&View"},
    // One entry for the toolbar: showing it, its text labels and its buttons.
    {1, Submenu, "&Toolbar"},
    {2, 59392, nullptr},
    {2, 32782, nullptr},
    {2, 32783, nullptr},
    {1, 32904, nullptr},
    {1, 32902, nullptr},
    {1, 33574, nullptr},
    {1, 59393, nullptr},
    {1, Separator, nullptr},
    {1, 32776, nullptr},
    {1, 32777, nullptr},
    {1, 33578, nullptr},
    {1, Separator, nullptr},
    {1, Submenu, "&Sort bookmarks by"},
    {2, 32815, nullptr},
    {2, 32816, nullptr},
    {2, 32817, nullptr},
    {2, 32818, nullptr},
    {2, 32819, nullptr},
    {2, 32820, nullptr},
    {2, 32821, nullptr},
    {2, 32822, nullptr},
    {2, 32824, nullptr},
    {2, 32825, nullptr},
    {2, 32826, nullptr},
    {2, 32827, nullptr},
    {2, 32828, nullptr},
    {2, 32829, nullptr},
    {2, Separator, nullptr},
    {2, 32823, nullptr},
    {1, Submenu, "Apply current &sort to"},
    {2, 33425, nullptr},
    {2, 33426, nullptr},
    {1, 33365, nullptr},
    {1, 33366, nullptr},
    {1, 32971, nullptr},
    {0, Submenu, "F&older"},
    {1, 32771, nullptr},
    {1, 33561, nullptr},
    {1, 32918, nullptr},
    {1, Submenu, "Highlig&ht"},
    {2, 32912, nullptr},
    {2, 33172, nullptr},
    {2, Separator, nullptr},
    {1, Separator, nullptr},
    {1, 32906, nullptr},
    {1, 32907, nullptr},
    {1, 33562, nullptr},
    {1, 33571, nullptr},
    {1, 33572, nullptr},
    {1, Separator, nullptr},
    {1, 32923, nullptr},
    {0, Submenu, "&Bookmark"},
    {1, 32785, nullptr},
    {1, 32786, nullptr},
    {1, 33532, nullptr},
    {1, Submenu, "Open &with"},
    {2, 32845, nullptr},
    {2, 32877, nullptr},
    {2, 32879, nullptr},
    {2, 32841, nullptr},
    {2, 32843, nullptr},
    {2, 32839, nullptr},
    {2, 32840, nullptr},
    {2, 32842, nullptr},
    {2, 32844, nullptr},
    {2, 32880, nullptr},
    {2, 32886, nullptr},
    {2, 32881, nullptr},
    {2, Separator, nullptr},
    {2, 32887, nullptr},
    {2, 32888, nullptr},
    {2, 32889, nullptr},
    {2, 32890, nullptr},
    {2, 32891, nullptr},
    {1, Separator, nullptr},
    {1, 33175, nullptr},
    {1, 33176, nullptr},
    {1, 57637, nullptr},
    {1, 32780, nullptr},
    {1, 33416, nullptr},
    {1, 33417, nullptr},
    {1, Separator, nullptr},
    {1, 32778, nullptr},
    {1, 33213, nullptr},
    {1, Submenu, "R&ating"},
    {2, 33201, nullptr},
    {2, 33202, nullptr},
    {2, 33203, nullptr},
    {2, 33204, nullptr},
    {2, 33205, nullptr},
    {2, 33206, nullptr},
    {2, 33207, nullptr},
    {2, 33208, nullptr},
    {2, 33209, nullptr},
    {2, 33210, nullptr},
    {2, 33211, nullptr},
    {1, 33214, nullptr},
    {1, Submenu, "&Highlight"},
    {2, 32912, nullptr},
    {2, 32913, nullptr},
    {2, Separator, nullptr},
    {1, 33181, nullptr},
    {0, Submenu, "&Tools"},
    {1, 32772, nullptr},
    {1, Separator, nullptr},
    {1, Submenu, "Dead &link check"},
    {2, 33401, nullptr},
    {2, 33413, nullptr},
    {2, 33410, nullptr},
    {2, 33411, nullptr},
    {2, 33408, nullptr},
    {1, Submenu, "D&uplicate URL check"},
    {2, 32914, nullptr},
    {2, 33563, nullptr},
    {2, 33564, nullptr},
    {2, 33565, nullptr},
    {1, 33400, nullptr},
    {1, 33580, nullptr},
    {1, 33700, nullptr},
    {1, Separator, nullptr},
    {1, 33215, nullptr},
    {1, 33180, nullptr},
    {0, Submenu, "&Help"},
    {1, 57670, nullptr},
    {1, 33412, nullptr},
    {1, Separator, nullptr},
    {1, 57664, nullptr},
};

// All rows are at level 0, so Build for a QMenu adds them in order with no submenus.
constexpr CMenuRow kTrayMenu[] = {
    {0, 33175, nullptr}, {0, 33176, nullptr}, {0, 57637, nullptr},     {0, Separator, nullptr},
    {0, 32772, nullptr}, {0, 32773, nullptr}, {0, Separator, nullptr}, {0, 32774, nullptr},
};

// Adds the rows of one level to the menu, descending into submenus.
void Fill(QMenu* menu, std::span<const CMenuRow> rows, size_t& at, int level,
          CActionCollection& actions) {
    // Stops at the end of the table or at the first row of another level; a shallower row belongs
    // to an enclosing menu, which resumes from the shared position.
    while (at < rows.size() && rows[at].Level == level) {
        const CMenuRow& row = rows[at++];
        if (row.Id == Separator) {
            menu->addSeparator();
        } else if (row.Id == RecentFiles) {
            // recentFilesStart marks where the recent file list begins and recentFilesAnchor where
            // it ends.
            menu->addSeparator()->setObjectName(QStringLiteral("recentFilesStart"));
            menu->addSeparator()->setObjectName(QStringLiteral("recentFilesAnchor"));
        } else if (row.Id == Submenu) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(row.Text));
            // Submenu names lose their ampersands and spaces: "Apply current &sort to" becomes
            // "menuApplycurrentsortto".
            sub->setObjectName(
                QStringLiteral("menu") +
                QString::fromUtf8(row.Text).remove(QLatin1Char('&')).remove(QLatin1Char(' ')));
            // The recursion reads the submenu's rows at level + 1 and advances the shared position
            // past them; "&Import" at level 1 takes its six level-2 rows and returns at the
            // level-1 "&Export" row.
            Fill(sub, rows, at, level + 1, actions);
        } else if (QAction* action = actions.Action(row.Id)) {
            menu->addAction(action);
        }
    }
}

} // namespace

std::span<const CMenuRow> MainMenu() {
    return kMainMenu;
}

std::span<const CMenuRow> TrayMenu() {
    return kTrayMenu;
}

void Build(QMenuBar* bar, std::span<const CMenuRow> rows, CActionCollection& actions) {
    size_t at = 0;
    while (at < rows.size()) {
        const CMenuRow& row = rows[at++];
        QMenu* menu = bar->addMenu(QString::fromUtf8(row.Text));
        // Only ampersands are removed here, not spaces: "&File" becomes "menuFile".
        menu->setObjectName(QStringLiteral("menu") +
                            QString::fromUtf8(row.Text).remove(QLatin1Char('&')));
        // States are refreshed each time a top-level menu opens; its submenus have no connection
        // of their own and show the states decided when their parent opened.
        QObject::connect(menu, &QMenu::aboutToShow, &actions, &CActionCollection::UpdateAll);
        Fill(menu, rows, at, 1, actions);
    }
}

void Build(QMenu* menu, std::span<const CMenuRow> rows, CActionCollection& actions) {
    size_t at = 0;
    // The first row's level is the starting depth, and an empty table gives level 0 and adds
    // nothing. Filling stops at the first row of a different level, so any rows after it are not
    // added.
    Fill(menu, rows, at, rows.empty() ? 0 : rows.front().Level, actions);
    QObject::connect(menu, &QMenu::aboutToShow, &actions, &CActionCollection::UpdateAll);
}

} // namespace MenuTables
