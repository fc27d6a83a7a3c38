#pragma once

#include <QList>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class CWindowContext;
class CBookmark;
class CBookmarkList;
class QMenu;

// The commands of the bookmark list pane, with their enabling by the selection and the shown
// folder's capabilities: opening, renaming, deleting, rating, selecting, refreshing, sorting,
// custom order, applying the sort to other folders, showing and hiding columns; and the pane's
// and the header's context menus. Commands any pane may take (open, rename, delete, refresh,
// locate) go through the pane command router; the rating, properties, selection, sort, column
// and apply commands always go to the list.
//
// Opening bookmarks, their properties sheet and locating a search result belong to other parts
// of the window; they reach the list through the seams below and stay disabled until set.
class CBookmarkListCommands final : public QObject {
    Q_OBJECT
public:
    using Opener = std::function<void(const QList<CBookmark*>& bookmarks, int command)>;
    using PropertiesEditor = std::function<bool(CBookmark* bookmark)>;
    using Locator = std::function<void(CBookmark* bookmark)>;

    CBookmarkListCommands(CWindowContext& frame, QObject* parent = nullptr);
    ~CBookmarkListCommands() override;

    // The bookmark launcher: the selected bookmarks in list order and the command chosen.
    void SetOpener(Opener open) { m_open = std::move(open); }
    // The properties sheet of a bookmark; true when closed with OK.
    void SetPropertiesEditor(PropertiesEditor edit) { m_edit = std::move(edit); }
    // Shows a bookmark in its own folder.
    void SetLocator(Locator locate) { m_locate = std::move(locate); }
    // Lists the highlight styles in the pane menu's Highlight sub-menu when it opens.
    void SetHighlightMenu(std::function<void(QMenu*)> attach) {
        m_highlightMenu = std::move(attach);
    }

    // The context menus as they would open now (not shown). The header menu knows the section
    // it was opened on (-1: none) for "Hide column".
    std::unique_ptr<QMenu> MakePaneMenu();
    std::unique_ptr<QMenu> MakeHeaderMenu(int section);
    int MenuSection() const { return m_menuSection; }

    // The column of a "Sort bookmarks by" or "Show columns" command; -1 for another number.
    static int SortCommandColumn(int command);
    static int ShowColumnCommandColumn(int command);

    // Activating a row: "Locate bookmark" for a search result with FindBarClickLocate, else
    // "Open".
    void ActivateSelection();

private:
    void Register();
    void SetRating(int rating);
    void AddBlankBookmark();
    void SaveCustomOrder();
    void ShowPaneMenu(const QPoint& at);
    void ShowHeaderMenu(const QPoint& at, int section);
    bool HasSelection() const;
    bool FolderAllows(unsigned bits) const;

    CWindowContext& m_window;
    CBookmarkList& m_list;
    Opener m_open;
    PropertiesEditor m_edit;
    Locator m_locate;
    std::function<void(QMenu*)> m_highlightMenu;
    int m_menuSection = -1;
};
