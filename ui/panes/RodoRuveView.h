#pragma once

#include <QList>
#include <QTreeView>

class CRodoRuveDoc;
class CRodoRuveItem;

// Stand-in until the bookmark list model lands.
class CRodoRuveView : public QTreeView {
    Q_OBJECT
public:
    explicit CRodoRuveView(QWidget* parent = nullptr) : QTreeView(parent) {}
    void SetDocument(CRodoRuveDoc* doc) { m_doc = doc; }
    QList<CRodoRuveItem*> SelectedBookmarks() const { return {}; }
    void ApplyZoom(int) {}
    void SetGridLines(bool) {}

Q_SIGNALS:
    void BookmarkSelectionChanged();

private:
    CRodoRuveDoc* m_doc = nullptr;
};
