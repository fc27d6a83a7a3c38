#pragma once

#include <QDialog>
#include <QList>

class CActionCollection;
class IPrompter;
class QListWidget;
class QListWidgetItem;

// "Customize Toolbar": moves buttons between the available ones and the toolbar, orders them,
// adds separators; Reset asks whether to go back to the default toolbar (Yes) or to the layout
// the dialog opened with (No).
class CToolbarCustomizeDialog final : public QDialog {
    Q_OBJECT
public:
    CToolbarCustomizeDialog(const QList<int>& layout, CActionCollection& actions,
                            IPrompter& prompter, QWidget* parent);

    QList<int> Layout() const;
    void SetLayout(const QList<int>& layout);
    // The buttons of the lists, for tests.
    QListWidget* AvailableList() const { return m_available; }
    QListWidget* CurrentList() const { return m_current; }

    void Reset();
    void AddSelected();
    void RemoveSelected();
    void MoveSelected(int delta);

private:
    QListWidgetItem* MakeItem(int id) const;

    CActionCollection& m_actions;
    IPrompter& m_prompter;
    const QList<int> m_initial;
    QListWidget* m_available;
    QListWidget* m_current;
};
