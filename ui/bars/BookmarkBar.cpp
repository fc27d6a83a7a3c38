/*
 * Builds the bookmark bar from a toolbar, an empty-state label and, once Attach has run, an
 * embedded property sheet. ShowState keeps either the sheet with the toolbar or the label visible.
 * Attach must come first: before it, ShowBookmark, Apply and Undo do nothing. Attach also follows
 * the list model, so a change to the shown bookmark reloads the sheet, and its removal or
 * disappearance on a reset empties the bar. Pending edits are applied when another bookmark is
 * shown, on Enter, and when the focus leaves the bar for another widget of the same window. Escape
 * and Close reload the stored values instead.
 */
#include "ui/bars/BookmarkBar.h"

#include "store/Bookmark.h"
#include "store/BookmarkDocument.h"
#include "store/BookmarkUrls.h"
#include "ui/panes/BookmarkListModel.h"
#include "ui/properties/BookmarkSheet.h"
#include "ui/properties/ItemPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

CBookmarkBar::CBookmarkBar(QWidget* parent)
    : QWidget(parent), m_toolBar(new QToolBar(this)), m_empty(new QLabel(this)) {
    setObjectName(QStringLiteral("bookmarkBarView"));
    setAccessibleName(tr("Bookmark bar"));
    m_toolBar->setIconSize(QSize(10, 8));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_empty->setObjectName(QStringLiteral("bookmarkBarEmpty"));
    m_empty->setTextFormat(Qt::RichText);
    m_empty->setText(tr("<p><b>No bookmark selected</b></p>"
                        "<p>Select a bookmark in the list to see and change its properties "
                        "here.</p>"));
    m_empty->setAccessibleName(tr("No bookmark selected"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMargin(12);
    m_empty->setEnabled(false); // drawn in the palette's quieter colour
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar, 0, Qt::AlignRight);
    layout->addWidget(m_empty, 1);
    setMinimumWidth(160);
    ShowState();
    // Watches focus changes across the whole application; OnFocusChanged narrows them to moves out
    // of the bar.
    connect(qApp, &QApplication::focusChanged, this, &CBookmarkBar::OnFocusChanged);
}

CBookmarkBar::~CBookmarkBar() = default;

void CBookmarkBar::Attach(const CSheetContext& context, CBookmarkListModel* list) {
    // A second Attach is ignored, so the sheet and the list connections are made only once.
    if (m_sheet)
        return;
    m_sheet = new CBookmarkSheet(nullptr, context, this);
    m_sheet->setVisible(false);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_sheet, 1);
    // The bar gives way to the list down to the width at which the General page cuts no button,
    // with the bar's margins and the frame of the sheet's pages around it.
    const QMargins bar = layout()->contentsMargins();
    // Example: a General page narrowest at 300, bar margins 2 and 2, and a frame of 1 per side
    // give max(160, 300 + 2 + 2 + 2 + 4) = 310.
    const int frame =
        2 * m_sheet->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_sheet->Tabs());
    setMinimumWidth(std::max(minimumWidth(), m_sheet->General()->NarrowestWidth() + bar.left() +
                                                 bar.right() + frame + 4));
    ShowState();
    m_list = list;
    // Without a list the bar still shows bookmarks, but nothing reloads or empties it when the
    // document changes.
    if (!list)
        return;
    connect(list, &CBookmarkListModel::BookmarkChangedNotice, this, [this](CBookmark* bookmark) {
        if (bookmark && bookmark == m_bookmark) {
            // Edits not applied are lost.
            m_sheet->LoadBookmark(m_bookmark);
        }
    });
    connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // m_list is a QPointer, so a list destroyed since Attach reads as null here.
                if (!m_bookmark || !m_list)
                    return;
                // Looked up before the rows go, while the shown bookmark still has a row in the
                // model.
                const int row = m_list->RowOf(m_bookmark);
                if (row >= first && row <= last)
                    Forget();
            });
    connect(list, &QAbstractItemModel::modelReset, this, [this] {
        // A bookmark that left the document is forgotten without being touched.
        CBookmarkDocument* doc = m_list ? m_list->Document() : nullptr;
        if (m_bookmark && doc && !doc->Urls().Contains(m_bookmark))
            Forget();
    });
}

