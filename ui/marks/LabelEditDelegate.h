#pragma once

#include <QStyledItemDelegate>

#include <functional>

// An item delegate for lists whose label edits the dialog checks before a row takes the text:
// the editor's text is handed to a function instead of being written into the row. The
// function is called after the editor closed (never while the view is still committing), with
// the row and the text; a cancelled edit calls the cancel function instead.
class CLabelEditDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Commit = std::function<void(int row, const QString& text)>;
    using Cancel = std::function<void(int row)>;

    CLabelEditDelegate(Commit commit, Cancel cancel, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    void OnCloseEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);

    Commit m_commit;
    Cancel m_cancel;
    mutable int m_pendingRow = -1;
    mutable QString m_pendingText;
    mutable bool m_pending = false;
    mutable int m_editRow = -1;
};
