/*
 * Keeps the first shown column in place against mouse drags. mouseReleaseEvent raises m_byMouse
 * around the base handler, so OnSectionMoved checks only moves made during a release. m_undoing
 * stops the handler's own moveSection calls from being checked again. A refused move is put back
 * and reported through MoveRefused.
 */
#include "ui/panes/BookmarkListHeader.h"

CBookmarkListHeader::CBookmarkListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(true);
    setStretchLastSection(false);
    setAccessibleName(QStringLiteral("Bookmark columns"));
    connect(this, &QHeaderView::sectionMoved, this, &CBookmarkListHeader::OnSectionMoved);
}

int CBookmarkListHeader::FirstShownSection() const {
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (!isSectionHidden(logical))
            return logical;
    }
    return -1;
}

void CBookmarkListHeader::OnSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex) {
    if (!m_byMouse || m_undoing || isSectionHidden(logicalIndex))
        return;
    // Which section was first before the move: undo it for a moment and look.
    m_undoing = true;
    moveSection(newVisualIndex, oldVisualIndex);
    const int firstBefore = FirstShownSection();
    moveSection(oldVisualIndex, newVisualIndex);
    const int firstAfter = FirstShownSection();
    // Example: sections shown as A B C. Dragging C to position 0 makes C first afterwards, and
    // dragging A to position 2 moves the section that was first before. Both drags are moved back;
    // dragging B to position 2 is kept.
    const bool refused = firstBefore == logicalIndex || firstAfter == logicalIndex;
    if (refused)
        moveSection(newVisualIndex, oldVisualIndex);
    m_undoing = false;
    if (refused)
        Q_EMIT MoveRefused(logicalIndex);
}

void CBookmarkListHeader::mouseReleaseEvent(QMouseEvent* event) {
    // A drag ends here: the section moves during the release.
    m_byMouse = true;
    QHeaderView::mouseReleaseEvent(event);
    m_byMouse = false;
}
