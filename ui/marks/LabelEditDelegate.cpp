/*
 * Reroutes a list's in-place label edit. setModelData does not write to the model; it only records
 * the row and the text. When the editor closes, the commit or the cancel function runs on the next
 * turn of the event loop.
 */
#include "ui/marks/LabelEditDelegate.h"

#include <QLineEdit>
#include <QTimer>

CLabelEditDelegate::CLabelEditDelegate(Commit commit, Cancel cancel, QObject* parent)
    : QStyledItemDelegate(parent), m_commit(std::move(commit)), m_cancel(std::move(cancel)) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, &CLabelEditDelegate::OnCloseEditor);
}

QWidget* CLabelEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    // The row is kept for the cancel path, where setModelData never runs; m_pending is reset so
    // that a commit from an earlier edit cannot be reported again.
    m_editRow = index.row();
    m_pending = false;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CLabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                      const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    m_pending = true;
    m_pendingRow = index.row();
    m_pendingText = line->text();
}

void CLabelEditDelegate::OnCloseEditor(QWidget*, QAbstractItemDelegate::EndEditHint) {
    // On a commit, setModelData runs before closeEditor, so m_pending tells a committed edit from
    // a cancelled one.
    const bool committed = m_pending;
    const int row = committed ? m_pendingRow : m_editRow;
    const QString text = m_pendingText;
    m_pending = false;
    m_editRow = -1;
    // The view is still inside its editor handling: act once it is done.
    QTimer::singleShot(0, this, [this, committed, row, text] {
        if (committed) {
            if (m_commit)
                m_commit(row, text);
        } else if (m_cancel) {
            m_cancel(row);
        }
    });
}
