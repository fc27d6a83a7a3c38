/*
 * Builds the saved-search part of a menu as plain item lists. FillMenu swaps the previous fill's
 * commands for one per saved search and remembers each command's id for SavedSearchIdOf;
 * RunSavedSearch runs one by id.
 */
#include "search/SavedSearchMenu.h"

namespace SavedSearchMenu {

QString EscapeMenuText(const QString& name) {
    QString text = name;
    text.replace(u'&', QStringLiteral("&&"));
    return text;
}

void TidySeparators(QList<MenuItem>& items) {
    QList<MenuItem> tidy;
    for (MenuItem& item : items) {
        if (item.IsSeparator()) {
            // E.g. [sep, A, sep, sep, B, sep] becomes [A, sep, B] once the trailing one goes.
            if (tidy.isEmpty() || tidy.last().IsSeparator())
                continue;
        } else if (!item.SubMenu.isEmpty()) {
            TidySeparators(item.SubMenu);
        }
        tidy.append(std::move(item));
    }
    while (!tidy.isEmpty() && tidy.last().IsSeparator())
        tidy.removeLast();
    items = std::move(tidy);
}

void CSavedSearchMenuFill::FillMenu(QList<MenuItem>& menu, const CSavedSearchManager& manager) {
    // Before the first fill the range 0..-1 is empty, so nothing is removed.
    menu.removeIf([this](const MenuItem& item) {
        return item.Command != 0 && item.Command >= m_first && item.Command <= m_last;
    });
    m_first = FirstCommand;
    m_last = LastCommand;
    m_commands.clear();
    menu.append(MenuItem{});
    int command = FirstCommand;
    for (const CSavedSearchItem* search : manager.SortedByName()) {
        // The range holds 100 commands; saved searches later by name get no item.
        if (command > LastCommand)
            break;
        MenuItem item;
        item.Command = command;
        item.Text = EscapeMenuText(search->Name);
        item.SavedSearchId = search->Id;
        menu.append(item);
        m_commands.insert(command, search->Id);
        ++command;
    }
    TidySeparators(menu);
}

int RunSavedSearch(const CSavedSearchManager& manager, qint32 id, CFindHost& host) {
    CSavedSearchItem* search = manager.FindSavedSearch(id);
    if (!search)
        return -1;
    // A copy runs, so whatever FindAll changes in its finder leaves the saved criteria as they
    // were.
    return CBookmarkFinder(search->Finder).FindAll(host, false);
}

} // namespace SavedSearchMenu
