#pragma once

#include <QHeaderView>

// The header of the bookmark list. Columns can be dragged to another place, except that the
// first shown column stays first: a drag that would move it, or move another column before it,
// is undone. (Moves made by the program, such as applying a layout, are not checked.)
class CBookmarkListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CBookmarkListHeader(QWidget* parent = nullptr);

    // The section shown first (the lowest visual position of a section not hidden); -1 when
    // none is shown.
    int FirstShownSection() const;

Q_SIGNALS:
    // A drag was undone.
    void MoveRefused(int logicalIndex);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

    bool m_byMouse = false;
    bool m_undoing = false;
};