void CBookmarkBar::SetToolbarActions(QAction* apply, QAction* undo, QAction* close) {
    // Null actions are left out, so any of the three buttons may be omitted.
    m_toolBar->clear();
    for (QAction* a : {apply, undo, close})
        if (a)
            m_toolBar->addAction(a);
}

// Drops the bookmark without applying its edits; before Attach only the pointer is cleared.
void CBookmarkBar::Forget() {
    m_bookmark = nullptr;
    if (!m_sheet)
        return;
    m_sheet->LoadBookmark(nullptr);
    ShowState();
}

void CBookmarkBar::ShowState() {
    // Shown only with both a sheet and a bookmark, so before Attach the empty-state text always
    // shows.
    const bool shown = m_sheet && m_bookmark;
    if (m_sheet)
        m_sheet->setVisible(shown);
    m_toolBar->setVisible(shown);
    m_empty->setVisible(!shown);
}

void CBookmarkBar::ShowBookmark(CBookmark* bookmark) {
    // Reselecting the bookmark already shown keeps its pending edits rather than reloading it.
    if (!m_sheet || bookmark == m_bookmark)
        return;
    // Apply must run before m_bookmark changes, or the pending edits would go to the new bookmark.
    Apply(); // the edits of the bookmark shown so far
    m_bookmark = bookmark;
    m_sheet->LoadBookmark(bookmark);
    ShowState();
}

bool CBookmarkBar::CanApply() const {
    return m_sheet && m_bookmark && m_sheet->IsModified();
}

bool CBookmarkBar::Apply() {
    if (!CanApply())
        return false;
    return m_sheet->Apply();
}

// Reloading the same bookmark discards the edits; with no bookmark shown it empties the sheet.
void CBookmarkBar::Undo() {
    if (!m_sheet)
        return;
    m_sheet->LoadBookmark(m_bookmark);
    m_sheet->ClearModified();
}

void CBookmarkBar::Close() {
    // Checked before hiding, since once the bar is hidden the focus can no longer be inside it.
    const bool focusInside = isAncestorOf(QApplication::focusWidget());
    if (auto* dock = qobject_cast<QDockWidget*>(parentWidget()))
        dock->hide();
    else
        hide();
    Undo();
    if (focusInside)
        ReturnFocus();
}

void CBookmarkBar::ReturnFocus() {
    if (m_activeView)
        m_activeView->setFocus(Qt::OtherFocusReason);
}

void CBookmarkBar::keyPressEvent(QKeyEvent* event) {
    // Only Shift, Control and Alt count, so the keypad's Enter, which carries the keypad modifier,
    // still applies.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Buttons and multi-line boxes take Enter themselves; they do not pass it on.
        QWidget* focus = QApplication::focusWidget();
        if (!qobject_cast<QAbstractButton*>(focus) && !qobject_cast<QPlainTextEdit*>(focus) &&
            !qobject_cast<QTextEdit*>(focus)) {
            Apply();
            event->accept();
            return;
        }
    }
    // Escape compares every modifier, so Escape with the keypad or any other modifier falls
    // through to the base class.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Undo();
        ReturnFocus();
        event->accept();
        return;
    }
    // Keys not handled here go to QWidget, which ignores them so that the parent widget gets them.
    QWidget::keyPressEvent(event);
}

void CBookmarkBar::OnFocusChanged(QWidget* old, QWidget* now) {
    // The focus moved from the bar to another place of the same window: edits are never left
    // pending. A dialog or menu opened from the bar (tags, sign-in) is not leaving it.
    if (old && now && isAncestorOf(old) && !isAncestorOf(now) && now->window() == window())
        Apply();
}
