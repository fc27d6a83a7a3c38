#pragma once

#include <QDialog>

struct CConflictCopyOffer;
class QListWidget;

// "Merge Conflict Copy": what merging a sync service's conflict copy would add and change,
// with "Merge" and "Not Now".
class CConflictCopyDialog final : public QDialog {
    Q_OBJECT
public:
    // The longest line of the list, in characters (more is cut with an ellipsis).
    static constexpr qsizetype MaxLineLength = 400;
    explicit CConflictCopyDialog(const CConflictCopyOffer& offer, QWidget* parent = nullptr);
    QListWidget* Changes() const { return m_changes; }

private:
    QListWidget* m_changes;
};
