#pragma once

#include "ui/properties/SheetContext.h"

#include <QPointer>
#include <QWidget>

class CBookmarkListModel;
class CBookmark;
class CBookmarkSheet;
class QAction;
class QLabel;
class QToolBar;

// The bookmark bar docked on the right: the properties of the bookmark selected in the list,
// in an embedded property sheet. Edits are applied with Apply, Enter, when the focus leaves the
// bar, or when another bookmark is shown; Escape and Undo throw them away. With no bookmark it
// says so ("No bookmark selected") instead of showing an empty sheet and its buttons.
class CBookmarkBar final : public QWidget {
    Q_OBJECT
public:
    explicit CBookmarkBar(QWidget* parent = nullptr);
    ~CBookmarkBar() override;

    // Makes the sheet for the program's services and follows the list's notices: a change of
    // the shown bookmark reloads it, its removal empties the bar.
    void Attach(const CSheetContext& context, CBookmarkListModel* list);
    // The toolbar's buttons: Apply (12321), Undo (33577), Close (33575).
    void SetToolbarActions(QAction* apply, QAction* undo, QAction* close);
    // Where the focus goes after Escape and Close.
    void SetActiveView(QWidget* view) { m_activeView = view; }

    // Shows a bookmark (none: the sheet hides); pending edits of the one shown before are
    // applied first.
    void ShowBookmark(CBookmark* bookmark);
    CBookmark* Bookmark() const { return m_bookmark; }

    // Stores pending edits into the shown bookmark; true when something was stored.
    bool Apply();
    // Shows the stored values again.
    void Undo();
    // Hides the bar and throws pending edits away.
    void Close();
    bool CanApply() const;

    CBookmarkSheet* Sheet() const { return m_sheet; }
    QToolBar* ToolBar() const { return m_toolBar; }
    // The text shown while no bookmark is shown.
    QLabel* EmptyState() const { return m_empty; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Forget();
    void OnFocusChanged(QWidget* old, QWidget* now);
    void ReturnFocus();
    // The sheet and its buttons with a bookmark, the empty state without one.
    void ShowState();

    CBookmarkSheet* m_sheet = nullptr;
    QToolBar* m_toolBar;
    QLabel* m_empty;
    CBookmark* m_bookmark = nullptr;
    QPointer<CBookmarkListModel> m_list;
    QPointer<QWidget> m_activeView;
};
