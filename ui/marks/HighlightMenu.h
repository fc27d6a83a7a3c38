#pragma once

#include <QObject>

#include <functional>

class CActionCollection;
class CHighlightManager;
class QMenu;
class QMenuBar;

// Fills the highlight menus with the document's styles. A menu is a highlight menu when its
// first item is "Customize &highlights..." (32912) and its third a separator; its second item
// says which styles it offers: "&No highlight" of the bookmark list (32913) the bookmark
// commands 32972.., that of the folder tree (33172) the folder commands 33072... Each time such
// a menu opens, the entries of the previous fill go and one entry per style (at most 100) is
// appended, showing the style's name in its font with a swatch of its colours. An entry is
// enabled as the menu's "&No highlight" is.
class CHighlightMenu final : public QObject {
    Q_OBJECT
public:
    using StyleCommand = std::function<void(int command)>;

    CHighlightMenu(CActionCollection& actions, std::function<CHighlightManager*()> manager,
                   StyleCommand run, QObject* parent = nullptr);

    // Fills the menu whenever it opens (a menu that is no highlight menu is left alone).
    void Attach(QMenu* menu);
    // Attaches every menu below the menu bar.
    void AttachAll(QMenuBar* bar);
    // Attaches the menu and its sub-menus that are highlight menus (a context menu).
    void AttachTree(QMenu* menu);
    // Fills the menu now; false when it is no highlight menu.
    bool Fill(QMenu* menu);

    // The first command of the styles of a menu, -1 for a menu that is no highlight menu.
    int FirstCommandOf(const QMenu* menu) const;

private:
    CActionCollection& m_actions;
    std::function<CHighlightManager*()> m_manager;
    StyleCommand m_run;
};
