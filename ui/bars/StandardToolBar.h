#pragma once

#include <QList>
#include <QToolBar>

class CActionCollection;
class QMenu;

// The standard toolbar: the buttons of a layout (command numbers, -1 separators), text labels
// on or off, and drop-down menus on the Add bookmark and Dead link check buttons.
class CStandardToolBar final : public QToolBar {
    Q_OBJECT
public:
    CStandardToolBar(CActionCollection& actions, QWidget* parent);

    void SetLayout(const QList<int>& layout);
    const QList<int>& Layout() const { return m_layout; }
    void SetTextLabels(bool on);
    bool TextLabels() const { return m_textLabels; }

private:
    QMenu* DropDownMenu(int id);

    CActionCollection& m_actions;
    QList<int> m_layout;
    bool m_textLabels = false;
    QMenu* m_addMenu = nullptr;
    QMenu* m_checkMenu = nullptr;
};
